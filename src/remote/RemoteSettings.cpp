/*
 * Reads typed remote values and drives the fetch-then-activate cycle through a
 * remote-configuration client. shared() answers with a replacement installed through
 * SharedReplacement if there is one, and otherwise with one process-wide instance on the shared
 * client. fetch asks the client for values no older than fetchExpiration. It activates only when
 * the fetch reports neither an error nor a non-success status, then prints the active
 * configuration. Its completion runs once on every path. parseRemoteBool and parseRemoteInteger
 * are the text parsers behind the header's conversions.
 */
#include "remote/RemoteSettings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/Console.h"

namespace quorvilander {
namespace {


std::shared_ptr<RemoteConfigClient> requireSharedClient()
{
    auto client = sharedRemoteConfigClient();
    if (!client) {
        std::fputs("quorvilander: remote settings were used before the host set the remote configuration client\n",
                   stderr);
        // shared() returns a reference, so there is no empty answer to give; the process stops.
        std::abort();
    }
    return client;
}

// Lists the activated configuration. It needs only the client, so the fetch completion can keep
// the client alive by itself instead of the settings object.
void printConfigs(const RemoteConfigClient& client)
{
    // The empty prefix asks for every active key.
    const auto keys = client.keysWithPrefix("");
    // With no keys, not even the heading is printed.
    if (keys.empty())
        return;
    consolePrint("");
    consolePrint("REMOTE CONFIGS:");
    for (const auto& key : keys)
        consolePrint("    " + key + ": " + client.configValue(key).stringValue);
    consolePrint("");
}

}  // namespace

std::optional<bool> parseRemoteBool(std::string_view text)
{
    std::string lower(text);
    // The cast to unsigned char keeps bytes above 127 valid for tolower; "TRUE" becomes "true",
    // while "yes" matches nothing below.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true" || lower == "1")
        return true;
    if (lower == "false" || lower == "0")
        return false;
    return std::nullopt;
}

std::optional<std::int64_t> parseRemoteInteger(std::string_view text)
{
    std::string_view digits = text;
    bool negative = false;
    // "+42" leaves "42" and "-42" leaves "42" with `negative` set; from_chars accepts no plus
    // sign, which is why it is stripped here.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Refuses "", "-", " 42" and "4.2" before parsing.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // from_chars takes the minus sign itself, so the smallest value parses without overflow.
    const char* first = negative ? digits.data() - 1 : digits.data();
    const char* last = digits.data() + digits.size();
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(first, last, number);
    // A value outside the 64-bit range gives result_out_of_range and nothing;
    // "-9223372036854775808" still parses.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return number;
}



RemoteSettings& RemoteSettings::shared()
{
    // The replacement is checked on every call, so a scope opened after the static exists still
    // takes effect.
    if (RemoteSettings* instance = SharedReplacement<RemoteSettings>::current())
        return *instance;
    // A function-local static is initialised exactly once, also under concurrent first use.
    static RemoteSettings instance(requireSharedClient());
    return instance;
}

RemoteSettings::RemoteSettings(std::shared_ptr<RemoteConfigClient> client)
    : remoteConfig(std::move(client))
{
}

void RemoteSettings::fetch(std::function<void()> completion)
{
    // The copied pointer is captured by the callbacks, keeping the client alive until they finish,
    // even if this object is gone.
    auto client = remoteConfig;
    // Wrapping lets an empty completion be passed; every path below calls `finish` once.
    auto finish = [completion = std::move(completion)] {
        if (completion)
            completion();
    };
    client->fetch(fetchExpiration, [client, finish](RemoteConfigFetchStatus status,
                                                    std::optional<RemoteConfigError> error) {
        // The error decides before the status: a failed fetch never activates.
        if (error) {
            consolePrint("Failed to fetch scenario: " + error->localizedDescription);
            finish();
            return;
        }
        if (status != RemoteConfigFetchStatus::success) {
            consolePrint("Failed to fetch scenario with status " + std::string(remoteConfigFetchStatusName(status)));
            finish();
            return;
        }
        // The changed flag is ignored, so success is printed even when the values were already
        // active.
        client->activate([client, finish](bool, std::optional<RemoteConfigError> activationError) {
            if (activationError) {
                consolePrint("Failed to activate remote configs: " + activationError->localizedDescription);
            } else {
                consolePrint("Activate remote configs successfuly");
                printConfigs(*client);
            }
            finish();
        });
    });
}

void RemoteSettings::printRemoteConfigs() const
{
    printConfigs(*remoteConfig);
}

}  // namespace quorvilander
