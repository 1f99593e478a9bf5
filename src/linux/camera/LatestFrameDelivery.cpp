/*
 * Runs each start on two threads that share a Handover made for that start. A detached reader
 * thread calls the Reader and puts every offered frame in the single waiting slot. The capture
 * jthread takes that frame and calls the handler, but no sooner than the handler interval after
 * its previous call. Readers are chained through readersDone_: each new reader first waits for the
 * one before it, and the destructor waits for the last one.
 */
#include "linux/camera/LatestFrameDelivery.h"

#include <pthread.h>

#include <string>
#include <utility>

namespace quorvilander::linux_host {

void setCurrentThreadName(std::string_view name)
{
    constexpr std::size_t longestName = 15;
    const std::string shortened(name.substr(0, longestName));
    pthread_setname_np(pthread_self(), shortened.c_str());
}

// stop() ends the capture thread; waiting on readersDone_ then keeps detached readers from
// outliving the delivery and the source that owns it.
LatestFrameDelivery::~LatestFrameDelivery()
{
    stop();
    if (readersDone_.valid())
        readersDone_.wait();
}

void LatestFrameDelivery::start(Reader reader, FrameSource::FrameHandler onFrame,
                                FrameSource::FailureHandler onFailure, double handlerRate)
{
    if (capture_.joinable())
        return;
    // A fresh Handover for each start: a reader left from an earlier start keeps offering into its
    // own old one, which no capture thread reads any more.
    auto handover = std::make_shared<Handover>();
    // A handlerRate of 10 gives 100 ms between handler calls; 0 or less gives zero, so each frame
    // taken is handed on at once.
    const auto interval = handlerRate > 0 ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(1.0 / handlerRate))
                                          : std::chrono::steady_clock::duration::zero();
    capture_ = std::jthread([handover, onFrame = std::move(onFrame), interval](std::stop_token stop) {
        setCurrentThreadName(captureQueueLabel);
        deliver(*handover, stop, onFrame, interval);
    });
    readerStop_ = std::stop_source();
    std::promise<void> finished;
    // The new future replaces readersDone_ and the old one goes to the new reader, so readersDone_
    // is fulfilled only after every earlier reader has finished too.
    std::shared_future<void> previous = std::exchange(readersDone_, finished.get_future().share());
    std::thread([handover, previous, stop = readerStop_.get_token(), finished = std::move(finished),
                 reader = std::move(reader), onFailure = std::move(onFailure)]() mutable {
        setCurrentThreadName("CameraReader");
        // The reader of an earlier start may still hold the device.
        if (previous.valid())
            previous.wait();
        if (!stop.stop_requested()) {
            const ReaderEnd end = reader(stop, [&handover](VideoFrame frame) {
                {
                    std::lock_guard lock(handover->mutex);
                    handover->waiting = std::move(frame);
                }
                handover->frameArrived.notify_one();
            });
            // A reader that ends with failed after the stop was requested is not reported, because
            // its start is already over.
            if (end == ReaderEnd::failed && !stop.stop_requested() && onFailure)
                onFailure();
        }
        // Everything the reader owns goes before its end is announced.
        reader = nullptr;
        onFailure = nullptr;
        finished.set_value();
    }).detach();
}

void LatestFrameDelivery::stop()
{
    if (!capture_.joinable())
        return;
    readerStop_.request_stop();
    capture_.request_stop();
    capture_.join();
}

bool LatestFrameDelivery::sleepFor(std::stop_token stop, std::chrono::milliseconds duration)
{
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // The predicate never holds, so only the timeout or the stop request ends the wait; nothing
    // else notifies this local variable.
    wakeUp.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

void LatestFrameDelivery::deliver(Handover& handover, std::stop_token stop, const FrameSource::FrameHandler& onFrame,
                                  std::chrono::steady_clock::duration interval)
{
    auto nextCall = std::chrono::steady_clock::now();
    for (;;) {
        VideoFrame frame;
        {
            std::unique_lock lock(handover.mutex);
            // Frames offered before the next call's time replace each other; the newest is taken.
            handover.frameArrived.wait_until(lock, stop, nextCall, [] { return false; });
            handover.frameArrived.wait(lock, stop, [&] { return handover.waiting.has_value(); });
            if (stop.stop_requested())
                return;
            frame = std::move(*handover.waiting);
            handover.waiting.reset();
        }
        // The interval counts from when the frame is taken. A handler slower than the interval is
        // called again as soon as it returns, provided a frame is waiting.
        nextCall = std::chrono::steady_clock::now() + interval;
        // Called outside the lock, so the reader can keep replacing the waiting frame while the
        // handler runs.
        onFrame(frame);
    }
}

}  // namespace quorvilander::linux_host
