#pragma once

#include <optional>
#include <string>

namespace quorvilander {

// The app's own files, looked up by name.
class ResourceBundle {
public:
    virtual ~ResourceBundle() = default;
    // The absolute file:// address of the named resource, or nothing when it is missing.
    virtual std::optional<std::string> urlForResource(const std::string& name, const std::string& extension) const = 0;
};

}  // namespace quorvilander
