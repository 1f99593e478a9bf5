/*
 * Locates the app's data folder and turns resource names into file URIs, preferring a translated
 * copy. The default constructor resolves the folder once per bundle, and urlForResource checks the
 * files anew on every call.
 */
#include "linux/services/DataDirectoryBundle.h"

#include <glib.h>

#include <string_view>
#include <system_error>

namespace quorvilander::linux_host {

std::filesystem::path appDataDirectory()
{
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        // From /opt/q/bin/quorvilander this is /opt/q/share/quorvilander, used only if it is a
        // directory.
        auto beside = executable.parent_path().parent_path() / "share" / "quorvilander";
        if (std::filesystem::is_directory(beside, error))
            return beside;
    }
    // The build's data folder, taken without a check, when the link cannot be read or the folder
    // beside the binary is missing.
    return QUORVILANDER_BUILD_DATA_DIR;
}

DataDirectoryBundle::DataDirectoryBundle()
    : directory_(appDataDirectory())
{
}

DataDirectoryBundle::DataDirectoryBundle(std::filesystem::path directory)
    : directory_(std::move(directory))
{
}

std::optional<std::string> DataDirectoryBundle::urlForResource(const std::string& name, const std::string& extension) const
{
    // A translated copy sits in a folder named after its language ("de/defaultPage.html"); the
    // user's languages are tried in their order of preference, then the original.
    const std::string file = name + "." + extension;
    std::error_code error;
    auto path = directory_ / file;
    for (const char* const* language = g_get_language_names(); *language; ++language) {
        auto translated = directory_ / *language / file;
        // The "C" locale names no translation folder and is skipped; an error from is_regular_file
        // counts as not found.
        if (std::string_view(*language) != "C" && std::filesystem::is_regular_file(translated, error)) {
            path = std::move(translated);
            break;
        }
    }
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    // Makes a relative data folder absolute, which the file URI conversion needs.
    auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return std::nullopt;
    g_autofree char* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    // A path that cannot be expressed as a URI gives no resource.
    if (!uri)
        return std::nullopt;
    return std::string(uri);
}

}  // namespace quorvilander::linux_host
