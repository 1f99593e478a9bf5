#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "storage/PreferencesProblem.h"

namespace quorvilander {

// A stored or registered value keeps its type: Boolean, 64-bit integer, float or text.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string>;


// One stretch of a stored text. A text is its pieces in the order of their ids; `id` names the piece
// for `textPiece`. Valid only during the call that hands it out.
struct TextPiece {
    std::int64_t id = 0;
    std::string_view text;
};

// The order in which `readTextPieces` hands out the pieces of a text.
enum class PieceOrder { oldestFirst, newestFirst };

// The per-app preferences store: typed values that persist across runs, over an in-memory layer
// of registered defaults consulted only for keys without a stored value. Every single call is
// atomic and safe from any thread; no lock is held across two calls.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // Adds the values to the in-memory defaults layer (never persisted).
    virtual void registerDefaults(const std::map<std::string, PreferenceValue>& defaults) = 0;

    // A number reads true when non-zero, "true"/"yes"/"1" texts read true; anything else,
    // including an absent key, reads false.
    virtual bool boolForKey(std::string_view key) const = 0;
    // The text, or nothing when absent or not text.
    virtual std::optional<std::string> stringForKey(std::string_view key) const = 0;
    // The number as a 32-bit float (an integer converts); absent or not a number reads 0.
    virtual float floatForKey(std::string_view key) const = 0;
    // The number as an integer (a float truncates); absent or not a number reads 0.
    virtual std::int64_t integerForKey(std::string_view key) const = 0;
    // The stored value with its type, else the registered one, else nothing.
    virtual std::optional<PreferenceValue> valueForKey(std::string_view key) const = 0;

    // Each write replaces any earlier value of any type and persists across runs.
    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setInteger(std::string_view key, std::int64_t value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;

    // Appends to the text under the key (the registered text, or the empty text, when nothing is
    // stored; a non-text value is replaced). Its cost does not grow with the stored text.
    virtual void appendString(std::string_view key, std::string_view suffix) = 0;

    // Hands the text under the key (stored, else registered) to `sink` in its pieces, in the order
    // asked for, without ever holding the whole text; nothing for a key without text. The sink
    // returns false to stop. A store that keeps the text in memory hands it out as one piece.
    virtual void readTextPieces(std::string_view key, PieceOrder order,
                                const std::function<bool(const TextPiece&)>& sink) const = 0;
    // The piece of the key's text with this id, as `readTextPieces` named it; nothing once the
    // text has been replaced (ids of appended pieces are never reused).
    virtual std::optional<std::string> textPiece(std::string_view key, std::int64_t id) const = 0;

    // Every stored key with its value, sorted by key.
    virtual std::vector<std::pair<std::string, PreferenceValue>> storedValues() const = 0;
    // Every registered key with its default, sorted by key.
    virtual std::vector<std::pair<std::string, PreferenceValue>> registeredDefaults() const = 0;

    // The problem met when the store opened, the first time it is asked for; nothing after that,
    // and nothing for a store that opened cleanly (or has no file).
    virtual std::optional<PreferencesProblem> takeOpeningProblem() { return std::nullopt; }
};

// The one persistent per-app store, opened on first use in $XDG_CONFIG_HOME/quorvilander/
// (~/.config/quorvilander/ when unset).
PreferencesStore& standardPreferences();

}  // namespace quorvilander
