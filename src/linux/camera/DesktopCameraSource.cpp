/*
 * Chooses a route to the front camera and reads frames from it, on the reader thread that
 * LatestFrameDelivery runs. The portal's PipeWire remote is tried first when a portal runs, then
 * the user's own PipeWire daemon (remote -1), then a V4L2 device. The reader ends as failed only
 * when none of these gives a camera. The constructor decides once whether any camera exists, and
 * start gives up at once without one; stop and the destructor end the delivery.
 */
#include "linux/camera/DesktopCameraSource.h"

#include <libportal/portal.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "linux/camera/OpenCvCameraSource.h"
#include "linux/camera/PipeWireCamera.h"
#include "linux/camera/PortalCameraAccess.h"
#include "linux/services/GObjectPtr.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

namespace {

using ReaderEnd = LatestFrameDelivery::ReaderEnd;

// Closes the descriptor it holds when it goes.
class OwnedDescriptor {
public:
    // A negative descriptor, from a failed open, is held but never closed; copies are deleted so
    // each descriptor is closed exactly once.
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~OwnedDescriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int get() const { return descriptor_; }

private:
    const int descriptor_;
};

ReaderEnd readNode(int remote, const PipeWireCameraNode& node, const std::string& route, std::stop_token stop,
                   const LatestFrameDelivery::Offer& offer)
{
    consolePrint("Camera: " + node.name + " (PipeWire node " + node.serial + ") " + route);
    return readPipeWireCamera(remote, node, stop, offer);
}

// One portal remote is one PipeWire client: the cameras are listed on one and read on another.
std::optional<ReaderEnd> readThroughPortal(std::stop_token stop, const LatestFrameDelivery::Offer& offer)
{
    // When the portal cannot be created, openRemote gives -1, which the checks below treat as a
    // remote that did not open.
    auto portal = GObjectPtr<XdpPortal>::adopt(xdp_portal_new());
    auto openRemote = [&portal] { return portal ? xdp_portal_open_pipewire_remote_for_camera(portal.get()) : -1; };
    std::optional<PipeWireCameraNode> node;
    {
        // Scoped so the listing remote is closed before a second remote is opened for reading.
        const OwnedDescriptor listing(openRemote());
        if (listing.get() < 0) {
            consolePrint("The camera portal did not open its PipeWire remote");
            return std::nullopt;
        }
        node = preferredFrontNode(listPipeWireCameras(listing.get()));
    }
    // A second remote is asked for only when a camera node was found; otherwise -1 makes the
    // message below say there is no camera.
    const OwnedDescriptor reading(node ? openRemote() : -1);
    if (reading.get() < 0) {
        consolePrint(node ? "The camera portal did not open its PipeWire remote again"
                          : "The camera portal's PipeWire remote has no camera");
        return std::nullopt;
    }
    return readNode(reading.get(), *node, "through the camera portal", stop, offer);
}

ReaderEnd readDesktopCamera(bool throughPortal, std::stop_token stop, const LatestFrameDelivery::Offer& offer)
{
    // A portal route that fails falls through to PipeWire and V4L2 instead of ending the reader.
    if (throughPortal)
        if (auto end = readThroughPortal(stop, offer))
            return *end;
    if (auto node = preferredFrontNode(listPipeWireCameras(-1)))
        return readNode(-1, *node, "through PipeWire", stop, offer);
    if (auto device = preferredFrontCamera(videoCaptureDevices()))
        return readVideoCaptureDevice(device->node, stop, offer);
    consolePrint("No camera found: none through the camera portal, PipeWire or V4L2");
    return ReaderEnd::failed;
}

}  // namespace

bool pipeWireHasCamera()
{
    return !listPipeWireCameras(-1).empty();
}

DesktopCameraSource::DesktopCameraSource(std::shared_ptr<PortalCameraAccess> access)
    : access_(std::move(access))
{
    if (access_ && access_->portalRuns())
        hasDevice_ = access_->isCameraPresent();
    else
        hasDevice_ = pipeWireHasCamera() || !videoCaptureDevices().empty();
}

DesktopCameraSource::~DesktopCameraSource()
{
    // Stopping here ends the reader thread before the members it uses are destroyed.
    stop();
}

void DesktopCameraSource::start(FrameHandler onFrame, FailureHandler onFailure)
{
    if (!hasDevice_)
        return;
    // Decided at start and captured by value, so the reader thread never touches access_.
    const bool throughPortal = access_ && access_->portalRuns();
    auto reader = [throughPortal](std::stop_token stop, const LatestFrameDelivery::Offer& offer) {
        return readDesktopCamera(throughPortal, stop, offer);
    };
    delivery_.start(std::move(reader), std::move(onFrame), std::move(onFailure));
}

void DesktopCameraSource::stop()
{
    delivery_.stop();
}

}  // namespace quorvilander::linux_host
