#pragma once

#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace quorvilander::testing {

// A message bus of the test's own (dbus-daemon, through GTestDBus), set as the session bus while
// it runs.
class PrivateBus {
public:
    PrivateBus() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) { g_test_dbus_up(bus_); }
    ~PrivateBus()
    {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    std::string address() const { return g_test_dbus_get_bus_address(bus_); }

private:
    GTestDBus* bus_;
};

// One D-Bus object under a well-known name on a test's private bus, served from a thread of its
// own (the code under test may wait on the bus from the test's thread). Method calls and property
// reads go to the handlers on that thread.
class FakeBusService {
public:
    using MethodHandler = std::function<void(GDBusConnection* connection, const char* sender, const char* method,
                                             GVariant* parameters, GDBusMethodInvocation* invocation)>;
    // Returns a new floating value for the property.
    using PropertyReader = std::function<GVariant*(const char* property)>;

    // `introspection`: a node with one interface, the one served.
    FakeBusService(const std::string& busAddress, std::string name, std::string path, std::string introspection,
                   MethodHandler onCall, PropertyReader readProperty);
    ~FakeBusService();
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Whether the object is registered and the name owned.
    bool serving() const { return state_ == State::serving; }

    // Tells the bus that the property changed; its new value is read through the reader.
    void announcePropertyChanged(const std::string& property);

private:
    enum class State { starting, serving, failed };

    void serve(const std::string& busAddress);
    void finishStarting(State state);

    const std::string name_;
    const std::string path_;
    const std::string introspection_;
    MethodHandler onCall_;
    PropertyReader readProperty_;
    std::string interface_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::atomic<State> state_{State::starting};
    GDBusConnection* bus_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
};

}  // namespace quorvilander::testing
