// The history as the app reads it from the SQLite store: record by record from the stored pieces,
// in either order, and the history screen's day model read in pages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sqlite3.h>

#include "screens/HistoryDayModel.h"
#include "storage/HistoryObjectCoding.h"
#include "storage/SettingsManager.h"
#include "storage/SqlitePreferencesStore.h"
#include "support/Fakes.h"
#include "support/HistoryPrinting.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

double utc(int year, unsigned month, unsigned day, int hour)
{
    using namespace std::chrono;
    const auto at = sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} + hours{hour};
    return duration<double>(at.time_since_epoch()).count() - historyReferenceDateUnixSeconds;
}

const DayLabelFormatter englishUtc("en_US", "UTC");

// The store's file, written as the app leaves it: the text under the history key is a base text
// followed by appended pieces, cut wherever the test says.
class StoredHistory : public ::testing::Test {
protected:
    // Stores `text` as a base and pieces cut at the given offsets, then opens the store afresh, so
    // that the history is read from disk.
    void storeInPieces(const std::string& text, std::vector<std::size_t> cuts)
    {
        cuts.push_back(text.size());
        {
            SqlitePreferencesStore writer(file);
            std::size_t from = 0;
            for (std::size_t index = 0; index < cuts.size(); ++index) {
                const auto piece = text.substr(from, cuts[index] - from);
                if (index == 0)
                    writer.setString(historyKey, piece);
                else
                    writer.appendString(historyKey, piece);
                from = cuts[index];
            }
        }
        reopen();
    }
    void storeVisits(const std::vector<HistoryObject>& visits, bool emptyBase = true)
    {
        std::string text;
        std::vector<std::size_t> cuts;
        for (std::size_t index = 0; index < visits.size(); ++index) {
            if (index > 0 || emptyBase)
                cuts.push_back(text.size());
            text += encode(visits[index]);
        }
        storeInPieces(text, cuts);
    }
    void reopen()
    {
        settings.reset();
        store = std::make_unique<SqlitePreferencesStore>(file);
        settings = std::make_unique<SettingsManager>(*store);
    }
    std::string encode(const HistoryObject& visit) const { return *encodeHistoryObject(visit) + separator; }

    std::vector<HistoryObject> read(PieceOrder order, std::vector<HistoryPlace>* places = nullptr) const
    {
        std::vector<HistoryObject> objects;
        settings->forEachHistoryObject(order, [&](HistoryObject&& object, const HistoryPlace& place) {
            objects.push_back(std::move(object));
            if (places)
                places->push_back(place);
            return true;
        });
        return objects;
    }

    static std::vector<HistoryObject> visitsFrom(int count, double firstDate, double step)
    {
        std::vector<HistoryObject> visits;
        for (int index = 0; index < count; ++index)
            visits.push_back({"Visit " + std::to_string(index), "https://example.org/" + std::to_string(index),
                              firstDate + index * step});
        return visits;
    }

    // Every section with its rows as the model answers them.
    static std::vector<std::pair<std::string, std::vector<HistoryObject>>> shown(const HistoryDayModel& model)
    {
        std::vector<std::pair<std::string, std::vector<HistoryObject>>> sections;
        for (std::size_t section = 0; section < model.sectionCount(); ++section) {
            std::vector<HistoryObject> rows;
            for (std::size_t row = 0; row < model.rowCount(section); ++row)
                rows.push_back(model.record(section, row).value_or(HistoryObject{"missing", "", std::nullopt}));
            sections.emplace_back(model.sectionTitle(section), std::move(rows));
        }
        return sections;
    }

    testing::RecordingConsole console;
    testing::TempDir dir;
    std::filesystem::path file = dir.path() / "preferences.sqlite3";
    std::unique_ptr<SqlitePreferencesStore> store;
    std::unique_ptr<SettingsManager> settings;
    const std::string historyKey{"QUORVILANDER_HISTORY"};
    const std::string separator{"<!iEND!i>"};
    const HistoryObject a{"A", "https://a.example/", utc(2024, 5, 1, 9)};
    const HistoryObject b{"B", "https://b.example/", utc(2024, 5, 1, 18)};
    const HistoryObject c{"C", "https://c.example/", utc(2024, 5, 2, 7)};
};

// Where the pieces are cut, as offsets into "A<sep>B<sep>C<sep>".
struct Cutting {
    const char* name;
    // Whether every record lies within one piece, separator included, as the app appends them.
    bool recordsWhole;
    std::function<std::vector<std::size_t>(std::size_t recordA, std::size_t recordB, std::size_t sep)> cuts;
};

class CutHistory : public StoredHistory, public ::testing::WithParamInterface<Cutting> {};

TEST_P(CutHistory, ReadsTheSameRecordsInBothOrders)
{
    const std::string text = encode(a) + encode(b) + encode(c);
    const std::size_t recordA = encode(a).size() - separator.size();
    const std::size_t recordB = encode(b).size() - separator.size();
    storeInPieces(text, GetParam().cuts(recordA, recordB, separator.size()));
    std::vector<HistoryPlace> places;
    std::vector<HistoryPlace> newestFirstPlaces;
    EXPECT_THAT(read(PieceOrder::oldestFirst, &places), ElementsAre(a, b, c));
    EXPECT_THAT(read(PieceOrder::newestFirst, &newestFirstPlaces), ElementsAre(c, b, a));
    std::reverse(newestFirstPlaces.begin(), newestFirstPlaces.end());
    if (GetParam().recordsWhole) {
        // Then no record needs to be kept in memory: each is found again in its piece.
        EXPECT_EQ(newestFirstPlaces, places);
        EXPECT_TRUE(std::all_of(places.begin(), places.end(), [](const auto& place) { return place.withinPiece; }));
    }
    EXPECT_EQ(store->stringForKey(historyKey), text);
    // A record that lies within one piece is found again by its place; places follow stored order.
    ASSERT_EQ(places.size(), 3u);
    for (std::size_t index = 0; index < places.size(); ++index) {
        const auto expected = places[index].withinPiece ? std::optional(std::vector{a, b, c}[index]) : std::nullopt;
        EXPECT_EQ(settings->historyObjectAt(places[index]), expected);
        if (index > 0) {
            EXPECT_TRUE(places[index - 1].isStoredBefore(places[index]));
        }
    }
    EXPECT_TRUE(console.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cuttings, CutHistory,
    ::testing::Values(
        Cutting{"AllInTheBase", true, [](std::size_t, std::size_t, std::size_t) { return std::vector<std::size_t>{}; }},
        Cutting{"OneRecordAPiece", true,
                [](std::size_t ra, std::size_t rb, std::size_t sep) { return std::vector<std::size_t>{0, ra + sep, ra + rb + 2 * sep}; }},
        Cutting{"ARecordCutInTwo", false, [](std::size_t ra, std::size_t, std::size_t) { return std::vector<std::size_t>{ra / 2}; }},
        Cutting{"ASeparatorCutInTwo", false,
                [](std::size_t ra, std::size_t, std::size_t sep) { return std::vector<std::size_t>{ra + sep / 2}; }},
        Cutting{"ARecordOverThreePieces", false,
                [](std::size_t ra, std::size_t rb, std::size_t sep) {
                    return std::vector<std::size_t>{ra + sep + 1, ra + sep + rb / 2, ra + sep + rb - 1};
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredHistory, AnEmptyOrUndecodableHistoryReadsAsNoRecords)
{
    storeInPieces("", {});
    EXPECT_THAT(read(PieceOrder::newestFirst), IsEmpty());
    const auto empty = HistoryDayModel::read(*settings, englishUtc, 10);
    EXPECT_TRUE(empty.complete);
    EXPECT_TRUE(empty.model.showsEmptyState());

    storeInPieces("not a record" + separator + encode(a) + "{\"broken\":" + separator, {5, 20});
    EXPECT_THAT(read(PieceOrder::oldestFirst), ElementsAre(a));
    EXPECT_THAT(read(PieceOrder::newestFirst), ElementsAre(a));
}

TEST_F(StoredHistory, TheWholeModelMatchesTheModelOfTheDecodedRecords)
{
    // Out of date order (a clock set back), equal dates, a record without a date.
    auto visits = visitsFrom(40, utc(2024, 5, 1, 0), 3 * 3600.0);
    std::swap(visits[3], visits[30]);
    visits[10].date = visits[11].date;
    visits[12].date = std::nullopt;
    storeVisits(visits, false);
    const auto reading = HistoryDayModel::read(*settings, englishUtc);
    EXPECT_TRUE(reading.complete);
    const HistoryDayModel expected(visits, englishUtc);
    EXPECT_EQ(shown(reading.model), shown(expected));
    EXPECT_EQ(reading.model.recordCount(), 39u);
}

TEST_F(StoredHistory, AFirstPageHoldsTheNewestStoredRecordsAndADayCutByItGrowsWithTheRest)
{
    // Eight visits four hours apart: May 1 has 0:00 to 20:00 (six), May 2 the last two.
    const auto visits = visitsFrom(8, utc(2024, 5, 1, 0), 4 * 3600.0);
    storeVisits(visits);

    const auto page = HistoryDayModel::read(*settings, englishUtc, 3);
    EXPECT_FALSE(page.complete);
    EXPECT_EQ(shown(page.model), (decltype(shown(page.model)){{"May 2", {visits[7], visits[6]}}, {"May 1", {visits[5]}}}));

    const auto all = HistoryDayModel::read(*settings, englishUtc);
    EXPECT_TRUE(all.complete);
    ASSERT_EQ(all.model.sectionCount(), 2u);
    EXPECT_EQ(all.model.rowCount(1), 6u);
    EXPECT_EQ(all.model.record(1, 5), visits[0]);
}

TEST_F(StoredHistory, ExactlyOnePageIsComplete)
{
    const auto visits = visitsFrom(5, utc(2024, 5, 1, 0), 3600.0);
    storeVisits(visits);
    EXPECT_TRUE(HistoryDayModel::read(*settings, englishUtc, 5).complete);
    EXPECT_FALSE(HistoryDayModel::read(*settings, englishUtc, 4).complete);
}

TEST_F(StoredHistory, AppendsAfterOpeningAreReadAndClearingEmptiesTheModel)
{
    storeVisits({a, b});
    settings->addHistoryObject(c);
    EXPECT_THAT(read(PieceOrder::oldestFirst), ElementsAre(a, b, c));
    const auto before = HistoryDayModel::read(*settings, englishUtc);
    settings->userDefaults.setString(historyKey, "");
    EXPECT_THAT(read(PieceOrder::newestFirst), IsEmpty());
    EXPECT_TRUE(HistoryDayModel::read(*settings, englishUtc).model.showsEmptyState());
    // A model read before the history was cleared finds its records gone rather than failing.
    EXPECT_EQ(before.model.record(0, 0), std::nullopt);
    reopen();
    EXPECT_THAT(read(PieceOrder::oldestFirst), IsEmpty());
}

TEST_F(StoredHistory, ACancelledReadingStopsIncomplete)
{
    storeVisits(visitsFrom(20, utc(2024, 5, 1, 0), 3600.0));
    std::atomic<bool> cancel{true};
    const auto reading = HistoryDayModel::read(*settings, englishUtc, std::nullopt, &cancel);
    EXPECT_FALSE(reading.complete);
    EXPECT_TRUE(reading.model.showsEmptyState());
}

}  // namespace
}  // namespace quorvilander
