#pragma once

#include <string>

namespace quorvilander {

// Hands an address to the system: the default browser for web pages, the software centre for
// appstream: addresses.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const std::string& uri) = 0;
};

}  // namespace quorvilander
