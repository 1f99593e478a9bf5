#include "browser/AddressResolver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <optional>
#include <string>

#include "BuildConfig.h"

namespace quorvilander {
namespace {

constexpr std::array<std::string_view, 3> completeAddressPrefixes{"http://", "https://", "file://"};
constexpr std::string_view hostPrefix = "www";
constexpr std::string_view hostScheme = "http://";
constexpr std::string_view searchScheme = "https://";
constexpr std::string_view searchPath = "/search?q=";
constexpr std::string_view localHostName = "localhost";

// Characters of the user's words that pass into the query as they are: those RFC 3986 allows in a
// query, less the ones a search engine reads as structure ("+" a space, "&" and ";" the end of a
// field, "=" the end of its name) and the percent sign. Everything else is percent-encoded, so the
// engine gets the words exactly as typed.
bool isPlainQueryCharacter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~':
    case '!': case '$': case '\'': case '(': case ')': case '*': case ',':
    case ':': case '@': case '/': case '?':
        return true;
    default:
        return false;
    }
}

// The words as a query value: a space becomes "+", every byte outside the plain characters is
// percent-encoded. The text is UTF-8, so encoding its bytes is encoding each character's UTF-8
// bytes; invalid UTF-8 is encoded byte by byte as it stands.
std::string encodeSearchWords(std::string_view words)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(words.size() * 3);
    for (unsigned char c : words) {
        if (c == ' ') {
            encoded.push_back('+');
        } else if (isPlainQueryCharacter(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 0x0F]);
        }
    }
    return encoded;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase)
{
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

// Four decimal numbers of 0 to 255 joined by dots; a number with a leading zero (read as octal by
// some) is not accepted.
bool isIpv4Address(std::string_view text)
{
    int parts = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = std::min(text.find('.', at), text.size());
        const std::string_view part = text.substr(at, end - at);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isAsciiDigit))
            return false;
        if (part.size() > 1 && part[0] == '0')
            return false;
        if (std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        if (end == text.size())
            break;
        at = end + 1;
    }
    return parts == 4;
}

bool isIpv6Address(std::string_view text)
{
    in6_addr address;
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

// "localhost", an IPv4 address or a bracketed IPv6 address, optionally followed by ":" and a port
// of 1 to 5 digits, then optionally by a path, query or fragment. No white space anywhere.
bool isLocalAddress(std::string_view text)
{
    if (text.empty() || text.find_first_of(" \t\n\r\f\v") != std::string_view::npos)
        return false;
    const std::size_t restStart = std::min(text.find_first_of("/?#"), text.size());
    std::string_view hostAndPort = text.substr(0, restStart);
    std::string_view host = hostAndPort;
    std::optional<std::string_view> port;
    if (hostAndPort.starts_with('[')) {
        const std::size_t close = hostAndPort.find(']');
        if (close == std::string_view::npos || !isIpv6Address(hostAndPort.substr(1, close - 1)))
            return false;
        host = hostAndPort.substr(0, close + 1);
        const std::string_view after = hostAndPort.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                return false;
            port = after.substr(1);
        }
    } else {
        if (const std::size_t colon = hostAndPort.find(':'); colon != std::string_view::npos) {
            host = hostAndPort.substr(0, colon);
            port = hostAndPort.substr(colon + 1);
        }
        if (!equalsIgnoringAsciiCase(host, localHostName) && !isIpv4Address(host))
            return false;
    }
    if (port) {
        if (port->empty() || port->size() > 5 || !std::all_of(port->begin(), port->end(), isAsciiDigit))
            return false;
        if (std::stoi(std::string(*port)) > 65535)
            return false;
    }
    return true;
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
    // An address on this machine or the local network is opened, never sent to the search host.
    if (isLocalAddress(text))
        return std::string(hostScheme) + std::string(text);
    return std::string(searchScheme) + std::string(searchHost) + std::string(searchPath) + encodeSearchWords(text);
}

}  // namespace quorvilander
