/*
 * Runs `remote fetch` and `remote get` over a libsoup remote-config client. fetch waits on the
 * default GLib main context for the fetch callback. Only on a success without error does it also
 * wait for the activate callback, and then it prints the status or the error. get parses an
 * optional typed default and builds RemoteSettings over a fresh client. It then prints the value
 * for the key in a form that matches the type.
 */
#include <glib.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "linux/services/SoupRemoteConfigClient.h"
#include "remote/RemoteSettings.h"
#include "tools/Commands.h"

namespace quorvilander::tool {
namespace {

constexpr const char* usage = "usage: remote fetch [--url URL] | get KEY string|bool|int [DEFAULT]";

// Runs the default main context until `done` is set by a completion.
void runUntil(const bool& done)
{
    // done is read by reference, so a completion's write during an iteration ends the loop.
    while (!done)
        g_main_context_iteration(nullptr, TRUE);
}

int fetchCommand(const std::vector<std::string>& arguments)
{
    linux_host::SoupRemoteConfigClient::Options options;
    // arguments[0] is "fetch" here; the URL is taken only when --url is the second of exactly
    // three words, otherwise options.url stays as constructed.
    if (arguments.size() == 3 && arguments[1] == "--url")
        options.url = arguments[2];
    else if (arguments.size() != 1)
        return fail(usageError, usage);

    linux_host::SoupRemoteConfigClient client(std::move(options));
    bool fetched = false;
    RemoteConfigFetchStatus status = RemoteConfigFetchStatus::noFetchYet;
    std::optional<RemoteConfigError> error;
    client.fetch(RemoteSettings::fetchExpiration, [&](RemoteConfigFetchStatus answer, std::optional<RemoteConfigError> problem) {
        status = answer;
        error = std::move(problem);
        fetched = true;
    });
    runUntil(fetched);

    // As in the app, a fetch reported with an error never activates, whatever its status.
    if (!error && status == RemoteConfigFetchStatus::success) {
        bool activated = false;
        // The activation's bool is ignored; only its error changes the outcome.
        client.activate([&](bool, std::optional<RemoteConfigError> problem) {
            error = std::move(problem);
            activated = true;
        });
        runUntil(activated);
    }

    if (error) {
        std::printf("failure: %s\n", error->localizedDescription.c_str());
        return failure;
    }
    std::printf("%s\n", std::string(remoteConfigFetchStatusName(status)).c_str());
    // Any status other than success exits 1 even when no error was reported.
    return status == RemoteConfigFetchStatus::success ? success : failure;
}

template<typename T>
int printValue(const std::string& key, T defaultValue, std::string (*format)(const T&))
{
    // Each call makes its own client with default options, so get never uses a --url.
    RemoteSettings settings(std::make_shared<linux_host::SoupRemoteConfigClient>());
    std::printf("%s\n", format(settings.value(ScenarioParameter<T>{key, std::move(defaultValue)})).c_str());
    return success;
}

int getCommand(const std::vector<std::string>& arguments)
{
    if (arguments.size() < 3 || arguments.size() > 4)
        return fail(usageError, usage);
    const std::string& key = arguments[1];
    const std::string& type = arguments[2];
    const std::optional<std::string> defaultText =
        arguments.size() == 4 ? std::optional<std::string>(arguments[3]) : std::nullopt;

    if (type == "string")
        return printValue<std::string>(key, defaultText.value_or(""), [](const std::string& value) { return value; });
    if (type == "bool") {
        // Without a DEFAULT, bool falls back to false and int to 0; a given DEFAULT that fails to
        // parse is a usage error.
        std::optional<bool> defaultValue = defaultText ? parseRemoteBool(*defaultText) : false;
        if (!defaultValue)
            return fail(usageError, "remote get: a bool DEFAULT is true or false");
        return printValue<bool>(key, *defaultValue,
                                [](const bool& value) { return std::string(value ? "true" : "false"); });
    }
    if (type == "int") {
        std::optional<std::int64_t> defaultValue = defaultText ? parseRemoteInteger(*defaultText) : 0;
        if (!defaultValue)
            return fail(usageError, "remote get: an int DEFAULT is a whole number within 64 bits");
        return printValue<std::int64_t>(key, *defaultValue,
                                        [](const std::int64_t& value) { return std::to_string(value); });
    }
    return fail(usageError, usage);
}

}  // namespace

int remoteCommand(const std::vector<std::string>& arguments)
{
    if (!arguments.empty() && arguments[0] == "fetch")
        return fetchCommand(arguments);
    if (!arguments.empty() && arguments[0] == "get")
        return getCommand(arguments);
    return fail(usageError, usage);
}

}  // namespace quorvilander::tool
