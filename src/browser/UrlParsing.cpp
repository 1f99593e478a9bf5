#include "browser/UrlParsing.h"

#include <algorithm>

namespace quorvilander {
namespace {

bool isAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// RFC 3986 unreserved and reserved characters.
bool isAddressCharacter(unsigned char c)
{
    if (isAsciiAlpha(c) || isAsciiDigit(c))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

bool hasValidScheme(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAsciiAlpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return isAsciiAlpha(u) || isAsciiDigit(u) || u == '+' || u == '-' || u == '.';
    });
}

}  // namespace

std::optional<std::string> parseUrl(std::string_view text)
{
    if (!hasValidScheme(text))
        return std::nullopt;
    if (std::count(text.begin(), text.end(), '#') > 1)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(static_cast<unsigned char>(text[i + 1])) ||
                !isHexDigit(static_cast<unsigned char>(text[i + 2])))
                return std::nullopt;
            i += 2;
        } else if (!isAddressCharacter(c)) {
            return std::nullopt;
        }
    }
    return std::string(text);
}

}  // namespace quorvilander
