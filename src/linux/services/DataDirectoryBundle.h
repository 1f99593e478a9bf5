#pragma once

#include <filesystem>

#include "platform/ResourceBundle.h"

namespace quorvilander::linux_host {

// Resources kept as files in the app's data folder: share/quorvilander beside the binary's bin/
// folder (the build tree and an installed prefix look alike).
class DataDirectoryBundle final : public ResourceBundle {
public:
    DataDirectoryBundle();
    explicit DataDirectoryBundle(std::filesystem::path directory);
    std::optional<std::string> urlForResource(const std::string& name, const std::string& extension) const override;
    const std::filesystem::path& directory() const { return directory_; }

private:
    std::filesystem::path directory_;
};

// The data folder of this installation.
std::filesystem::path appDataDirectory();

}  // namespace quorvilander::linux_host
