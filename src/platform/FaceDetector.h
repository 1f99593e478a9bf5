#pragma once

#include <vector>

#include "platform/FrameSource.h"

namespace quorvilander {

// How an image must be turned to stand upright, numbered as in image files (EXIF orientation).
enum class ImageOrientation : int { up = 1, down = 3, right = 6, left = 8 };

// Faces are measured on a frame of this many lines, whatever the camera's resolution: the sides
// found in a real frame are scaled by referenceFrameLines / the frame's shorter side.
inline constexpr int referenceFrameLines = 1080;

// One detected face, on the 1080-line scale.
struct FaceRect {
    double width = 0;
    double height = 0;
    friend bool operator==(const FaceRect&, const FaceRect&) = default;
};

// Finds faces in camera frames.
class FaceDetector {
public:
    virtual ~FaceDetector() = default;
    // The faces in the frame once turned upright by `orientation`, in the detector's order.
    // Called on the capture thread only. An unusable frame (empty, tiny, inconsistent) has none.
    virtual std::vector<FaceRect> featuresInImage(const VideoFrame& frame, ImageOrientation orientation) = 0;
};

}  // namespace quorvilander
