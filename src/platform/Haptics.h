#pragma once

namespace quorvilander {

// Touch feedback. Silent where the device has none.
class Haptics {
public:
    virtual ~Haptics() = default;
    // The light tick of a control settling on a new step.
    virtual void selectionChanged() = 0;
};

}  // namespace quorvilander
