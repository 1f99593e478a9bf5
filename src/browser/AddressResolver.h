#pragma once

#include <string>
#include <string_view>

namespace quorvilander {

// Turns typed text (or a stored address) into the address the page loads: a complete address
// unchanged; a "www" host, or a local address ("localhost", an IPv4 or bracketed IPv6 address,
// with an optional port and path, no white space), with "http://" in front; otherwise a web
// search for the words exactly as typed (a space becomes "+", every other character that would
// change the query's meaning is percent-encoded). Never fails.
std::string resolveAddress(std::string_view text);

// As above, with another search host (tests point it at a local server).
std::string resolveAddress(std::string_view text, std::string_view searchHost);

// The search host built into the app.
std::string_view defaultSearchHost();

}  // namespace quorvilander
