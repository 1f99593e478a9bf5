/*
 * Tests SensorProxyOrientation against a fake accelerometer service on a private bus.
 * FakeSensorProxy answers the claim and release methods, records each method name it receives, and
 * serves the two properties. Its turn() changes the served orientation and announces the change.
 * Each test builds the fake and the sensor on the same bus address, then spins the default GLib
 * main context through runUntil or settle. Both the bus callbacks and the test read or write the
 * recorded calls and the orientation under one mutex.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FakeBusService.h"
#include "linux/camera/SensorProxyOrientation.h"

namespace quorvilander {
namespace {

using linux_host::SensorProxyOrientation;
using ::testing::ElementsAre;

// iio-sensor-proxy's accelerometer part, on the test's private bus.
class FakeSensorProxy {
public:
    // The method handler and the property getter capture this, so they read the members declared
    // before service_; hasAccelerometer is const and needs no lock.
    FakeSensorProxy(const std::string& busAddress, bool hasAccelerometer, std::string orientation)
        : hasAccelerometer_(hasAccelerometer), orientation_(std::move(orientation)),
          service_(busAddress, SensorProxyOrientation::serviceName, SensorProxyOrientation::objectPath, introspection,
                   [this](GDBusConnection*, const char*, const char* method, GVariant*, GDBusMethodInvocation* invocation) {
                       {
                           // The name is recorded before the reply goes out, so by the time the
                           // sensor sees the answer, calls() already lists the method.
                           std::lock_guard lock(mutex_);
                           calls_.push_back(method);
                       }
                       // Both methods get the same empty reply; the fake never refuses a claim or
                       // a release.
                       g_dbus_method_invocation_return_value(invocation, nullptr);
                   },
                   [this](const char* property) -> GVariant* {
                       // Any property other than HasAccelerometer is answered with the current
                       // orientation string.
                       if (g_str_equal(property, "HasAccelerometer"))
                           return g_variant_new_boolean(hasAccelerometer_);
                       std::lock_guard lock(mutex_);
                       return g_variant_new_string(orientation_.c_str());
                   })
    {
    }
    // Tests assert this before making a sensor, so a failure to register shows up as a clear
    // failed assertion.
    bool serving() const { return service_.serving(); }

    // The new value is stored before the change is announced, so any read that the announcement
    // prompts gets the new string.
    void turn(const std::string& orientation)
    {
        {
            std::lock_guard lock(mutex_);
            orientation_ = orientation;
        }
        service_.announcePropertyChanged("AccelerometerOrientation");
    }
    // Returns a copy taken under the lock, so the caller can inspect it while the callbacks keep
    // appending.
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // Two argument-less methods and two read-only properties: a boolean and a string.
    static constexpr const char* introspection = R"(<node>
  <interface name="net.hadess.SensorProxy">
    <method name="ClaimAccelerometer"/>
    <method name="ReleaseAccelerometer"/>
    <property name="HasAccelerometer" type="b" access="read"/>
    <property name="AccelerometerOrientation" type="s" access="read"/>
  </interface>
</node>)";

    const bool hasAccelerometer_;
    mutable std::mutex mutex_;
    std::string orientation_;
    std::vector<std::string> calls_;
    // service_ is declared last, so it is built after the state its callbacks use and destroyed
    // before that state.
    testing::FakeBusService service_;
};

// Polls without blocking, one main-context iteration per check, and returns false once 10 seconds
// pass without the condition holding.
bool runUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        g_main_context_iteration(nullptr, FALSE);
    }
    return true;
}

// Lets the main loop answer whatever is on its way for a moment.
void settle()
{
    // Runs the loop for 300 ms with no exit condition, so any messages in flight get delivered
    // before the test checks that nothing changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    runUntil([&] { return std::chrono::steady_clock::now() > until; });
}

// Each test gets its own private bus; the address is passed to both the fake and the sensor.
class OrientationSensorOnBus : public ::testing::Test {
protected:
    std::string busAddress() const { return bus_.address(); }

private:
    testing::PrivateBus bus_;
};

TEST(SensorNames, MapToHowTheDeviceIsHeld)
{
    // The match is exact and case-sensitive: "Normal", "undefined" and the empty string all give
    // unknown.
    EXPECT_EQ(SensorProxyOrientation::fromServiceName("normal"), DeviceOrientation::portrait);
    EXPECT_EQ(SensorProxyOrientation::fromServiceName("bottom-up"), DeviceOrientation::portraitUpsideDown);
    EXPECT_EQ(SensorProxyOrientation::fromServiceName("left-up"), DeviceOrientation::landscapeRight);
    EXPECT_EQ(SensorProxyOrientation::fromServiceName("right-up"), DeviceOrientation::landscapeLeft);
    EXPECT_EQ(SensorProxyOrientation::fromServiceName("undefined"), DeviceOrientation::unknown);
    EXPECT_EQ(SensorProxyOrientation::fromServiceName(""), DeviceOrientation::unknown);
    EXPECT_EQ(SensorProxyOrientation::fromServiceName("Normal"), DeviceOrientation::unknown);
}

TEST_F(OrientationSensorOnBus, ClaimsWhileStartedFollowsTurnsAndReleasesOnStop)
{
    FakeSensorProxy proxy(busAddress(), true, "left-up");
    ASSERT_TRUE(proxy.serving());
    SensorProxyOrientation sensor(busAddress());
    // Before start the sensor reports unknown, even though the service already holds an
    // orientation.
    EXPECT_EQ(sensor.orientation(), DeviceOrientation::unknown);

    sensor.start();
    ASSERT_TRUE(runUntil([&] { return sensor.orientation() == DeviceOrientation::landscapeRight; }));
    proxy.turn("bottom-up");
    EXPECT_TRUE(runUntil([&] { return sensor.orientation() == DeviceOrientation::portraitUpsideDown; }));
    proxy.turn("undefined");
    EXPECT_TRUE(runUntil([&] { return sensor.orientation() == DeviceOrientation::unknown; }));
    proxy.turn("normal");
    EXPECT_TRUE(runUntil([&] { return sensor.orientation() == DeviceOrientation::portrait; }));

    sensor.stop();
    // stop() clears the orientation at once, without waiting for the release to reach the bus.
    EXPECT_EQ(sensor.orientation(), DeviceOrientation::unknown);
    // Two calls means one claim and one release.
    ASSERT_TRUE(runUntil([&] { return proxy.calls().size() == 2; }));
    // Turns while stopped are not followed; a new start claims again and reads the orientation afresh.
    proxy.turn("right-up");
    // The turn is given time to arrive, so the unchanged reading shows the change was not
    // followed.
    settle();
    EXPECT_EQ(sensor.orientation(), DeviceOrientation::unknown);
    sensor.start();
    EXPECT_TRUE(runUntil([&] { return sensor.orientation() == DeviceOrientation::landscapeLeft; }));
    sensor.stop();
    ASSERT_TRUE(runUntil([&] { return proxy.calls().size() == 4; }));
    EXPECT_THAT(proxy.calls(),
                ElementsAre("ClaimAccelerometer", "ReleaseAccelerometer", "ClaimAccelerometer", "ReleaseAccelerometer"));
}

TEST_F(OrientationSensorOnBus, AStopBeforeTheClaimIsAnsweredStillReleasesIt)
{
    FakeSensorProxy proxy(busAddress(), true, "left-up");
    ASSERT_TRUE(proxy.serving());
    {
        SensorProxyOrientation sensor(busAddress());
        sensor.start();
        // The fake records the claim before answering it, so this stop can come before the sensor
        // has handled the reply.
        ASSERT_TRUE(runUntil([&] { return !proxy.calls().empty(); }));
        sensor.stop();
        EXPECT_EQ(sensor.orientation(), DeviceOrientation::unknown);
    }
    // The sensor is gone by now; the loop keeps running so the queued release can reach the fake.
    EXPECT_TRUE(runUntil([&] { return proxy.calls().size() == 2; }));
    EXPECT_THAT(proxy.calls(), ElementsAre("ClaimAccelerometer", "ReleaseAccelerometer"));
}

TEST_F(OrientationSensorOnBus, ASensorDestroyedWhileStartedReleasesItsClaim)
{
    FakeSensorProxy proxy(busAddress(), true, "normal");
    ASSERT_TRUE(proxy.serving());
    {
        SensorProxyOrientation sensor(busAddress());
        sensor.start();
        ASSERT_TRUE(runUntil([&] { return sensor.orientation() == DeviceOrientation::portrait; }));
    }
    EXPECT_TRUE(runUntil([&] { return proxy.calls().size() == 2; }));
    EXPECT_THAT(proxy.calls(), ElementsAre("ClaimAccelerometer", "ReleaseAccelerometer"));
}

// With HasAccelerometer false, the claim is still made, but the orientation stays unknown.
TEST_F(OrientationSensorOnBus, WithoutAnAccelerometerOrAServiceTheOrientationIsUnknown)
{
    {
        FakeSensorProxy proxy(busAddress(), false, "left-up");
        ASSERT_TRUE(proxy.serving());
        SensorProxyOrientation sensor(busAddress());
        sensor.start();
        ASSERT_TRUE(runUntil([&] { return !proxy.calls().empty(); }));
        settle();
        EXPECT_EQ(sensor.orientation(), DeviceOrientation::unknown);
        sensor.stop();
    }
    // No service on the bus, and a bus that is not there: nothing is known and nothing fails.
    for (const std::string& address : {busAddress(), std::string("unix:path=/nonexistent/quorvilander-bus")}) {
        SensorProxyOrientation sensor(address);
        sensor.start();
        settle();
        EXPECT_EQ(sensor.orientation(), DeviceOrientation::unknown);
        sensor.stop();
    }
}

}  // namespace
}  // namespace quorvilander
