/*
 * Plays a list of image files as a camera through LatestFrameDelivery. Each start gives the
 * delivery a reader that loads the files in order on the reader thread, offers each one and then
 * pauses for the interval; stop ends the delivery.
 */
#include "linux/camera/ImageFileFrameSource.h"

#include "linux/camera/OpenCvFrames.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

ImageFileFrameSource::ImageFileFrameSource(std::vector<std::filesystem::path> files, std::chrono::milliseconds interval)
    : files_(std::move(files))
    , interval_(interval)
{
}

ImageFileFrameSource::~ImageFileFrameSource()
{
    stop();
}

void ImageFileFrameSource::start(FrameHandler onFrame, FailureHandler onFailure)
{
    if (!hasDevice())
        return;
    // A file's index is its frame's sequence number, so a file that cannot be read leaves a gap in
    // the numbers; a stop request ends the list early.
    auto reader = [this](std::stop_token stop, const LatestFrameDelivery::Offer& offer) {
        for (std::size_t index = 0; index < files_.size() && !stop.stop_requested(); ++index) {
            if (auto frame = loadImageFrame(files_[index], index))
                offer(std::move(*frame));
            else
                consolePrint("Cannot read the image " + files_[index].string());
            if (!LatestFrameDelivery::sleepFor(stop, interval_))
                break;
        }
        // Running out of files counts as finished, so onFailure is never called for this source.
        return LatestFrameDelivery::ReaderEnd::finished;
    };
    // Every file is a frame of its own: none is dropped for the analysis rate.
    delivery_.start(std::move(reader), std::move(onFrame), std::move(onFailure), 0);
}

void ImageFileFrameSource::stop()
{
    delivery_.stop();
}

}  // namespace quorvilander::linux_host
