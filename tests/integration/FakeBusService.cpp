/*
 * Serves one D-Bus object on a thread of its own, with its own GLib main context. The constructor
 * starts that thread and blocks until serve() reports serving or failed through finishStarting.
 * serve connects to the address, registers the first interface of the introspection XML at the
 * path, and asks for the well-known name. It then runs a main loop whose callbacks pass method
 * calls and property reads to the stored handlers. The destructor asks that loop to quit and joins
 * the thread, and serve then undoes its setup in reverse order.
 */
#include "FakeBusService.h"

namespace quorvilander::testing {

FakeBusService::FakeBusService(const std::string& busAddress, std::string name, std::string path,
                               std::string introspection, MethodHandler onCall, PropertyReader readProperty)
    : name_(std::move(name)), path_(std::move(path)), introspection_(std::move(introspection)),
      onCall_(std::move(onCall)), readProperty_(std::move(readProperty))
{
    // busAddress is copied into the lambda, so the thread does not depend on the caller's string.
    thread_ = std::thread([this, busAddress] { serve(busAddress); });
    std::unique_lock lock(mutex_);
    // The predicate covers a notify that came before this wait and any spurious wakeup.
    ready_.wait(lock, [&] { return state_ != State::starting; });
}

FakeBusService::~FakeBusService()
{
    // loop_ is set only once the name was owned, and it is visible here because the constructor
    // waited for finishStarting. On failure serve has already returned, so the join alone is
    // enough. The quit is queued on the serving thread's context, because g_main_loop_run blocks
    // that thread.
    if (loop_)
        g_main_context_invoke(context_, +[](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        }, loop_);
    thread_.join();
}

void FakeBusService::finishStarting(State state)
{
    // The state is changed under the mutex, so the constructor's wait cannot miss the
    // notification.
    std::lock_guard lock(mutex_);
    state_ = state;
    ready_.notify_all();
}

void FakeBusService::announcePropertyChanged(const std::string& property)
{
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
    // The reader returns a floating value, which the builder takes over.
    g_variant_builder_add(&changed, "{sv}", property.c_str(), readProperty_(property.c_str()));
    // A null destination broadcasts the signal; a null list stands for the empty list of
    // invalidated properties. The flush sends the signal before this method returns.
    g_dbus_connection_emit_signal(bus_, nullptr, path_.c_str(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", interface_.c_str(), &changed, nullptr), nullptr);
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

void FakeBusService::serve(const std::string& busAddress)
{
    context_ = g_main_context_new();
    // Made the thread default so the connection and the registered object dispatch their callbacks
    // into this context and loop.
    g_main_context_push_thread_default(context_);
    bus_ = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    // A parse error gives a null node, which leaves interface_ empty, so nothing is registered and
    // starting fails.
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection_.c_str(), nullptr);
    if (node && node->interfaces && node->interfaces[0])
        interface_ = node->interfaces[0]->name;
    // One static table serves every instance: the data pointer, this, picks the instance. The null
    // setter makes the properties read-only.
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection* connection, const char* sender, const char*, const char*, const char* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
            static_cast<FakeBusService*>(data)->onCall_(connection, sender, method, parameters, invocation);
        },
        +[](GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
            gpointer data) -> GVariant* { return static_cast<FakeBusService*>(data)->readProperty_(property); },
        nullptr,
        {}};
    // 0 means no registration. Each step runs only if the one before succeeded, so a failed
    // connection leaves owned null.
    const guint object = bus_ && !interface_.empty()
                             ? g_dbus_connection_register_object(bus_, path_.c_str(), node->interfaces[0], &vtable, this,
                                                                 nullptr, nullptr)
                             : 0;
    // Flag 4: fail rather than queue when the name is taken.
    g_autoptr(GVariant) owned =
        object ? g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                             "RequestName", g_variant_new("(su)", name_.c_str(), 4u),
                                             G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr)
               : nullptr;
    // A null reply, from any earlier failure, ends starting as failed without running a loop.
    if (!owned) {
        finishStarting(State::failed);
    } else {
        loop_ = g_main_loop_new(context_, FALSE);
        finishStarting(State::serving);
        // Blocks until the destructor's quit; unref follows only after the loop has returned.
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
    }
    // Teardown runs in reverse order of setup, and each step is skipped when its resource was
    // never made.
    if (object)
        g_dbus_connection_unregister_object(bus_, object);
    if (node)
        g_dbus_node_info_unref(node);
    if (bus_) {
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
}

}  // namespace quorvilander::testing
