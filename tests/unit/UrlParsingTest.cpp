#include <gtest/gtest.h>

#include "browser/UrlParsing.h"

namespace quorvilander {
namespace {

struct UrlCase {
    const char* text;
    bool parses;
    friend void PrintTo(const UrlCase& given, std::ostream* out) { *out << '"' << given.text << '"'; }
};

class UrlParsing : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParsing, AcceptsOnlyAbsoluteAddressesMadeOfAddressCharacters)
{
    const auto& [text, parses] = GetParam();
    const auto url = parseUrl(text);
    EXPECT_EQ(url.has_value(), parses) << text;
    if (url) {
        EXPECT_EQ(*url, text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlParsing,
    ::testing::Values(UrlCase{"https://search.example/search?q=a+b%C3%A9", true},
                      UrlCase{"http://www", true},
                      UrlCase{"file:///usr/share/quorvilander/defaultPage.html", true},
                      UrlCase{"http://[::1]:8080/a;b=c/#top", true},
                      UrlCase{"http://", true},
                      UrlCase{"https://exa mple.org", false},
                      UrlCase{"https://example.org/caf\xC3\xA9", false},
                      UrlCase{"https://example.org/%zz", false},
                      UrlCase{"https://example.org/%4", false},
                      UrlCase{"https://example.org/a#b#c", false},
                      UrlCase{"https://example.org/a\"b", false},
                      UrlCase{"example.org", false},
                      UrlCase{"1http://example.org", false},
                      UrlCase{":foo", false},
                      UrlCase{"", false}));

}  // namespace
}  // namespace quorvilander
