#include <gtest/gtest.h>

#include "browser/UrlParsing.h"

namespace quorvilander {
namespace {

struct UrlCase {
    const char* name;
    std::string text;
    // The address to load, or nothing when the text cannot be made one.
    std::optional<std::string> expected;
};

void PrintTo(const UrlCase& given, std::ostream* out) { *out << given.name; }

class UrlParsing : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParsing, EncodesWhatABrowserEncodesAndRefusesTheRest)
{
    EXPECT_EQ(parseUrl(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlParsing,
    ::testing::Values(
        UrlCase{"EncodedSearch", "https://search.example/search?q=a+b%C3%A9", "https://search.example/search?q=a+b%C3%A9"},
        UrlCase{"HostOnly", "http://www", "http://www"},
        UrlCase{"File", "file:///usr/share/quorvilander/defaultPage.html", "file:///usr/share/quorvilander/defaultPage.html"},
        UrlCase{"Ipv6LiteralWithPort", "http://[::1]:8080/a;b=c/#top", "http://[::1]:8080/a;b=c/#top"},
        UrlCase{"UserAndPassword", "https://me:secret@example.org/", "https://me:secret@example.org/"},
        UrlCase{"NoHost", "http://", "http://"},
        UrlCase{"SpaceInQuery", "http://host/p?q=a b", "http://host/p?q=a%20b"},
        UrlCase{"SpaceInPath", "https://example.org/a b/", "https://example.org/a%20b/"},
        UrlCase{"NonAsciiInQuery", "http://host/p?q=caf\xC3\xA9", "http://host/p?q=caf%C3%A9"},
        UrlCase{"NonAsciiInFragment", "http://host/#\xE6\x97\xA5", "http://host/#%E6%97%A5"},
        UrlCase{"AngleBracketsAndQuotes", "https://example.org/<b>\"x\"", "https://example.org/%3Cb%3E%22x%22"},
        UrlCase{"OtherUnsafeCharacters", "https://example.org/{a}|b\\c^`", "https://example.org/%7Ba%7D%7Cb%5Cc%5E%60"},
        UrlCase{"EscapesKept", "https://example.org/a%2Fb%c3%a9", "https://example.org/a%2Fb%c3%a9"},
        UrlCase{"BrokenEscape", "https://example.org/%zz", "https://example.org/%25zz"},
        UrlCase{"EscapeCutShort", "https://example.org/%4", "https://example.org/%254"},
        UrlCase{"SecondNumberSign", "https://example.org/a#b#c", "https://example.org/a#b%23c"},
        UrlCase{"ControlCharacter", "https://example.org/a\tb", "https://example.org/a%09b"},
        UrlCase{"InternationalHost", "https://b\xC3\xBC" "cher.example/caf\xC3\xA9", "https://xn--bcher-kva.example/caf%C3%A9"},
        UrlCase{"InternationalHostWithPort", "http://\xE6\x97\xA5\xE6\x9C\xAC.example:8080/", "http://xn--wgv71a.example:8080/"},
        UrlCase{"NonAsciiUserName", "https://j\xC3\xB6rg@example.org/", "https://j%C3%B6rg@example.org/"},
        UrlCase{"SpaceInHost", "https://exa mple.org", std::nullopt},
        UrlCase{"AngleBracketInHost", "https://exa<mple.org/", std::nullopt},
        UrlCase{"PortNotANumber", "https://example.org:80a/", std::nullopt},
        UrlCase{"HostThatIdnaRefuses", "https://a\xE2\x80\x8D" "b.example/", std::nullopt},
        // Found by the fuzzer: IDNA let the colon through, and the result no longer parsed.
        UrlCase{"InternationalHostWithTwoColons", "https://b\xC3\xBC" "cher.example:8443://x", std::nullopt},
        UrlCase{"InvalidUtf8InHost", "https://\xFF.example/", std::nullopt},
        UrlCase{"BrokenIpv6Literal", "http://[::1/", std::nullopt},
        UrlCase{"NoScheme", "example.org", std::nullopt},
        UrlCase{"SchemeStartsWithADigit", "1http://example.org", std::nullopt},
        UrlCase{"EmptyScheme", ":foo", std::nullopt},
        UrlCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvilander
