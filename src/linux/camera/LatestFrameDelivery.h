#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/FrameSource.h"

namespace quorvilander::linux_host {

// The two threads behind a frame source. A reader thread produces frames at its own pace and
// offers each one; the capture thread (named after `captureQueueLabel`) hands the newest offered
// frame to the handler. A frame offered while the handler is busy replaces the one waiting, so
// the handler never works through a backlog and always sees the latest frame. The handler runs
// at most `analysisRate` times a second: a camera faster than that has its frames in between
// dropped, which keeps face detection's cost down while the recognizer still follows a face
// within a tenth of a second.
//
// Stopping never waits for the reader, which may be stuck in a device that takes its time to open
// or to answer: the reader is asked to stop and finishes on its own, its frames going nowhere. The
// reader of the next start waits for it before it begins, so two readers never hold the device at
// once. Destroying the delivery waits for every reader.
class LatestFrameDelivery {
public:
    enum class ReaderEnd { finished, failed };
    using Offer = std::function<void(VideoFrame)>;
    // Runs on the reader thread: opens the device, offers frames until `stop` is requested or it
    // has no more, releases the device. `failed` when the device could not be opened or stopped
    // delivering.
    using Reader = std::function<ReaderEnd(std::stop_token stop, const Offer& offer)>;

    static constexpr double analysisRate = 10;

    LatestFrameDelivery() = default;
    ~LatestFrameDelivery();
    LatestFrameDelivery(const LatestFrameDelivery&) = delete;
    LatestFrameDelivery& operator=(const LatestFrameDelivery&) = delete;

    // Starts both threads; does nothing while they run. Call from one thread only, as `stop`.
    // `handlerRate` (calls a second at most) defaults to `analysisRate`.
    void start(Reader reader, FrameSource::FrameHandler onFrame, FrameSource::FailureHandler onFailure,
               double handlerRate = analysisRate);
    // Ends the capture thread and waits for it, so that the handler is not running and will not
    // run again; asks the reader to stop without waiting for it. A frame still waiting is dropped.
    void stop();

    // Waits for the duration or until the stop is requested; true when the full time passed.
    static bool sleepFor(std::stop_token stop, std::chrono::milliseconds duration);

private:
    // The frame waiting between the two threads of one start.
    struct Handover {
        std::mutex mutex;
        std::condition_variable_any frameArrived;
        std::optional<VideoFrame> waiting;
    };

    static void deliver(Handover& handover, std::stop_token stop, const FrameSource::FrameHandler& onFrame,
                        std::chrono::steady_clock::duration interval);

    std::jthread capture_;
    std::stop_source readerStop_;
    // Done when the latest reader (and every one before it) has finished.
    std::shared_future<void> readersDone_;
};
// Names the calling thread; Linux keeps the first 15 characters.
void setCurrentThreadName(std::string_view name);

}  // namespace quorvilander::linux_host
