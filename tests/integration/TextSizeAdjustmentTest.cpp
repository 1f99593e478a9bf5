/*
 * Checks textZoomForPostedText and textZoomForPostedNumber, which turn a posted percentage into a
 * text zoom factor. Each parameterized case pairs an input string with the zoom it should give, or
 * with nothing where the input must be refused. Accepted values are divided by 100 and clamped to
 * minimumTextZoom and maximumTextZoom.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "linux/webkit/TextSizeAdjustment.h"

namespace quorvilander::linux_host {
namespace {

// One case: the posted text and the zoom expected from it, where an empty optional means the text
// is refused.
struct PostedText {
    std::string text;
    std::optional<double> zoom;
};

// gtest finds this through argument lookup and prints a failing case as its quoted text instead of
// the struct's raw bytes.
void PrintTo(const PostedText& posted, std::ostream* out)
{
    *out << '"' << posted.text << '"';
}

class PostedTextZoom : public ::testing::TestWithParam<PostedText> {};

TEST_P(PostedTextZoom, IsThePercentageClampedOrNothing)
{
    const auto zoom = textZoomForPostedText(GetParam().text);
    // Acceptance is compared first, so the value is dereferenced only when both sides hold one.
    ASSERT_EQ(zoom.has_value(), GetParam().zoom.has_value());
    if (zoom) {
        EXPECT_DOUBLE_EQ(*zoom, *GetParam().zoom);
    }
}

// Surrounding spaces, a single plus sign and exponent notation are accepted, so "1.5e2%" is 150
// percent, which gives 1.5. Values past either bound clamp, including 1e308 and negative numbers.
INSTANTIATE_TEST_SUITE_P(Percentages, PostedTextZoom, ::testing::Values(
    PostedText{"100.0%", 1.0},
    PostedText{"107.5%", 1.075},
    PostedText{"40.0%", 0.4},
    PostedText{"212.5%", 2.125},
    PostedText{" 150% ", 1.5},
    PostedText{"+120%", 1.2},
    PostedText{"1.5e2%", 1.5},
    PostedText{"1000%", maximumTextZoom},
    PostedText{"1e308%", maximumTextZoom},
    PostedText{"10%", minimumTextZoom},
    PostedText{"-8.0%", minimumTextZoom},
    PostedText{"0%", minimumTextZoom}));

INSTANTIATE_TEST_SUITE_P(Rejected, PostedTextZoom, ::testing::Values(
    PostedText{"", std::nullopt},
    PostedText{"%", std::nullopt},
    PostedText{"150", std::nullopt},
    PostedText{"150px", std::nullopt},
    PostedText{"150 %", std::nullopt},
    PostedText{"auto", std::nullopt},
    PostedText{"none", std::nullopt},
    PostedText{"abc%", std::nullopt},
    PostedText{"nan%", std::nullopt},
    PostedText{"inf%", std::nullopt},
    PostedText{"1e400%", std::nullopt},
    PostedText{"++150%", std::nullopt},
    PostedText{"+-150%", std::nullopt},
    PostedText{"0x10%", std::nullopt},
    PostedText{"150%%", std::nullopt},
    PostedText{"150%; color: red", std::nullopt},
    PostedText{std::string(100, '1') + "%", std::nullopt}));

// Unlike the clamped finite values, NaN and infinity give nothing: 1e9 percent clamps to the
// maximum and -50 to the minimum.
TEST(PostedNumberZoom, IsAPercentageClampedAndNeverNonFinite)
{
    EXPECT_DOUBLE_EQ(*textZoomForPostedNumber(107.5), 1.075);
    EXPECT_DOUBLE_EQ(*textZoomForPostedNumber(1e9), maximumTextZoom);
    EXPECT_DOUBLE_EQ(*textZoomForPostedNumber(-50), minimumTextZoom);
    EXPECT_FALSE(textZoomForPostedNumber(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(textZoomForPostedNumber(std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace quorvilander::linux_host
