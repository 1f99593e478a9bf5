#include "browser/UrlParsing.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <memory>

namespace quorvilander {
namespace {

bool isAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isUnreserved(unsigned char c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(unsigned char c)
{
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}

// Characters that stand for themselves after the host: RFC 3986 unreserved and reserved ones, "#"
// aside (only the first one is kept, it starts the fragment).
bool isPathCharacter(unsigned char c)
{
    switch (c) {
    case ':': case '/': case '?': case '[': case ']': case '@':
        return true;
    default:
        return isUnreserved(c) || isSubDelimiter(c);
    }
}

// "%" followed by two hexadecimal digits at `at`.
bool isEscapeAt(std::string_view text, std::size_t at)
{
    return text[at] == '%' && at + 2 < text.size() && isHexDigit(static_cast<unsigned char>(text[at + 1])) &&
           isHexDigit(static_cast<unsigned char>(text[at + 2]));
}

void appendEscaped(std::string& out, unsigned char c)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 0x0F]);
}

// Keeps escapes and the characters `keep` accepts; percent-encodes every other byte. A "#" is kept
// once, when `fragmentAllowed` says it may still start the fragment.
std::string encodePart(std::string_view text, bool (*keep)(unsigned char), bool fragmentAllowed)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isEscapeAt(text, i)) {
            out.append(text.substr(i, 3));
            i += 2;
        } else if (c == '#' && fragmentAllowed) {
            out.push_back('#');
            fragmentAllowed = false;
        } else if (keep(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

bool isUserInfoCharacter(unsigned char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; }

std::optional<std::size_t> schemeLength(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAsciiAlpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    const bool valid = std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return isAsciiAlpha(u) || isAsciiDigit(u) || u == '+' || u == '-' || u == '.';
    });
    return valid ? std::optional(colon) : std::nullopt;
}

// The host name in ASCII through IDNA (UTS #46, nontransitional, as browsers use it), or nothing
// when IDNA refuses it.
std::optional<std::string> internationalHostToAscii(std::string_view host)
{
    struct Closer {
        void operator()(UIDNA* idna) const { uidna_close(idna); }
    };
    // Made once; an ICU IDNA object is immutable and may be used from any thread.
    static const std::unique_ptr<UIDNA, Closer> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                          UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                      &status);
        return std::unique_ptr<UIDNA, Closer>(U_SUCCESS(status) ? made : nullptr);
    }();
    if (!idna || host.size() > 1024)
        return std::nullopt;
    std::string ascii(host.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()), ascii.data(),
                                                  static_cast<int32_t>(ascii.size()), &info, &status);
    if (U_FAILURE(status) || info.errors != 0 || length <= 0)
        return std::nullopt;
    ascii.resize(static_cast<std::size_t>(length));
    return ascii;
}

// A host as typed: a bracketed IP literal, or a name made of the characters a name may hold
// (non-ASCII letters go through IDNA). Nothing when it cannot be made valid.
std::optional<std::string> encodeHost(std::string_view host)
{
    if (host.starts_with('[')) {
        const bool literal = host.size() >= 2 && host.ends_with(']') &&
                             std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                                 const auto u = static_cast<unsigned char>(c);
                                 return isHexDigit(u) || u == ':' || u == '.';
                             });
        return literal ? std::optional<std::string>(host) : std::nullopt;
    }
    const bool ascii = std::all_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::optional<std::string> name = ascii ? std::optional<std::string>(host) : internationalHostToAscii(host);
    if (!name)
        return std::nullopt;
    // IDNA keeps some characters a host cannot hold (a colon, for one); the name is checked after it.
    for (std::size_t i = 0; i < name->size(); ++i) {
        const auto c = static_cast<unsigned char>((*name)[i]);
        if (c == '%') {
            if (!isEscapeAt(*name, i))
                return std::nullopt;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelimiter(c)) {
            return std::nullopt;
        }
    }
    return name;
}

// userinfo "@" host [":" port], each part encoded; nothing when the host or port is unusable.
std::optional<std::string> encodeAuthority(std::string_view authority)
{
    std::string out;
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
        out = encodePart(authority.substr(0, at), isUserInfoCharacter, false) + "@";
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon);
        if (!std::all_of(port.begin() + 1, port.end(), [](char c) { return isAsciiDigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
    }
    auto encodedHost = encodeHost(host);
    if (!encodedHost)
        return std::nullopt;
    out += *encodedHost;
    out += port;
    return out;
}

}  // namespace

std::optional<std::string> parseUrl(std::string_view text)
{
    const auto scheme = schemeLength(text);
    if (!scheme)
        return std::nullopt;
    std::string out(text.substr(0, *scheme + 1));
    std::string_view rest = text.substr(*scheme + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
        auto authority = encodeAuthority(rest.substr(0, authorityEnd));
        if (!authority)
            return std::nullopt;
        out += "//";
        out += *authority;
        rest.remove_prefix(authorityEnd);
    }
    out += encodePart(rest, isPathCharacter, true);
    return out;
}

}  // namespace quorvilander
