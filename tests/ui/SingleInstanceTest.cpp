/*
 * Launches the built app as separate processes on a private D-Bus session bus and an isolated XDG
 * store to check its single-instance behaviour. A second launch with an address hands that address
 * to the first instance and exits with status 0. SIGTERM ends the first instance with status 0
 * after it has saved the last page. An address that is not valid UTF-8 makes the app exit with
 * status 2 and print an error on standard error. PrivateSessionBus starts a dbus-daemon and reads
 * its address, startApp points each child at that address, and hasOwner polls the bus name to
 * learn when the first instance has registered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <csignal>
#include <string>

#include "storage/HistoryObjectCoding.h"
#include "storage/SqlitePreferencesStore.h"
#include "support/TestEnvironment.h"
#include "support/UiTest.h"

namespace quorvilander {
namespace {

using namespace std::chrono_literals;

// A session bus of the test's own, so that the app's single-instance name is free and private.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        GError* error = nullptr;
        // The daemon runs in the foreground and prints its bus address to descriptor 1, which is
        // piped back here.
        daemon_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "dbus-daemon", "--session", "--nofork",
                                   "--print-address=1", nullptr);
        if (!daemon_) {
            // On failure the address stays empty, which each test asserts against before launching
            // anything.
            ADD_FAILURE() << "cannot start dbus-daemon: " << error->message;
            g_error_free(error);
            return;
        }
        GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_));
        // A blocking read of the daemon's first output line; end of stream or an error gives null
        // and so an empty address.
        char* line = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
        address_ = line ? line : "";
        g_free(line);
        g_object_unref(lines);
    }
    ~PrivateSessionBus()
    {
        if (daemon_) {
            // Force-exit kills the daemon, and the wait reaps it before the object is released.
            g_subprocess_force_exit(daemon_);
            g_subprocess_wait(daemon_, nullptr, nullptr);
            g_object_unref(daemon_);
        }
    }
    const std::string& address() const { return address_; }

    bool hasOwner(const std::string& name) const
    {
        // Each call opens a new authenticated bus connection, so polling does not depend on any
        // connection kept from before.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!bus)
            return false;
        // NameHasOwner is answered by the bus itself and times out after 2000 ms; any failure
        // leaves `owned` false, so polling loops simply try again.
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        g_object_unref(bus);
        return owned;
    }

private:
    GSubprocess* daemon_ = nullptr;
    std::string address_;
};

// The app as a program of its own, on the private bus and an isolated store.
GSubprocess* startApp(const PrivateSessionBus& bus, const testing::IsolatedXdg&, const std::vector<std::string>& arguments,
                      GSubprocessFlags flags = G_SUBPROCESS_FLAGS_STDOUT_SILENCE)
{
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(flags);
    g_subprocess_launcher_setenv(launcher, "DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), TRUE);
    // Both variables keep the child from starting an accessibility bridge, which would look for a
    // bus other than the private one.
    g_subprocess_launcher_setenv(launcher, "NO_AT_BRIDGE", "1", TRUE);
    g_subprocess_launcher_setenv(launcher, "GTK_A11Y", "none", TRUE);
    // argv is the app path, then the given arguments, then a null terminator; the c_str pointers
    // stay valid because `arguments` outlives the spawn call.
    std::vector<const char*> argv{QUORVILANDER_APP_PATH};
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    return process;
}

bool exited(GSubprocess* process)
{
    // GIO clears the identifier once the child has exited and been reaped, so a null identifier
    // means the process has ended.
    return g_subprocess_get_identifier(process) == nullptr;
}

TEST(SingleInstance, ASecondLaunchHandsItsAddressToTheRunningWindowAndSigtermEndsInOrder)
{
    testing::requireDisplay();
    testing::IsolatedXdg xdg;
    // Marking the tutorial as seen lets the app go straight to its page.
    SqlitePreferencesStore(standardPreferencesPath()).setBool("SAW_TUTORIAL", true);
    testing::LocalHttpServer server;
    server.page("/second", "Second", "<p>Handed over</p>");
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty());

    GSubprocess* first = startApp(bus, xdg, {});
    ASSERT_NE(first, nullptr);
    g_subprocess_wait_async(first, nullptr, nullptr, nullptr);
    // The first instance owns the application's bus name once it has registered, and the second
    // launch depends on that.
    ASSERT_TRUE(testing::runUntil([&] { return bus.hasOwner("org.quorvilander.Browser"); }, 30s));

    GSubprocess* second = startApp(bus, xdg, {server.url("/second")});
    ASSERT_NE(second, nullptr);
    g_subprocess_wait_async(second, nullptr, nullptr, nullptr);
    // The second process only forwards its address, so it must exit by itself, and with status 0.
    ASSERT_TRUE(testing::runUntil([&] { return exited(second); }, 30s)) << "the second launch only hands over";
    EXPECT_EQ(g_subprocess_get_exit_status(second), 0);
    EXPECT_FALSE(exited(first));
    // The server's request log shows that the already running window loaded the handed-over page.
    ASSERT_TRUE(testing::runUntil([&] {
        auto requests = server.requests();
        return std::find(requests.begin(), requests.end(), "/second") != requests.end();
    }, 30s)) << "the running window loads the address";
    // Long enough for the page to count as visited.
    testing::runFor(2s);

    g_subprocess_send_signal(first, SIGTERM);
    ASSERT_TRUE(testing::runUntil([&] { return exited(first); }, 30s));
    // get_if_exited is true only for a normal exit, so a process killed by the signal fails here
    // even though it has ended.
    EXPECT_TRUE(g_subprocess_get_if_exited(first));
    EXPECT_EQ(g_subprocess_get_exit_status(first), 0);
    // On shutdown the app stores the last page as an encoded history object, which must decode
    // back to the handed-over address.
    auto lastPage = SqlitePreferencesStore(standardPreferencesPath()).stringForKey("LAST_PAGE_KEY");
    ASSERT_TRUE(lastPage.has_value());
    auto decoded = decodeHistoryObject(*lastPage);
    ASSERT_TRUE(decoded.has_value()) << *lastPage;
    EXPECT_EQ(decoded->url, server.url("/second"));
    g_object_unref(second);
    g_object_unref(first);
}

TEST(SingleInstance, AnAddressThatIsNotUtf8IsRefusedWithAConsoleErrorAndNoWindow)
{
    testing::requireDisplay();
    testing::IsolatedXdg xdg;
    SqlitePreferencesStore(standardPreferencesPath()).setBool("SAW_TUTORIAL", true);
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().empty());

    // The two trailing bytes make the argument text that is not valid UTF-8; standard error is
    // piped so the message can be read.
    GSubprocess* app = startApp(bus, xdg, {"http://example.org/\xff\xfe"},
                                static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
    ASSERT_NE(app, nullptr);
    // Output lives on this stack frame and the async callback writes into it, so the test must not
    // return until `done` is set.
    struct Output {
        bool done = false;
        std::string standardError;
    } output;
    // The unary plus turns the capture-free lambda into a plain function pointer, as the GIO
    // callback type requires.
    g_subprocess_communicate_utf8_async(app, nullptr, nullptr, +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* output = static_cast<Output*>(data);
        char* errors = nullptr;
        // Standard error is kept only when communicate finishes successfully, but `done` is set in
        // every case so the waits always end.
        if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, nullptr, &errors, nullptr))
            output->standardError = errors ? errors : "";
        g_free(errors);
        output->done = true;
    }, &output);
    const bool ended = testing::runUntil([&] { return output.done && exited(app); }, 30s);
    if (!ended) {
        g_subprocess_force_exit(app);
        // After a forced exit the test still waits for the callback, so that it does not write
        // into `output` after this frame is gone.
        testing::runUntil([&] { return output.done; }, 10s);
    }
    ASSERT_TRUE(ended) << "the app kept running with an address it could not read";

    EXPECT_TRUE(g_subprocess_get_if_exited(app));
    // Exit status 2 separates this refusal from the status 0 of a normal run.
    EXPECT_EQ(g_subprocess_get_exit_status(app), 2);
    EXPECT_THAT(output.standardError, ::testing::HasSubstr("Quorvilander: the address to open is not valid UTF-8 text"));
    g_object_unref(app);
}

}  // namespace
}  // namespace quorvilander
