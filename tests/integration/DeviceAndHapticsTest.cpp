#include <gtest/gtest.h>

#include <gio/gio.h>

#include <chrono>
#include <optional>
#include <string>

#include "linux/services/LibfeedbackHaptics.h"
#include "linux/services/MonitorDeviceInfo.h"
#include "support/Fakes.h"

namespace quorvilander::linux_host {
namespace {

struct MonitorCase {
    int width;
    int height;
    DeviceIdiom idiom;
};

class MonitorIdiom : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(MonitorIdiom, IsTabletFromAShorterSideOf600)
{
    EXPECT_EQ(deviceIdiomForMonitorSize(GetParam().width, GetParam().height), GetParam().idiom);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MonitorIdiom, ::testing::Values(
    MonitorCase{360, 720, DeviceIdiom::phone},
    MonitorCase{720, 360, DeviceIdiom::phone},
    MonitorCase{599, 1280, DeviceIdiom::phone},
    MonitorCase{600, 600, DeviceIdiom::tablet},
    MonitorCase{1280, 800, DeviceIdiom::tablet},
    MonitorCase{1920, 1080, DeviceIdiom::tablet},
    MonitorCase{0, 0, DeviceIdiom::phone}));

TEST(MonitorDeviceInfoTest, IsAPhoneWithoutADisplay)
{
    // This program never opens a display.
    EXPECT_EQ(MonitorDeviceInfo().idiom(), DeviceIdiom::phone);
}

// A session bus of the test's own, on which no feedback daemon runs.
class HapticsWithoutDaemon : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"))
            previousAddress = address;
        bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus);
    }
    void TearDown() override
    {
        // The process's shared bus connection (libfeedback keeps it) raises SIGTERM when its bus
        // goes away, unless told not to; later tests of this program must not be killed by it.
        if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(connection, FALSE);
            g_object_unref(connection);
        }
        // Stopped but not released: releasing it waits for every client to drop its connection,
        // and libfeedback keeps its own for the life of the process.
        g_test_dbus_stop(bus);
        if (previousAddress)
            g_setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress->c_str(), TRUE);
        else
            g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void runMainLoopFor(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
            g_main_context_iteration(nullptr, FALSE);
    }

    GTestDBus* bus = nullptr;
    std::optional<std::string> previousAddress;
    testing::RecordingConsole console;
};

TEST_F(HapticsWithoutDaemon, TicksAreSilentAndSayItOnceOnTheConsole)
{
    LibfeedbackHaptics haptics;
    for (int tick = 0; tick < 3; ++tick)
        haptics.selectionChanged();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (console.lines().empty() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    haptics.selectionChanged();
    runMainLoopFor(std::chrono::milliseconds(300));

    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.lines()[0].starts_with("Haptic feedback unavailable: ")) << console.lines()[0];
}

}  // namespace
}  // namespace quorvilander::linux_host
