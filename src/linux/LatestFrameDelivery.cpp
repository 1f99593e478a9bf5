/*
 * Runs a camera reader and a frame consumer on two threads joined by a one-frame slot. The reader
 * overwrites the slot with each new frame and the capture thread takes the newest one, so a slow
 * handler skips stale frames rather than queueing them. start does nothing while the threads run,
 * and stop does nothing before start. stop, which the destructor also calls, joins both threads
 * before returning.
 */
#include "linux/LatestFrameDelivery.h"

#include <pthread.h>

#include <string>

namespace quorvilander::linux_host {

void setCurrentThreadName(std::string_view name)
{
    // Linux thread names hold at most 15 characters plus the terminator, and a longer name would
    // make the call fail.
    constexpr std::size_t longestName = 15;
    const std::string shortened(name.substr(0, longestName));
    pthread_setname_np(pthread_self(), shortened.c_str());
}

LatestFrameDelivery::~LatestFrameDelivery()
{
    stop();
}

void LatestFrameDelivery::start(Reader reader, FrameSource::FrameHandler onFrame,
                                FrameSource::FailureHandler onFailure)
{
    // A second start while the threads are running is ignored.
    if (capture_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        // Clears any frame left from an earlier run, so the first delivery is a fresh one.
        waiting_.reset();
    }
    capture_ = std::jthread([this, onFrame = std::move(onFrame)](std::stop_token stop) {
        setCurrentThreadName(captureQueueLabel);
        deliver(stop, onFrame);
    });
    reader_ = std::jthread([this, reader = std::move(reader), onFailure = std::move(onFailure)](std::stop_token stop) {
        setCurrentThreadName("CameraReader");
        const ReaderEnd end = reader(stop, [this](VideoFrame frame) { offer(std::move(frame)); });
        // A failure is reported only when the reader ended on its own; an end caused by stop stays
        // silent.
        if (end == ReaderEnd::failed && !stop.stop_requested() && onFailure)
            onFailure();
    });
}

void LatestFrameDelivery::stop()
{
    if (!capture_.joinable())
        return;
    // Stop is requested of both threads before either is joined, so they wind down together.
    reader_.request_stop();
    capture_.request_stop();
    reader_.join();
    capture_.join();
    std::lock_guard lock(mutex_);
    waiting_.reset();
}

bool LatestFrameDelivery::sleepFor(std::stop_token stop, std::chrono::milliseconds duration)
{
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // The predicate never holds, so this waits the full duration unless stop is requested first.
    // The result is true only when the full time passed.
    wakeUp.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

void LatestFrameDelivery::offer(VideoFrame frame)
{
    {
        std::lock_guard lock(mutex_);
        // Replaces any frame not yet taken; only the newest one is kept.
        waiting_ = std::move(frame);
    }
    frameArrived_.notify_one();
}

void LatestFrameDelivery::deliver(std::stop_token stop, FrameSource::FrameHandler onFrame)
{
    for (;;) {
        VideoFrame frame;
        {
            std::unique_lock lock(mutex_);
            // Wakes on a new frame or on stop, and stop wins even when a frame is waiting.
            frameArrived_.wait(lock, stop, [this] { return waiting_.has_value(); });
            if (stop.stop_requested())
                return;
            frame = std::move(*waiting_);
            waiting_.reset();
        }
        // The handler runs outside the lock, so the reader can keep offering frames meanwhile.
        onFrame(frame);
    }
}

}  // namespace quorvilander::linux_host
