#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include "facetracking/CameraGestureRecognizer.h"
#include "facetracking/CaptureOrientation.h"
#include "facetracking/FaceDistance.h"
#include "linux/camera/FaceDetectorChoice.h"
#include "linux/camera/OpenCvFrames.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "tools/Commands.h"

namespace quorvilander::tool {

namespace {

class PrintingDelegate final : public CameraGestureRecognizerDelegate {
public:
    void foundFace() override { std::puts("foundFace"); }
    void lostFace() override { std::puts("lostFace"); }
    void gotValue(int value) override { std::printf("gotValue %d\n", value); }
};

// Whole numbers without a fraction, anything else in its shortest exact form.
std::string number(double value)
{
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

}  // namespace

int facesCommand(const std::vector<std::string>& arguments)
{
    bool bigFontNear = false;
    std::vector<std::string> images;
    for (const std::string& argument : arguments) {
        if (argument == "--near")
            bigFontNear = true;
        else if (argument.size() > 1 && argument.front() == '-')
            return fail(usageError, "faces: unknown option " + argument + "\nusage: faces [--near] IMAGE...");
        else
            images.push_back(argument);
    }
    if (images.empty())
        return fail(usageError, "usage: faces [--near] IMAGE...");

    // The app's own detector, which says on standard error which one it is.
    const std::shared_ptr<FaceDetector> detector = linux_host::makeFaceDetector();
    if (!detector)
        return fail(failure, "faces: neither the face model nor the face cascade can be loaded");

    // The choice holds for this run only: the user's store is not touched.
    InMemoryPreferencesStore store;
    SettingsManager settings(store);
    SettingsManager::ScopedShared sharedSettings(settings);
    store.setBool(settings.bigFontNearKey, bigFontNear);

    // No camera: the frames come from the files, one after the other, none dropped. The
    // recognizer's own console lines ("RawValue: ", "Got Value!: ") go to standard error with the
    // tool's other diagnostics, so that standard output holds only frames, faces and calls.
    CameraGestureRecognizer recognizer;
    auto delegate = std::make_shared<PrintingDelegate>();
    recognizer.delegate = delegate;
    const ImageOrientation orientation = detectorOrientation(FrameLayout::upright, DeviceOrientation::unknown);

    for (std::size_t index = 0; index < images.size(); ++index) {
        const std::optional<VideoFrame> frame = linux_host::loadImageFrame(images[index], index);
        if (!frame) {
            std::fflush(stdout);
            return fail(failure, "faces: cannot read the image " + images[index]);
        }
        const std::vector<FaceRect> faces = detector->featuresInImage(*frame, orientation);
        std::printf("frame %zu: faces %zu\n", index + 1, faces.size());
        for (const FaceRect& face : faces)
            std::printf("face %s x %s area %lld\n", number(face.width).c_str(), number(face.height).c_str(),
                        static_cast<long long>(faceArea(face)));
        recognizer.handleFeatures(faces);
    }
    return success;
}

}  // namespace quorvilander::tool
