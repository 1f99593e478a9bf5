/*
 * Reads the extraction script's JSON into an article or a failure, and builds the reader page
 * around that article. Text fields are escaped, and language and direction are restricted to
 * narrow shapes when parsed. The content goes in as it came. The font's stored name, the root
 * classes and the reading time are small pure helpers that readerPageHtml and its callers combine.
 */
#include "linux/webkit/ReaderArticle.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorvilander::linux_host {

namespace {

// Words a minute of an adult reading for understanding.
constexpr long wordsPerMinute = 220;

// A text member of the object, or empty when it is missing or not text.
std::string textMember(const nlohmann::json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The language and direction go into attributes; only the shapes they can have pass.
std::string languageTag(const std::string& text)
{
    // Accepts 1 to 35 ASCII letters, digits or hyphens: "en-GB" passes, while "en GB" or a quote
    // gives empty, and then no lang attribute is written.
    const bool plausible = !text.empty() && text.size() <= 35 &&
                           std::all_of(text.begin(), text.end(), [](char c) {
                               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
                           });
    return plausible ? text : std::string();
}

std::string direction(const std::string& text)
{
    // Only the exact lower-case words pass; "RTL", empty or anything else becomes "auto".
    return text == "rtl" || text == "ltr" ? text : std::string("auto");
}

}  // namespace

ReaderExtraction parseReaderExtraction(std::string_view json)
{
    ReaderExtraction result;
    // Parsing without exceptions: bad JSON comes back discarded, and the result keeps its default
    // `failed` with no article.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return result;
    // An "error" member ends parsing even beside content; an unknown or non-text error stays
    // `failed`.
    if (parsed.contains("error")) {
        const std::string error = textMember(parsed, "error");
        if (error == "no-article" || error == "empty")
            result.failure = ReaderFailure::notAnArticle;
        else if (error == "too-large")
            result.failure = ReaderFailure::tooLarge;
        return result;
    }
    ReaderArticle article;
    article.content = textMember(parsed, "content");
    if (article.content.empty()) {
        result.failure = ReaderFailure::notAnArticle;
        return result;
    }
    article.title = textMember(parsed, "title");
    article.byline = textMember(parsed, "byline");
    article.siteName = textMember(parsed, "siteName");
    article.lang = languageTag(textMember(parsed, "lang"));
    article.dir = direction(textMember(parsed, "dir"));
    const auto words = parsed.find("words");
    // A negative count becomes 0; a fractional one such as 12.7 is truncated to 12.
    if (words != parsed.end() && words->is_number())
        article.words = std::max<long>(0, words->get<long>());
    result.article = std::move(article);
    return result;
}

std::string_view readerFontName(ReaderFont font)
{
    // sans shares the closing return with any value outside the enum.
    switch (font) {
    case ReaderFont::serif:
        return "serif";
    case ReaderFont::openDyslexic:
        return "opendyslexic";
    case ReaderFont::sans:
        break;
    }
    return "sans";
}

ReaderFont readerFontNamed(std::string_view name)
{
    // Only serif and openDyslexic are compared, so "sans" and any unknown name fall to sans.
    for (ReaderFont font : {ReaderFont::serif, ReaderFont::openDyslexic}) {
        if (name == readerFontName(font))
            return font;
    }
    return ReaderFont::sans;
}

std::string readerLookClasses(ReaderColours colours, ReaderFont font)
{
    return std::string(colours == ReaderColours::dark ? "dark " : "light ") + std::string(readerFontName(font));
}

long readingMinutes(long words)
{
    // Rounds to the nearest minute: 329 words gives (329+110)/220 = 1, 330 gives 2, and 0 gives 0,
    // which is raised to 1.
    return std::max<long>(1, (std::max<long>(0, words) + wordsPerMinute / 2) / wordsPerMinute);
}

std::string escapeHtml(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        // Single quotes are escaped as well, so the text is also fit for a single-quoted
        // attribute.
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string readerPageHtml(const ReaderArticle& article, std::string_view styleSheet, ReaderColours colours, ReaderFont font,
                           std::string_view readingTime)
{
    std::string html;
    html.reserve(article.content.size() + styleSheet.size() + 1024);
    html += "<!DOCTYPE html>\n<html class=\"" + readerLookClasses(colours, font) + "\"";
    if (!article.lang.empty())
        html += " lang=\"" + article.lang + "\"";
    // lang and dir go in unescaped, which relies on them having the shapes parseReaderExtraction
    // lets through.
    html += " dir=\"" + (article.dir.empty() ? std::string("auto") : article.dir) + "\">\n<head>\n<meta charset=\"utf-8\">\n";
    // The policy comes first, before anything of the article: no script of any kind, no plugin,
    // frame, form or base address; images from the web; the template's own style.
    html += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'none'; "
            "object-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; form-action 'none'; "
            "base-uri 'none'; img-src http: https: data:; style-src 'unsafe-inline'; font-src 'none'; "
            "media-src 'none'; connect-src 'none'\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    html += "<title>" + escapeHtml(article.title) + "</title>\n<style>\n";
    html += styleSheet;
    html += "\n</style>\n</head>\n<body>\n<main>\n<header>\n";
    html += "<h1 class=\"reader-title\">" + escapeHtml(article.title) + "</h1>\n";
    if (!article.byline.empty())
        html += "<p class=\"reader-meta reader-byline\">" + escapeHtml(article.byline) + "</p>\n";
    if (!article.siteName.empty())
        html += "<p class=\"reader-meta reader-site\">" + escapeHtml(article.siteName) + "</p>\n";
    html += "<p class=\"reader-meta reader-time\">" + escapeHtml(readingTime) + "</p>\n";
    html += "</header>\n<article class=\"reader-content\">\n";
    // The content is inserted as HTML without escaping; it is the script's cleaned markup, held in
    // check by the policy above.
    html += article.content;
    html += "\n</article>\n</main>\n</body>\n</html>\n";
    return html;
}

}  // namespace quorvilander::linux_host
