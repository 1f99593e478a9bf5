#pragma once

#include "screens/TutorialView.h"

namespace quorvilander::testing {

// A tutorial view that draws nothing, for tests that only need the tutorial's controller.
class NullTutorialView final : public TutorialView {
public:
    bool addPage(const std::string&) override { return true; }
    void setPageControl(int, int) override {}
    IconLayout iconLayout() const override { return {}; }
    void setIconLayout(const IconLayout&) override {}
    void setIconHidden(bool) override {}
    void setCloseButtonHidden(bool) override {}
    void crossDissolveImage(int, const std::string&, std::chrono::milliseconds) override {}
};

}  // namespace quorvilander::testing
