#pragma once

#include <filesystem>
#include <memory>

#include "platform/FaceDetector.h"

namespace quorvilander::linux_host {

// The detector the app watches with: the front-camera face model when it loads, else the LBP
// frontal-face cascade, with a console line that says which one and why. Null (with a console
// line) when neither can be loaded.
std::shared_ptr<FaceDetector> makeFaceDetector();
std::shared_ptr<FaceDetector> makeFaceDetector(const std::filesystem::path& model, const std::filesystem::path& cascade);

}  // namespace quorvilander::linux_host
