/*
 * Integration tests for PortalCameraAccess, the adapter that decides camera authorization either
 * from a portal on the session bus or from a device folder. With no portal on a private bus, or no
 * reachable bus at all, the status comes from the folder's entries: video0 or video3 makes it
 * authorized, while other entries or a missing folder make it restricted, and requestAccess
 * answers before it returns. With a FakeCameraPortal served on the bus, the adapter asks the
 * portal as soon as it is built and keeps that answer. requestAccess then answers later on the
 * GLib main loop, which the helpers pump until an answer arrives or a deadline passes.
 */
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "FakeBusService.h"
#include "FakeCameraPortal.h"
#include "linux/camera/PortalCameraAccess.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using linux_host::PortalCameraAccess;

// Only the name has to exist in the device folder, so an empty file is enough.
void touch(const std::filesystem::path& path)
{
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the adapter is built.
    std::ofstream(path) << "";
}

// Requests answer at once where no portal runs; the answer is what the devices say.
std::optional<bool> requestAnswer(PortalCameraAccess& access)
{
    // Stays empty unless the callback runs before requestAccess returns, so a late answer shows up
    // as nullopt and fails the comparison with true or false.
    std::optional<bool> answer;
    // The lambda captures answer by reference, which is only sound because the answer arrives
    // synchronously here.
    access.requestAccess([&](bool granted) { answer = granted; });
    return answer;
}

class CameraWithoutPortal : public ::testing::Test {
protected:
    // A session bus on which no portal runs.
    testing::PrivateBus bus;
    // Each test gets its own empty folder, which is passed to the adapter as the device folder.
    testing::TempDir devices;
};

// The null entry beside video0 shows that a non-video entry does not spoil the verdict.
TEST_F(CameraWithoutPortal, AReadableVideoDeviceCountsAsAuthorized)
{
    touch(devices.path() / "null");
    touch(devices.path() / "video0");
    PortalCameraAccess access(devices.path());
    EXPECT_FALSE(access.portalRuns());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::authorized);
    EXPECT_TRUE(access.isCameraPresent());
    EXPECT_EQ(requestAnswer(access), true);
}

TEST_F(CameraWithoutPortal, NoVideoDeviceCountsAsRestricted)
{
    touch(devices.path() / "null");
    touch(devices.path() / "media0");
    // Neither a media0 file nor a v4l directory is taken as a video device.
    std::filesystem::create_directory(devices.path() / "v4l");
    PortalCameraAccess access(devices.path());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::restricted);
    EXPECT_FALSE(access.isCameraPresent()) << "the user is told there is no camera, not asked to grant access";
    EXPECT_EQ(requestAnswer(access), false);
}

TEST_F(CameraWithoutPortal, AMissingDeviceFolderCountsAsRestricted)
{
    // The folder does not exist; the adapter must still be built and simply report restricted.
    PortalCameraAccess access(devices.path() / "absent");
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::restricted);
    EXPECT_FALSE(access.isCameraPresent());
}

TEST(CameraWithoutSessionBus, FallsBackToTheDevices)
{
    testing::TempDir devices;
    touch(devices.path() / "video3");
    // The previous value is saved so the process environment can be put back for the tests that
    // follow.
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    // Points the session bus at a socket path in the temp folder where nothing listens, so
    // connecting fails and the adapter has to fall back to the devices.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (devices.path() / "no-bus").string()).c_str(), 1);

    PortalCameraAccess access(devices.path());
    EXPECT_FALSE(access.portalRuns());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::authorized);

    // Restores the saved address, or removes the variable if there was none before.
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

using testing::FakeCameraPortal;

// Runs the main loop until the request has been answered (or a few seconds have passed).
std::optional<bool> answerThroughThePortal(PortalCameraAccess& access)
{
    std::optional<bool> answer;
    access.requestAccess([&](bool granted) { answer = granted; });
    // The ten second limit keeps a silent portal from hanging the suite; on timeout the empty
    // answer fails the caller's check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answer && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    return answer;
}

class CameraThroughPortal : public ::testing::Test {
protected:
    std::string busAddress() const { return bus_.address(); }

    // The video devices, which count for nothing while a portal runs.
    testing::TempDir devices;

private:
    testing::PrivateBus bus_;
};

TEST_F(CameraThroughPortal, WithACameraTheUserDecidesAndAGrantArrivesOnTheMainLoop)
{
    // In these tests the second argument is whether the portal reports a camera and the third is
    // its response, with 0 granting and 1 refusing.
    FakeCameraPortal portal(busAddress(), true, 0);
    ASSERT_TRUE(portal.serving());
    PortalCameraAccess access(devices.path());
    EXPECT_TRUE(access.portalRuns());
    // With a portal running, the status waits on the user even though the device folder is empty.
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::notDetermined);
    EXPECT_TRUE(access.isCameraPresent());
    EXPECT_EQ(answerThroughThePortal(access), true);
    // Exactly one request reached the fake portal.
    EXPECT_EQ(portal.requests(), 1);
}

TEST_F(CameraThroughPortal, ThePortalIsAskedAsSoonAsTheAdapterIsMadeAndItsAnswerKept)
{
    // The optional lets the adapter outlive the portal, which is destroyed at the end of the inner
    // block.
    std::optional<PortalCameraAccess> access;
    {
        FakeCameraPortal portal(busAddress(), true, 0);
        ASSERT_TRUE(portal.serving());
        access.emplace(devices.path());
        // Construction starts the question but does not wait for it; the answer only lands when
        // the main loop is pumped.
        EXPECT_FALSE(access->portalAnswerKnown());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!access->portalAnswerKnown() && std::chrono::steady_clock::now() < deadline)
            g_main_context_iteration(nullptr, FALSE);
        ASSERT_TRUE(access->portalAnswerKnown());
    }
    // The portal has gone since; the answer it gave when the screen opened still holds.
    EXPECT_TRUE(access->portalRuns());
    // Uses the kept answer rather than asking again.
    EXPECT_EQ(access->authorizationStatus(), CameraAuthorization::notDetermined);
}

TEST_F(CameraThroughPortal, AnAdapterGoneBeforeThePortalAnsweredLeavesNothingBehind)
{
    FakeCameraPortal portal(busAddress(), true, 0);
    ASSERT_TRUE(portal.serving());
    {
        // The adapter is destroyed at once, while its question to the portal is still pending.
        PortalCameraAccess access(devices.path());
    }
    // The background question ends on the main loop without the adapter.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
        g_main_context_iteration(nullptr, FALSE);
    // A fresh adapter on the same bus still reads the portal normally.
    PortalCameraAccess next(devices.path());
    EXPECT_EQ(next.authorizationStatus(), CameraAuthorization::notDetermined);
}

TEST_F(CameraThroughPortal, ARefusalAnswersFalse)
{
    // A video device is present, yet the refusal still wins, because the devices are ignored while
    // a portal runs.
    touch(devices.path() / "video0");
    FakeCameraPortal portal(busAddress(), true, 1);
    ASSERT_TRUE(portal.serving());
    PortalCameraAccess access(devices.path());
    EXPECT_EQ(answerThroughThePortal(access), false);
}

TEST_F(CameraThroughPortal, WithoutACameraAccessIsRestrictedWhateverTheDevices)
{
    touch(devices.path() / "video0");
    // The portal reports no camera, and that outranks the video0 file in the folder.
    FakeCameraPortal portal(busAddress(), false, 0);
    ASSERT_TRUE(portal.serving());
    PortalCameraAccess access(devices.path());
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::restricted);
    EXPECT_FALSE(access.isCameraPresent());
}

}  // namespace
}  // namespace quorvilander
