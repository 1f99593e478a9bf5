/*
 * Routes every usage event and user property through one process-wide gate before the analytics
 * client sees it. The gate state is reached through a function-local static and holds a holding
 * flag, a bounded list of held events and a map of pending properties, all changed under one
 * mutex. The client sits in an atomically swapped shared pointer, read afresh on each send.
 * Pending properties are flushed to the client just before an event is logged, so they arrive
 * ahead of it. Consent is read from the settings on each call rather than stored.
 */
#include "analytics/QuorvilanderAnalytics.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "storage/SettingsManager.h"

namespace quorvilander {
namespace {

// std::atomic<std::shared_ptr> is not in libstdc++ 12; the free atomic functions are.
std::shared_ptr<AnalyticsClient> currentClient;

// An event raised while holding, copied so it can be replayed once the privacy notice has been
// seen.
struct HeldEvent {
    std::string name;
    std::optional<AnalyticsParameters> parameters;
};

// What the gate keeps between calls. Every change and every hand-over to the client happens under
// the mutex, so that what is sent keeps the order it was raised in.
struct GateState {
    std::mutex mutex;
    bool holding = false;
    std::vector<HeldEvent> held;
    // User properties not yet given to the client, by name.
    std::map<std::string, std::string> properties;
};

// A function-local static, so the state is built on first use, whatever the static initialisation
// order across files.
GateState& gate()
{
    static GateState state;
    return state;
}

void deliverPropertiesLocked(GateState& state, AnalyticsClient& client)
{
    // std::exchange empties the map before the loop, so each kept property is handed over once and
    // a later call with nothing new sends nothing.
    for (const auto& [name, value] : std::exchange(state.properties, {}))
        client.setUserProperty(name, value);
}

}  // namespace

void QuorvilanderAnalytics::setClient(std::shared_ptr<AnalyticsClient> client)
{
    {
        GateState& state = gate();
        std::lock_guard lock(state.mutex);
        // Cleared before the client is swapped, so nothing held for the old client reaches the new
        // one.
        state.holding = false;
        state.held.clear();
        state.properties.clear();
    }
    std::atomic_store(&currentClient, std::move(client));
    // Registered again with every client; it goes through logEvent, so face-tracking changes pass
    // the same consent and holding checks.
    SettingsManager::setFacialTrackingObserver(
        [](bool on) { logEvent(on ? AnalyticsEvent::faceTrackingOn : AnalyticsEvent::faceTrackingOff); });
}

std::shared_ptr<AnalyticsClient> QuorvilanderAnalytics::client()
{
    return std::atomic_load(&currentClient);
}

void QuorvilanderAnalytics::send(const std::string& name, const std::optional<AnalyticsParameters>& parameters)
{
    // Dropped, never kept for later, while the user does not allow usage data.
    if (!usageDataAllowed())
        return;
    GateState& state = gate();
    std::lock_guard lock(state.mutex);
    if (state.holding) {
        // Past maximumHeldEvents (64), further events are dropped, so the earliest ones are kept.
        if (state.held.size() < maximumHeldEvents)
            state.held.push_back({name, parameters});
        return;
    }
    auto target = client();
    if (!target)
        return;
    // Properties kept since the last event go first, under the same lock, so the client gets them
    // before this event.
    deliverPropertiesLocked(state, *target);
    target->logEvent(name, parameters);
}

void QuorvilanderAnalytics::setUserProperty(const std::string& name, const std::string& value)
{
    GateState& state = gate();
    std::lock_guard lock(state.mutex);
    // Stored even while usage data is off; a later value for the same name replaces the earlier
    // one and waits for an event or privacyNoticeSeen to find consent.
    state.properties[name] = value;
    if (state.holding || !usageDataAllowed())
        return;
    if (auto target = client())
        deliverPropertiesLocked(state, *target);
}

void QuorvilanderAnalytics::holdUntilPrivacyNoticeSeen()
{
    GateState& state = gate();
    std::lock_guard lock(state.mutex);
    state.holding = true;
}

void QuorvilanderAnalytics::privacyNoticeSeen()
{
    GateState& state = gate();
    std::lock_guard lock(state.mutex);
    if (!state.holding)
        return;
    state.holding = false;
    // Held events are taken out before the consent check, so without a client or consent they are
    // dropped rather than kept.
    auto held = std::exchange(state.held, {});
    auto target = client();
    if (!target || !usageDataAllowed())
        return;
    deliverPropertiesLocked(state, *target);
    for (const HeldEvent& event : held)
        target->logEvent(event.name, event.parameters);
}

// Read at every call, never cached: a change in the settings applies to the very next event.
bool QuorvilanderAnalytics::usageDataAllowed()
{
    SettingsManager& settings = SettingsManager::shared();
    return settings.userDefaults.boolForKey(settings.sendUsageDataKey);
}

void QuorvilanderAnalytics::usageDataWithdrawn()
{
    GateState& state = gate();
    std::lock_guard lock(state.mutex);
    state.held.clear();
    // Runs under the gate's lock, so no send can reach the client between clearing the held events
    // and discarding.
    if (auto target = client())
        target->discardUnsent();
}

bool QuorvilanderAnalytics::isHolding()
{
    GateState& state = gate();
    std::lock_guard lock(state.mutex);
    return state.holding;
}

void QuorvilanderAnalytics::logEvent(const std::string& name)
{
    send(name, std::nullopt);
}

void QuorvilanderAnalytics::logNavigationError(const std::optional<NavigationError>& error)
{
    // Example: domain "d", code 7, description "x" give "d 7: x".
    const std::string value =
        error ? error->domain + " " + std::to_string(error->code) + ": " + error->description : std::string("unknown");
    send(AnalyticsEvent::navigationError, AnalyticsParameters{{AnalyticsEvent::errorParameter, value}});
}

void QuorvilanderAnalytics::logSliderFontValueSelected(std::int64_t value)
{
    send(AnalyticsEvent::sliderFontValueSelected, AnalyticsParameters{{AnalyticsEvent::valueParameter, value}});
}

void QuorvilanderAnalytics::logFaceRecognitionFontValueSelected(std::int64_t value)
{
    send(AnalyticsEvent::faceRecognitionFontValueSelected,
         AnalyticsParameters{{AnalyticsEvent::valueParameter, value}});
}

}  // namespace quorvilander
