#pragma once

#include <webkit/webkit.h>

namespace quorvilander::linux_host {

// The web context that every page's web view uses, made on first use and kept for the life of the
// process (the engine's own default context is never made). It sets the engine's own memory
// measures for a phone:
// - the web processes and the network process release caches under memory pressure reckoned
//   against `webProcessMemoryLimitMiB` rather than the whole machine's memory, so a heavy page
//   gives memory back long before the system runs short;
// - the cache model of a browser of documents: smaller in-memory caches and a smaller
//   back-forward cache in each web process.
// Main thread only.
WebKitWebContext* pageWebContext();

// The memory a single web process is expected to stay within.
inline constexpr unsigned webProcessMemoryLimitMiB = 512;

}  // namespace quorvilander::linux_host
