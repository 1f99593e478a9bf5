/*
 * Lists the camera nodes of a PipeWire daemon and reads one of them as a LatestFrameDelivery
 * reader. CameraListing runs a private main loop that reads the registry, binds each Video/Source
 * node and waits two sync round trips for the nodes' info. Reading builds a GStreamer pipeline of
 * pipewiresrc, videoconvert and an appsink that keeps one BGR buffer. It copies each pulled sample
 * into a frame and gives up on a bus error, an end of stream or a silence that lasts too long. A
 * descriptor for the daemon can be passed in; for listing, a negative one connects to the default
 * daemon.
 */
#include "linux/camera/PipeWireCamera.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <fcntl.h>
#include <pipewire/pipewire.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>

#include "linux/camera/OpenCvFrames.h"
#include "linux/services/GObjectPtr.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

namespace {

// Each pull waits at most 100 ms, so a stop request is seen within about that time even when no
// frame comes.
constexpr GstClockTime pullInterval = 100 * GST_MSECOND;

// gst_init and pw_init run once per process, whichever thread calls first.
void initializeGStreamer()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

void initializePipeWire()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// The Video/Source nodes of one daemon, with every property of each (the registry's announcement
// carries only a few; the facing comes with the node's own info). Runs a loop of its own on the
// calling thread: the registry is read, each camera node bound and its info awaited, all within
// `listingTimeout`.
class CameraListing {
public:
    static constexpr int listingTimeoutMs = 3000;

    CameraListing() = default;
    // Teardown runs in reverse order of creation, and each listener hook is removed before the
    // object it listens to is destroyed.
    ~CameraListing()
    {
        for (auto& node : nodes_) {
            spa_hook_remove(&node->listener);
            pw_proxy_destroy(node->proxy);
        }
        if (registry_) {
            spa_hook_remove(&registryListener_);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
        }
        if (core_) {
            spa_hook_remove(&coreListener_);
            pw_core_disconnect(core_);
        }
        if (context_)
            pw_context_destroy(context_);
        if (loop_)
            pw_main_loop_destroy(loop_);
    }
    CameraListing(const CameraListing&) = delete;
    CameraListing& operator=(const CameraListing&) = delete;

    // False when no daemon answered in time.
    bool run(int remote)
    {
        // Every step may fail; the destructor frees whatever was created before a failure.
        loop_ = pw_main_loop_new(nullptr);
        context_ = loop_ ? pw_context_new(pw_main_loop_get_loop(loop_), nullptr, 0) : nullptr;
        if (!context_)
            return false;
        if (remote >= 0) {
            // The context takes the descriptor it is given; the caller keeps its own.
            const int own = fcntl(remote, F_DUPFD_CLOEXEC, 3);
            core_ = own >= 0 ? pw_context_connect_fd(context_, own, nullptr, 0) : nullptr;
        } else {
            // A negative remote connects to the default daemon.
            core_ = pw_context_connect(context_, nullptr, 0);
        }
        if (!core_)
            return false;
        // One static event table serves every listing; the data pointer, this, tells the instances
        // apart.
        static const pw_core_events coreEvents = [] {
            pw_core_events events{};
            events.version = PW_VERSION_CORE_EVENTS;
            // Only the reply to the sync this listing is waiting for counts; other done events are
            // ignored.
            events.done = [](void* data, uint32_t id, int seq) {
                auto* self = static_cast<CameraListing*>(data);
                if (id == PW_ID_CORE && seq == self->pendingSync_)
                    self->synced();
            };
            // An error on the core ends the listing as unanswered.
            events.error = [](void* data, uint32_t id, int, int, const char*) {
                auto* self = static_cast<CameraListing*>(data);
                if (id == PW_ID_CORE)
                    self->finish(false);
            };
            return events;
        }();
        pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
        static const pw_registry_events registryEvents = [] {
            pw_registry_events events{};
            events.version = PW_VERSION_REGISTRY_EVENTS;
            events.global = [](void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
                static_cast<CameraListing*>(data)->announced(id, type, props);
            };
            return events;
        }();
        registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
        // The done event for this sync arrives after the daemon has announced every global that
        // existed when the sync was sent.
        pendingSync_ = pw_core_sync(core_, PW_ID_CORE, 0);

        // 3000 ms becomes {3 s, 0 ns}.
        timespec timeout{listingTimeoutMs / 1000, (listingTimeoutMs % 1000) * 1000000L};
        spa_source* timer = pw_loop_add_timer(
            pw_main_loop_get_loop(loop_), [](void* data, uint64_t) { static_cast<CameraListing*>(data)->finish(false); },
            this);
        // No interval and not absolute: the timer fires once, 3 s from now.
        pw_loop_update_timer(pw_main_loop_get_loop(loop_), timer, &timeout, nullptr, false);
        // Blocks until finish quits the loop, from a sync reply, a core error or the timer.
        pw_main_loop_run(loop_);
        pw_loop_destroy_source(pw_main_loop_get_loop(loop_), timer);
        return answered_;
    }

    // A node whose info never arrived still has an empty serial and is left out.
    std::vector<PipeWireCameraNode> cameras() const
    {
        std::vector<PipeWireCameraNode> cameras;
        for (const auto& node : nodes_)
            if (!node->camera.serial.empty())
                cameras.push_back(node->camera);
        return cameras;
    }

private:
    struct BoundNode {
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
        PipeWireCameraNode camera;
    };

    // Gives an empty string when there are no properties or the key is missing.
    static std::string valueOf(const spa_dict* props, const char* key)
    {
        const char* value = props ? spa_dict_lookup(props, key) : nullptr;
        return value ? value : "";
    }

    void announced(uint32_t id, const char* type, const spa_dict* props)
    {
        // Only nodes whose media class is Video/Source are bound; other globals are ignored.
        if (g_strcmp0(type, PW_TYPE_INTERFACE_Node) != 0 || valueOf(props, PW_KEY_MEDIA_CLASS) != "Video/Source")
            return;
        auto node = std::make_unique<BoundNode>();
        node->proxy = static_cast<pw_proxy*>(pw_registry_bind(registry_, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
        if (!node->proxy)
            return;
        static const pw_node_events nodeEvents = [] {
            pw_node_events events{};
            events.version = PW_VERSION_NODE_EVENTS;
            // The description is preferred as the name, then the node name. The serial is what
            // pipewiresrc is later pointed at, and the location comes from the libcamera property.
            events.info = [](void* data, const pw_node_info* info) {
                auto* camera = static_cast<PipeWireCameraNode*>(data);
                const spa_dict* props = info->props;
                camera->name = valueOf(props, PW_KEY_NODE_DESCRIPTION);
                if (camera->name.empty())
                    camera->name = valueOf(props, PW_KEY_NODE_NAME);
                camera->serial = valueOf(props, PW_KEY_OBJECT_SERIAL);
                camera->location = valueOf(props, "api.libcamera.location");
            };
            return events;
        }();
        // &node->camera stays valid while nodes_ grows, because each BoundNode lives on the heap
        // behind its unique_ptr.
        pw_proxy_add_object_listener(node->proxy, &node->listener, &nodeEvents, &node->camera);
        nodes_.push_back(std::move(node));
    }

    // The first round trip brings the registry, the second the info of every node bound on it.
    void synced()
    {
        // The first reply raises roundTrips_ to 1 and sends a second sync; the second reply
        // reaches 2 and finishes the listing. Nodes bound during the first round send their info
        // before that second reply arrives.
        if (++roundTrips_ < 2) {
            pendingSync_ = pw_core_sync(core_, PW_ID_CORE, pendingSync_);
            return;
        }
        finish(true);
    }

    void finish(bool answered)
    {
        answered_ = answered;
        pw_main_loop_quit(loop_);
    }

    pw_main_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook coreListener_{};
    spa_hook registryListener_{};
    std::vector<std::unique_ptr<BoundNode>> nodes_;
    // Sequence number of the sync whose done event is awaited.
    int pendingSync_ = 0;
    int roundTrips_ = 0;
    bool answered_ = false;
};

// The first error or end of stream the pipeline has posted, as a sentence; empty when none.
std::string pipelineTrouble(GstElement* pipeline)
{
    // Popping removes the message from the bus, so a later call does not see the same trouble
    // again.
    auto bus = GObjectPtr<GstBus>::adopt(gst_element_get_bus(pipeline));
    GstMessage* message =
        gst_bus_pop_filtered(bus.get(), static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    if (!message)
        return {};
    // An end of stream has no text of its own; an error brings its message, or a generic one when
    // none is given.
    std::string trouble = "the stream ended";
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        g_autoptr(GError) error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        trouble = error ? error->message : "the stream failed";
    }
    gst_message_unref(message);
    return trouble;
}

// The sample's image as a frame of its own (the sample's buffer goes back to the stream).
std::optional<VideoFrame> frameFromSample(GstSample* sample, std::uint64_t sequence)
{
    // Only BGR samples are turned into frames; the appsink's caps ask for BGR.
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGR)
        return std::nullopt;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return std::nullopt;
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    const auto stride = static_cast<std::size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
    std::optional<VideoFrame> frame;
    // Example: 640x480 BGR with a 1920-byte stride needs 921600 mapped bytes; a smaller buffer
    // gives no frame.
    if (width > 0 && height > 0 && stride * static_cast<std::size_t>(height) <= map.size) {
        const cv::Mat view(height, width, CV_8UC3, map.data, stride);
        // The clone copies the pixels, so the buffer can be unmapped and the sample released while
        // the frame lives on.
        frame = videoFrameFromMat(view.clone(), sequence);
    }
    gst_buffer_unmap(buffer, &map);
    return frame;
}

// pipewiresrc for the node ! videoconvert ! BGR ! appsink, keeping only the newest frame.
GstElement* makeCameraPipeline(int remote, const PipeWireCameraNode& node, GstAppSink** sink)
{
    // If an element is missing, the ones already made are released and no pipeline is built.
    GstElement* source = gst_element_factory_make("pipewiresrc", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* appsink = gst_element_factory_make("appsink", nullptr);
    if (!source || !convert || !appsink) {
        for (GstElement* element : {source, convert, appsink})
            if (element)
                gst_object_unref(element);
        return nullptr;
    }
    // The node is chosen by its object serial over the given descriptor.
    g_object_set(source, "fd", remote, "target-object", node.serial.c_str(), "client-name", "Quorvilander",
                 "always-copy", TRUE, nullptr);
    g_autoptr(GstCaps) bgr = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", nullptr);
    // max-buffers 1 with drop keeps only the newest frame, and sync false hands each buffer over
    // as soon as it arrives.
    g_object_set(appsink, "caps", bgr, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);
    GstElement* pipeline = gst_pipeline_new("camera");
    // Once added, the elements belong to the pipeline, so unreffing the pipeline below frees all
    // three.
    gst_bin_add_many(GST_BIN(pipeline), source, convert, appsink, nullptr);
    if (!gst_element_link_many(source, convert, appsink, nullptr)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    *sink = GST_APP_SINK(appsink);
    return pipeline;
}

}  // namespace

// Tried in passes: first a location of "front", then any location other than "back", including an
// empty one. Example: nodes located back, "" and front give front; back and "" give "". If only
// back nodes exist, the first one is taken.
std::optional<PipeWireCameraNode> preferredFrontNode(const std::vector<PipeWireCameraNode>& nodes)
{
    for (const char* facing : {"front", ""}) {
        auto found = std::find_if(nodes.begin(), nodes.end(), [facing](const PipeWireCameraNode& node) {
            return *facing ? node.location == facing : node.location != "back";
        });
        if (found != nodes.end())
            return *found;
    }
    if (!nodes.empty())
        return nodes.front();
    return std::nullopt;
}

// Gives an empty list when no daemon answered within the listing timeout.
std::vector<PipeWireCameraNode> listPipeWireCameras(int remote)
{
    initializePipeWire();
    CameraListing listing;
    if (!listing.run(remote))
        return {};
    return listing.cameras();
}

// Runs on the reader thread and offers BGR frames until a stop, a bus error, an end of stream or a
// silence longer than allowed.
LatestFrameDelivery::ReaderEnd readPipeWireCamera(int remote, const PipeWireCameraNode& node, std::stop_token stop,
                                                  const LatestFrameDelivery::Offer& offer)
{
    using ReaderEnd = LatestFrameDelivery::ReaderEnd;
    initializeGStreamer();
    GstAppSink* sink = nullptr;
    // pipeline is declared before stopper, so stopper is destroyed first and the pipeline is set
    // to NULL before its last reference goes.
    auto pipeline = GObjectPtr<GstElement>::adopt(makeCameraPipeline(remote, node, &sink));
    const std::string camera = "Camera " + node.name + " (PipeWire node " + node.serial + ")";
    if (!pipeline) {
        consolePrint(camera + " could not be opened: GStreamer's PipeWire elements are missing");
        return ReaderEnd::failed;
    }
    // Whatever happens below, the stream is closed before the remote can be.
    struct Stopper {
        GstElement* pipeline;
        ~Stopper() { gst_element_set_state(pipeline, GST_STATE_NULL); }
    } stopper{pipeline.get()};
    // The bus may already explain why the state change failed; that text is added to the console
    // line.
    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const std::string trouble = pipelineTrouble(pipeline.get());
        consolePrint(camera + " could not be opened" + (trouble.empty() ? "" : ": " + trouble));
        return ReaderEnd::failed;
    }
    std::uint64_t sequence = 0;
    auto lastNews = std::chrono::steady_clock::now();
    while (!stop.stop_requested()) {
        // Returns null when no sample arrived within pullInterval.
        if (GstSample* sample = gst_app_sink_try_pull_sample(sink, pullInterval)) {
            auto frame = frameFromSample(sample, sequence);
            gst_sample_unref(sample);
            // sequence and lastNews advance only for samples that became frames, so samples in
            // another format neither count as news nor use up numbers.
            if (frame) {
                ++sequence;
                lastNews = std::chrono::steady_clock::now();
                offer(std::move(*frame));
            }
            continue;
        }
        // Only checked after a pull timed out, so an error is noticed within about pullInterval of
        // the frames stopping.
        if (const std::string trouble = pipelineTrouble(pipeline.get()); !trouble.empty()) {
            consolePrint(camera + " stopped delivering frames: " + trouble);
            return ReaderEnd::failed;
        }
        // Until a frame has been made, pipeWireFirstFrameTimeout applies, measured from the start
        // of reading; after that, pipeWireSilenceTimeout applies, measured from the last frame.
        const auto allowed = sequence == 0 ? pipeWireFirstFrameTimeout : pipeWireSilenceTimeout;
        if (std::chrono::steady_clock::now() - lastNews > allowed) {
            consolePrint(camera + (sequence == 0 ? " delivered no frame" : " stopped delivering frames"));
            return ReaderEnd::failed;
        }
    }
    // Reached only after a stop request, which closes the stream through stopper.
    return ReaderEnd::finished;
}

}  // namespace quorvilander::linux_host
