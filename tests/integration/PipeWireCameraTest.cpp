/*
 * Tests camera discovery and capture through PipeWire against a PipeWire daemon and session
 * manager that each test starts on a private runtime folder and session bus. Virtual cameras are
 * gst-launch-1.0 programs that publish nodes in provide mode, and ending one removes its camera.
 * The tests list the nodes and read frames through DesktopCameraSource, with and without a fake
 * camera portal, checking frame size, format, numbering and a detected face. The fixture's member
 * order makes the spawned programs end before the runtime folder and its variable go. A last
 * parameterized test checks preferredFrontNode's choice on plain node lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeBusService.h"
#include "FakeCameraPortal.h"
#include "linux/camera/DesktopCameraSource.h"
#include "linux/camera/OpenCvFaceDetector.h"
#include "linux/camera/OpenCvFrames.h"
#include "linux/camera/PipeWireCamera.h"
#include "linux/camera/PortalCameraAccess.h"
#include "support/Fakes.h"
#include "support/Polling.h"
#include "support/TestEnvironment.h"

namespace quorvilander::linux_host {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using ::testing::Contains;
using ::testing::HasSubstr;

// Sets an environment variable for the life of the object and restores it afterwards.
class ScopedVariable {
public:
    // The previous value is kept only if the variable was set, so the destructor can tell
    // restoring from unsetting.
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        if (const char* previous = std::getenv(name))
            previous_ = previous;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// Counts entries of /proc/self/fd, which include "." and ".." and the descriptor opendir itself
// holds. Only differences between two counts mean anything, and 0 means the folder could not be
// read.
int openDescriptorCount()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder))
            ++count;
        closedir(folder);
    }
    return count;
}

// A program the test started, ended (and reaped) with the object: asked to terminate, killed
// when it has not within two seconds, and killed with the test when the test is.
class ChildProgram {
public:
    explicit ChildProgram(std::vector<std::string> argv)
    {
        // The pointers refer into argv, which lives until g_spawn_async returns. The array ends
        // with the null that exec needs.
        std::vector<char*> arguments;
        for (auto& argument : argv)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        g_autoptr(GError) error = nullptr;
        // DO_NOT_REAP leaves the child for waitpid here to collect, so its pid stays reserved
        // while this object holds it. Output and errors are discarded.
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD
                                                    | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        // A test that is killed takes its programs with it.
        const GSpawnChildSetupFunc dieWithTheTest = [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); };
        // On failure pid_ is 0, which started() reports and the destructor skips.
        if (!g_spawn_async(nullptr, arguments.data(), nullptr, flags, dieWithTheTest, nullptr, &pid_, &error))
            pid_ = 0;
    }
    ~ChildProgram()
    {
        if (pid_ <= 0)
            return;
        // SIGTERM first. waitpid with WNOHANG both checks for the exit and reaps the child, and
        // SIGKILL follows only after two seconds.
        kill(pid_, SIGTERM);
        if (!eventually([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 2s)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    bool started() const { return pid_ > 0; }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    GPid pid_ = 0;
};

// A camera node published by gst-launch-1.0 (pipewiresink in provide mode), with the properties a
// camera of that name and facing would have. A program of its own, as a camera's driver is: ending
// it takes the node away, as when a camera is unplugged.
std::vector<std::string> virtualCamera(const std::string& source, const std::string& name, const std::string& location)
{
    // -q keeps gst-launch from printing the pipeline's progress.
    std::vector<std::string> command{"gst-launch-1.0", "-q"};
    // Splits the source at single spaces into separate arguments: "videotestsrc is-live=true"
    // gives "videotestsrc" and "is-live=true". After the last word, part moves to the terminating
    // null, which ends the loop.
    for (const char* part = source.c_str(); *part;) {
        const char* end = std::strchr(part, ' ');
        command.emplace_back(part, end ? end - part : std::strlen(part));
        part = end ? end + 1 : part + command.back().size();
    }
    for (const std::string part : {"!", "videoconvert", "!", "pipewiresink", "mode=provide"})
        command.push_back(part);
    // One argument holding the node's properties. api.libcamera.location carries the facing that
    // the listing reports as location.
    command.push_back("stream-properties=props,media.class=Video/Source,node.name=" + name + ",node.description=" + name
                      + ",api.libcamera.location=" + location);
    return command;
}

// The astronaut's portrait as a live 10 frames a second camera, 512x512.
std::string astronautSource()
{
    // imagefreeze repeats the one decoded image as a live stream at the caps' 10 frames a second.
    return "filesrc location=" + testing::testDataPath("astronaut.png").string()
        + " ! pngdec ! imagefreeze is-live=true ! video/x-raw,framerate=10/1";
}

// A test pattern without a face, 320x240.
constexpr const char* patternSource = "videotestsrc is-live=true ! video/x-raw,width=320,height=240,framerate=10/1";

// A PipeWire daemon and its session manager of the test's own, on a private runtime folder and
// session bus, where the test publishes a back camera (a test pattern) and a front one (the
// astronaut) under its own names.
class VirtualCameras : public ::testing::Test {
protected:
    // The names the cameras publish under, which listedNames filters on.
    static constexpr const char* frontName = "test-front-camera";
    static constexpr const char* backName = "test-back-camera";

    void SetUp() override
    {
        // Each step waits for the one before it: the session manager needs the daemon's socket,
        // and the cameras need both.
        pipewire_.emplace(std::vector<std::string>{"pipewire"});
        ASSERT_TRUE(pipewire_->started()) << "pipewire is not installed (scripts/setup.sh)";
        ASSERT_TRUE(eventually([this] { return std::filesystem::exists(socketPath()); }, 10s))
            << "the PipeWire daemon did not open its socket";
        wireplumber_.emplace(std::vector<std::string>{"wireplumber"});
        ASSERT_TRUE(wireplumber_->started()) << "wireplumber is not installed (scripts/setup.sh)";
        // The back camera first, so that being listed first does not make it the chosen one.
        back_.emplace(virtualCamera(patternSource, backName, "back"));
        front_.emplace(virtualCamera(astronautSource(), frontName, "front"));
        ASSERT_TRUE(back_->started() && front_->started()) << "gst-launch-1.0 is not installed (scripts/setup.sh)";
        // Polls every 100ms for up to 10s until both test cameras appear on the user's daemon
        // (-1).
        ASSERT_TRUE(eventually([] { return listedNames(-1).size() >= 2; }, 10s, 100ms))
            << "the virtual cameras were not published";
    }

    std::filesystem::path socketPath() const { return runtime_.path() / "pipewire-0"; }

    // A new connection to the daemon, as the camera portal hands one out; -1 when it fails.
    int connectToDaemon() const
    {
        // SOCK_CLOEXEC keeps the descriptor out of the programs the test spawns.
        const int remote = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is zeroed by the value-initialization, and copying at most its size less one
        // keeps the terminating null even for a long path.
        std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
        if (remote >= 0 && connect(remote, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return remote;
        if (remote >= 0)
            close(remote);
        return -1;
    }

    // The names of the test's cameras among the daemon's.
    static std::vector<std::string> listedNames(int remote)
    {
        std::vector<std::string> names;
        // Nodes other than the two test cameras are dropped, so the size checks count only these.
        for (const auto& node : listPipeWireCameras(remote))
            if (node.name == frontName || node.name == backName)
                names.push_back(node.name);
        return names;
    }

    testing::PrivateBus bus_;
    testing::TempDir runtime_;
    // Declared after runtime_, whose path it reads when constructed. Members end in reverse order,
    // so the cameras, session manager and daemon end before this restores the variable and
    // runtime_ goes.
    ScopedVariable runtimeVariable_{"XDG_RUNTIME_DIR", runtime_.path().string()};
    std::optional<ChildProgram> pipewire_;
    std::optional<ChildProgram> wireplumber_;
    std::optional<ChildProgram> back_;
    std::optional<ChildProgram> front_;
    // An empty folder given to PortalCameraAccess as its device folder, so no video device can be
    // found there.
    testing::TempDir noVideoDevices_;
    testing::RecordingConsole console_;
};

// What a running source delivered, from its capture thread.
class Delivered {
public:
    // The handler runs on the capture thread, hence the lock around each push. frames() copies the
    // list under the same lock.
    FrameSource::FrameHandler handler()
    {
        return [this](const VideoFrame& frame) {
            std::lock_guard lock(mutex_);
            frames_.push_back(frame);
        };
    }
    FrameSource::FailureHandler failureHandler()
    {
        // failed_ is atomic because the failure handler may run on a thread other than the one
        // doing the checks.
        return [this] { failed_ = true; };
    }
    std::vector<VideoFrame> frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::size_t count() const { return frames().size(); }
    bool failed() const { return failed_; }

private:
    mutable std::mutex mutex_;
    std::vector<VideoFrame> frames_;
    std::atomic<bool> failed_{false};
};

// The astronaut's frames: 512x512, and the detector finds her face.
void expectTheAstronaut(const std::vector<VideoFrame>& frames)
{
    // A failed ASSERT returns from this function only, and the caller goes on.
    ASSERT_FALSE(frames.empty());
    const VideoFrame& frame = frames.back();
    EXPECT_EQ(frame.width, 512);
    EXPECT_EQ(frame.height, 512);
    EXPECT_EQ(frame.format, PixelFormat::bgr24);
    OpenCvFaceDetector detector;
    // Exactly one face is expected in the upright image.
    EXPECT_EQ(detector.featuresInImage(frame, ImageOrientation::up).size(), 1u) << "no face in the camera's frame";
}

TEST_F(VirtualCameras, TheDaemonListsBothCamerasWithTheirFacing)
{
    const auto nodes = listPipeWireCameras(-1);
    // Each camera's location comes from the api.libcamera.location property set in virtualCamera.
    for (const auto& [name, location] : {std::pair{frontName, "front"}, std::pair{backName, "back"}}) {
        auto node = std::find_if(nodes.begin(), nodes.end(), [&](auto& listed) { return listed.name == name; });
        ASSERT_NE(node, nodes.end()) << name;
        EXPECT_EQ(node->location, location);
        EXPECT_FALSE(node->serial.empty());
    }
    // Through a remote of its own, as the portal gives one, the same cameras are seen.
    const int remote = connectToDaemon();
    ASSERT_GE(remote, 0);
    EXPECT_THAT(listedNames(remote), ::testing::UnorderedElementsAre(frontName, backName));
    // F_GETFD gives -1 only for a closed descriptor, so this checks that listing did not close the
    // remote it was given.
    EXPECT_NE(fcntl(remote, F_GETFD), -1) << "the remote is borrowed and stays open";
    close(remote);
    // The next listing without a remote reaches the user's daemon again, not the closed remote.
    EXPECT_THAT(listedNames(-1), ::testing::UnorderedElementsAre(frontName, backName));
}

TEST_F(VirtualCameras, WithoutAPortalTheFrontCameraIsReadThroughTheUsersPipeWire)
{
    // With an empty device folder, a PipeWire camera alone is enough for authorized and present.
    PortalCameraAccess access(noVideoDevices_.path(), pipeWireHasCamera);
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::authorized) << "a PipeWire camera needs no portal";
    EXPECT_TRUE(access.isCameraPresent());

    DesktopCameraSource source(std::make_shared<PortalCameraAccess>(noVideoDevices_.path()));
    ASSERT_TRUE(source.hasDevice());
    // Taken after the source exists, so only descriptors opened by starting and stopping are
    // compared.
    const int descriptorsBefore = openDescriptorCount();
    // Two runs on the same source check that it starts again after stop, with numbering back at 0.
    for (int run = 0; run < 2; ++run) {
        Delivered delivered;
        source.start(delivered.handler(), delivered.failureHandler());
        ASSERT_TRUE(eventually([&] { return delivered.count() >= 3; }, 15s)) << "run " << run;
        source.stop();
        EXPECT_FALSE(delivered.failed());
        EXPECT_EQ(delivered.frames().front().sequence, 0u) << "frames are numbered from each start";
        expectTheAstronaut(delivered.frames());
    }
    EXPECT_THAT(console_.lines(), Contains(HasSubstr(std::string("Camera: ") + frontName)));
    EXPECT_THAT(console_.lines(), Contains(HasSubstr("through PipeWire")));
    // The stopped reader finishes on its own; its connection must go with it.
    EXPECT_TRUE(eventually([&] { return openDescriptorCount() <= descriptorsBefore; }, 5s))
        << openDescriptorCount() << " descriptors open, " << descriptorsBefore << " before";
}

TEST_F(VirtualCameras, ThroughThePortalTheCameraIsReadOnTheRemoteItOpens)
{
    // The last argument gives the fake portal a new connection to the test's daemon for each
    // remote it opens.
    testing::FakeCameraPortal portal(bus_.address(), true, 0, [this] { return connectToDaemon(); });
    ASSERT_TRUE(portal.serving());
    auto access = std::make_shared<PortalCameraAccess>(noVideoDevices_.path());
    DesktopCameraSource source(access);
    ASSERT_TRUE(source.hasDevice()) << "the portal says a camera is present";
    // A sandboxed app cannot reach the daemon itself: only the portal's remote leads to it.
    ScopedVariable elsewhere("XDG_RUNTIME_DIR", noVideoDevices_.path().string());
    ASSERT_TRUE(listPipeWireCameras(-1).empty());

    Delivered delivered;
    source.start(delivered.handler(), delivered.failureHandler());
    ASSERT_TRUE(eventually([&] { return delivered.count() >= 3; }, 15s));
    source.stop();
    expectTheAstronaut(delivered.frames());
    EXPECT_EQ(portal.remoteOpens(), 2) << "one remote to list the cameras on, one to read the chosen one";
    EXPECT_THAT(console_.lines(), Contains(HasSubstr("through the camera portal")));
}

TEST_F(VirtualCameras, APortalThatOpensNoRemoteFallsBackToTheUsersPipeWire)
{
    // No remote opener here, so the portal's open yields no remote and the source reads from the
    // user's daemon instead.
    testing::FakeCameraPortal portal(bus_.address(), true, 0);
    ASSERT_TRUE(portal.serving());
    DesktopCameraSource source(std::make_shared<PortalCameraAccess>(noVideoDevices_.path()));
    Delivered delivered;
    source.start(delivered.handler(), delivered.failureHandler());
    ASSERT_TRUE(eventually([&] { return delivered.count() >= 1; }, 15s));
    source.stop();
    // The single open is the one that gave no remote; reading makes no second one.
    EXPECT_EQ(portal.remoteOpens(), 1);
    EXPECT_THAT(console_.lines(), Contains(HasSubstr("did not open its PipeWire remote")));
    EXPECT_THAT(console_.lines(), Contains(HasSubstr("through PipeWire")));
}

TEST_F(VirtualCameras, ACameraThatGoesAwayEndsTheDeliveryAsAFailure)
{
    DesktopCameraSource source(std::make_shared<PortalCameraAccess>(noVideoDevices_.path()));
    Delivered delivered;
    source.start(delivered.handler(), delivered.failureHandler());
    ASSERT_TRUE(eventually([&] { return delivered.count() >= 1; }, 15s));
    // Ends the front camera's gst-launch, removing its node while frames are flowing.
    front_.reset();
    // The failure may come only after pipeWireSilenceTimeout without frames, so the wait adds a
    // margin to it.
    EXPECT_TRUE(eventually([&] { return delivered.failed(); }, pipeWireSilenceTimeout + 5s));
    source.stop();
}

TEST(PipeWireWithoutDaemon, NothingIsListedAndNoCameraCounts)
{
    // A private bus and runtime folder with no daemon started, so no PipeWire socket exists.
    testing::PrivateBus bus;
    testing::TempDir runtime;
    ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.path().string());
    EXPECT_TRUE(listPipeWireCameras(-1).empty());
    EXPECT_FALSE(pipeWireHasCamera());
    testing::TempDir noVideoDevices;
    PortalCameraAccess access(noVideoDevices.path(), pipeWireHasCamera);
    // No device nodes and no PipeWire camera give restricted, not authorized.
    EXPECT_EQ(access.authorizationStatus(), CameraAuthorization::restricted);
    EXPECT_FALSE(access.isCameraPresent());
}

// A case: a description that also names the test, a node list, and the name preferredFrontNode
// should return from it (nullopt for none).
struct FrontChoice {
    const char* what;
    std::vector<PipeWireCameraNode> nodes;
    std::optional<std::string> chosen;
};

void PrintTo(const FrontChoice& choice, std::ostream* out)
{
    *out << choice.what;
}

class PreferredFrontNode : public ::testing::TestWithParam<FrontChoice> {};

TEST_P(PreferredFrontNode, ChoosesTheCameraFacingTheUser)
{
    const auto chosen = preferredFrontNode(GetParam().nodes);
    ASSERT_EQ(chosen.has_value(), GetParam().chosen.has_value());
    if (chosen) {
        EXPECT_EQ(chosen->name, *GetParam().chosen);
    }
}

// The cases show the order of choice. The first front node wins wherever it is listed. Without
// one, an unmarked or external node is chosen over a back one. A lone back node is still chosen,
// and an empty list gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cameras, PreferredFrontNode,
    ::testing::Values(FrontChoice{"none", {}, std::nullopt},
                      FrontChoice{"one back camera", {{"Rear", "5", "back"}}, "Rear"},
                      FrontChoice{"front after back", {{"Rear", "5", "back"}, {"Selfie", "6", "front"}}, "Selfie"},
                      FrontChoice{"front after an unmarked one",
                                  {{"Webcam", "4", ""}, {"Rear", "5", "back"}, {"Selfie", "6", "front"}},
                                  "Selfie"},
                      FrontChoice{"unmarked rather than back", {{"Rear", "5", "back"}, {"Webcam", "4", ""}}, "Webcam"},
                      FrontChoice{"external rather than back",
                                  {{"Rear", "5", "back"}, {"USB", "7", "external"}},
                                  "USB"},
                      FrontChoice{"the first of two fronts", {{"Front A", "1", "front"}, {"Front B", "2", "front"}},
                                  "Front A"}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so "front after
        // back" becomes front_after_back.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

}  // namespace
}  // namespace quorvilander::linux_host
