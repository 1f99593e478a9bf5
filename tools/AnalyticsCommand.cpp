/*
 * Runs the `analytics flush` command. It picks the collector address (the build's, or one given
 * with --url) and checks it. It then builds a CollectorUpload over the standard event queue, a
 * libsoup transport and a GLib main queue. The flush reports back through a callback, so the
 * command spins the default GLib main context until the result arrives. It then prints the counts
 * and any problem.
 */
#include <glib.h>

#include <cstdio>

#include "BuildConfig.h"
#include "analytics/CollectorUpload.h"
#include "linux/services/GLibMainQueue.h"
#include "linux/services/SoupCollectorTransport.h"
#include "tools/Commands.h"

namespace quorvilander::tool {
namespace {

constexpr const char* usage = "usage: analytics flush [--url URL]";

}  // namespace

int analyticsCommand(const std::vector<std::string>& arguments)
{
    // The build's address is the default; only the exact form `flush --url URL` replaces it.
    std::string url = build::analyticsUploadUrl;
    if (arguments.size() == 3 && arguments[0] == "flush" && arguments[1] == "--url")
        url = arguments[2];
    else if (arguments.size() != 1 || arguments[0] != "flush")
        return fail(usageError, usage);
    // An empty address is refused before any network work.
    if (url.empty())
        return fail(failure, "no collector address was set when this program was built; give one with --url");
    if (auto problem = linux_host::collectorAddressProblem(url))
        return fail(failure, *problem);

    linux_host::GLibMainQueue mainLoop;
    CollectorUpload::Options options;
    options.url = url;
    options.queue = std::make_shared<EventQueue>(EventQueue::standardPath());
    options.transport = std::make_shared<linux_host::SoupCollectorTransport>();
    options.mainQueue = &mainLoop;
    auto upload = CollectorUpload::make(std::move(options));

    std::optional<CollectorUpload::FlushResult> result;
    upload->flush([&](CollectorUpload::FlushResult done) { result = std::move(done); });
    // Each iteration may block until an event is ready; the loop ends once the completion has set
    // result.
    while (!result)
        g_main_context_iteration(nullptr, TRUE);

    // Withheld consent is only reported; the exit status depends on problem alone.
    if (result->consentWithheld)
        std::printf("not sent: usage data is not allowed (SEND_USAGE_DATA is false)\n");
    std::printf("sent %zu\ndropped %zu\nremaining %zu\n", result->sent, result->dropped, result->remaining);
    if (result->problem) {
        std::printf("failure: %s\n", result->problem->c_str());
        return failure;
    }
    return success;
}

}  // namespace quorvilander::tool
