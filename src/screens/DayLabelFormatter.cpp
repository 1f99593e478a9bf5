/*
 * Formats history dates, counted in seconds from the 2001 reference date, as "MMMM d" labels with
 * ICU, and computes the local day number used to group them. The constructor reduces the locale to
 * its language code and picks the given zone, the host zone or GMT. It builds one SimpleDateFormat
 * in that zone. dayLabel and localDay both go through calendarMillis, so an instant outside the
 * calendar's range is pinned the same way for both. The static helpers resolve locale and zone
 * identifiers without building a formatter. The ICU objects sit in State behind a unique_ptr, so
 * the moves can be defaulted.
 */
#include "screens/DayLabelFormatter.h"

#include <algorithm>
#include <cmath>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "storage/HistoryObjectCoding.h"

namespace quorvilander {

namespace {

constexpr double millisecondsPerDay = 86400000.0;
// The calendar's own range: a lenient calendar pins any instant outside it to the nearest end,
// so the day is computed from the pinned instant as well.
constexpr double earliestCalendarMillis = -184303902528000000.0;
constexpr double latestCalendarMillis = 183882168921600000.0;

double calendarMillis(double date)
{
    // Shifts the date to the Unix epoch and scales it to milliseconds: date 0 gives
    // historyReferenceDateUnixSeconds × 1000.
    double millis = (date + historyReferenceDateUnixSeconds) * 1000.0;
    return std::clamp(millis, earliestCalendarMillis, latestCalendarMillis);
}

icu::UnicodeString unicode(std::string_view text)
{
    // ICU takes the length as int32_t.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

struct DayLabelFormatter::State {
    std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::string localeIdentifier;
};

DayLabelFormatter::DayLabelFormatter(std::optional<std::string_view> userLocale, std::optional<std::string_view> timeZone)
    : state_(std::make_unique<State>())
{
    // Only the language code, or "en_US", is stored: "pt-BR" gives "pt".
    state_->localeIdentifier = labelLocaleFor(userLocale ? *userLocale : DayLabelFormatter::userLocale());
    if (timeZone)
        state_->zone.reset(icu::TimeZone::createTimeZone(unicode(*timeZone)));
    else
        state_->zone.reset(icu::TimeZone::detectHostTimeZone());
    // A zone that could not be created is replaced by a copy of GMT, so `zone` is never null
    // afterwards.
    if (!state_->zone)
        state_->zone.reset(icu::TimeZone::getGMT()->clone());

    UErrorCode status = U_ZERO_ERROR;
    state_->format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString(u"MMMM d"), icu::Locale::createFromName(state_->localeIdentifier.c_str()), status);
    // The status is reset because ICU calls do nothing when handed a failed status; the retry uses
    // the US locale.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        state_->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"MMMM d"), icu::Locale::getUS(), status);
    }
    // The labels and localDay then use the same zone.
    state_->format->setTimeZone(*state_->zone);
}

DayLabelFormatter::~DayLabelFormatter() = default;
DayLabelFormatter::DayLabelFormatter(DayLabelFormatter&&) noexcept = default;
DayLabelFormatter& DayLabelFormatter::operator=(DayLabelFormatter&&) noexcept = default;

std::string DayLabelFormatter::dayLabel(double date) const
{
    icu::UnicodeString label;
    // format appends to `label`, which starts empty.
    state_->format->format(calendarMillis(date), label);
    return utf8(label);
}

std::int64_t DayLabelFormatter::localDay(double date) const
{
    // The calendar derives every date field from the instant plus the zone's offset at that
    // instant, counted in whole days; this is the same count.
    const double millis = calendarMillis(date);
    UErrorCode status = U_ZERO_ERROR;
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    // With `local` false, millis is read as UTC. In a zone at +1 h with 1 h of daylight saving,
    // the offsets add up to 3 h, so 22:30 UTC falls on the next local day.
    state_->zone->getOffset(millis, false, rawOffset, dstOffset, status);
    // floor keeps instants before the epoch on the right day: -1 ms gives day -1, not 0.
    return static_cast<std::int64_t>(std::floor((millis + rawOffset + dstOffset) / millisecondsPerDay));
}

std::string DayLabelFormatter::labelLocale() const { return state_->localeIdentifier; }

std::string DayLabelFormatter::timeZone() const
{
    icu::UnicodeString identifier;
    return utf8(state_->zone->getID(identifier));
}

std::string DayLabelFormatter::labelLocaleFor(std::string_view userLocale)
{
    const icu::Locale locale = icu::Locale::createFromName(std::string(userLocale).c_str());
    // A bogus locale gives the empty language, which leads to "en_US".
    const std::string language = locale.isBogus() ? std::string() : locale.getLanguage();
    // A language code is two to eight letters; "C" and "POSIX" are the names of no locale at all.
    const bool isLanguageCode = language.size() >= 2 && language.size() <= 8 && language != "posix" &&
        std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return isLanguageCode ? language : std::string("en_US");
}

std::string DayLabelFormatter::userLocale() { return icu::Locale::getDefault().getName(); }

bool DayLabelFormatter::isKnownTimeZone(std::string_view timeZone)
{
    icu::UnicodeString canonical;
    UBool isSystemZone = false;
    UErrorCode status = U_ZERO_ERROR;
    // isSystemZone is true only for zones in the database, not for custom offsets such as
    // "GMT+05:00".
    icu::TimeZone::getCanonicalID(unicode(timeZone), canonical, isSystemZone, status);
    return U_SUCCESS(status) && isSystemZone;
}

}  // namespace quorvilander
