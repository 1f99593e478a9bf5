#include <gtest/gtest.h>

#include <ostream>

#include "linux/screens/TabCardWidgets.h"

namespace quorvilander::linux_host {
namespace {

struct ContentRectCase {
    const char* name;
    SnapshotContentMode mode;
    double pictureWidth;
    double pictureHeight;
    graphene_rect_t expected;
};

void PrintTo(const ContentRectCase& rectCase, std::ostream* out) { *out << rectCase.name; }

class SnapshotContentRect : public ::testing::TestWithParam<ContentRectCase> {};

// A 328 x 328 card showing the picture of a page: a phone's (360 x 640) or a desktop's (1280 x 800).
TEST_P(SnapshotContentRect, PlacesThePictureInTheCard)
{
    const graphene_rect_t drawn = snapshotContentRect(GetParam().mode, 328, 328, GetParam().pictureWidth, GetParam().pictureHeight);
    EXPECT_FLOAT_EQ(drawn.origin.x, GetParam().expected.origin.x);
    EXPECT_FLOAT_EQ(drawn.origin.y, GetParam().expected.origin.y);
    EXPECT_FLOAT_EQ(drawn.size.width, GetParam().expected.size.width);
    EXPECT_FLOAT_EQ(drawn.size.height, GetParam().expected.size.height);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SnapshotContentRect,
    ::testing::Values(
        // From the top-left, the page's top and left edges stay in the card; the rest is cut.
        ContentRectCase{"TopLeftPhonePage", SnapshotContentMode::scaleAspectFillFromTopLeft, 360, 640,
                        GRAPHENE_RECT_INIT(0, 0, 328, 583.1111f)},
        ContentRectCase{"TopLeftDesktopPage", SnapshotContentMode::scaleAspectFillFromTopLeft, 1280, 800,
                        GRAPHENE_RECT_INIT(0, 0, 524.8f, 328)},
        // Centred, a wide page loses its left edge.
        ContentRectCase{"CentredDesktopPage", SnapshotContentMode::scaleAspectFill, 1280, 800,
                        GRAPHENE_RECT_INIT(-98.4f, 0, 524.8f, 328)},
        ContentRectCase{"WholeDesktopPage", SnapshotContentMode::scaleAspectFit, 1280, 800,
                        GRAPHENE_RECT_INIT(0, 61.5f, 328, 205)},
        ContentRectCase{"Stretched", SnapshotContentMode::scaleToFill, 1280, 800, GRAPHENE_RECT_INIT(0, 0, 328, 328)},
        ContentRectCase{"NoPictureSize", SnapshotContentMode::scaleAspectFillFromTopLeft, 0, 0,
                        GRAPHENE_RECT_INIT(0, 0, 328, 328)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvilander::linux_host
