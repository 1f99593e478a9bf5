#pragma once

#include <optional>
#include <string>

namespace quorvilander {

// What went wrong when the persistent store opened its file. The run goes on either way, on the
// defaults or in memory only, and the user is told once.
struct PreferencesProblem {
    enum class Kind {
        // The file could not be read.
        damaged,
        // The file was written by a newer version of the app; it is left as it is.
        newerVersion,
        // The file or its folder can neither be opened nor made.
        cannotOpen,
    };
    Kind kind = Kind::damaged;
    // The store's file.
    std::string file;
    // Where the old file is kept: moved aside, or left in place; nothing when there is none.
    std::optional<std::string> keptAt;
    // Whether changes made in this run reach a file (false: they live in memory only).
    bool changesSaved = false;

    friend bool operator==(const PreferencesProblem&, const PreferencesProblem&) = default;
};

// The words that tell the user: what happened, that the old file was kept and where, and, when it
// is so, that changes made in this run will not be saved.
std::string describeForUser(const PreferencesProblem& problem);

}  // namespace quorvilander
