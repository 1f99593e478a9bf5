#include "storage/InMemoryPreferencesStore.h"

namespace quorvilander {

PreferencesStore& standardPreferences()
{
    static InMemoryPreferencesStore store;
    return store;
}

}  // namespace quorvilander
