#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/ProgramRun.h"

namespace quorvilander::testing {

// An HTTP server on 127.0.0.1 and an ephemeral port, served by the default main context. Every
// request goes to one handler, which the test sets; requests are counted.
class LocalHttpServer {
public:
    using Handler = std::function<void(SoupServerMessage*)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // http://127.0.0.1:PORT followed by the path.
    std::string url(std::string_view path = "/config.json") const;
    void handle(Handler handler) { handler_ = std::move(handler); }
    // Every request gets this answer: served as application/json unless `headers` names another
    // Content-Type (the empty text: none at all).
    void answer(guint status, std::string body, std::map<std::string, std::string> headers = {});

    int requestCount() const { return static_cast<int>(requestHeaders_.size()); }
    // The value of a request header in each request so far, in order.
    std::vector<std::optional<std::string>> requestHeader(const std::string& name) const;

    // As `answer`, for one request.
    static void reply(SoupServerMessage* message, guint status, std::string_view body,
                      const std::map<std::string, std::string>& headers = {});

private:
    static void onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self);

    SoupServer* server_ = nullptr;
    guint port_ = 0;
    Handler handler_;
    std::vector<std::map<std::string, std::string>> requestHeaders_;
};

// Iterates the default main context until `done` answers true; false when `limit` passed first.
bool runMainContextUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Runs a program to its end on a thread of its own while the default main context keeps serving
// the servers of this process (a program that talks to them would otherwise wait forever).
ProgramResult runProgramWhileServing(const std::string& path, const std::vector<std::string>& arguments,
                                     const std::map<std::string, std::optional<std::string>>& environment = {});

// A port on 127.0.0.1 on which nothing listens (it did a moment ago).
guint closedLocalPort();

}  // namespace quorvilander::testing
