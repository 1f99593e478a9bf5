#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvilander {

// The text as an absolute address when it is one by RFC 3986: a scheme, then only characters an
// address may hold (unreserved, reserved, and "%" followed by two hexadecimal digits), with at
// most one "#". Spaces, other characters outside that set and broken escapes give nothing.
std::optional<std::string> parseUrl(std::string_view text);

}  // namespace quorvilander
