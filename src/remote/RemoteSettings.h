#pragma once

#include "platform/SharedReplacement.h"
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/RemoteConfigClient.h"

namespace quorvilander {

// A value that can be changed remotely: the name of the value in the remote configuration and
// the value used whenever the remote one is missing or unusable.
template<typename T>
struct ScenarioParameter {
    std::string key;
    T defaultValue;
};

// "true" and "1" give true, "false" and "0" give false, in any letter case; any other text
// (blanks included) gives nothing.
std::optional<bool> parseRemoteBool(std::string_view text);

// An optional "+" or "-" followed by at least one decimal digit and nothing else, within the
// signed 64-bit range; anything else gives nothing.
std::optional<std::int64_t> parseRemoteInteger(std::string_view text);

// How a remote text becomes a value of type T. Only text, Booleans and signed 64-bit integers
// convert; every other type (floating point included) always reads its default.
template<typename T>
struct RemoteValueConversion {
    static std::optional<T> convert(std::string_view) { return std::nullopt; }
};

template<>
struct RemoteValueConversion<std::string> {
    static std::optional<std::string> convert(std::string_view text) { return std::string(text); }
};

template<>
struct RemoteValueConversion<bool> {
    static std::optional<bool> convert(std::string_view text) { return parseRemoteBool(text); }
};

template<typename T>
    requires(std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == sizeof(std::int64_t))
struct RemoteValueConversion<T> {
    static std::optional<T> convert(std::string_view text) { return parseRemoteInteger(text); }
};

// Typed remote values with local defaults, read through the remote-configuration client.
class RemoteSettings {
public:
    // Values fetched less than this long ago are used without asking the service again.
    static constexpr std::chrono::seconds fetchExpiration{3600};

    // Created on first use, exactly once, on the process's client (sharedRemoteConfigClient()),
    // which the host must have set by then.
    static RemoteSettings& shared();

    explicit RemoteSettings(std::shared_ptr<RemoteConfigClient> client);

    // Makes `shared()` answer with another instance for the life of this object (tests, tools).
    using ScopedShared = SharedReplacement<RemoteSettings>::Scope;

    RemoteSettings(const RemoteSettings&) = delete;
    RemoteSettings& operator=(const RemoteSettings&) = delete;

    // Fetches and, on success, activates. Failures only reach the console. The completion runs
    // exactly once, on the client's completion thread, whatever the outcome.
    void fetch(std::function<void()> completion);

    // The activated remote value converted to T, or the parameter's default. Never cached.
    template<typename T>
    T value(const ScenarioParameter<T>& parameter) const
    {
        T result = parameter.defaultValue;
        const std::string text = remoteConfig->configValue(parameter.key).stringValue;
        if (text.empty())
            return result;
        if (std::optional<T> converted = RemoteValueConversion<T>::convert(text))
            result = std::move(*converted);
        return result;
    }

    // Writes the activated keys and values to the console; nothing at all when there is none.
    void printRemoteConfigs() const;

    const std::shared_ptr<RemoteConfigClient> remoteConfig;
};

}  // namespace quorvilander
