#include "browser/AddressResolver.h"

#include <array>

#include "BuildConfig.h"

namespace quorvilander {
namespace {

constexpr std::array<std::string_view, 3> completeAddressPrefixes{"http://", "https://", "file://"};
constexpr std::string_view hostPrefix = "www";
constexpr std::string_view hostScheme = "http://";
constexpr std::string_view searchScheme = "https://";
constexpr std::string_view searchPath = "/search?q=";

// RFC 3986 query characters without the percent sign.
bool isQueryAllowed(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case ':': case '@': case '/': case '?':
        return true;
    default:
        return false;
    }
}

// Percent-encodes every byte outside the allowed set. The text is UTF-8, so encoding its bytes is
// encoding each character's UTF-8 bytes; invalid UTF-8 is encoded byte by byte as it stands.
std::string percentEncodeQuery(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (isQueryAllowed(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace

std::string_view defaultSearchHost()
{
    return build::searchHost;
}

std::string resolveAddress(std::string_view text)
{
    return resolveAddress(text, defaultSearchHost());
}

std::string resolveAddress(std::string_view text, std::string_view searchHost)
{
    for (std::string_view prefix : completeAddressPrefixes) {
        if (text.starts_with(prefix))
            return std::string(text);
    }
    if (text.starts_with(hostPrefix))
        return std::string(hostScheme) + std::string(text);

    std::string words(text);
    for (char& c : words) {
        if (c == ' ')
            c = '+';
    }
    std::string address = std::string(searchScheme) + std::string(searchHost) + std::string(searchPath) + words;
    return percentEncodeQuery(address);
}

}  // namespace quorvilander
