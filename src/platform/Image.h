#pragma once

namespace quorvilander {

// A picture made by the host (a snapshot of a page, for example). The core only keeps it and
// hands it back to the host, which knows how to draw it.
class Image {
public:
    virtual ~Image() = default;
    // The size in device pixels.
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
};

}  // namespace quorvilander
