/*
 * Serves HTTP on the loopback address to a program under test, using this process's default main
 * context. Each request's headers are recorded before the current handler, set by handle or
 * answer, replies. runProgramWhileServing runs the program on a thread of its own so the main
 * context can keep serving while the test waits.
 */
#include "LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvilander::testing {

LocalHttpServer::LocalHttpServer()
    : server_(soup_server_new(nullptr, nullptr))
{
    // A null path sends every request path to onRequest, with this object as its data.
    soup_server_add_handler(server_, nullptr, onRequest, this, nullptr);
    g_autoptr(GError) error = nullptr;
    // Port 0 lets the system pick a free port. On failure the test is marked failed and port_
    // stays 0.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1: " << error->message;
        return;
    }
    GSList* uris = soup_server_get_uris(server_);
    if (uris)
        port_ = static_cast<guint>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // Until a test sets its own answer, each request gets 200 with an empty JSON object.
    answer(SOUP_STATUS_OK, "{}");
}

LocalHttpServer::~LocalHttpServer()
{
    // Stops listening before the last reference to the server is dropped.
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

std::string LocalHttpServer::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void LocalHttpServer::answer(guint status, std::string body, std::map<std::string, std::string> headers)
{
    // The lambda owns its copies of body and headers, so it can answer any number of requests
    // after answer's arguments are gone.
    handle([status, body = std::move(body), headers = std::move(headers)](SoupServerMessage* message) {
        reply(message, status, body, headers);
    });
}

std::vector<std::optional<std::string>> LocalHttpServer::requestHeader(const std::string& name) const
{
    std::vector<std::optional<std::string>> values;
    for (const auto& headers : requestHeaders_) {
        auto found = headers.find(name);
        values.push_back(found == headers.end() ? std::nullopt : std::optional<std::string>(found->second));
    }
    return values;
}

void LocalHttpServer::reply(SoupServerMessage* message, guint status, std::string_view body,
                            const std::map<std::string, std::string>& headers)
{
    SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
    soup_server_message_set_status(message, status, nullptr);
    auto type = headers.find("Content-Type");
    const std::string contentType = type == headers.end() ? "application/json" : type->second;
    // SOUP_MEMORY_COPY copies the body, so the caller's view need not outlive the call. A null
    // content type is passed when the test asked for none.
    soup_server_message_set_response(message, contentType.empty() ? nullptr : contentType.c_str(), SOUP_MEMORY_COPY,
                                     body.data(), body.size());
    for (const auto& [name, value] : headers) {
        if (name != "Content-Type")
            soup_message_headers_replace(response, name.c_str(), value.c_str());
    }
    // Removed last, after the other headers are set, so the response carries no Content-Type.
    if (contentType.empty())
        soup_message_headers_remove(response, "Content-Type");
}

void LocalHttpServer::onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self)
{
    auto* server = static_cast<LocalHttpServer*>(self);
    std::map<std::string, std::string> headers;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(message));
    const char* name = nullptr;
    const char* value = nullptr;
    // Headers are kept in a map, so a name sent twice keeps its last value.
    while (soup_message_headers_iter_next(&iter, &name, &value))
        headers[name] = value;
    // Recorded before the handler runs, so a handler reading requestCount sees the current request
    // already counted.
    server->requestHeaders_.push_back(std::move(headers));
    server->handler_(message);
}

bool runMainContextUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    bool expired = false;
    // The timer only raises expired. g_main_context_iteration blocks until some source fires, and
    // the timer makes sure one does by the limit.
    guint timer = g_timeout_add(static_cast<guint>(limit.count()), [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &expired);
    while (!done() && !expired)
        g_main_context_iteration(nullptr, TRUE);
    // A fired timer removed itself by returning G_SOURCE_REMOVE, so it is removed here only when
    // it has not fired.
    if (!expired)
        g_source_remove(timer);
    return done();
}

ProgramResult runProgramWhileServing(const std::string& path, const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::optional<std::string>>& environment)
{
    std::atomic<bool> done = false;
    ProgramResult result;
    std::thread runner([&] {
        result = runProgram(path, arguments, environment);
        done = true;
        // Wakes the blocking iteration so that done is seen at once, rather than at the next
        // request or at the timeout.
        g_main_context_wakeup(nullptr);
    });
    EXPECT_TRUE(runMainContextUntil([&] { return done.load(); }, std::chrono::minutes(2)));
    // result is read only after join, so the thread's write to it is complete.
    runner.join();
    return result;
}

guint closedLocalPort()
{
    LocalHttpServer server;
    const std::string url = server.url("");
    return static_cast<guint>(std::stoi(url.substr(url.rfind(':') + 1)));
}

}  // namespace quorvilander::testing
