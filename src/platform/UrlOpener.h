#pragma once

#include <memory>
#include <string>

namespace quorvilander {

// Hands an address to the system: the default browser for web pages, the software centre for
// appstream: addresses.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const std::string& uri) = 0;
    // Whether something on the system opens addresses of this one's scheme (a software centre for
    // appstream:, a browser for https:). Openers that cannot tell answer yes.
    virtual bool canOpen(const std::string& uri) const { return !uri.empty(); }
};

// The process's opener, set by the host at start-up (tests: their own); nullptr before. Main
// thread only.
std::shared_ptr<UrlOpener> sharedUrlOpener();
void setSharedUrlOpener(std::shared_ptr<UrlOpener> opener);

}  // namespace quorvilander
