/*
 * Tests drive the shared SettingsManager over an in-memory preferences store. They check both the
 * raw text written under the history and last-page keys and what the manager reads back. Visits
 * reach the manager only through addHistoryObject on the shared instance, which the fixture points
 * at its own manager through ScopedShared. History is stored as encoded records, each followed by
 * the separator, and reading splits on that separator and skips every piece that does not decode.
 * lastHistoryObject is the record in memory that the next visit is compared against for an
 * immediate repeat, and saveLastPage writes the last page from it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/HistoryObjectCoding.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/HistoryPrinting.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixed records with distinct addresses and dates, so any two of them compare unequal.
const HistoryObject pageA{"Page A", "https://a.example/", 700000000.0};
const HistoryObject pageB{"Page B", "https://b.example/", 700000100.0};
// The manager treats this address as not a visit, as the start-page test below shows.
const HistoryObject startPage{"Start", "file:///usr/share/quorvilander/defaultPage.html", 700000050.0};

// Dereferences without a check, so it is only used with records the encoder accepts; the expected
// strings then match byte for byte what the manager writes.
std::string encoded(const HistoryObject& object) { return *encodeHistoryObject(object); }

class HistoryStorage : public ::testing::Test {
protected:
    // What the page does: it offers itself at every progress report strictly above one half, with
    // the title and time of that moment.
    void reportProgress(double progress, const std::string& title, const std::string& url, double date)
    {
        // The comparison is strict, so a report of exactly 0.5 offers nothing.
        if (progress > 0.5)
            SettingsManager::shared().addHistoryObject({title, url, date});
    }
    // A visit of a page: one offer, as a page that finishes loading at once.
    void visit(const HistoryObject& object) { SettingsManager::shared().addHistoryObject(object); }
    // "(none)" tells an absent key apart from the empty string the manager writes when clearing.
    std::string storedHistory() const { return store.stringForKey("QUORVILANDER_HISTORY").value_or("(none)"); }
    std::string storedLastPage() const { return store.stringForKey("LAST_PAGE_KEY").value_or("(none)"); }
    // Only the addresses, in stored order, so the repeat tests ignore titles and dates.
    std::vector<std::string> recordedUrls() const
    {
        std::vector<std::string> urls;
        for (const auto& object : settings.historyObjects())
            urls.push_back(object.url);
        return urls;
    }

    // Declaration order matters: store comes before settings, which holds it, and sharedSettings
    // comes last, so it is destroyed first and the shared instance no longer refers to settings
    // when settings goes.
    InMemoryPreferencesStore store;
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
};

TEST_F(HistoryStorage, NothingStoredReadsAsNoHistoryAndNoLastPage)
{
    EXPECT_THAT(settings.historyObjects(), IsEmpty());
    EXPECT_EQ(settings.lastPage(), std::nullopt);
}

TEST_F(HistoryStorage, OneVisitStoresTheEncodedRecordAndTheSeparator)
{
    visit(pageA);
    // Every record is followed by the separator, including the last one.
    EXPECT_EQ(storedHistory(), encoded(pageA) + "<!iEND!i>");
    EXPECT_THAT(settings.historyObjects(), ElementsAre(pageA));
    EXPECT_EQ(settings.lastHistoryObject, pageA);
}

TEST_F(HistoryStorage, OneLoadIsRecordedOnceWithTheTitleAndTimeOfTheFirstOfferAboveHalfWay)
{
    // Trace: 0.3 offers nothing, 0.6 records "Early title" at 1000.6, and the offers at 0.9 and
    // 1.0 carry the same address, so both are dropped as immediate repeats.
    reportProgress(0.3, "Loading", pageA.url, 1000.0);
    reportProgress(0.6, "Early title", pageA.url, 1000.6);
    reportProgress(0.9, "Final title", pageA.url, 1000.9);
    reportProgress(1.0, "Final title", pageA.url, 1001.0);
    EXPECT_THAT(settings.historyObjects(), ElementsAre(HistoryObject{"Early title", pageA.url, 1000.6}));
}

TEST_F(HistoryStorage, OnlyAnImmediateRepeatOfTheSameAddressIsDropped)
{
    visit(pageA);
    // Same address with a new title and date is still dropped, because the repeat test compares
    // addresses only.
    visit(HistoryObject{"A again, other title", pageA.url, 700000010.0});
    visit(pageB);
    // Kept, because only the immediately preceding record counts and that is now pageB.
    visit(pageA);
    EXPECT_THAT(recordedUrls(), ElementsAre(pageA.url, pageB.url, pageA.url));
}

TEST_F(HistoryStorage, TheStartPageIsNeverRecordedAndDoesNotResetTheDuplicateTest)
{
    // lastHistoryObject stays empty, so the start page never becomes the comparison base. This is
    // why the second pageA below is still dropped.
    visit(startPage);
    EXPECT_EQ(settings.lastHistoryObject, std::nullopt);
    visit(pageA);
    visit(startPage);
    visit(pageA);
    EXPECT_THAT(settings.historyObjects(), ElementsAre(pageA));
    EXPECT_EQ(settings.lastHistoryObject, pageA);
}

TEST_F(HistoryStorage, PageMadeAddressesAreNeverRecordedNorBecomeTheLastPage)
{
    visit(pageA);
    // The scheme check ignores case, as "DATA:" shows, and covers data, javascript and blob
    // addresses.
    for (const char* url : {"data:text/html,<title>Bank login</title><h1>PHISH</h1>", "DATA:text/plain,x",
                            "javascript:alert(1)", "blob:https://a.example/6f1c2d3e-0000-4000-8000-000000000000"}) {
        SCOPED_TRACE(url);
        visit(HistoryObject{"Bank login", url, 700000020.0});
        EXPECT_THAT(recordedUrls(), ElementsAre(pageA.url));
        EXPECT_EQ(settings.lastHistoryObject, pageA);
    }
    // The saved last page comes from lastHistoryObject, which none of the rejected visits
    // replaced.
    settings.saveLastPage();
    EXPECT_EQ(settings.lastPage(), pageA);
    // An address that only mentions such a scheme is an address like any other.
    visit(HistoryObject{"Data", "https://a.example/data:x", 700000030.0});
    EXPECT_THAT(recordedUrls(), ElementsAre(pageA.url, "https://a.example/data:x"));
}

TEST_F(HistoryStorage, ASeparatorInATitleOrAddressNoLongerLosesTheVisit)
{
    // The separator appears inside both title and address; the encoder escapes it so it never
    // occurs inside a stored record, and splitting then keeps the record whole.
    const HistoryObject tricky{"Read <!iEND!i> here", "https://t.example/?s=<!iEND!i>", 700000050.0};
    visit(pageA);
    visit(tricky);
    visit(pageB);
    EXPECT_THAT(settings.historyObjects(), ElementsAre(pageA, tricky, pageB));
}

TEST_F(HistoryStorage, TextStoredEarlierWithASeparatorInsideARecordReadsAsBefore)
{
    // An earlier writer left "<" unescaped: the record splits in two pieces, neither decodes.
    store.setString("QUORVILANDER_HISTORY", encoded(pageA) + "<!iEND!i>" +
                                                R"({"title":"Read <!iEND!i> here","url":"https://t.example/","date":7})" +
                                                "<!iEND!i>" + encoded(pageB) + "<!iEND!i>");
    // The middle record is split into two halves; neither decodes and both are skipped, while
    // their neighbours survive in order.
    EXPECT_THAT(settings.historyObjects(), ElementsAre(pageA, pageB));
}

TEST_F(HistoryStorage, CorruptPiecesAreSkippedAndTheRestKeepsItsOrder)
{
    // The skipped pieces are: a cut-off object, an empty piece between two separators, a title of
    // the wrong type, and trailing text after the last separator, which is still parsed as a piece
    // but fails to decode.
    store.setString("QUORVILANDER_HISTORY", encoded(pageA) + "<!iEND!i>" + R"({"title":"cut off","ur)" + "<!iEND!i>" +
                                                "<!iEND!i>" + R"({"title":1,"url":"u"})" + "<!iEND!i>" + encoded(pageB) +
                                                "<!iEND!i>" + "trailing garbage without separator");
    EXPECT_THAT(settings.historyObjects(), ElementsAre(pageA, pageB));
}

TEST_F(HistoryStorage, StoredRecordsWithoutADateOrWithANullDateComeBackDateless)
{
    store.setString("QUORVILANDER_HISTORY", R"({"title":"old","url":"https://o.example/"}<!iEND!i>)"
                                            R"({"date":null,"url":"https://n.example/","title":"null"}<!iEND!i>)");
    // A missing date key and an explicit null both give a dateless record.
    EXPECT_THAT(settings.historyObjects(), ElementsAre(HistoryObject{"old", "https://o.example/", std::nullopt},
                                                       HistoryObject{"null", "https://n.example/", std::nullopt}));
}

TEST_F(HistoryStorage, HistoryTextWithoutAnySeparatorIsOnePiece)
{
    // With no separator at all, the whole text is one piece and still decodes.
    store.setString("QUORVILANDER_HISTORY", encoded(pageA));
    EXPECT_THAT(settings.historyObjects(), ElementsAre(pageA));
}

TEST_F(HistoryStorage, AfterClearingTheLastRecordedPageIsStillADuplicateUntilAnotherPageIsRecorded)
{
    visit(pageA);
    // Emptying the stored text behind the manager does not reset lastHistoryObject. So the next
    // pageA is dropped and nothing is written.
    store.setString("QUORVILANDER_HISTORY", "");
    visit(pageA);
    EXPECT_THAT(settings.historyObjects(), IsEmpty());
    EXPECT_EQ(storedHistory(), "");
    visit(pageB);
    // pageB became the last record, so pageA counts as new again.
    visit(pageA);
    EXPECT_THAT(recordedUrls(), ElementsAre(pageB.url, pageA.url));
}

TEST_F(HistoryStorage, ClearingTheLastPageResetsTheDuplicateTest)
{
    visit(pageA);
    settings.saveLastPage();
    // clearLastPage writes an empty string to the key and forgets lastHistoryObject.
    settings.clearLastPage();
    EXPECT_EQ(storedLastPage(), "");
    EXPECT_EQ(settings.lastHistoryObject, std::nullopt);
    EXPECT_EQ(settings.lastPage(), std::nullopt);
    // With no record in memory, saveLastPage writes the text "null", and lastPage reads that as no
    // page.
    settings.saveLastPage();
    EXPECT_EQ(storedLastPage(), "null") << "termination right after the last tab closed";
    visit(pageA);
    // After the reset the same address is recorded a second time.
    EXPECT_THAT(recordedUrls(), ElementsAre(pageA.url, pageA.url));
}

TEST_F(HistoryStorage, TheLastRecordIsSavedAndReadBack)
{
    visit(pageA);
    visit(pageB);
    EXPECT_EQ(storedLastPage(), "") << "written only at termination";
    settings.saveLastPage();
    EXPECT_EQ(storedLastPage(), encoded(pageB));
    EXPECT_EQ(settings.lastPage(), pageB);
}

TEST_F(HistoryStorage, KeepHistoryOffForAWholeRunSavesNullAndTheNextStartHasNoLastPage)
{
    // The last page of a previous run is present. With KEEP_HISTORY false, the visit is neither
    // stored nor remembered, and saveLastPage overwrites the old value with "null".
    store.setString("LAST_PAGE_KEY", encoded(pageB));
    store.setBool("KEEP_HISTORY", false);
    visit(pageA);
    EXPECT_EQ(settings.lastHistoryObject, std::nullopt);
    EXPECT_EQ(storedHistory(), "");
    settings.saveLastPage();
    EXPECT_EQ(storedLastPage(), "null");
    EXPECT_EQ(settings.lastPage(), std::nullopt);
}

TEST_F(HistoryStorage, SwitchingKeepHistoryOffKeepsTheRecordsAndFreezesTheLastRecord)
{
    visit(pageA);
    // Turning the setting off mid-run keeps the earlier records, ignores later visits and leaves
    // lastHistoryObject at pageA.
    store.setBool("KEEP_HISTORY", false);
    visit(pageB);
    EXPECT_THAT(settings.historyObjects(), ElementsAre(pageA));
    settings.saveLastPage();
    EXPECT_EQ(settings.lastPage(), pageA);
}

TEST_F(HistoryStorage, ARecordThatCannotBeEncodedIsNotStoredButBecomesTheLastRecord)
{
    // A title holding a byte the encoder rejects.
    const HistoryObject badTitle{"broken \xff title", "https://x.example/", 700000200.0};
    visit(pageA);
    settings.saveLastPage();
    // Not written to the history, yet it replaces lastHistoryObject.
    visit(badTitle);
    EXPECT_THAT(settings.historyObjects(), ElementsAre(pageA));
    EXPECT_EQ(settings.lastHistoryObject, badTitle);
    visit(badTitle);  // still the duplicate of the record in memory
    // badTitle cannot be encoded, so saveLastPage leaves the key's earlier content untouched.
    settings.saveLastPage();
    EXPECT_EQ(storedLastPage(), encoded(pageA)) << "the stored last page stays as it was";
}

TEST_F(HistoryStorage, TheLastPageReadsAsEmptyForAnythingThatIsNotARecord)
{
    // In order: empty, the text "null", an object with neither field, non-JSON text, a title
    // without an address, and an array; none of these is a record.
    for (const char* text : {"", "null", "{}", "not json", R"({"title":"t"})", R"([{"title":"t","url":"u"}])"}) {
        store.setString("LAST_PAGE_KEY", text);
        EXPECT_EQ(settings.lastPage(), std::nullopt) << text;
    }
    // A key holding an integer instead of a string also reads as no page.
    store.setInteger("LAST_PAGE_KEY", 5);
    EXPECT_EQ(settings.lastPage(), std::nullopt);
}

TEST_F(HistoryStorage, AHistoryKeyHoldingAnotherTypeReadsEmptyAndTheNextVisitReplacesIt)
{
    // Another type reads as empty history, and the next visit writes a fresh string instead of
    // appending to it.
    store.setInteger("QUORVILANDER_HISTORY", 42);
    EXPECT_THAT(settings.historyObjects(), IsEmpty());
    visit(pageA);
    EXPECT_EQ(storedHistory(), encoded(pageA) + "<!iEND!i>");
}

}  // namespace
}  // namespace quorvilander
