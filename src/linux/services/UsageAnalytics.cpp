/*
 * Builds the app's analytics client. A local event log is always made. When an upload address is
 * given and passes the address check, the log is wrapped in a collector upload that also writes to
 * it; otherwise the log alone is returned.
 */
#include "linux/services/UsageAnalytics.h"

#include "analytics/LocalEventLog.h"
#include "linux/services/SoupCollectorTransport.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

std::shared_ptr<CollectorUpload> makeCollectorUpload(const std::string& url, std::shared_ptr<AnalyticsClient> local)
{
    if (auto problem = collectorAddressProblem(url)) {
        consolePrint(*problem + "; usage events are not uploaded");
        return nullptr;
    }
    CollectorUpload::Options options;
    options.url = url;
    options.queue = std::make_shared<EventQueue>(EventQueue::standardPath());
    options.transport = std::make_shared<SoupCollectorTransport>();
    options.local = std::move(local);
    return CollectorUpload::make(std::move(options));
}

std::shared_ptr<AnalyticsClient> makeUsageAnalyticsClient(const std::string& uploadUrl)
{
    auto local = std::make_shared<LocalEventLog>();
    // An empty address means no upload was set at build time, so nothing is printed and only the
    // local log is used.
    if (uploadUrl.empty())
        return local;
    if (auto upload = makeCollectorUpload(uploadUrl, local))
        return upload;
    return local;
}

}  // namespace quorvilander::linux_host
