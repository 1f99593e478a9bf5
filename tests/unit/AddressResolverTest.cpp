#include <gtest/gtest.h>

#include "browser/AddressResolver.h"

namespace quorvilander {
namespace {

struct Resolution {
    const char* name;
    std::string typed;
    std::string expected;
};

// gtest finds PrintTo by argument-dependent lookup in this namespace, so failure messages name the
// case instead of dumping its bytes.
void PrintTo(const Resolution& resolution, std::ostream* out) { *out << resolution.name; }

class AddressResolution : public ::testing::TestWithParam<Resolution> {};

// The local cases show these rules: a port must be digits from 0 to 65535; IPv4 needs exactly four
// parts, each from 0 to 255 with no leading zero; IPv6 must be bracketed and well formed; and any
// space sends the text to the search.
TEST_P(AddressResolution, ResolvesTypedText)
{
    // Every case passes "search.example" as the search host, which is why the search expectations
    // build on the prefix below.
    EXPECT_EQ(resolveAddress(GetParam().typed, "search.example"), GetParam().expected);
}

// Empty typed text yields exactly this prefix, with nothing after "q=".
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
        Resolution{"BareDomainWithPathIsSearch", "example.org/admin", search + "example.org/admin"},
        Resolution{"WwwAlone", "www", "http://www"},
        Resolution{"WwwWithoutDot", "wwwhat", "http://wwwhat"},
        Resolution{"WwwHost", "www.example.org/a b", "http://www.example.org/a b"},
        Resolution{"CapitalWwwIsSearch", "WWW.example.org", search + "WWW.example.org"},
        Resolution{"FtpIsSearch", "ftp://example.org", search + "ftp://example.org"},
        Resolution{"AboutIsSearch", "about:blank", search + "about:blank"},
        Resolution{"JavascriptIsSearch", "javascript:alert(1)", search + "javascript:alert(1)"},
        Resolution{"EmptyText", "", search},
        Resolution{"SpaceBecomesPlus", "a b", search + "a+b"},
        // Characters that would change the query's meaning are the user's words too.
        Resolution{"TypedPlusIsEncoded", "c++ tutorial", search + "c%2B%2B+tutorial"},
        Resolution{"AmpersandIsEncoded", "tom & jerry", search + "tom+%26+jerry"},
        Resolution{"EqualsAndSemicolonAreEncoded", "a=b;c", search + "a%3Db%3Bc"},
        Resolution{"QueryPunctuationKept", "what?/who:@me!$'()*,~._-", search + "what?/who:@me!$'()*,~._-"},
        Resolution{"Percent", "100%", search + "100%25"},
        Resolution{"NumberSign", "c#", search + "c%23"},
        Resolution{"NonAsciiLetter", "café", search + "caf%C3%A9"},
        Resolution{"NonLatinScript", "日本", search + "%E6%97%A5%E6%9C%AC"},
        Resolution{"Tab", "a\tb", search + "a%09b"},
        Resolution{"NoBreakSpaceEncodedNotPlus", "a\u00a0b", search + "a%C2%A0b"},
        Resolution{"LineBreak", "a\nb", search + "a%0Ab"},
        Resolution{"AmpersandAndEqualsInOneWord", "a&b=c", search + "a%26b%3Dc"},
        Resolution{"QuoteAndBrackets", "\"x\" <y> [z]", search + "%22x%22+%3Cy%3E+%5Bz%5D"}),
    [](const auto& info) { return std::string(info.param.name); });

// Addresses on this machine or the local network open as addresses; they never go to the search.
INSTANTIATE_TEST_SUITE_P(
    LocalAddresses, AddressResolution,
    ::testing::Values(
        Resolution{"Localhost", "localhost", "http://localhost"},
        Resolution{"LocalhostWithPort", "localhost:8080", "http://localhost:8080"},
        Resolution{"LocalhostInCapitals", "LocalHost/admin", "http://LocalHost/admin"},
        Resolution{"Ipv4WithPortAndPath", "127.0.0.1:8751/x", "http://127.0.0.1:8751/x"},
        Resolution{"PrivateIpv4", "192.168.1.1", "http://192.168.1.1"},
        Resolution{"Ipv4WithPath", "10.0.0.2/admin", "http://10.0.0.2/admin"},
        Resolution{"Ipv4WithQuery", "10.0.0.2?a=b", "http://10.0.0.2?a=b"},
        Resolution{"Ipv6WithPort", "[::1]:3000", "http://[::1]:3000"},
        Resolution{"Ipv6Alone", "[fe80::1]", "http://[fe80::1]"},
        Resolution{"HighestPort", "localhost:65535", "http://localhost:65535"},
        Resolution{"LocalhostAsAWordIsSearch", "localhost tutorial", search + "localhost+tutorial"},
        Resolution{"SpaceInPathIsSearch", "10.0.0.2/admin page", search + "10.0.0.2/admin+page"},
        Resolution{"PortBeyondRangeIsSearch", "localhost:65536", search + "localhost:65536"},
        Resolution{"EmptyPortIsSearch", "localhost:", search + "localhost:"},
        Resolution{"PortNotANumberIsSearch", "localhost:http", search + "localhost:http"},
        Resolution{"ThreePartNumberIsSearch", "1.2.3", search + "1.2.3"},
        Resolution{"FivePartNumberIsSearch", "1.2.3.4.5", search + "1.2.3.4.5"},
        Resolution{"OctetBeyondRangeIsSearch", "256.1.1.1", search + "256.1.1.1"},
        Resolution{"LeadingZeroOctetIsSearch", "010.0.0.1", search + "010.0.0.1"},
        Resolution{"DecimalNumberIsSearch", "3.14", search + "3.14"},
        Resolution{"UnbracketedIpv6IsSearch", "::1", search + "::1"},
        Resolution{"BrokenIpv6IsSearch", "[::g]", search + "%5B::g%5D"},
        Resolution{"LocalSubdomainIsSearch", "localhost.example", search + "localhost.example"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no host argument, the result uses defaultSearchHost(), still over https with the same
// /search?q= path and the same space-to-plus encoding.
TEST(AddressResolutionDefaults, UsesTheBuiltInSearchHostOverHttps)
{
    EXPECT_EQ(resolveAddress("a b"), "https://" + std::string(defaultSearchHost()) + "/search?q=a+b");
}

}  // namespace
}  // namespace quorvilander
