/*
 * Checks HistoryDayModel, which groups history records into day sections for display, and the
 * DayLabelFormatter that names each day. Records are built with utc(), which gives seconds
 * relative to historyReferenceDateUnixSeconds, and the formatter's locale and time zone decide
 * each record's label. The hand-written cases fix the rules: sections are ordered by their newest
 * visit, rows run newest first, equal dates keep their stored order, and missing or non-finite
 * dates are left out. They also fix the empty state, the out-of-range answers, and the label's
 * zone and language. A randomized test then compares the model with a literal reference built from
 * those rules, across zones with awkward calendars.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "screens/HistoryDayModel.h"
#include "storage/HistoryObjectCoding.h"
#include "support/HistoryPrinting.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// A history date for a UTC wall-clock time.
double utc(int year, unsigned month, unsigned day, int hour, int minute = 0)
{
    using namespace std::chrono;
    // Builds the instant from calendar fields in UTC, with no zone applied.
    const auto at = sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} + hours{hour} + minutes{minute};
    // Moves Unix-epoch seconds onto the history date's own zero by subtracting
    // historyReferenceDateUnixSeconds.
    return duration<double>(at.time_since_epoch()).count() - historyReferenceDateUnixSeconds;
}

// Builds a dated record whose title is derived from its URL.
HistoryObject visitAt(double date, std::string url) { return {"Title of " + url, std::move(url), date}; }

// English labels in UTC, so day boundaries in these tests fall at UTC midnight.
const DayLabelFormatter englishUtc("en_US", "UTC");

TEST(HistoryDayModel, GroupsByDayNewestDayFirstAndNewestVisitFirst)
{
    const auto nine = visitAt(utc(2024, 5, 2, 9), "https://nine.example/");
    const auto ten = visitAt(utc(2024, 5, 2, 22), "https://ten.example/");
    const auto morning = visitAt(utc(2024, 5, 3, 8), "https://morning.example/");
    const HistoryDayModel model({nine, ten, morning}, englishUtc);

    EXPECT_THAT(model.historyDays(), ElementsAre("May 3", "May 2"));
    // historyByDay is a map keyed by label, so its order is the text order of the labels ("May 2"
    // before "May 3"). The display order comes from historyDays.
    EXPECT_THAT(model.historyByDay(), ElementsAre(Pair("May 2", ElementsAre(ten, nine)), Pair("May 3", ElementsAre(morning))));
    ASSERT_EQ(model.sectionCount(), 2u);
    EXPECT_EQ(model.sectionTitle(1), "May 2");
    EXPECT_EQ(model.rowCount(1), 2u);
    // Section 1 is May 2, and its row 0 is the 22:00 visit, the newer of the two.
    EXPECT_EQ(*model.record(1, 0), ten);
    EXPECT_FALSE(model.showsEmptyState());
}

TEST(HistoryDayModel, FollowsTheDatesWhenTheStoredOrderDisagrees)
{
    // The clock was set back between the visits: the later stored visit is the older one.
    const auto stored1 = visitAt(utc(2024, 5, 3, 12), "https://first.example/");
    const auto stored2 = visitAt(utc(2024, 5, 1, 12), "https://second.example/");
    const auto stored3 = visitAt(utc(2024, 5, 3, 7), "https://third.example/");
    const HistoryDayModel model({stored1, stored2, stored3}, englishUtc);
    EXPECT_THAT(model.historyDays(), ElementsAre("May 3", "May 1"));
    // Rows follow the dates, not the stored positions: 12:00 comes before 07:00.
    EXPECT_THAT(model.historyByDay().at("May 3"), ElementsAre(stored1, stored3));
}

TEST(HistoryDayModel, TheSameDayOfTwoYearsIsOneSectionPlacedByItsNewestVisit)
{
    const auto older = visitAt(utc(2022, 6, 7, 10), "https://2022.example/");
    const auto between = visitAt(utc(2023, 6, 8, 10), "https://2023.example/");
    const auto newer = visitAt(utc(2024, 6, 7, 9), "https://2024.example/");
    const HistoryDayModel model({older, between, newer}, englishUtc);
    // Labels carry no year, so June 7 of 2022 and of 2024 merge into one section. That section
    // ranks by its 2024 visit, ahead of June 8 2023.
    EXPECT_THAT(model.historyDays(), ElementsAre("June 7", "June 8"));
    EXPECT_THAT(model.historyByDay().at("June 7"), ElementsAre(newer, older));
}

TEST(HistoryDayModel, EqualDatesKeepTheirStoredOrder)
{
    const double date = utc(2024, 5, 2, 12);
    const HistoryObject first{"first", "https://1.example/", date};
    const HistoryObject second{"second", "https://2.example/", date};
    const HistoryObject later{"later", "https://3.example/", date + 1};
    const HistoryDayModel model({first, second, later}, englishUtc);
    // The later date leads, and the two equal dates stay in their stored order, first then second.
    EXPECT_THAT(model.historyByDay().at("May 2"), ElementsAre(later, first, second));
}

TEST(HistoryDayModel, EmptyStateWhenNothingHasADate)
{
    const HistoryDayModel empty({}, englishUtc);
    EXPECT_TRUE(empty.showsEmptyState());
    EXPECT_EQ(empty.sectionCount(), 0u);
    EXPECT_THAT(empty.historyByDay(), IsEmpty());

    // A missing date, NaN and infinity all count as no date, so nothing is grouped and the empty
    // state shows.
    const HistoryDayModel dateless({{"a", "https://a.example/", std::nullopt},
                                    {"b", "https://b.example/", std::numeric_limits<double>::quiet_NaN()},
                                    {"c", "https://c.example/", std::numeric_limits<double>::infinity()}},
                                   englishUtc);
    EXPECT_TRUE(dateless.showsEmptyState());
    EXPECT_THAT(dateless.historyDays(), IsEmpty());
}

TEST(HistoryDayModel, DatelessRecordsAreLeftOutOfTheSections)
{
    const auto dated = visitAt(utc(2024, 5, 2, 12), "https://dated.example/");
    const HistoryDayModel model({{"old", "https://old.example/", std::nullopt}, dated}, englishUtc);
    EXPECT_THAT(model.historyByDay(), ElementsAre(Pair("May 2", ElementsAre(dated))));
}

TEST(HistoryDayModel, RequestsOutsideTheSectionsAndRowsAnswerEmpty)
{
    const HistoryDayModel model({visitAt(utc(2024, 5, 2, 12), "https://a.example/")}, englishUtc);
    // The largest size_t tests out-of-range requests at the extreme as well as one past the end.
    const std::size_t huge = std::numeric_limits<std::size_t>::max();
    EXPECT_EQ(model.sectionTitle(1), "");
    EXPECT_EQ(model.sectionTitle(huge), "");
    EXPECT_EQ(model.rowCount(1), 0u);
    EXPECT_EQ(model.rowCount(huge), 0u);
    // Only (0, 0) exists. Every other pair answers nullopt.
    EXPECT_EQ(model.record(0, 1), std::nullopt);
    EXPECT_EQ(model.record(1, 0), std::nullopt);
    EXPECT_EQ(model.record(huge, huge), std::nullopt);
    EXPECT_NE(model.record(0, 0), std::nullopt);
}

struct ZoneCase {
    const char* zone;
    const char* label;
};

class DayLabelTimeZone : public ::testing::TestWithParam<ZoneCase> {};

// 2024-03-09 23:30 UTC is the evening before in New York, already the next day in Berlin and Tokyo.
TEST_P(DayLabelTimeZone, AVisitNearMidnightFallsOnTheZonesDay)
{
    const DayLabelFormatter formatter("en_US", GetParam().zone);
    const auto visit = visitAt(utc(2024, 3, 9, 23, 30), "https://late.example/");
    // dayLabel on its own and the model's single section must both give the zone's day.
    EXPECT_EQ(formatter.dayLabel(*visit.date), GetParam().label);
    EXPECT_THAT(HistoryDayModel({visit}, formatter).historyDays(), ElementsAre(GetParam().label));
}

// At 23:30 UTC, Berlin, Tokyo and Kolkata are already on the next day, while New York and Honolulu
// are still on the same day.
INSTANTIATE_TEST_SUITE_P(Zones, DayLabelTimeZone,
                         ::testing::Values(ZoneCase{"UTC", "March 9"}, ZoneCase{"Europe/Berlin", "March 10"},
                                           ZoneCase{"America/New_York", "March 9"}, ZoneCase{"Asia/Tokyo", "March 10"},
                                           ZoneCase{"Asia/Kolkata", "March 10"}, ZoneCase{"Pacific/Honolulu", "March 9"}));

struct LocaleCase {
    const char* userLocale;
    double date;
    const char* label;
};

class DayLabelLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DayLabelLanguage, UsesTheLanguageOfTheUserLocaleAlone)
{
    // The formatter is built in UTC, so only the locale changes the month name and digits.
    EXPECT_EQ(DayLabelFormatter(GetParam().userLocale, "UTC").dayLabel(GetParam().date), GetParam().label);
}

const double mayTheSecond = utc(2024, 5, 2, 12);
const double januaryTheFifth = utc(2024, 1, 5, 12);

INSTANTIATE_TEST_SUITE_P(
    Languages, DayLabelLanguage,
    ::testing::Values(LocaleCase{"en_US", mayTheSecond, "May 2"}, LocaleCase{"en_GB", januaryTheFifth, "January 5"},
                      LocaleCase{"de_DE.UTF-8", mayTheSecond, "Mai 2"},
                      // Austrian German names January "Jänner"; the language alone says "Januar".
                      LocaleCase{"de_AT", januaryTheFifth, "Januar 5"}, LocaleCase{"fr-CA", januaryTheFifth, "janvier 5"},
                      LocaleCase{"pt_BR", mayTheSecond, "maio 2"}, LocaleCase{"ru_RU", mayTheSecond, "мая 2"},
                      LocaleCase{"el_GR", januaryTheFifth, "Ιανουαρίου 5"}, LocaleCase{"ja_JP", mayTheSecond, "5月 2"},
                      LocaleCase{"ar_EG", mayTheSecond, "مايو ٢"}, LocaleCase{"he_IL", mayTheSecond, "מאי 2"},
                      // No language code: English.
                      LocaleCase{"", mayTheSecond, "May 2"}, LocaleCase{"und_DE", mayTheSecond, "May 2"},
                      LocaleCase{"C", mayTheSecond, "May 2"}, LocaleCase{"POSIX", januaryTheFifth, "January 5"}));

TEST(DayLabelFormatter, LabelLocaleIsTheLanguageCodeOrEnUs)
{
    // Script subtags, region subtags and @ modifiers are dropped, leaving the leading language
    // code.
    EXPECT_EQ(DayLabelFormatter::labelLocaleFor("sr_Latn_RS"), "sr");
    EXPECT_EQ(DayLabelFormatter::labelLocaleFor("zh-Hant-TW"), "zh");
    EXPECT_EQ(DayLabelFormatter::labelLocaleFor("de_DE@euro"), "de");
    // When no language code can be read, en_US is used.
    EXPECT_EQ(DayLabelFormatter::labelLocaleFor("_DE"), "en_US");
    EXPECT_EQ(DayLabelFormatter::labelLocaleFor("!!!"), "en_US");
}

// The steps of the history screen's lists, taken literally: the reference the model must match.
std::vector<std::string> literalHistoryDays(const std::vector<HistoryObject>& objects, const DayLabelFormatter& formatter)
{
    // Dateless records are skipped. Sorting the dates ascending and walking from the back visits
    // the newest first, so the first time a label appears sets its section position.
    std::vector<double> dates;
    for (const auto& object : objects) {
        if (object.date)
            dates.push_back(*object.date);
    }
    std::sort(dates.begin(), dates.end());
    std::vector<std::string> labels;
    for (auto date = dates.rbegin(); date != dates.rend(); ++date) {
        std::string label = formatter.dayLabel(*date);
        if (std::find(labels.begin(), labels.end(), label) == labels.end())
            labels.push_back(std::move(label));
    }
    return labels;
}

// For each label, every dated record with that label is collected in stored order and
// stable-sorted by HistoryObject's <. For the reference to agree with the model, that order must
// put newer dates first.
std::map<std::string, std::vector<HistoryObject>> literalHistoryByDay(const std::vector<HistoryObject>& objects,
                                                                      const DayLabelFormatter& formatter)
{
    std::map<std::string, std::vector<HistoryObject>> byDay;
    for (const auto& label : literalHistoryDays(objects, formatter)) {
        std::vector<HistoryObject> matching;
        for (const auto& object : objects) {
            if (object.date && formatter.dayLabel(*object.date) == label)
                matching.push_back(object);
        }
        // stable_sort keeps records with equal keys in stored order, which matches the model's
        // rule for equal dates.
        std::stable_sort(matching.begin(), matching.end());
        byDay[label] = std::move(matching);
    }
    return byDay;
}

// A user locale and time zone for the random test.
struct ReferenceCase {
    const char* userLocale;
    const char* zone;
    // Instants around which visits cluster: time-zone transitions, year ends, far-off dates.
    std::vector<double> around;
};

// Names a failing case by its locale and zone.
void PrintTo(const ReferenceCase& referenceCase, std::ostream* out) { *out << referenceCase.userLocale << " " << referenceCase.zone; }

class HistoryDayModelMatchesTheSteps : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(HistoryDayModelMatchesTheSteps, OnRandomHistories)
{
    const DayLabelFormatter formatter(GetParam().userLocale, GetParam().zone);
    // The fixed seed makes every run draw the same histories, so a failure can be replayed.
    std::mt19937_64 random(20240502);
    std::uniform_real_distribution<double> withinTwoDays(-2 * 86400.0, 2 * 86400.0);
    std::uniform_int_distribution<int> years(-3, 3);
    std::uniform_int_distribution<int> coin(0, 9);
    const auto& around = GetParam().around;
    // around must hold at least one instant, and each listed case does.
    std::uniform_int_distribution<std::size_t> anchor(0, around.size() - 1);

    for (int round = 0; round < 4; ++round) {
        std::vector<HistoryObject> objects;
        for (int index = 0; index < 300; ++index) {
            // Each date is an anchor moved by up to three average Gregorian years (365.2425 days)
            // either way, plus up to two days, so days near transitions and year ends come up
            // often.
            std::optional<double> date = around[anchor(random)] + years(random) * 365.2425 * 86400.0 + withinTwoDays(random);
            // About one record in ten has no date. Of the rest, about one in ten repeats the
            // previous record's date.
            if (coin(random) == 0)
                date = std::nullopt;
            else if (coin(random) == 0 && !objects.empty() && objects.back().date)
                date = objects.back().date;  // equal dates must keep their stored order
            objects.push_back({"visit " + std::to_string(index), "https://example.org/" + std::to_string(index), date});
        }
        // Four rounds of 300 records each. The day order, the label map and every row are compared
        // with the reference.
        const HistoryDayModel model(objects, formatter);
        const auto days = literalHistoryDays(objects, formatter);
        const auto byDay = literalHistoryByDay(objects, formatter);
        ASSERT_EQ(model.historyDays(), days);
        ASSERT_EQ(model.historyByDay(), byDay);
        for (std::size_t section = 0; section < days.size(); ++section) {
            const auto& rows = byDay.at(days[section]);
            ASSERT_EQ(model.rowCount(section), rows.size());
            for (std::size_t row = 0; row < rows.size(); ++row)
                ASSERT_EQ(*model.record(section, row), rows[row]);
        }
    }
}

// The zones have local calendars that are easy to get wrong: skipped midnights, a skipped day,
// offsets that are not whole hours, and instants far from today.
INSTANTIATE_TEST_SUITE_P(
    ZonesAndLanguages, HistoryDayModelMatchesTheSteps,
    ::testing::Values(
        ReferenceCase{"en_US", "UTC", {utc(2024, 1, 1, 0), utc(2024, 6, 7, 12), 0.0}},
        // Midnight itself was skipped when summer time began here in 2018.
        ReferenceCase{"pt_BR", "America/Sao_Paulo", {utc(2018, 11, 4, 3), utc(2019, 2, 17, 2)}},
        // The whole of 30 December 2011 never happened here.
        ReferenceCase{"en_WS", "Pacific/Apia", {utc(2011, 12, 30, 10)}},
        ReferenceCase{"hi_IN", "Asia/Kolkata", {utc(2024, 3, 9, 18, 30)}},
        ReferenceCase{"en_AU", "Australia/Lord_Howe", {utc(2024, 4, 6, 15), utc(2024, 10, 5, 15, 30)}},
        ReferenceCase{"fr_CA", "America/St_Johns", {utc(2024, 3, 10, 5, 30), utc(2024, 11, 3, 4, 30)}},
        ReferenceCase{"ar_EG", "Africa/Cairo", {utc(2024, 4, 25, 22), utc(2024, 10, 31, 21)}},
        ReferenceCase{"he_IL", "Asia/Jerusalem", {utc(2024, 3, 29, 0)}},
        // Far from today, up to where the calendar pins instants to its own limits.
        ReferenceCase{"de_DE", "Europe/Berlin", {-6e10, 6e10, 1e16, -1e16, 1e300, -1e300}}));

}  // namespace
}  // namespace quorvilander
