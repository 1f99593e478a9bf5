#pragma once

#include <memory>
#include <string>

#include "BuildConfig.h"
#include "analytics/CollectorUpload.h"
#include "platform/AnalyticsClient.h"

namespace quorvilander::linux_host {

// An upload of usage events to the collector at `url` (its queue in the standard place, libsoup
// for HTTP), writing to `local` as well; nullptr, with the reason on the console, when the address
// may not be used.
std::shared_ptr<CollectorUpload> makeCollectorUpload(const std::string& url, std::shared_ptr<AnalyticsClient> local);

// The app's analytics client: the local event log, and the upload to the collector set when the
// program was built, if one was.
std::shared_ptr<AnalyticsClient> makeUsageAnalyticsClient(const std::string& uploadUrl = build::analyticsUploadUrl);

}  // namespace quorvilander::linux_host
