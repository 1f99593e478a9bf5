#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "linux/camera/LatestFrameDelivery.h"

namespace quorvilander::linux_host {

// A camera as PipeWire publishes it: a node of media class Video/Source.
struct PipeWireCameraNode {
    // The name people see (node.description, else node.name).
    std::string name;
    // The node's object serial, which a stream is connected to.
    std::string serial;
    // Which way it faces, as libcamera says it (api.libcamera.location: "front", "back",
    // "external"), empty when the node does not say.
    std::string location;
};

// The camera that faces the user: the first node whose location is "front", else the first one
// that says nothing of facing away ("back"), else the first one. Nothing when the list is empty.
std::optional<PipeWireCameraNode> preferredFrontNode(const std::vector<PipeWireCameraNode>& nodes);

// The camera nodes of a PipeWire daemon, in the order it lists them: the daemon behind `remote`
// (a connected socket, such as the camera portal hands out; borrowed, never closed), or with -1
// the user's own daemon. Empty when no daemon answers there.
std::vector<PipeWireCameraNode> listPipeWireCameras(int remote);

// How long a camera may take to deliver its first frame after it was asked for, and how long it
// may then stay silent, before it counts as gone.
inline constexpr std::chrono::milliseconds pipeWireFirstFrameTimeout{10000};
inline constexpr std::chrono::milliseconds pipeWireSilenceTimeout{5000};

// Reads the node's frames through GStreamer (pipewiresrc ! videoconvert ! appsink) as BGR and
// offers each one until `stop` is requested. `remote` as for `listPipeWireCameras`; it must stay
// open until this returns. `failed` when the stream cannot start, reports an error or ends, or
// delivers nothing for longer than the timeouts above. Every wait is bounded, so a stop request
// is seen within a tenth of a second.
LatestFrameDelivery::ReaderEnd readPipeWireCamera(int remote, const PipeWireCameraNode& node, std::stop_token stop,
                                                  const LatestFrameDelivery::Offer& offer);

}  // namespace quorvilander::linux_host
