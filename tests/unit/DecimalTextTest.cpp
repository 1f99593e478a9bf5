/*
 * Checks that decimalText writes the shortest decimal that reads back as the same double, always
 * with a fractional part. Each finite case is parsed with stod and compared to its source value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "browser/DecimalText.h"

namespace quorvilander {
namespace {

struct DecimalCase {
    double value;
    std::string text;
};

// Test output names each case by its expected text.
void PrintTo(const DecimalCase& c, std::ostream* out)
{
    *out << c.text;
}

class DecimalTextForm : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextForm, IsTheShortestRoundTripWithAFraction)
{
    const auto& [value, text] = GetParam();
    EXPECT_EQ(decimalText(value), text);
    // NaN never equals itself, so non-finite cases skip the read-back.
    if (std::isfinite(value)) {
        EXPECT_EQ(std::stod(text), value) << "must read back as the same value";
    }
}

// Whole numbers gain ".0", and very large or small values are written out in full, not with an
// exponent.
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalTextForm, ::testing::Values(
    DecimalCase{100, "100.0"},
    DecimalCase{107.5, "107.5"},
    DecimalCase{-8, "-8.0"},
    DecimalCase{0, "0.0"},
    DecimalCase{122.5, "122.5"},
    DecimalCase{0.1, "0.1"},
    DecimalCase{0.1 + 0.2, "0.30000000000000004"},
    // A 32-bit float widened to 64 bits keeps its binary value, and so its long decimal form.
    DecimalCase{static_cast<double>(0.1f), "0.10000000149011612"},
    DecimalCase{1e20, "100000000000000000000.0"},
    DecimalCase{1e-7, "0.0000001"},
    DecimalCase{std::numeric_limits<double>::infinity(), "inf"},
    DecimalCase{std::numeric_limits<double>::quiet_NaN(), "nan"}));

}  // namespace
}  // namespace quorvilander
