/*
 * Answers camera permission on the Linux host. It first finds out, once, whether a desktop portal
 * with the Camera interface answers on the session bus, and remembers the result. With a portal,
 * the status depends on whether the portal sees a camera, and requests go through the portal's
 * asynchronous access call. Without one, both the status and the request fall back to scanning the
 * device directory for a readable video node.
 */
#include "linux/PortalCameraAccess.h"

#include <gtk/gtk.h>
#include <libportal-gtk4/portal-gtk4.h>
#include <libportal/portal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <system_error>

#include "linux/GObjectPtr.h"

namespace quorvilander::linux_host {
namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* cameraInterface = "org.freedesktop.portal.Camera";

// Reads the Camera interface's version: it answers only when a portal with that interface runs (or
// can be started by the bus).
bool cameraPortalAnswers(int timeoutMs)
{
    g_autoptr(GError) error = nullptr;
    // With no session bus the probe fails at once and the device rule takes over.
    auto bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus)
        return false;
    // A synchronous Properties.Get of the interface's version, which blocks the caller for up to
    // the timeout. Any error or timeout leaves the reply null.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus.get(), portalName, portalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", cameraInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs,
        nullptr, &error);
    return reply != nullptr;
}

}  // namespace

PortalCameraAccess::PortalCameraAccess(std::filesystem::path deviceDirectory)
    : deviceDirectory_(std::move(deviceDirectory))
{
}

bool PortalCameraAccess::portalRuns()
{
    // The probe runs only once; its result, true or false, is kept for the life of the object.
    if (!portalRuns_)
        portalRuns_ = cameraPortalAnswers(portalProbeTimeoutMs);
    return *portalRuns_;
}

CameraAuthorization PortalCameraAccess::deviceStatus() const
{
    std::error_code error;
    // The error code keeps a missing or unreadable directory from throwing. The loop then sees no
    // entries and the result is restricted.
    for (const auto& entry : std::filesystem::directory_iterator(deviceDirectory_, error)) {
        const std::string name = entry.path().filename().string();
        // Only names starting with "video" count, and access checks read permission for the
        // process's real user.
        if (name.starts_with("video") && access(entry.path().c_str(), R_OK) == 0)
            return CameraAuthorization::authorized;
    }
    return CameraAuthorization::restricted;
}

CameraAuthorization PortalCameraAccess::authorizationStatus()
{
    if (!portalRuns())
        return deviceStatus();
    auto portal = GObjectPtr<XdpPortal>::adopt(xdp_portal_new());
    return xdp_portal_is_camera_present(portal.get()) ? CameraAuthorization::notDetermined
                                                      : CameraAuthorization::restricted;
}

void PortalCameraAccess::requestAccess(std::function<void(bool granted)> completion)
{
    // Without a completion there is nothing to answer, so no request is made.
    if (!completion)
        return;
    if (!portalRuns()) {
        // The fallback answers synchronously, before this call returns.
        completion(deviceStatus() == CameraAuthorization::authorized);
        return;
    }
    // The portal's dialog is put over the app's window when there is one.
    g_autoptr(XdpParent) parent = nullptr;
    if (auto* application = GTK_APPLICATION(g_application_get_default()))
        if (GtkWindow* window = gtk_application_get_active_window(application))
            parent = xdp_parent_new_gtk(window);
    // This reference is handed to the callback, which adopts it, so the portal object lives until
    // the answer arrives.
    XdpPortal* portal = xdp_portal_new();
    // The answer owns the portal object and the completion; this adapter may be gone by then.
    xdp_portal_access_camera(
        portal, parent, XDP_CAMERA_FLAG_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back ownership of the completion allocated below, so it is freed after its
            // single call whatever the result.
            std::unique_ptr<std::function<void(bool)>> completion(static_cast<std::function<void(bool)>*>(data));
            auto portal = GObjectPtr<XdpPortal>::adopt(XDP_PORTAL(source));
            g_autoptr(GError) error = nullptr;
            // Any error, including the user refusing, yields false.
            const bool granted = xdp_portal_access_camera_finish(portal.get(), result, &error);
            (*completion)(granted);
        },
        new std::function<void(bool)>(std::move(completion)));
}

}  // namespace quorvilander::linux_host
