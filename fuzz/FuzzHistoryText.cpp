// Stored history text, as any earlier version, a damaged file or another program may have left
// it: decoding, re-encoding and the day model.
#include <string>

#include "FuzzTarget.h"
#include "screens/DayLabelFormatter.h"
#include "screens/HistoryDayModel.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quorvilander;
    static const DayLabelFormatter formatter("en_US", "Europe/Berlin");

    InMemoryPreferencesStore store;
    SettingsManager settings(store);
    store.setString(settings.historyKey, std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<HistoryObject> objects = settings.historyObjects();

    for (const HistoryObject& object : objects) {
        // Whatever is accepted writes out as a record that reads back the same and never holds the
        // separator.
        const auto encoded = encodeHistoryObject(object);
        if (!encoded)
            continue;
        FUZZ_REQUIRE(encoded->find(settings.historySeparator) == std::string::npos);
        const auto decoded = decodeHistoryObject(*encoded);
        FUZZ_REQUIRE(decoded.has_value());
        FUZZ_REQUIRE(decoded->title == object.title && decoded->url == object.url);
        FUZZ_REQUIRE(decoded->date.has_value() == object.date.has_value());
    }

    const HistoryDayModel model(objects, formatter);
    std::size_t shown = 0;
    for (std::size_t section = 0; section <= model.sectionCount(); ++section)
        for (std::size_t row = 0; row <= model.rowCount(section); ++row)
            shown += model.record(section, row).has_value();
    std::size_t dated = 0;
    for (const HistoryObject& object : objects)
        dated += object.date.has_value();
    FUZZ_REQUIRE(shown == dated);
    FUZZ_REQUIRE(model.showsEmptyState() == (dated == 0));
    return 0;
}
