#include <gtest/gtest.h>

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <optional>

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

}  // namespace
}  // namespace quorvilander
