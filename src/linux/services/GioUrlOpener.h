#pragma once

#include "platform/UrlOpener.h"

namespace quorvilander::linux_host {

// Opens addresses with the handler the desktop has for their scheme (GIO's default for the URI;
// for appstream: addresses, the software centre). A failure is a console line.
class GioUrlOpener final : public UrlOpener {
public:
    void open(const std::string& uri) override;
    // Whether the desktop has a default handler for the address's scheme.
    bool canOpen(const std::string& uri) const override;
};

}  // namespace quorvilander::linux_host
