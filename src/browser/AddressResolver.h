#pragma once

#include <string>
#include <string_view>

namespace quorvilander {

// Turns typed text (or a stored address) into the address the page loads: a complete address
// unchanged, a "www" host with "http://" in front, or otherwise a web search. Never fails.
std::string resolveAddress(std::string_view text);

// As above, with another search host (tests point it at a local server).
std::string resolveAddress(std::string_view text, std::string_view searchHost);

// The search host built into the app.
std::string_view defaultSearchHost();

}  // namespace quorvilander
