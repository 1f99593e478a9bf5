#include "linux/camera/PortalCameraAccess.h"

#include <gtk/gtk.h>
#include <libportal-gtk4/portal-gtk4.h>
#include <libportal/portal.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "linux/services/GObjectPtr.h"

namespace quorvilander::linux_host {
namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* cameraInterface = "org.freedesktop.portal.Camera";

// What a GetAll of the Camera interface answered; nothing when no portal with it answered.
std::optional<bool> cameraPresentFrom(GVariant* reply)
{
    if (!reply)
        return std::nullopt;
    g_autoptr(GVariant) properties = g_variant_get_child_value(reply, 0);
    gboolean present = FALSE;
    if (!g_variant_lookup(properties, "IsCameraPresent", "b", &present))
        present = FALSE;
    return present != FALSE;
}

// The Camera interface's properties, asked for in the background (`done` gets the answer) or, without
// `done`, waited for. Only a portal with that interface answers.
GVariant* askForCameraProperties(GDBusConnection* bus, GCancellable* cancellable = nullptr,
                                 GAsyncReadyCallback done = nullptr, gpointer data = nullptr)
{
    constexpr const char* properties = "org.freedesktop.DBus.Properties";
    constexpr int timeoutMs = PortalCameraAccess::portalProbeTimeoutMs;
    if (!done)
        return g_dbus_connection_call_sync(bus, portalName, portalPath, properties, "GetAll",
                                           g_variant_new("(s)", cameraInterface), G_VARIANT_TYPE("(a{sv})"),
                                           G_DBUS_CALL_FLAGS_NONE, timeoutMs, cancellable, nullptr);
    g_dbus_connection_call(bus, portalName, portalPath, properties, "GetAll", g_variant_new("(s)", cameraInterface),
                           G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, timeoutMs, cancellable, done, data);
    return nullptr;
}

}  // namespace

// The portal's answer, filled in the background or, when it is needed before it came, by asking
// and waiting. Held by the background call too, so that it can end after the adapter has gone.
struct PortalCameraAccess::Probe {
    bool answered = false;
    // Whether a portal with the Camera interface answers, and whether it has a camera.
    bool portalRuns = false;
    bool cameraPresent = false;
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());

    void take(std::optional<bool> present)
    {
        answered = true;
        portalRuns = present.has_value();
        cameraPresent = present.value_or(false);
    }
};

PortalCameraAccess::PortalCameraAccess(std::filesystem::path deviceDirectory, PipeWireCameraCheck pipeWireCamera)
    : deviceDirectory_(std::move(deviceDirectory)), pipeWireCamera_(std::move(pipeWireCamera)),
      probe_(std::make_shared<Probe>())
{
    // The app is registered on the session bus already, so the connection is at hand; without a
    // bus there is no portal.
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) {
        probe_->take(std::nullopt);
        return;
    }
    using Held = std::shared_ptr<Probe>;
    askForCameraProperties(bus.get(), probe_->cancellable.get(),
                           +[](GObject* source, GAsyncResult* result, gpointer data) {
                               std::unique_ptr<Held> probe(static_cast<Held*>(data));
                               g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                               if (!(*probe)->answered && !g_cancellable_is_cancelled((*probe)->cancellable.get()))
                                   (*probe)->take(cameraPresentFrom(reply));
                           },
                           new Held(probe_));
}

PortalCameraAccess::~PortalCameraAccess()
{
    g_cancellable_cancel(probe_->cancellable.get());
}

bool PortalCameraAccess::portalAnswerKnown() const
{
    return probe_->answered;
}

bool PortalCameraAccess::portalRuns()
{
    if (!probe_->answered) {
        // Needed before the background answer came: ask again and wait, as long as a portal may take.
        auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        g_autoptr(GVariant) reply = bus ? askForCameraProperties(bus.get()) : nullptr;
        probe_->take(cameraPresentFrom(reply));
    }
    return probe_->portalRuns;
}

CameraAuthorization PortalCameraAccess::deviceStatus() const
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(deviceDirectory_, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("video") && access(entry.path().c_str(), R_OK) == 0)
            return CameraAuthorization::authorized;
    }
    return pipeWireHasCamera() ? CameraAuthorization::authorized : CameraAuthorization::restricted;
}

bool PortalCameraAccess::isCameraPresent()
{
    if (portalRuns())
        return probe_->cameraPresent;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(deviceDirectory_, error))
        if (entry.path().filename().string().starts_with("video"))
            return true;
    return pipeWireHasCamera();
}

CameraAuthorization PortalCameraAccess::authorizationStatus()
{
    if (!portalRuns())
        return deviceStatus();
    return probe_->cameraPresent ? CameraAuthorization::notDetermined : CameraAuthorization::restricted;
}

void PortalCameraAccess::requestAccess(std::function<void(bool granted)> completion)
{
    if (!completion)
        return;
    if (!portalRuns()) {
        completion(deviceStatus() == CameraAuthorization::authorized);
        return;
    }
    // The portal's dialog is put over the app's window when there is one.
    g_autoptr(XdpParent) parent = nullptr;
    if (auto* application = GTK_APPLICATION(g_application_get_default()))
        if (GtkWindow* window = gtk_application_get_active_window(application))
            parent = xdp_parent_new_gtk(window);
    XdpPortal* portal = xdp_portal_new();
    // The answer owns the portal object and the completion; this adapter may be gone by then.
    xdp_portal_access_camera(
        portal, parent, XDP_CAMERA_FLAG_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(bool)>> completion(static_cast<std::function<void(bool)>*>(data));
            auto portal = GObjectPtr<XdpPortal>::adopt(XDP_PORTAL(source));
            g_autoptr(GError) error = nullptr;
            const bool granted = xdp_portal_access_camera_finish(portal.get(), result, &error);
            (*completion)(granted);
        },
        new std::function<void(bool)>(std::move(completion)));
}

}  // namespace quorvilander::linux_host
