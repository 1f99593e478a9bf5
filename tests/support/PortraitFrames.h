#pragma once

// Camera-like frames made from the test portrait (tests/data/astronaut.png: one frontal face about
// 95 px wide whose box starts at (176, 66) in 512x512). Header-only, for the targets that link
// OpenCV (integration tests, benchmarks); the core's test support does not.

#include <filesystem>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace quorvilander::testing {

inline constexpr double portraitFaceSide = 95;
inline const cv::Point2d portraitFaceCentre{176 + portraitFaceSide / 2, 66 + portraitFaceSide / 2};

inline cv::Mat loadPortrait(const std::filesystem::path& path)
{
    cv::Mat portrait = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (portrait.empty())
        throw std::runtime_error("cannot read the test portrait " + path.string());
    return portrait;
}

// The portrait scaled so that its face is `faceSide` pixels wide, with the face in the middle of a
// canvas of that size; what the portrait does not cover is plain grey.
inline cv::Mat portraitFrame(const cv::Mat& portrait, cv::Size canvas, double faceSide)
{
    const double scale = faceSide / portraitFaceSide;
    const cv::Matx23d placement(scale, 0, canvas.width / 2.0 - scale * portraitFaceCentre.x,
                                0, scale, canvas.height / 2.0 - scale * portraitFaceCentre.y);
    cv::Mat frame;
    cv::warpAffine(portrait, frame, placement, canvas, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(128));
    return frame;
}

// A part of the portrait without the face (the suit, the helmet and the model shuttle) filling
// the canvas: texture and edges, but nobody.
inline cv::Mat facelessFrame(const cv::Mat& portrait, cv::Size canvas)
{
    cv::Mat frame;
    cv::resize(portrait(cv::Rect(256, 256, 256, 256)), frame, canvas, 0, 0, cv::INTER_LINEAR);
    return frame;
}

// A frame of one flat colour.
inline cv::Mat blankFrame(cv::Size canvas)
{
    return cv::Mat(canvas, CV_8UC3, cv::Scalar::all(128));
}

}  // namespace quorvilander::testing
