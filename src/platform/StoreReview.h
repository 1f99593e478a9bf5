#pragma once

namespace quorvilander {

// Asks the user, without blocking anything, to rate the app where it is distributed. The host
// decides how (on Linux: a toast that offers the software centre) and may show it later, once
// there is a window.
class StoreReview {
public:
    virtual ~StoreReview() = default;
    virtual void requestReview() = 0;
};

}  // namespace quorvilander
