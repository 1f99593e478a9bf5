#pragma once

namespace quorvilander::linux_host {

// With QUORVILANDER_STARTUP_TRACE set in the environment, prints one line to standard error:
// "startup-trace MICROSECONDS WHAT", the wall-clock time (microseconds since the Unix epoch, so that
// a script that noted the time before starting the app can subtract it) and what just happened.
// Without the variable it does nothing beyond one cached environment read. Main thread or any.
void startupMark(const char* what);
// Whether the variable is set.
bool startupTracing();

}  // namespace quorvilander::linux_host
