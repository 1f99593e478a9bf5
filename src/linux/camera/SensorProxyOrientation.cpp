/*
 * Tracks the device's orientation through the accelerometer of a D-Bus sensor service. start()
 * marks the link as wanted, then connects to the system bus (or to `busAddress`), builds a proxy,
 * claims the accelerometer and refreshes its properties. Each step answers asynchronously, and the
 * orientation string is stored in an atomic that orientation() reads. stop() and the destructor
 * release the claim. The shared Link survives the sensor object while any call is pending, and the
 * `wanted` flag decides, at each answer, whether to go on or undo.
 */
#include "linux/camera/SensorProxyOrientation.h"

#include <utility>

#include "linux/services/GObjectPtr.h"

namespace quorvilander::linux_host {

// The state the bus's answers work on. Each pending call holds it, so an answer that comes after
// the sensor object is gone still finds it (and then releases any claim it made).
struct SensorProxyOrientation::Link : std::enable_shared_from_this<Link> {
    // Empty means the system bus; otherwise a connection to this address is opened, authenticating
    // as a client of a message bus.
    std::string busAddress;
    // Passed only to connecting and proxy creation; the claim, release and GetAll calls take no
    // cancellable and always run to their answer.
    GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
    GObjectPtr<GDBusProxy> proxy;
    gulong propertiesHandler = 0;
    // Keeps a second connect() from starting while one is in flight; it is cleared on every
    // outcome of connecting.
    bool connecting = false;
    // Started by the recognizer, and whether the service holds a claim of this process.
    bool wanted = false;
    bool claimed = false;
    // Guards against a second ClaimAccelerometer while one is pending; `claimed` turns true only
    // once the service has replied.
    bool claiming = false;
    // Atomic so that orientation() can read it without touching the rest of the link.
    std::atomic<DeviceOrientation> current{DeviceOrientation::unknown};

    // Runs when the last holder lets go, which may be inside a callback long after the sensor
    // object is gone.
    ~Link()
    {
        if (proxy && propertiesHandler)
            g_signal_handler_disconnect(proxy.get(), propertiesHandler);
    }

    // Holds the link for one asynchronous call.
    gpointer hold() { return new std::shared_ptr<Link>(shared_from_this()); }
    // Frees the heap copy that hold() made and returns the link, so each hold() must be matched by
    // exactly one take() in its callback.
    static std::shared_ptr<Link> take(gpointer data)
    {
        std::unique_ptr<std::shared_ptr<Link>> held(static_cast<std::shared_ptr<Link>*>(data));
        return *held;
    }

    void connect()
    {
        if (connecting || proxy)
            return;
        connecting = true;
        auto connected = +[](GObject*, GAsyncResult* result, gpointer data) {
            auto link = take(data);
            g_autoptr(GError) error = nullptr;
            // The finish call must match the call that started it, and the same `busAddress` test
            // picks both.
            GDBusConnection* bus = link->busAddress.empty() ? g_bus_get_finish(result, &error)
                                                            : g_dbus_connection_new_for_address_finish(result, &error);
            if (!bus) {
                link->connecting = false;
                return;
            }
            g_dbus_proxy_new(bus, G_DBUS_PROXY_FLAGS_NONE, nullptr, serviceName, objectPath, interfaceName,
                             link->cancellable.get(), +[](GObject*, GAsyncResult* result, gpointer data) {
                                 auto link = take(data);
                                 link->connecting = false;
                                 GDBusProxy* proxy = g_dbus_proxy_new_finish(result, nullptr);
                                 if (!proxy)
                                     return;
                                 link->proxy = GObjectPtr<GDBusProxy>::adopt(proxy);
                                 // The handler gets a raw pointer, not a hold. This holds up only
                                 // because ~Link disconnects it before the link is freed.
                                 link->propertiesHandler = g_signal_connect(
                                     proxy, "g-properties-changed", G_CALLBACK(+[](GDBusProxy*, GVariant*, GStrv, gpointer data) {
                                         static_cast<Link*>(data)->readProperties();
                                     }), link.get());
                                 // start() may have come, or stop() undone it, while connecting;
                                 // only a link that is still wanted claims.
                                 if (link->wanted)
                                     link->claim();
                             }, link->hold());
            // The proxy keeps its own reference to the connection, so this one is dropped once the
            // proxy is asked for.
            g_object_unref(bus);
        };
        if (busAddress.empty())
            g_bus_get(G_BUS_TYPE_SYSTEM, cancellable.get(), connected, hold());
        else
            g_dbus_connection_new_for_address(
                busAddress.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, cancellable.get(), connected, hold());
    }

    void claim()
    {
        if (!proxy || claimed || claiming)
            return;
        claiming = true;
        g_dbus_proxy_call(proxy.get(), "ClaimAccelerometer", nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                          +[](GObject* source, GAsyncResult* result, gpointer data) {
                              auto link = take(data);
                              link->claiming = false;
                              g_autoptr(GVariant) reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, nullptr);
                              if (!reply)
                                  return;
                              link->claimed = true;
                              // stop() came while the claim was pending, so the claim is given
                              // back at once rather than left with the service.
                              if (!link->wanted) {
                                  link->release();
                                  return;
                              }
                              link->refreshProperties();
                          }, hold());
    }

    void release()
    {
        // Unknown at once, even when no claim was ever made.
        current = DeviceOrientation::unknown;
        if (!proxy || !claimed)
            return;
        // Cleared before the reply, so a later claim() is not blocked by this release.
        claimed = false;
        // The answer only keeps the link, and with it the bus connection, until the call is through.
        g_dbus_proxy_call(proxy.get(), "ReleaseAccelerometer", nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                          +[](GObject* source, GAsyncResult* result, gpointer data) {
                              take(data);
                              g_autoptr(GVariant) reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, nullptr);
                          }, hold());
    }

    // Asks the service for the properties afresh: the proxy's copy may be older than the claim.
    void refreshProperties()
    {
        // The proxy's connection and unique name are used, so the reply fills the proxy's own
        // cache.
        g_dbus_connection_call(g_dbus_proxy_get_connection(proxy.get()), g_dbus_proxy_get_name(proxy.get()), objectPath,
                               "org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", interfaceName),
                               G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                               +[](GObject* source, GAsyncResult* result, gpointer data) {
                                   auto link = take(data);
                                   g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                                   // A release that came in the meantime makes this answer stale.
                                   if (!reply || !link->claimed)
                                       return;
                                   g_autoptr(GVariant) properties = g_variant_get_child_value(reply, 0);
                                   GVariantIter iter;
                                   g_variant_iter_init(&iter, properties);
                                   const char* name = nullptr;
                                   GVariant* value = nullptr;
                                   while (g_variant_iter_loop(&iter, "{&sv}", &name, &value))
                                       g_dbus_proxy_set_cached_property(link->proxy.get(), name, value);
                                   link->readProperties();
                               }, hold());
    }

    void readProperties()
    {
        // Without a live, wanted claim, no value the service sends is trusted.
        if (!claimed || !wanted) {
            current = DeviceOrientation::unknown;
            return;
        }
        g_autoptr(GVariant) has = g_dbus_proxy_get_cached_property(proxy.get(), "HasAccelerometer");
        g_autoptr(GVariant) held = g_dbus_proxy_get_cached_property(proxy.get(), "AccelerometerOrientation");
        // A missing or mistyped property counts as no accelerometer.
        const bool present = has && g_variant_is_of_type(has, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(has);
        if (!present || !held || !g_variant_is_of_type(held, G_VARIANT_TYPE_STRING)) {
            current = DeviceOrientation::unknown;
            return;
        }
        current = fromServiceName(g_variant_get_string(held, nullptr));
    }
};

// Nothing is connected here; the bus is first reached on start().
SensorProxyOrientation::SensorProxyOrientation(std::string busAddress) : link_(std::make_shared<Link>())
{
    link_->busAddress = std::move(busAddress);
}

SensorProxyOrientation::~SensorProxyOrientation()
{
    // `wanted` is cleared first so that any answer still pending releases its claim instead of
    // reading. Cancelling stops only connecting and proxy creation.
    link_->wanted = false;
    link_->release();
    g_cancellable_cancel(link_->cancellable.get());
}

void SensorProxyOrientation::start()
{
    if (link_->wanted)
        return;
    link_->wanted = true;
    // The proxy built on an earlier start() is reused; only the claim is asked for again.
    if (link_->proxy)
        link_->claim();
    else
        link_->connect();
}

void SensorProxyOrientation::stop()
{
    if (!link_->wanted)
        return;
    link_->wanted = false;
    link_->release();
}

DeviceOrientation SensorProxyOrientation::orientation() const
{
    return link_->current.load();
}

// The service names the side that points up, and the mapping swaps the sides: "left-up" gives
// landscapeRight and "right-up" gives landscapeLeft. Any other name, such as an empty one, gives
// unknown.
DeviceOrientation SensorProxyOrientation::fromServiceName(std::string_view name)
{
    if (name == "normal")
        return DeviceOrientation::portrait;
    if (name == "bottom-up")
        return DeviceOrientation::portraitUpsideDown;
    if (name == "left-up")
        return DeviceOrientation::landscapeRight;
    if (name == "right-up")
        return DeviceOrientation::landscapeLeft;
    return DeviceOrientation::unknown;
}

}  // namespace quorvilander::linux_host
