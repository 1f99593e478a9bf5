// The reader's template and the reading of the extraction script's answer, without a web engine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "linux/webkit/ReaderArticle.h"

namespace quorvilander::linux_host {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first answer carries every field the article has, so each one must come through unchanged.
// The second answer is there to check the cleaning. A language holding a quote and attribute text
// comes back empty. A direction other than a known one falls back to "auto". A negative word count
// becomes 0.
TEST(ReaderExtraction, ReadsTheArticleAndKeepsOnlyPlausibleLanguageAndDirection)
{
    // The raw string stands for the JSON text that the extraction script hands back. Its "words"
    // and "content" keys map straight onto the article's fields.
    const auto extraction = parseReaderExtraction(
        R"({"title":"T","byline":"B","siteName":"S","lang":"en-GB","dir":"rtl","words":440,"content":"<p>x</p>"})");
    ASSERT_TRUE(extraction.article);
    EXPECT_EQ(extraction.article->title, "T");
    EXPECT_EQ(extraction.article->byline, "B");
    EXPECT_EQ(extraction.article->siteName, "S");
    EXPECT_EQ(extraction.article->lang, "en-GB");
    EXPECT_EQ(extraction.article->dir, "rtl");
    EXPECT_EQ(extraction.article->words, 440);
    EXPECT_EQ(extraction.article->content, "<p>x</p>");

    // Language and direction go into attributes of the template: anything odd is dropped.
    const auto odd = parseReaderExtraction(R"({"lang":"en\" onload=\"x","dir":"sideways","words":-5,"content":"<p>x</p>"})");
    ASSERT_TRUE(odd.article);
    EXPECT_EQ(odd.article->lang, "");
    EXPECT_EQ(odd.article->dir, "auto");
    EXPECT_EQ(odd.article->words, 0);
}

// Pairs the raw text of a script answer with the failure reason that parsing it must give.
struct FailureCase {
    const char* answer;
    ReaderFailure failure;
};

class ReaderExtractionFailure : public ::testing::TestWithParam<FailureCase> {};

// Every answer in the list must yield no article at all, and the reason must match exactly.
TEST_P(ReaderExtractionFailure, GivesNoArticleAndSaysWhy)
{
    const auto extraction = parseReaderExtraction(GetParam().answer);
    EXPECT_FALSE(extraction.article);
    EXPECT_EQ(extraction.failure, GetParam().failure);
}

// Both "no-article" and "empty" map to notAnArticle. A missing or non-string "content" also gives
// notAnArticle, even without an "error" key. An "error" of "failed", a non-string error, a
// top-level array, text that is not JSON and an empty answer all give failed.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReaderExtractionFailure,
    ::testing::Values(FailureCase{R"({"error":"no-article"})", ReaderFailure::notAnArticle},
                      FailureCase{R"({"error":"empty"})", ReaderFailure::notAnArticle},
                      FailureCase{R"({"error":"too-large"})", ReaderFailure::tooLarge},
                      FailureCase{R"({"error":"failed"})", ReaderFailure::failed},
                      FailureCase{R"({"error":42})", ReaderFailure::failed},
                      FailureCase{R"({"title":"no content"})", ReaderFailure::notAnArticle},
                      FailureCase{R"({"title":"T","content":7})", ReaderFailure::notAnArticle},
                      FailureCase{R"(["content"])", ReaderFailure::failed},
                      FailureCase{"not json at all", ReaderFailure::failed},
                      FailureCase{"", ReaderFailure::failed}));

// The title and byline carry markup and quotes. They must appear only in escaped form, while the
// content is put in as HTML as it stands. The apostrophe becomes &#39;. Colours and font are
// joined in lower case into the html class, so dark with openDyslexic gives "dark opendyslexic".
TEST(ReaderTemplate, EscapesTheArticlesTextsAndForbidsScriptsBeforeAnyOfIt)
{
    ReaderArticle article;
    article.title = "<script>alert(1)</script> & \"quotes\"";
    article.byline = "<img src=x onerror=alert(1)>";
    article.siteName = "Site's name";
    article.lang = "en";
    article.dir = "ltr";
    article.content = "<p>Body</p>";
    // The arguments after the article are the style text, the colour scheme, the font and the
    // reading-time label, which appears verbatim.
    const std::string html = readerPageHtml(article, "main{}", ReaderColours::dark, ReaderFont::openDyslexic, "3 minutes read");

    EXPECT_THAT(html, Not(HasSubstr("<script>")));
    EXPECT_THAT(html, Not(HasSubstr("<img src=x")));
    EXPECT_THAT(html, HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;quotes&quot;"));
    EXPECT_THAT(html, HasSubstr("Site&#39;s name"));
    EXPECT_THAT(html, HasSubstr("<html class=\"dark opendyslexic\" lang=\"en\" dir=\"ltr\">"));
    EXPECT_THAT(html, HasSubstr("<p>Body</p>"));
    EXPECT_THAT(html, HasSubstr("3 minutes read"));
    // The policy stands before the title and the content, so it covers all of them.
    const auto policy = html.find("Content-Security-Policy");
    ASSERT_NE(policy, std::string::npos);
    // Checks that the policy comes first. An inline script in the title or body that came before
    // the policy would not be covered by it.
    EXPECT_LT(policy, html.find("<title>"));
    EXPECT_THAT(html, HasSubstr("script-src 'none'"));
    EXPECT_THAT(html, HasSubstr("object-src 'none'"));
    EXPECT_THAT(html, HasSubstr("base-uri 'none'"));
}

// A default article has an empty language and a "auto" direction. The html tag therefore has no
// lang attribute and goes straight from the class to dir="auto". Empty byline and site name leave
// out their elements entirely.
TEST(ReaderTemplate, LeavesOutAnEmptyBylineAndSiteName)
{
    ReaderArticle article;
    article.title = "T";
    article.content = "<p>x</p>";
    const std::string html = readerPageHtml(article, "", ReaderColours::light, ReaderFont::sans, "1 minute read");
    EXPECT_THAT(html, Not(HasSubstr("reader-byline")));
    EXPECT_THAT(html, Not(HasSubstr("reader-site")));
    EXPECT_THAT(html, HasSubstr("<html class=\"light sans\" dir=\"auto\">"));
}

// The boundary points agree with words divided by 220, rounded to the nearest minute and never
// below one. 330 / 220 = 1.5 rounds up to 2, 329 / 220 ≈ 1.495 rounds down to 1, and 100 / 220 ≈
// 0.45 is lifted to 1.
TEST(ReaderTemplate, ReadingTimeIsWholeMinutesAndAtLeastOne)
{
    EXPECT_EQ(readingMinutes(0), 1);
    EXPECT_EQ(readingMinutes(-3), 1);
    EXPECT_EQ(readingMinutes(100), 1);
    EXPECT_EQ(readingMinutes(329), 1);
    EXPECT_EQ(readingMinutes(330), 2);
    EXPECT_EQ(readingMinutes(2200), 10);
}

// Each font's settings text must map back to the same font. Any unrecognised text, the empty one
// included, falls back to sans.
TEST(ReaderTemplate, FontSettingTextsGoBothWaysAndAnUnknownOneIsSans)
{
    for (ReaderFont font : {ReaderFont::sans, ReaderFont::serif, ReaderFont::openDyslexic})
        EXPECT_EQ(readerFontNamed(readerFontName(font)), font);
    EXPECT_EQ(readerFontNamed("comic"), ReaderFont::sans);
    EXPECT_EQ(readerFontNamed(""), ReaderFont::sans);
}

}  // namespace
}  // namespace quorvilander::linux_host
