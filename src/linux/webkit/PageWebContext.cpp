#include "linux/webkit/PageWebContext.h"

#include "linux/services/GObjectPtr.h"

namespace quorvilander::linux_host {
namespace {

GObjectPtr<WebKitWebContext> makeContext()
{
    g_autoptr(WebKitMemoryPressureSettings) pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, webProcessMemoryLimitMiB);
    // Applies to the network session made after this, the default one that every view shares.
    webkit_network_session_set_memory_pressure_settings(pressure);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    return GObjectPtr<WebKitWebContext>::adopt(context);
}

}  // namespace

WebKitWebContext* pageWebContext()
{
    static GObjectPtr<WebKitWebContext> context = makeContext();
    return context.get();
}

}  // namespace quorvilander::linux_host
