#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace quorvilander {

// Where the small icon over the pages sits: its offset from the leading edge and its height, in
// logical pixels.
struct IconLayout {
    double leading = 0;
    double height = 0;
    friend bool operator==(const IconLayout&, const IconLayout&) = default;
};

// What the tutorial controller asks of its screen: a horizontal strip of pages with page dots, an
// icon over them, a close button, and one animated picture on some pages. The view reports the
// strip's scroll offset, the close button and a request to leave (Escape) through the callbacks.
class TutorialView {
public:
    virtual ~TutorialView() = default;

    // Loads the named page layout and appends its page after the others. False when the layout is
    // missing or holds no page; nothing is appended then.
    virtual bool addPage(const std::string& layoutName) = 0;

    // The page dots: how many there are and which one is current.
    virtual void setPageControl(int currentPage, int numberOfPages) = 0;

    // The icon's place as the layout defines it, before any animation.
    virtual IconLayout iconLayout() const = 0;
    virtual void setIconLayout(const IconLayout& layout) = 0;
    virtual void setIconHidden(bool hidden) = 0;

    virtual void setCloseButtonHidden(bool hidden) = 0;

    // Puts the named image into the animated picture of the page (counted from 0), cross-dissolving
    // from the picture shown before. A page without an animated picture ignores it.
    virtual void crossDissolveImage(int pageIndex, const std::string& imageName,
                                    std::chrono::milliseconds duration) = 0;

    // The strip scrolled: the horizontal offset of its content and the width of one page, both in
    // logical pixels. The width is 0 before the strip has been laid out.
    std::function<void(double offsetX, double width)> onScroll;
    std::function<void()> onCloseTapped;
    // The user asked to leave the screen without finishing it (Escape).
    std::function<void()> onCancelTapped;
};

}  // namespace quorvilander
