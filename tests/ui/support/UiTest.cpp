#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>

#include "linux/ui/WidgetScreenshot.h"
#include "support/TestEnvironment.h"

namespace quorvilander::testing {

void requireDisplay()
{
    // Runs once per test program; later calls reuse the first result, so a missing display fails
    // every test that asks for one.
    static const bool available = [] {
        // Keep the accessibility bus and portals out of the test process.
        setenv("NO_AT_BRIDGE", "1", 0);
        // The final 0 keeps any value the environment already set.
        setenv("GTK_A11Y", "none", 0);
        // False when GTK cannot open a display.
        return gtk_init_check();
    }();
    if (!available)
        GTEST_FAIL() << "no display: run the UI tests under xvfb-run";
}

bool waitUntilLoaded(WebKitWebView* view, std::chrono::milliseconds timeout)
{
    // Checked before the first iteration, so a view that has already loaded returns true at once.
    return runUntil([view] { return webkit_web_view_get_estimated_load_progress(view) >= 1.0 && !webkit_web_view_is_loading(view); },
                    timeout);
}

bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    GMainContext* context = g_main_context_default();
    // The condition is tested first, so one that already holds returns true without iterating the
    // loop.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Wake up at least every 10 ms so the deadline is honoured when nothing happens.
        GSource* wake = g_timeout_source_new(10);
        g_source_set_callback(wake, +[](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(wake, context);
        // Blocks until some source is ready, and the 10 ms timeout bounds that wait; with the
        // default 20 seconds, an idle loop wakes about 2000 times before giving up.
        g_main_context_iteration(context, TRUE);
        // Another source may have woken the loop before the timeout fired, so the timeout is
        // detached here before the next pass makes a new one.
        g_source_destroy(wake);
        g_source_unref(wake);
    }
    return true;
}

LoadWatcher::LoadWatcher(WebKitWebView* view)
    : view_(view)
{
    // The reference keeps the view alive while the handlers are connected.
    g_object_ref(view_);
    // Both handlers get this watcher as their data, which is why it cannot be copied and
    // disconnects them in its destructor.
    changedHandler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED)
            ++static_cast<LoadWatcher*>(data)->finished_;
    }), this);
    failedHandler_ = g_signal_connect(view_, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) -> gboolean {
        ++static_cast<LoadWatcher*>(data)->failed_;
        // Returns FALSE so that other handlers of load-failed still run.
        return FALSE;
    }), this);
}

LoadWatcher::~LoadWatcher()
{
    g_signal_handler_disconnect(view_, changedHandler_);
    g_signal_handler_disconnect(view_, failedHandler_);
    g_object_unref(view_);
}

bool LoadWatcher::waitForFinished(int count, std::chrono::milliseconds timeout)
{
    // Counts every load since construction, not only those after this call: a second call with
    // count 1 returns at once.
    return runUntil([&] { return finished_ >= count; }, timeout);
}

int webProcessesInTree()
{
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, std::string> names;
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    while (dirent* entry = readdir(proc)) {
        // Entries that are not numbers, such as self, give 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        // close + 2 skips the ')' and the space after it. For "1234 (Web Content) S 1200 ..." the
        // name is Web Content, the state S and the parent 1200.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
        names[pid] = line.substr(open + 1, close - open - 1);
    }
    closedir(proc);
    const pid_t self = getpid();
    int count = 0;
    for (const auto& [pid, name] : names) {
        // The kernel cuts the name in stat to 15 characters, so WebKitWebProcess shows up under
        // this prefix.
        if (name.rfind("WebKitWebProces", 0) != 0)
            continue;
        // Walks up the parents until this process is found, init or below is reached, or a parent
        // was not read and counts as 0.
        for (pid_t up = parents[pid]; up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (up == self) {
                ++count;
                break;
            }
        }
    }
    return count;
}

std::string evaluate(WebKitWebView* view, const std::string& script, const char* world)
{
    struct Result {
        bool done = false;
        std::string text;
    } result;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), static_cast<gssize>(script.size()), world, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* asyncResult, gpointer data) {
            auto* result = static_cast<Result*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), asyncResult, &error);
            if (value) {
                // Objects come back as compact JSON, other values as their string form.
                char* text = jsc_value_is_object(value) ? jsc_value_to_json(value, 0) : jsc_value_to_string(value);
                result->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            } else if (error) {
                g_error_free(error);
            }
            result->done = true;
        },
        &result);
    // Waits for the callback for up to runUntil's default 20 seconds.
    runUntil([&] { return result.done; });
    return result.text;
}

void runFor(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    // The limit is a second past the duration, so the loop ends on the deadline and not on the
    // timeout.
    runUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, duration + std::chrono::seconds(1));
}

void waitForPaint(GtkWidget* widget)
{
    // A widget has a frame clock only once it is realized; the ASSERT leaves the function when the
    // clock is missing.
    ASSERT_TRUE(gtk_widget_get_frame_clock(widget)) << "the widget is not realized";
    // Shared, so the callback keeps the flag alive even if it runs after this function has
    // returned.
    auto painted = std::make_shared<bool>(false);
    linux_host::afterNextPaint(widget, [painted] { *painted = true; }, {});
    EXPECT_TRUE(runUntil([&] { return *painted; }));
}

GtkWidget* findDescendant(GtkWidget* widget, GType type)
{
    // Checks the widget itself before its children, in pre-order.
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (GtkWidget* found = findDescendant(child, type))
            return found;
    return nullptr;
}

std::size_t colourCount(GdkTexture* texture)
{
    const int width = gdk_texture_get_width(texture);
    const int height = gdk_texture_get_height(texture);
    std::vector<guint32> pixels(static_cast<std::size_t>(width) * height);
    // Each pixel is read as one 32-bit word, alpha included. Sorting and then dropping repeated
    // neighbours leaves one entry per distinct colour, so a picture in a single colour gives 1.
    gdk_texture_download(texture, reinterpret_cast<guchar*>(pixels.data()), static_cast<gsize>(width) * 4);
    std::sort(pixels.begin(), pixels.end());
    return static_cast<std::size_t>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
}

bool waitForDrawnText(GtkWidget* widget)
{
    return runUntil([&] {
        auto texture = linux_host::renderWidget(widget);
        // Needs more than 16 colours: flat fills give few, while antialiased text adds many
        // shades.
        return texture && colourCount(texture.get()) > 16;
    });
}

std::string saveScreenshot(GtkWidget* widget, const std::string& name)
{
    const char* folder = std::getenv("QUORVILANDER_SCREENSHOTS");
    // Uses the folder from the environment, or else the system's temporary directory.
    std::filesystem::path directory = folder ? folder : std::filesystem::temp_directory_path().string();
    std::filesystem::create_directories(directory);
    auto path = (directory / (name + ".png")).string();
    // Captured as the next frame is painted: between frames a pending redraw leaves nothing to draw from.
    struct Capture {
        bool done = false;
        linux_host::GObjectPtr<GdkTexture> picture;
    };
    // Shared with the callback, so the capture outlives this call if the frame comes late.
    auto capture = std::make_shared<Capture>();
    linux_host::renderWidgetAfterNextPaint(widget, [capture](linux_host::GObjectPtr<GdkTexture> painted) {
        capture->picture = std::move(painted);
        capture->done = true;
    });
    // Returns an empty path if no frame comes within 10 seconds.
    if (!runUntil([&] { return capture->done; }, std::chrono::seconds(10)))
        return {};
    return linux_host::savePng(capture->picture.get(), path) ? path : std::string();
}

bool resizeWindowContent(GtkWindow* window, int width, int height)
{
    GtkWidget* content = gtk_window_get_child(window);
    // The content must be mapped and have a width, or there is no frame to measure.
    if (!content || !runUntil([&] { return gtk_widget_get_mapped(content) && gtk_widget_get_width(content) > 0; }))
        return false;
    int defaultWidth = 0, defaultHeight = 0;
    gtk_window_get_default_size(window, &defaultWidth, &defaultHeight);
    // Without a default size, the window's allocated size is used.
    if (defaultWidth <= 0 || defaultHeight <= 0) {
        defaultWidth = gtk_widget_get_width(GTK_WIDGET(window));
        defaultHeight = gtk_widget_get_height(GTK_WIDGET(window));
    }
    // The frame is what the window adds around its content, never below 0. A window of 400 by 800
    // around content of 380 by 760 has a 20 by 40 frame, so asking for 360 by 720 sets 380 by 760.
    const int frameWidth = std::max(defaultWidth - gtk_widget_get_width(content), 0);
    const int frameHeight = std::max(defaultHeight - gtk_widget_get_height(content), 0);
    gtk_window_set_default_size(window, width + frameWidth, height + frameHeight);
    // True only when the content has exactly the size asked for, within 5 seconds.
    return runUntil([&] { return gtk_widget_get_width(content) == width && gtk_widget_get_height(content) == height; },
                    std::chrono::seconds(5));
}

std::vector<GtkWidget*> findWidgets(GtkWidget* root, const std::function<bool(GtkWidget*)>& match)
{
    std::vector<GtkWidget*> found;
    // A null root gives an empty list.
    if (!root)
        return found;
    // Pre-order: a widget comes before its descendants, which keeps the whole list depth first.
    if (match(root))
        found.push_back(root);
    for (GtkWidget* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        auto below = findWidgets(child, match);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

GtkWidget* findWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& match)
{
    // Builds the whole list and takes its first entry, the first match in depth-first order.
    auto found = findWidgets(root, match);
    return found.empty() ? nullptr : found.front();
}

GtkWidget* findWithText(GtkWidget* root, const std::string& text)
{
    return findWidget(root, [&](GtkWidget* widget) {
        // Labels match on their exact text, and buttons on their label, which may be null.
        if (GTK_IS_LABEL(widget))
            return text == gtk_label_get_text(GTK_LABEL(widget));
        if (GTK_IS_BUTTON(widget)) {
            const char* label = gtk_button_get_label(GTK_BUTTON(widget));
            return label && text == label;
        }
        return false;
    });
}

std::vector<GtkWindow*> visibleToplevels(GType type)
{
    std::vector<GtkWindow*> windows;
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        // get_item returns a new reference, which is dropped right after the check; the returned
        // pointers hold no reference.
        auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, i));
        if (G_TYPE_CHECK_INSTANCE_TYPE(window, type) && gtk_widget_get_visible(GTK_WIDGET(window)))
            windows.push_back(window);
        g_object_unref(window);
    }
    return windows;
}

LocalHttpServer::LocalHttpServer(Scheme scheme)
    : scheme_(scheme)
{
    GError* error = nullptr;
    // Only HTTPS loads the certificate pair from the test data. If loading fails, a non-fatal
    // failure is added and the server goes on without a certificate.
    if (scheme == Scheme::https) {
        certificate_ = g_tls_certificate_new_from_files(testDataPath("local-tls-cert.pem").c_str(),
                                                        testDataPath("local-tls-key.pem").c_str(), &error);
        if (error) {
            ADD_FAILURE() << "cannot load the test certificate: " << error->message;
            g_clear_error(&error);
        }
    }
    // With a null certificate, no TLS certificate is set on the server.
    server_ = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "tls-certificate", certificate_, nullptr));
    // A null path makes this one handler answer every request.
    soup_server_add_handler(server_, nullptr, handle, this, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port, which is read back from the server's URIs below.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    soup_server_listen(server_, address,
                       scheme == Scheme::https ? SOUP_SERVER_LISTEN_HTTPS : static_cast<SoupServerListenOptions>(0), &error);
    g_object_unref(address);
    g_object_unref(loopback);
    // When listening fails, port_ stays 0.
    if (error) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1: " << error->message;
        g_error_free(error);
        return;
    }
    GSList* uris = soup_server_get_uris(server_);
    if (uris)
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LocalHttpServer::~LocalHttpServer()
{
    if (server_) {
        // Stops listening before the server object is released.
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    if (certificate_)
        g_object_unref(certificate_);
}

void LocalHttpServer::route(const std::string& path, Response response)
{
    // A later route for the same path replaces the earlier one.
    routes_[path] = std::move(response);
}

void LocalHttpServer::page(const std::string& path, const std::string& title, const std::string& bodyHtml)
{
    // Wraps the body in a full UTF-8 HTML document whose title element holds the given title.
    route(path, Response{200, "text/html; charset=utf-8",
                         "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                             "</title></head><body>" + bodyHtml + "</body></html>",
                         {}});
}

std::string LocalHttpServer::url(const std::string& path) const
{
    return (scheme_ == Scheme::https ? "https://" : "http://") + hostAndPort() + path;
}

void LocalHttpServer::trustCertificate(WebKitWebView* view) const
{
    if (certificate_)
        webkit_network_session_allow_tls_certificate_for_host(webkit_web_view_get_network_session(view), certificate_,
                                                              "127.0.0.1");
}

std::string LocalHttpServer::hostAndPort() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> LocalHttpServer::requests() const
{
    // Copied under the lock, since handle appends to the list.
    std::lock_guard lock(mutex_);
    return requests_;
}

void LocalHttpServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data)
{
    auto* self = static_cast<LocalHttpServer*>(data);
    GUri* uri = soup_server_message_get_uri(message);
    // The recorded entry adds the query to the path, for example /search?q=a+b.
    std::string full = path;
    if (const char* query = g_uri_get_query(uri))
        full += std::string("?") + query;
    {
        std::lock_guard lock(self->mutex_);
        self->requests_.push_back(full);
    }
    // Routes match on the path alone, so /search?q=x is answered by the route of /search.
    auto found = self->routes_.find(path);
    if (found == self->routes_.end()) {
        const char* body = "<!DOCTYPE html><html><head><title>Not found</title></head><body>Not found</body></html>";
        soup_server_message_set_status(message, 404, nullptr);
        // The static body needs no copy.
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, body, strlen(body));
        return;
    }
    const Response& response = found->second;
    soup_server_message_set_status(message, response.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : response.headers)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    // The body is copied, so changing the route later cannot affect a response that is still being
    // sent.
    soup_server_message_set_response(message, response.contentType.c_str(), SOUP_MEMORY_COPY,
                                     response.body.data(), response.body.size());
}

int closedLocalPort()
{
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
    int port = 0;
    // Binding to port 0 gets a free port, and closing the socket below leaves that port unused;
    // the result is 0 when the bind fails.
    if (g_socket_bind(socket, any, TRUE, nullptr)) {
        GSocketAddress* bound = g_socket_get_local_address(socket, nullptr);
        port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_object_unref(bound);
    }
    g_object_unref(any);
    g_object_unref(loopback);
    g_socket_close(socket, nullptr);
    g_object_unref(socket);
    return port;
}

}  // namespace quorvilander::testing
