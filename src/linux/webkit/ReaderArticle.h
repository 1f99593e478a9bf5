#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvilander::linux_host {

// An article as the extraction script found it, its content already cleaned.
struct ReaderArticle {
    std::string title;
    std::string byline;
    std::string siteName;
    std::string lang;
    std::string dir;
    // Cleaned HTML: no scripts, handlers, frames, forms or styles of the page.
    std::string content;
    long words = 0;
};

// Why there is no article.
enum class ReaderFailure { notAnArticle, tooLarge, timedOut, failed };

// The extraction script's answer: an article, or the failure it reports. Anything that is not the
// script's JSON (a page could not produce it, but the engine may fail) counts as `failed`.
struct ReaderExtraction {
    std::optional<ReaderArticle> article;
    ReaderFailure failure = ReaderFailure::failed;
};
ReaderExtraction parseReaderExtraction(std::string_view json);

enum class ReaderFont { sans, serif, openDyslexic };
// The setting's stored text and back; an unknown text is sans.
std::string_view readerFontName(ReaderFont font);
ReaderFont readerFontNamed(std::string_view name);

enum class ReaderColours { light, dark };

// The classes of the reader page's root element that choose its colours and its font; changing
// them changes the page's look without loading it again.
std::string readerLookClasses(ReaderColours colours, ReaderFont font);

// Whole minutes of reading at an unhurried pace, at least one for any text.
long readingMinutes(long words);

// Text made safe to stand in HTML text or in a quoted attribute.
std::string escapeHtml(std::string_view text);

// The reader's page: the app's own template around the article, with its style sheet inline and a
// Content-Security-Policy that forbids every script, plugin, frame and form, and lets images come
// from web addresses. `readingTime` is the translated reading time shown under the title.
std::string readerPageHtml(const ReaderArticle& article, std::string_view styleSheet, ReaderColours colours, ReaderFont font,
                           std::string_view readingTime);

}  // namespace quorvilander::linux_host
