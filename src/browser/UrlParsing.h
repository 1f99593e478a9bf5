#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvilander {

// The text as an absolute address (RFC 3986), encoded the way a browser encodes what is typed:
// after a scheme, every byte outside the characters an address may hold (a space, a non-ASCII
// letter's UTF-8 bytes, "<", ">", a quote, a "%" not followed by two hexadecimal digits, a "#"
// after the first one) is percent-encoded; an internationalised host name becomes its ASCII
// (punycode) form. Nothing when the text has no scheme, or a host that no encoding makes valid
// (a space or another character a host cannot hold, a name IDNA refuses).
std::optional<std::string> parseUrl(std::string_view text);

}  // namespace quorvilander
