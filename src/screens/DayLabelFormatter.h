#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvilander {

// Turns a history date into its day label: the "MMMM d" pattern (full month name, day of the
// month, no year) in the language of the user's locale, in a given time zone.
class DayLabelFormatter {
public:
    // `userLocale` is a locale identifier such as "de_DE", "pt-BR" or "sr_Latn_RS"; only its
    // language code is used, and "en_US" when it has none. Nothing means the user's locale.
    // `timeZone` is a zone identifier such as "Europe/Berlin"; nothing means the device's zone as
    // it is now, and an unknown identifier means UTC.
    explicit DayLabelFormatter(std::optional<std::string_view> userLocale = std::nullopt,
                               std::optional<std::string_view> timeZone = std::nullopt);
    ~DayLabelFormatter();
    DayLabelFormatter(DayLabelFormatter&&) noexcept;
    DayLabelFormatter& operator=(DayLabelFormatter&&) noexcept;

    // The label of a date given in seconds since 2001-01-01 00:00:00 UTC.
    std::string dayLabel(double date) const;
    // The calendar day on which the date falls in the time zone, as a count of days. Two dates
    // with the same local day always have the same label.
    std::int64_t localDay(double date) const;

    // The identifier of the locale the labels are written in.
    std::string labelLocale() const;
    std::string timeZone() const;

    // The language code of `userLocale` alone, or "en_US" when it has none.
    static std::string labelLocaleFor(std::string_view userLocale);
    // The identifier of the user's locale as the process sees it.
    static std::string userLocale();
    // Whether the time zone identifier names a zone known to the time zone database.
    static bool isKnownTimeZone(std::string_view timeZone);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quorvilander
