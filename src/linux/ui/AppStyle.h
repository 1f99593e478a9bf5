#pragma once

namespace quorvilander::linux_host {

// Makes the app's resource bundle available and adds its style sheet to the default display.
// Safe to call more than once; needs an initialised display.
void installAppStyle();

// Where the bundle's files live: <resourceBase>/<folder>/<file>.
inline constexpr const char* resourceBase = "/org/quorvilander/Browser";

}  // namespace quorvilander::linux_host
