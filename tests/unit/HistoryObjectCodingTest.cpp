/*
 * Checks the text form of HistoryObject. encodeHistoryObject and encodeOptionalHistoryObject write
 * compact JSON or report failure, and decodeHistoryObject reads a record back or gives nullopt.
 * Encoding leaves out a missing date and escapes control characters, quotes, backslashes and '<',
 * but writes other text as raw UTF-8. It refuses invalid UTF-8 and non-finite dates. Decoding
 * accepts members in any order and skips unknown ones of any shape, but rejects wrong types, a
 * missing title or url, and anything after the object. A randomized test damages valid texts and
 * checks that each accepted result re-encodes to an equal record.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "storage/HistoryObjectCoding.h"
#include "support/HistoryPrinting.h"

namespace quorvilander {
namespace {

TEST(HistoryObjectEncoding, WritesCompactMembersAndLeavesOutAMissingDate)
{
    EXPECT_EQ(encodeHistoryObject({"A page", "https://a.example/", 1.5}),
              R"({"title":"A page","url":"https://a.example/","date":1.5})");
    // A missing date drops the whole date member instead of writing null.
    EXPECT_EQ(encodeHistoryObject({"", "https://a.example/", std::nullopt}), R"({"title":"","url":"https://a.example/"})");
    // An absent record is written as the JSON literal null.
    EXPECT_EQ(encodeOptionalHistoryObject(std::nullopt), "null");
    // 2.0 is written in its shortest form, 2, with no decimal point.
    EXPECT_EQ(encodeOptionalHistoryObject(HistoryObject{"t", "u", 2.0}), R"({"title":"t","url":"u","date":2})");
}

TEST(HistoryObjectEncoding, NeverContainsTheSeparatorAndReadsBackTheSameText)
{
    // Both the title and the url contain the separator text and a '<'.
    const HistoryObject object{"Tricky <!iEND!i> title <b>", "https://a.example/?q=<!iEND!i>", 10.0};
    const auto encoded = encodeHistoryObject(object);
    ASSERT_TRUE(encoded);
    // No raw '<' is left, so the separator cannot appear inside an encoded record.
    EXPECT_EQ(encoded->find('<'), std::string::npos) << *encoded;
    EXPECT_NE(encoded->find(R"(\u003c!iEND!i>)"), std::string::npos) << *encoded;
    EXPECT_EQ(decodeHistoryObject(*encoded), object);
}

TEST(HistoryObjectEncoding, EscapesControlCharactersAndQuotesAndKeepsOtherTextAsItIs)
{
    const HistoryObject object{"line\nbreak \"quoted\" back\\slash \x01 Grüße 日本 😀", "https://a.example/a/b", std::nullopt};
    const auto encoded = encodeHistoryObject(object);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded,
              "{\"title\":\"line\\nbreak \\\"quoted\\\" back\\\\slash \\u0001 Grüße 日本 😀\",\"url\":\"https://a.example/a/b\"}");
    EXPECT_EQ(decodeHistoryObject(*encoded), object);
}

TEST(HistoryObjectEncoding, FailsForTextThatIsNotUtf8AndForDatesThatAreNotNumbers)
{
    // The byte \xff never occurs in valid UTF-8.
    EXPECT_FALSE(encodeHistoryObject({"bad \xff byte", "https://a.example/", 1.0}));
    // \xc3 starts a two-byte sequence, but the text ends right after it.
    EXPECT_FALSE(encodeHistoryObject({"title", "https://a.example/\xc3", 1.0}));
    // JSON has no form for NaN or the infinities, so encoding reports failure.
    EXPECT_FALSE(encodeHistoryObject({"title", "u", std::numeric_limits<double>::quiet_NaN()}));
    EXPECT_FALSE(encodeHistoryObject({"title", "u", std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(encodeOptionalHistoryObject(HistoryObject{"title", "u", -std::numeric_limits<double>::infinity()}));
}

// Every date must read back as the very same 64-bit value, sign of zero included.
class HistoryDateRoundTrip : public ::testing::TestWithParam<double> {};

TEST_P(HistoryDateRoundTrip, ReadsBackBitForBit)
{
    const double date = GetParam();
    const auto encoded = encodeHistoryObject({"t", "u", date});
    ASSERT_TRUE(encoded);
    // The number is written without spaces.
    EXPECT_EQ(encoded->find(' '), std::string::npos);
    const auto decoded = decodeHistoryObject(*encoded);
    ASSERT_TRUE(decoded && decoded->date) << *encoded;
    // The values are compared as raw bits, so -0.0 must not come back as 0.0 and neighbouring
    // doubles must not merge.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(*decoded->date), std::bit_cast<std::uint64_t>(date)) << *encoded;
}

// The values are hard to write briefly but exactly: neighbours of one double, subnormals, the
// limits, integers beyond 2^53, large powers of ten and tiny magnitudes.
INSTANTIATE_TEST_SUITE_P(
    AwkwardDoubles, HistoryDateRoundTrip,
    ::testing::Values(0.0, -0.0, 1.0 / 3.0, 0.1, 0.30000000000000004, 736012345.6789012, -978307200.25,
                      std::nextafter(736012345.0, 1e9), std::nextafter(736012345.0, 0.0),
                      std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                      std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                      9007199254740993.0, 1152921504606846976.0, 1e22, 123456789012345680000.0, 1e-7,
                      -1.5e-300, 4.35e15));

struct DecodeCase {
    const char* name;
    const char* text;
    std::optional<HistoryObject> expected;
};

void PrintTo(const DecodeCase& decodeCase, std::ostream* out) { *out << decodeCase.name; }

class HistoryObjectDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(HistoryObjectDecoding, ReadsTheRecordOrNothing)
{
    EXPECT_EQ(decodeHistoryObject(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, HistoryObjectDecoding,
    ::testing::Values(
        DecodeCase{"Plain", R"({"title":"A","url":"https://a.example/","date":1.5})", HistoryObject{"A", "https://a.example/", 1.5}},
        DecodeCase{"AnyMemberOrderIntegerDate", R"({"date":2,"url":"u","title":"t"})", HistoryObject{"t", "u", 2.0}},
        DecodeCase{"NegativeExponentDate", R"({"title":"t","url":"u","date":-1.25E2})", HistoryObject{"t", "u", -125.0}},
        DecodeCase{"NullDate", R"({"title":"t","url":"u","date":null})", HistoryObject{"t", "u", std::nullopt}},
        DecodeCase{"NoDate", R"({"url":"u","title":""})", HistoryObject{"", "u", std::nullopt}},
        DecodeCase{"UnknownMembersOfAnyShape",
                   R"({"x":{"title":5,"date":"no","y":[1,{"url":null}]},"title":"t","z":[[]],"url":"u","w":true,"v":null})",
                   HistoryObject{"t", "u", std::nullopt}},
        DecodeCase{"EveryEscape", R"({"title":"\"\\\/\b\f\n\r\t\u00e9\u65E5\ud83d\ude00","url":"https:\/\/a.example\/p"})",
                   HistoryObject{"\"\\/\b\f\n\r\t\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", "https://a.example/p", std::nullopt}},
        DecodeCase{"EscapedLessThan", R"({"title":"a\u003c!iEND!i>b","url":"u"})", HistoryObject{"a<!iEND!i>b", "u", std::nullopt}},
        DecodeCase{"WhitespaceAround", " {\n \"title\" : \"t\" ,\t\"url\" : \"u\" , \"date\" : 3 } \n",
                   HistoryObject{"t", "u", 3.0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case is one way a text must fail: a wrong top-level type, a missing or wrongly typed
// member, a date beyond the range of double (1e400), trailing text or a second object, truncation,
// a lone surrogate, an unknown escape, a raw control character, invalid UTF-8, or single quotes.
INSTANTIATE_TEST_SUITE_P(
    Rejected, HistoryObjectDecoding,
    ::testing::Values(DecodeCase{"Empty", "", std::nullopt}, DecodeCase{"Null", "null", std::nullopt},
                      DecodeCase{"Array", R"([{"title":"t","url":"u"}])", std::nullopt},
                      DecodeCase{"String", R"("title")", std::nullopt}, DecodeCase{"EmptyObject", "{}", std::nullopt},
                      DecodeCase{"NoUrl", R"({"title":"t","date":1})", std::nullopt},
                      DecodeCase{"NoTitle", R"({"url":"u","date":1})", std::nullopt},
                      DecodeCase{"NumberTitle", R"({"title":5,"url":"u"})", std::nullopt},
                      DecodeCase{"NullUrl", R"({"title":"t","url":null})", std::nullopt},
                      DecodeCase{"ObjectTitle", R"({"title":{"a":"b"},"url":"u"})", std::nullopt},
                      DecodeCase{"ArrayUrl", R"({"title":"t","url":["u"]})", std::nullopt},
                      DecodeCase{"StringDate", R"({"title":"t","url":"u","date":"5"})", std::nullopt},
                      DecodeCase{"BooleanDate", R"({"title":"t","url":"u","date":true})", std::nullopt},
                      DecodeCase{"ArrayDate", R"({"title":"t","url":"u","date":[1]})", std::nullopt},
                      DecodeCase{"OverflowingDate", R"({"title":"t","url":"u","date":1e400})", std::nullopt},
                      DecodeCase{"TrailingComma", R"({"title":"t","url":"u",})", std::nullopt},
                      DecodeCase{"TrailingText", R"({"title":"t","url":"u"}x)", std::nullopt},
                      DecodeCase{"TwoObjects", R"({"title":"t","url":"u"}{"title":"t","url":"u"})", std::nullopt},
                      DecodeCase{"Truncated", R"({"title":"t","url":"u)", std::nullopt},
                      DecodeCase{"LoneSurrogate", R"({"title":"\ud800","url":"u"})", std::nullopt},
                      DecodeCase{"BadEscape", R"({"title":"\x41","url":"u"})", std::nullopt},
                      DecodeCase{"RawControlCharacter", "{\"title\":\"a\nb\",\"url\":\"u\"}", std::nullopt},
                      DecodeCase{"NotUtf8", "{\"title\":\"\xff\",\"url\":\"u\"}", std::nullopt},
                      DecodeCase{"SingleQuotes", "{'title':'t','url':'u'}", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Stored text is outside input: damaged records must never crash the reader, and whatever it
// accepts must write back to a text that reads as the same record.
TEST(HistoryObjectDecoding, SurvivesDamagedTextAndReencodesWhatItAccepts)
{
    // Valid starting texts that exercise escapes, nested unknown members, a null date and a
    // negative exponent.
    const std::string seeds[] = {
        R"({"title":"A \u00e9 \ud83d\ude00 <b>","url":"https:\/\/a.example\/?q=1","date":736012345.678})",
        R"({"x":[{"y":[1,2,{"z":null}]},"s",true],"title":"t","url":"u","date":null})",
        R"({"date":-1.5e-3,"url":"u","title":""})"};
    // Characters used for edits: JSON punctuation and letters, a NUL, DEL and UTF-8 fragments.
    // Subtracting one from sizeof drops only the terminating NUL and keeps the embedded one.
    const char alphabet[] = "{}[]\",:\\/0123456789.eE+-tnulrfabc<> \x00\x7f\xc3\xa9\xff";
    std::mt19937 random(7);
    int decoded = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[round % 3];
        // One to four edits per round. Each edit replaces, inserts or erases characters at a
        // random position.
        const int edits = 1 + static_cast<int>(random() % 4);
        // Editing stops once the text is empty, because no position can be drawn from an empty
        // text.
        for (int edit = 0; edit < edits && !text.empty(); ++edit) {
            const std::size_t at = random() % text.size();
            const char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
            // erase removes one to three characters and stops at the end of the text when fewer
            // remain.
            default: text.erase(at, 1 + random() % 3); break;
            }
        }
        const auto object = decodeHistoryObject(text);
        // A rejected text only has to come back without a crash.
        if (!object)
            continue;
        ++decoded;
        const auto encoded = encodeHistoryObject(*object);
        ASSERT_TRUE(encoded) << text;
        // Whatever was accepted must encode and then decode back to the same record.
        ASSERT_EQ(decodeHistoryObject(*encoded), object) << text;
    }
    // At least one damaged text must be accepted, or the re-encoding check never ran.
    EXPECT_GT(decoded, 0);
}

TEST(HistoryObjectDecoding, DeeplyNestedUnknownMembersAreWalkedOver)
{
    // A member made of 100000 nested empty arrays must be skipped, and the record still read.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(decodeHistoryObject(R"({"deep":)" + nested + R"(,"title":"t","url":"u"})"), (HistoryObject{"t", "u", std::nullopt}));
    // The same depth left unclosed must be rejected.
    EXPECT_EQ(decodeHistoryObject(R"({"deep":)" + std::string(100000, '[') + R"(,"title":"t","url":"u"})"), std::nullopt);
}

}  // namespace
}  // namespace quorvilander
