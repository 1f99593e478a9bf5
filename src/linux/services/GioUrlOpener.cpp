/*
 * Opens addresses through GIO's default handler for them and checks whether a handler exists. open
 * launches asynchronously and reports a failure on the console from its callback; canOpen is a
 * synchronous lookup by scheme alone.
 */
#include "linux/services/GioUrlOpener.h"

#include <gio/gio.h>

#include "platform/Console.h"

namespace quorvilander::linux_host {

void GioUrlOpener::open(const std::string& uri)
{
    // The address is duplicated for the callback, which frees it through g_autofree, because the
    // caller's string may be gone by the time the launch ends.
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), nullptr, nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) {
            g_autofree char* uri = static_cast<char*>(data);
            g_autoptr(GError) error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error))
                consolePrint(std::string("Could not open ") + uri + ": " + (error ? error->message : "unknown error"));
        },
        g_strdup(uri.c_str()));
}

}  // namespace quorvilander::linux_host

namespace quorvilander::linux_host {

bool GioUrlOpener::canOpen(const std::string& uri) const
{
    g_autofree char* scheme = g_uri_parse_scheme(uri.c_str());
    // Text with no valid scheme, such as a bare path, cannot be opened.
    if (!scheme)
        return false;
    g_autoptr(GAppInfo) handler = g_app_info_get_default_for_uri_scheme(scheme);
    return handler != nullptr;
}

}  // namespace quorvilander::linux_host
