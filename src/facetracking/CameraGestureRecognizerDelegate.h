#pragma once

namespace quorvilander {

// The page on screen, told what the face distance recognizer sees. Every call is on the main loop.
class CameraGestureRecognizerDelegate {
public:
    virtual ~CameraGestureRecognizerDelegate() = default;
    // A face has come into view.
    virtual void foundFace() = 0;
    // The face has gone from view.
    virtual void lostFace() = 0;
    // The new text-size offset: one of -8, -5, 0, 8, 12, 15.
    virtual void gotValue(int value) = 0;
    // The camera could not be opened or stopped delivering frames; capture has stopped.
    virtual void lostCamera() {}
};

}  // namespace quorvilander
