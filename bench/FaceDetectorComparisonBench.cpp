// The face detectors side by side on 1280x720 frames made from real photos: the share of faces
// found (recall), the boxes where there is no face (false hits) and the median time per frame on
// one core. Prints a table; the photos come from Debian packages (scripts/setup.sh
// --benchmark-photos) and the test portrait, and a photo whose package is missing is left out.
//
// Faces are placed from 8 % to 90 % of the frame's height, turned in the picture's plane by up to
// 30 degrees, in dim, normal and bright light. The photographer photo shows a face turned away
// (three-quarter view); the others have none, and every box on them is a false hit.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "linux/camera/BlazeFaceDetector.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "platform/Console.h"

namespace quorvilander {
namespace {

const cv::Size frameSize{1280, 720};

struct FacePhoto {
    std::string name;
    std::filesystem::path path;
    // The face's centre and side in the photo's pixels, measured by eye.
    cv::Point2d centre;
    double side;
};

struct Frame {
    cv::Mat image;
    std::string group;
    // The face's centre and side in the frame; a side of 0 for a frame without a face.
    cv::Point2d centre;
    double side = 0;
    double heightShare = 0;
    // Index into `angles` and `lights`; -1 for a frame without a face.
    int angle = -1;
    int light = -1;
};

cv::Mat lit(const cv::Mat& frame, double gain, double offset)
{
    cv::Mat out;
    frame.convertTo(out, -1, gain, offset);
    return out;
}

struct Light {
    const char* name;
    double gain;
    double offset;
};
constexpr Light lights[] = {{"dim", 0.3, 0}, {"normal", 1.0, 0}, {"bright", 1.5, 70}};

constexpr double angles[] = {-30, -15, 0, 15, 30};

std::vector<Frame> faceFrames(const FacePhoto& photo)
{
    std::vector<Frame> frames;
    const cv::Mat source = cv::imread(photo.path.string(), cv::IMREAD_COLOR);
    if (source.empty())
        return frames;
    const double shares[] = {0.08, 0.15, 0.25, 0.4, 0.6, 0.75, 0.9};
    for (double share : shares) {
        for (int angleIndex = 0; angleIndex < 5; ++angleIndex) {
            const double angle = angles[angleIndex];
            const double side = share * frameSize.height;
            const double scale = side / photo.side;
            // Off the centre a little, as a hand-held camera sees a face.
            const cv::Point2d target(frameSize.width * 0.55, frameSize.height * 0.5);
            cv::Mat placement = cv::getRotationMatrix2D(photo.centre, angle, scale);
            placement.at<double>(0, 2) += target.x - photo.centre.x;
            placement.at<double>(1, 2) += target.y - photo.centre.y;
            cv::Mat frame;
            cv::warpAffine(source, frame, placement, frameSize, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            for (int lightIndex = 0; lightIndex < 3; ++lightIndex)
                frames.push_back({lit(frame, lights[lightIndex].gain, lights[lightIndex].offset), photo.name, target, side,
                                  share, angleIndex, lightIndex});
        }
    }
    return frames;
}

std::vector<Frame> facelessFrames(const std::vector<std::filesystem::path>& photos)
{
    std::vector<Frame> frames;
    for (const auto& path : photos) {
        const cv::Mat source = cv::imread(path.string(), cv::IMREAD_COLOR);
        if (source.empty())
            continue;
        cv::Mat frame;
        cv::resize(source, frame, frameSize, 0, 0, cv::INTER_LINEAR);
        for (const Light& light : lights)
            frames.push_back({lit(frame, light.gain, light.offset), "no face"});
    }
    cv::Mat noise(frameSize, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(255));
    frames.push_back({noise, "no face"});
    frames.push_back({cv::Mat(frameSize, CV_8UC3, cv::Scalar::all(128)), "no face"});
    return frames;
}

using Detect = std::function<std::vector<cv::Rect2d>(const cv::Mat&)>;

struct Tally {
    int faces = 0;
    int found = 0;
    int foundBySize[3] = {0, 0, 0};
    int facesBySize[3] = {0, 0, 0};
    // Found and placed by the turn's size (0, 15 and 30 degrees) and by the light.
    int foundByTurn[3] = {0, 0, 0};
    int facesByTurn[3] = {0, 0, 0};
    int foundByLight[3] = {0, 0, 0};
    int facesByLight[3] = {0, 0, 0};
    int falseHits = 0;
    int facelessFrames = 0;
    int facelessFramesWithHits = 0;
    std::vector<double> milliseconds;
    std::vector<double> sideRatios;
};

// The time this thread ran, so that other programs sharing the machine do not count.
double threadCpuMilliseconds()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

int sizeBucket(double share)
{
    return share < 0.2 ? 0 : share < 0.5 ? 1 : 2;
}

bool matches(const cv::Rect2d& box, const Frame& frame)
{
    const cv::Point2d centre = (box.tl() + box.br()) * 0.5;
    const double side = std::sqrt(box.area());
    return cv::norm(centre - frame.centre) < frame.side * 0.5 && side > frame.side * 0.5 && side < frame.side * 2;
}

Tally measure(const Detect& detect, const std::vector<Frame>& frames)
{
    Tally tally;
    for (const Frame& frame : frames) {
        const double started = threadCpuMilliseconds();
        const std::vector<cv::Rect2d> boxes = detect(frame.image);
        tally.milliseconds.push_back(threadCpuMilliseconds() - started);
        bool hit = false;
        for (const cv::Rect2d& box : boxes) {
            if (frame.side > 0 && !hit && matches(box, frame)) {
                hit = true;
                tally.sideRatios.push_back(std::sqrt(box.area()) / frame.side);
            } else {
                ++tally.falseHits;
            }
        }
        if (frame.side > 0) {
            ++tally.faces;
            ++tally.facesBySize[sizeBucket(frame.heightShare)];
            const int turn = std::abs(frame.angle - 2);
            ++tally.facesByTurn[turn];
            ++tally.facesByLight[frame.light];
            if (hit) {
                ++tally.found;
                ++tally.foundBySize[sizeBucket(frame.heightShare)];
                ++tally.foundByTurn[turn];
                ++tally.foundByLight[frame.light];
            }
        } else {
            ++tally.facelessFrames;
            if (!boxes.empty())
                ++tally.facelessFramesWithHits;
        }
    }
    return tally;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

std::string percent(int part, int whole)
{
    char text[16];
    std::snprintf(text, sizeof text, "%5.1f%%", whole ? 100.0 * part / whole : 0.0);
    return text;
}

class QuietConsole final : public Console {
public:
    void printLine(std::string_view) override {}
};

}  // namespace
}  // namespace quorvilander

int main()
{
    using namespace quorvilander;
    cv::setNumThreads(1);
    QuietConsole quiet;
    setConsole(&quiet);

    const std::vector<FacePhoto> facePhotos = {
        {"portrait", std::string(QUORVILANDER_TESTDATA) + "/astronaut.png", {223.5, 113.5}, 95},
        {"photographer (three-quarter view)", "/usr/lib/python3/dist-packages/skimage/data/camera.png", {212, 128}, 80},
    };
    const std::vector<std::filesystem::path> facelessPhotos = {
        "/usr/share/doc/opencv-doc/examples/data/fruits.jpg",
        "/usr/share/doc/opencv-doc/examples/data/building.jpg",
        "/usr/share/doc/opencv-doc/examples/data/baboon.jpg",
        "/usr/share/doc/opencv-doc/examples/data/home.jpg",
        "/usr/share/doc/opencv-doc/examples/data/board.jpg",
        "/usr/lib/python3/dist-packages/skimage/data/coffee.png",
        "/usr/lib/python3/dist-packages/skimage/data/chelsea.png",
        "/usr/lib/python3/dist-packages/skimage/data/rocket.jpg",
        "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png",
    };

    std::vector<std::vector<Frame>> groups;
    for (const FacePhoto& photo : facePhotos) {
        auto frames = faceFrames(photo);
        if (frames.empty())
            std::printf("left out (not installed): %s\n", photo.path.c_str());
        else
            groups.push_back(std::move(frames));
    }
    groups.push_back(facelessFrames(facelessPhotos));
    std::printf("frames: ");
    for (const auto& group : groups)
        std::printf("%zu %s; ", group.size(), group.front().group.c_str());
    std::printf("each 1280x720, one core\n\n");

    linux_host::OpenCvFaceDetector lbp;
    linux_host::OpenCvFaceDetector haar("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml");
    linux_host::BlazeFaceDetector model;
    struct Named {
        const char* name;
        Detect detect;
        bool loaded;
    };
    const Named detectors[] = {
        {"LBP cascade", [&](const cv::Mat& image) { return lbp.detectInPixels(image, ImageOrientation::up); }, lbp.load()},
        {"Haar cascade", [&](const cv::Mat& image) { return haar.detectInPixels(image, ImageOrientation::up); }, haar.load()},
        {"Front face model", [&](const cv::Mat& image) { return model.detectInPixels(image, ImageOrientation::up); }, model.load()},
        {"Model, mid square",
         [&](const cv::Mat& image) {
             return model.detectInPixels(image, ImageOrientation::up, linux_host::BlazeFaceDetector::View::middleSquare);
         },
         model.load()},
        // As the app looks while no face is in view: the whole frame, then its middle square. The
        // time is per frame, for one run or two.
        {"Model, both views",
         [&](const cv::Mat& image) {
             auto faces = model.detectInPixels(image, ImageOrientation::up);
             if (faces.empty())
                 faces = model.detectInPixels(image, ImageOrientation::up, linux_host::BlazeFaceDetector::View::middleSquare);
             return faces;
         },
         model.load()},
    };

    std::printf("%-17s %-34s %7s %7s %7s %7s %10s %12s %9s %9s\n", "detector", "photo", "recall", "<20%", "20-50%",
                ">=50%", "false hits", "empty w/ hit", "median ms", "box/face");
    std::vector<std::string> details;
    for (const Named& detector : detectors) {
        if (!detector.loaded) {
            std::printf("%-17s not loaded\n", detector.name);
            continue;
        }
        // One pass to warm the caches and the network, not counted.
        detector.detect(groups.front().front().image);
        for (const auto& group : groups) {
            const Tally tally = measure(detector.detect, group);
            if (tally.faces > 0) {
                details.push_back(std::string(detector.name) + " / " + group.front().group + ": turned 0 " +
                                  percent(tally.foundByTurn[0], tally.facesByTurn[0]) + ", 15 " +
                                  percent(tally.foundByTurn[1], tally.facesByTurn[1]) + ", 30 " +
                                  percent(tally.foundByTurn[2], tally.facesByTurn[2]) + "; dim " +
                                  percent(tally.foundByLight[0], tally.facesByLight[0]) + ", normal " +
                                  percent(tally.foundByLight[1], tally.facesByLight[1]) + ", bright " +
                                  percent(tally.foundByLight[2], tally.facesByLight[2]));
                std::printf("%-17s %-34s %7s %7s %7s %7s %10d %12s %9.2f %9.2f\n", detector.name, group.front().group.c_str(),
                            percent(tally.found, tally.faces).c_str(),
                            percent(tally.foundBySize[0], tally.facesBySize[0]).c_str(),
                            percent(tally.foundBySize[1], tally.facesBySize[1]).c_str(),
                            percent(tally.foundBySize[2], tally.facesBySize[2]).c_str(), tally.falseHits, "",
                            median(tally.milliseconds), median(tally.sideRatios));
            } else {
                std::printf("%-17s %-34s %7s %7s %7s %7s %10d %12s %9.2f %9s\n", detector.name, "no face", "", "", "", "",
                            tally.falseHits, (std::to_string(tally.facelessFramesWithHits) + "/" + std::to_string(tally.facelessFrames)).c_str(),
                            median(tally.milliseconds), "");
            }
        }
    }
    std::printf("\nRecall by turn and light:\n");
    for (const std::string& line : details)
        std::printf("  %s\n", line.c_str());

    // The band table reads the face's area on the 1080-line scale: the sides each detector gives
    // the upright portrait at the table's sizes, side by side.
    std::printf("\nBox side on the 1080-line scale, upright portrait, normal light (placed side: detectors)\n");
    const cv::Mat portrait = cv::imread(facePhotos.front().path.string(), cv::IMREAD_COLOR);
    for (double lines : {300.0, 450.0, 600.0, 750.0, 900.0}) {
        const double scale = lines * frameSize.height / 1080.0 / facePhotos.front().side;
        const cv::Matx23d placement(scale, 0, frameSize.width / 2.0 - scale * facePhotos.front().centre.x, 0, scale,
                                    frameSize.height / 2.0 - scale * facePhotos.front().centre.y);
        cv::Mat frame;
        cv::warpAffine(portrait, frame, placement, frameSize, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        std::printf("  %4.0f:", lines);
        for (const Named& detector : detectors) {
            const auto boxes = detector.loaded ? detector.detect(frame) : std::vector<cv::Rect2d>{};
            if (boxes.empty())
                std::printf("  %s -", detector.name);
            else
                std::printf("  %s %.0f", detector.name, boxes.front().width * 1080.0 / frameSize.height);
        }
        std::printf("\n");
    }
    setConsole(nullptr);
    return 0;
}
