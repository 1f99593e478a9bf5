#include "storage/SqlitePreferencesStore.h"

namespace quorvilander {

PreferencesStore& standardPreferences()
{
    // Opened on first use, once even under concurrent first use.
    static SqlitePreferencesStore store(standardPreferencesPath());
    return store;
}

}  // namespace quorvilander
