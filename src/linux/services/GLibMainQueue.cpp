#include "linux/services/GLibMainQueue.h"

#include <glib.h>

namespace quorvilander::linux_host {
namespace {

gboolean runOnce(gpointer data)
{
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroyTask(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void GLibMainQueue::async(std::function<void()> task)
{
    // g_main_context_invoke would run at once when called on the main thread; posting keeps the
    // order and the asynchrony the callers rely on.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runOnce, new std::function<void()>(std::move(task)), destroyTask);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

void GLibMainQueue::after(std::chrono::milliseconds delay, std::function<void()> task)
{
    GSource* source = g_timeout_source_new(static_cast<guint>(delay.count()));
    g_source_set_callback(source, runOnce, new std::function<void()>(std::move(task)), destroyTask);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

}  // namespace quorvilander::linux_host
