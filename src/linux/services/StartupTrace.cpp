/*
 * Prints a timestamped mark line to standard error for each startup step, but only when an
 * environment variable is set; that check is made once and cached.
 */
#include "linux/services/StartupTrace.h"

#include <glib.h>

#include <cstdio>

namespace quorvilander::linux_host {

bool startupTracing()
{
    static const bool tracing = g_getenv("QUORVILANDER_STARTUP_TRACE") != nullptr;
    return tracing;
}

void startupMark(const char* what)
{
    if (!startupTracing())
        return;
    std::fprintf(stderr, "startup-trace %lld %s\n", static_cast<long long>(g_get_real_time()), what);
    std::fflush(stderr);
}

}  // namespace quorvilander::linux_host
