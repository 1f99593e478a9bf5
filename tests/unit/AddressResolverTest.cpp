#include <gtest/gtest.h>

#include "browser/AddressResolver.h"

namespace quorvilander {
namespace {

struct Resolution {
    const char* name;
    std::string typed;
    std::string expected;
};

void PrintTo(const Resolution& resolution, std::ostream* out) { *out << resolution.name; }

class AddressResolution : public ::testing::TestWithParam<Resolution> {};

TEST_P(AddressResolution, ResolvesTypedText)
{
    EXPECT_EQ(resolveAddress(GetParam().typed, "search.example"), GetParam().expected);
}

const std::string search = "https://search.example/search?q=";

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressResolution,
    ::testing::Values(
        Resolution{"HttpUnchanged", "http://example.org/a b", "http://example.org/a b"},
        Resolution{"HttpsUnchangedWithSpaces", "https://example.org/a b%", "https://example.org/a b%"},
        Resolution{"FileUnchanged", "file:///usr/share/page.html", "file:///usr/share/page.html"},
        Resolution{"CapitalSchemeIsSearch", "HTTP://example.org", search + "HTTP://example.org"},
        Resolution{"LeadingSpaceDefeatsPrefix", " http://example.org", search + "+http://example.org"},
        Resolution{"BareDomainIsSearch", "example.org", search + "example.org"},
        Resolution{"LocalhostIsSearch", "localhost:8080", search + "localhost:8080"},
        Resolution{"WwwAlone", "www", "http://www"},
        Resolution{"WwwWithoutDot", "wwwhat", "http://wwwhat"},
        Resolution{"WwwHost", "www.example.org/a b", "http://www.example.org/a b"},
        Resolution{"CapitalWwwIsSearch", "WWW.example.org", search + "WWW.example.org"},
        Resolution{"FtpIsSearch", "ftp://example.org", search + "ftp://example.org"},
        Resolution{"AboutIsSearch", "about:blank", search + "about:blank"},
        Resolution{"JavascriptIsSearch", "javascript:alert(1)", search + "javascript:alert(1)"},
        Resolution{"EmptyText", "", search},
        Resolution{"SpaceBecomesPlus", "a b", search + "a+b"},
        Resolution{"TypedPlusKept", "a+b", search + "a+b"},
        Resolution{"Percent", "100%", search + "100%25"},
        Resolution{"NumberSign", "c#", search + "c%23"},
        Resolution{"NonAsciiLetter", "café", search + "caf%C3%A9"},
        Resolution{"NonLatinScript", "日本", search + "%E6%97%A5%E6%9C%AC"},
        Resolution{"Tab", "a\tb", search + "a%09b"},
        Resolution{"NoBreakSpaceEncodedNotPlus", "a\u00a0b", search + "a%C2%A0b"},
        Resolution{"LineBreak", "a\nb", search + "a%0Ab"},
        Resolution{"AmpersandAndEqualsNotEncoded", "a&b=c", search + "a&b=c"},
        Resolution{"QuoteAndBrackets", "\"x\" <y> [z]", search + "%22x%22+%3Cy%3E+%5Bz%5D"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressResolutionDefaults, UsesTheBuiltInSearchHostOverHttps)
{
    EXPECT_EQ(resolveAddress("a b"), "https://" + std::string(defaultSearchHost()) + "/search?q=a+b");
}

}  // namespace
}  // namespace quorvilander
