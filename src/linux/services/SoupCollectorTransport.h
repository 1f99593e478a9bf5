#pragma once

#include <libsoup/soup.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "linux/services/GLibMainQueue.h"
#include "linux/services/GObjectPtr.h"
#include "platform/CollectorTransport.h"

namespace quorvilander::linux_host {

// Why usage events may not be sent to this collector address, or nothing when they may: HTTPS to
// any host, plain HTTP only to 127.0.0.1.
std::optional<std::string> collectorAddressProblem(std::string_view url);

// POSTs JSON documents to a collector with libsoup, on the default main context. Redirects are not
// followed (a collector that moved is a failure to report, not a reason to send usage data
// elsewhere), and an address that `collectorAddressProblem` refuses is never contacted.
class SoupCollectorTransport final : public CollectorTransport {
public:
    // The longest an upload may take, from the request to the answer's headers.
    explicit SoupCollectorTransport(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Cancels the uploads in flight; their completions still run, with status 0.
    ~SoupCollectorTransport() override;
    SoupCollectorTransport(const SoupCollectorTransport&) = delete;
    SoupCollectorTransport& operator=(const SoupCollectorTransport&) = delete;

    void post(const std::string& url, std::string body, Completion completion) override;

private:
    struct Upload;
    static void onSent(GObject* session, GAsyncResult* result, gpointer data);
    static gboolean onTimeout(gpointer data);
    static void finish(Upload* upload, CollectorResponse response);

    const std::chrono::milliseconds timeout_;
    GObjectPtr<SoupSession> session_;
    GLibMainQueue mainLoop_;
    std::set<Upload*> pending_;
};

}  // namespace quorvilander::linux_host
