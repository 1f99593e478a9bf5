/*
 * Sends selection ticks to the feedback daemon through libfeedback; the define must come before
 * the header so that the unstable API is declared. feedbackReady initialises the library once and
 * caches whether that worked. Each tick makes a fresh event, triggers it asynchronously and
 * releases it in onTriggered. Failures from both the init and the trigger go through
 * reportUnavailable, which prints only the first.
 */
#define LIBFEEDBACK_USE_UNSTABLE_API
#include "linux/services/LibfeedbackHaptics.h"

#include <libfeedback.h>

#include <string>

#include "BuildConfig.h"
#include "platform/Console.h"

namespace quorvilander::linux_host {

namespace {

// Whether the console has already been told that haptics are unavailable.
bool reportedUnavailable = false;

void reportUnavailable(const GError* error)
{
    if (reportedUnavailable)
        return;
    // The flag is set before printing and never cleared, so the process prints at most one such
    // line, whichever step failed.
    reportedUnavailable = true;
    consolePrint(std::string("Haptic feedback unavailable: ") + (error ? error->message : "unknown error"));
}

bool feedbackReady()
{
    // A failed init is not retried; every later tick returns at once.
    static const bool ready = [] {
        GError* error = nullptr;
        const bool initialised = lfb_init(build::appId, &error);
        if (!initialised)
            reportUnavailable(error);
        g_clear_error(&error);
        return initialised;
    }();
    return ready;
}

void onTriggered(GObject* source, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    if (!lfb_event_trigger_feedback_finish(LFB_EVENT(source), result, &error))
        reportUnavailable(error);
    g_clear_error(&error);
    // Drops the reference lfb_event_new gave in selectionChanged, on success and failure alike.
    g_object_unref(source);
}

}  // namespace

LibfeedbackHaptics::LibfeedbackHaptics()
{
    // Called only so that the first instance runs the one-time initialisation.
    feedbackReady();
}

void LibfeedbackHaptics::selectionChanged()
{
    if (!feedbackReady())
        return;
    // The event's reference is dropped when the daemon has answered.
    LfbEvent* event = lfb_event_new(selectionEvent);
    lfb_event_trigger_feedback_async(event, nullptr, onTriggered, nullptr);
}

}  // namespace quorvilander::linux_host
