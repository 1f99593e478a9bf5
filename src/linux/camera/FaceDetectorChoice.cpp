/*
 * Picks the face detector: the network model when it loads, else the cascade, printing the choice;
 * the parameterless overload passes the default paths.
 */
#include "linux/camera/FaceDetectorChoice.h"

#include "linux/camera/BlazeFaceDetector.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

std::shared_ptr<FaceDetector> makeFaceDetector()
{
    return makeFaceDetector(defaultFaceModelPath(), defaultFaceCascadePath());
}

std::shared_ptr<FaceDetector> makeFaceDetector(const std::filesystem::path& model, const std::filesystem::path& cascade)
{
    auto network = std::make_shared<BlazeFaceDetector>(model);
    // Loading here means the network's first detection will not load it again; a network that
    // fails to load is dropped.
    if (network->load()) {
        consolePrint("Face detector: the front-camera face model " + model.string());
        return network;
    }
    auto fallback = std::make_shared<OpenCvFaceDetector>(cascade);
    if (fallback->load()) {
        consolePrint("Face detector: the LBP frontal-face cascade " + cascade.string()
                     + ", as the face model could not be used (run scripts/setup.sh to fetch it)");
        return fallback;
    }
    consolePrint("Face detector: none could be loaded; face tracking finds no faces");
    // Callers get null and must treat it as no detector.
    return nullptr;
}

}  // namespace quorvilander::linux_host
