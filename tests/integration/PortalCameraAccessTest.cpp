#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "linux/PortalCameraAccess.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using linux_host::PortalCameraAccess;

void touch(const std::filesystem::path& path)
{
    std::ofstream(path) << "";
}

// A session bus of the test's own, on which no portal runs (dbus-daemon, through GTestDBus).
class PrivateSessionBus {
public:
    PrivateSessionBus() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) { g_test_dbus_up(bus_); }
    ~PrivateSessionBus()
    {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }

private:
    GTestDBus* bus_;
};

// Requests answer at once where no portal runs; the answer is what the devices say.
std::optional<bool> requestAnswer(PortalCameraAccess& access)
{
    std::optional<bool> answer;
    access.requestAccess([&](bool granted) { answer = granted; });
    return answer;
}

class CameraWithoutPortal : public ::testing::Test {
protected:
    PrivateSessionBus bus;
    testing::TempDir devices;
};

TEST_F(CameraWithoutPortal, AReadableVideoDeviceCountsAsAuthorized)
{
    touch(devices.path() / "null");
    touch(devices.path() / "video0");
    PortalCameraAccess access(devices.path());
    EXPECT_FALSE(access.portalRuns());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::authorized);
    EXPECT_EQ(requestAnswer(access), true);
}

TEST_F(CameraWithoutPortal, NoVideoDeviceCountsAsRestricted)
{
    touch(devices.path() / "null");
    touch(devices.path() / "media0");
    std::filesystem::create_directory(devices.path() / "v4l");
    PortalCameraAccess access(devices.path());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::restricted);
    EXPECT_EQ(requestAnswer(access), false);
}

TEST_F(CameraWithoutPortal, AMissingDeviceFolderCountsAsRestricted)
{
    PortalCameraAccess access(devices.path() / "absent");
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::restricted);
}

TEST(CameraWithoutSessionBus, FallsBackToTheDevices)
{
    testing::TempDir devices;
    touch(devices.path() / "video3");
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (devices.path() / "no-bus").string()).c_str(), 1);

    PortalCameraAccess access(devices.path());
    EXPECT_FALSE(access.portalRuns());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::authorized);

    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The Camera interface of xdg-desktop-portal, served on the private bus from a thread of its own
// (libportal's calls are synchronous on the test's thread). Requests are answered with the
// response code the test sets: 0 granted, 1 cancelled by the user.
class FakeCameraPortal {
public:
    FakeCameraPortal(const std::string& busAddress, bool cameraPresent, guint32 response)
        : cameraPresent_(cameraPresent), response_(response)
    {
        thread_ = std::thread([this, busAddress] { serve(busAddress); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return state_ != State::starting; });
    }
    ~FakeCameraPortal()
    {
        if (loop_)
            g_main_context_invoke(context_, +[](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            }, loop_);
        thread_.join();
    }
    bool serving() const { return state_ == State::serving; }
    int requests() const { return requests_; }

private:
    enum class State { starting, serving, failed };

    static constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.portal.Camera">
    <method name="AccessCamera"><arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/></method>
    <property name="IsCameraPresent" type="b" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

    void finishStarting(State state)
    {
        std::lock_guard lock(mutex_);
        state_ = state;
        ready_.notify_all();
    }

    void serve(const std::string& busAddress)
    {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        g_autoptr(GError) error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            busAddress.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        static const GDBusInterfaceVTable vtable = {
            +[](GDBusConnection* connection, const char* sender, const char*, const char*, const char*,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
                auto* self = static_cast<FakeCameraPortal*>(data);
                ++self->requests_;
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
                g_dbus_connection_emit_signal(connection, sender, path.c_str(), "org.freedesktop.portal.Request",
                                              "Response", g_variant_new("(ua{sv})", self->response_, &results), nullptr);
            },
            +[](GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                gpointer data) -> GVariant* {
                auto* self = static_cast<FakeCameraPortal*>(data);
                if (g_str_equal(property, "IsCameraPresent"))
                    return g_variant_new_boolean(self->cameraPresent_);
                return g_variant_new_uint32(1);
            },
            nullptr,
            {}};
        guint object = bus ? g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                                               &vtable, this, nullptr, nullptr)
                           : 0;
        g_autoptr(GVariant) owned =
            object ? g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                 "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                 G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr)
                   : nullptr;
        if (!owned) {
            finishStarting(State::failed);
        } else {
            loop_ = g_main_loop_new(context_, FALSE);
            finishStarting(State::serving);
            g_main_loop_run(loop_);
            g_main_loop_unref(loop_);
        }
        if (object)
            g_dbus_connection_unregister_object(bus, object);
        g_dbus_node_info_unref(node);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    const bool cameraPresent_;
    const guint32 response_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    State state_ = State::starting;
    std::atomic<int> requests_{0};
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
};

// Runs the main loop until the request has been answered (or a few seconds have passed).
std::optional<bool> answerThroughThePortal(PortalCameraAccess& access)
{
    std::optional<bool> answer;
    access.requestAccess([&](bool granted) { answer = granted; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    return answer;
}

class CameraThroughPortal : public ::testing::Test {
protected:
    CameraThroughPortal() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) { g_test_dbus_up(bus_); }
    ~CameraThroughPortal() override
    {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    std::string busAddress() const { return g_test_dbus_get_bus_address(bus_); }

    // The video devices, which count for nothing while a portal runs.
    testing::TempDir devices;

private:
    GTestDBus* bus_;
};

TEST_F(CameraThroughPortal, WithACameraTheUserDecidesAndAGrantArrivesOnTheMainLoop)
{
    FakeCameraPortal portal(busAddress(), true, 0);
    ASSERT_TRUE(portal.serving());
    PortalCameraAccess access(devices.path());
    EXPECT_TRUE(access.portalRuns());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::notDetermined);
    EXPECT_EQ(answerThroughThePortal(access), true);
    EXPECT_EQ(portal.requests(), 1);
}

TEST_F(CameraThroughPortal, ARefusalAnswersFalse)
{
    touch(devices.path() / "video0");
    FakeCameraPortal portal(busAddress(), true, 1);
    ASSERT_TRUE(portal.serving());
    PortalCameraAccess access(devices.path());
    EXPECT_EQ(answerThroughThePortal(access), false);
}

TEST_F(CameraThroughPortal, WithoutACameraAccessIsRestrictedWhateverTheDevices)
{
    touch(devices.path() / "video0");
    FakeCameraPortal portal(busAddress(), false, 0);
    ASSERT_TRUE(portal.serving());
    PortalCameraAccess access(devices.path());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::restricted);
}

}  // namespace
}  // namespace quorvilander
