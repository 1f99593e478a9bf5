#pragma once

#include <string>

namespace quorvilander {

// A screen that loads an address handed to the app from outside, e.g. a second launch with an
// address while the app is running. The text is what the user gave (typed text or an address).
class AddressOpening {
public:
    virtual ~AddressOpening() = default;
    virtual void openAddress(const std::string& text) = 0;
};

}  // namespace quorvilander
