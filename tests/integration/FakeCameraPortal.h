#pragma once

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <atomic>
#include <functional>
#include <string>

#include "FakeBusService.h"

namespace quorvilander::testing {

// The Camera interface of xdg-desktop-portal on a test's private bus. Access requests are
// answered with the response code the test sets: 0 granted, 1 cancelled by the user. The PipeWire
// remote is whatever descriptor `openRemote` hands out (the portal passes it on and closes its
// own); without one, or when it gives -1, the call fails as it does when access was not granted.
class FakeCameraPortal {
public:
    using RemoteOpener = std::function<int()>;

    FakeCameraPortal(const std::string& busAddress, bool cameraPresent, guint32 response, RemoteOpener openRemote = {})
        : openRemote_(std::move(openRemote)),
          service_(busAddress, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", introspection,
                   [this, response](GDBusConnection* connection, const char* sender, const char* method,
                                    GVariant* parameters, GDBusMethodInvocation* invocation) {
                       if (g_str_equal(method, "OpenPipeWireRemote")) {
                           ++remoteOpens_;
                           handOutRemote(invocation);
                           return;
                       }
                       ++requests_;
                       answer(connection, sender, parameters, invocation, response);
                   },
                   [cameraPresent](const char* property) -> GVariant* {
                       if (g_str_equal(property, "IsCameraPresent"))
                           return g_variant_new_boolean(cameraPresent);
                       return g_variant_new_uint32(1);
                   })
    {
    }
    bool serving() const { return service_.serving(); }
    int requests() const { return requests_; }
    int remoteOpens() const { return remoteOpens_; }

private:
    static constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.portal.Camera">
    <method name="AccessCamera"><arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/></method>
    <method name="OpenPipeWireRemote"><arg type="a{sv}" name="options" direction="in"/><arg type="h" name="fd" direction="out"/></method>
    <property name="IsCameraPresent" type="b" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

    void handOutRemote(GDBusMethodInvocation* invocation)
    {
        const int remote = openRemote_ ? openRemote_() : -1;
        if (remote < 0) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotAllowed",
                                                       "Camera access has not been granted");
            return;
        }
        // The list takes the descriptor.
        g_autoptr(GUnixFDList) descriptors = g_unix_fd_list_new_from_array(&remote, 1);
        g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", 0), descriptors);
    }

    // Returns the request's path and sends its response on it.
    static void answer(GDBusConnection* connection, const char* sender, GVariant* parameters,
                       GDBusMethodInvocation* invocation, guint32 response)
    {
        g_autoptr(GVariant) options = g_variant_get_child_value(parameters, 0);
        const char* token = "t";
        g_variant_lookup(options, "handle_token", "&s", &token);
        // The request's path: the caller's unique name without ':' and with '_' for '.'.
        std::string callerPart = sender + 1;
        for (char& c : callerPart)
            if (c == '.')
                c = '_';
        const std::string path = "/org/freedesktop/portal/desktop/request/" + callerPart + "/" + token;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        g_dbus_connection_emit_signal(connection, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", response, &results), nullptr);
    }

    RemoteOpener openRemote_;
    std::atomic<int> requests_{0};
    std::atomic<int> remoteOpens_{0};
    FakeBusService service_;
};

}  // namespace quorvilander::testing
