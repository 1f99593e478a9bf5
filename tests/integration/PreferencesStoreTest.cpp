// The behaviour every preferences store shares, run on each implementation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

#include "storage/InMemoryPreferencesStore.h"
#include "storage/SqlitePreferencesStore.h"
#include "support/Fakes.h"
#include "support/TestEnvironment.h"

namespace quorvilander {
namespace {

using Values = std::vector<std::pair<std::string, PreferenceValue>>;

// openAgain returns null, which tells expectDiskMatchesMemory to skip its comparison.
struct InMemoryStoreMaker {
    std::unique_ptr<PreferencesStore> open() { return std::make_unique<InMemoryPreferencesStore>(); }
    // Nothing outlives an in-memory store.
    std::unique_ptr<PreferencesStore> openAgain() { return nullptr; }
};

// Each fixture instance owns its own temp directory, so every test starts with no database file.
struct SqliteStoreMaker {
    testing::TempDir dir;
    // open and openAgain both name the same file, so the second store reads what the first one
    // wrote.
    std::unique_ptr<PreferencesStore> open() { return std::make_unique<SqlitePreferencesStore>(dir.path() / "preferences.sqlite3"); }
    // A second connection to the same file sees what reached the disk.
    std::unique_ptr<PreferencesStore> openAgain() { return open(); }
};

// A typed fixture, so every test below runs once against each maker in StoreMakers.
template <typename Maker>
class PreferencesStoreBehaviour : public ::testing::Test {
protected:
    // What the store holds is exactly what a fresh open of its file sees (where there is a file).
    void expectDiskMatchesMemory()
    {
        // The second store is opened while the first is still open, and whole lists are compared,
        // so order, keys and value types must all match.
        if (auto again = maker.openAgain()) {
            EXPECT_EQ(again->storedValues(), store->storedValues());
        }
    }

    testing::RecordingConsole console;
    Maker maker;
    // Members are initialized in declaration order, so maker has to stay declared above store or
    // open() would run on an unbuilt maker.
    std::unique_ptr<PreferencesStore> store = maker.open();
};

using StoreMakers = ::testing::Types<InMemoryStoreMaker, SqliteStoreMaker>;
// Gives the typed suites readable names instead of indices.
class StoreMakerNames {
public:
    template <typename T>
    static std::string GetName(int)
    {
        // Any maker other than the in-memory one is named Sqlite.
        return std::is_same_v<T, InMemoryStoreMaker> ? "InMemory" : "Sqlite";
    }
};
TYPED_TEST_SUITE(PreferencesStoreBehaviour, StoreMakers, StoreMakerNames);

TYPED_TEST(PreferencesStoreBehaviour, EachTypeReadsBackThroughEveryTypedRead)
{
    // Each case pairs one written value with the result expected from every typed read.
    struct Case {
        const char* what;
        PreferenceValue written;
        bool asBool;
        std::optional<std::string> asString;
        float asFloat;
        std::int64_t asInteger;
    };
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    // Worked readings from the table: the float -3.5 reads as integer -3, the text "yes" reads as
    // bool true while other text reads false, and text reads as 0 through the numeric reads.
    const Case cases[] = {
        {"true", true, true, std::nullopt, 1.0f, 1},
        {"false", false, false, std::nullopt, 0.0f, 0},
        {"negative integer", std::int64_t{-7}, true, std::nullopt, -7.0f, -7},
        {"zero", std::int64_t{0}, false, std::nullopt, 0.0f, 0},
        {"largest integer", largest, true, std::nullopt, static_cast<float>(largest), largest},
        {"smallest integer", smallest, true, std::nullopt, static_cast<float>(smallest), smallest},
        {"float", -3.5, true, std::nullopt, -3.5f, -3},
        {"float zero", 0.0, false, std::nullopt, 0.0f, 0},
        {"text", std::string("naïve — text\twith tab"), false, "naïve — text\twith tab", 0.0f, 0},
        {"text that means yes", std::string("yes"), true, "yes", 0.0f, 0},
        {"empty text", std::string(), false, "", 0.0f, 0},
        {"text with a NUL", std::string("a\0b", 3), false, std::string("a\0b", 3), 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate key per case, so no case overwrites another.
        const std::string key = std::string("key ") + c.what;
        // Dispatches on the variant's alternative to the matching setter; doubles are narrowed to
        // float, so only values exact in float (-3.5, 0.0) can round-trip equal at the valueForKey
        // check.
        std::visit([&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                this->store->setBool(key, v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                this->store->setInteger(key, v);
            else if constexpr (std::is_same_v<T, double>)
                this->store->setFloat(key, static_cast<float>(v));
            else
                this->store->setString(key, v);
        }, c.written);
        // A value written with setFloat comes back as the double alternative of PreferenceValue.
        EXPECT_EQ(this->store->valueForKey(key), c.written);
        EXPECT_EQ(this->store->boolForKey(key), c.asBool);
        EXPECT_EQ(this->store->stringForKey(key), c.asString);
        EXPECT_EQ(this->store->floatForKey(key), c.asFloat);
        EXPECT_EQ(this->store->integerForKey(key), c.asInteger);
    }
    // A key with no stored value and no default reads as empty, false or zero.
    EXPECT_EQ(this->store->valueForKey("never written"), std::nullopt);
    EXPECT_FALSE(this->store->boolForKey("never written"));
    EXPECT_EQ(this->store->stringForKey("never written"), std::nullopt);
    EXPECT_EQ(this->store->floatForKey("never written"), 0.0f);
    EXPECT_EQ(this->store->integerForKey("never written"), 0);
    this->expectDiskMatchesMemory();
}

// Each setter replaces whatever type was there before, leaving one entry under the key.
TYPED_TEST(PreferencesStoreBehaviour, AnyTypeReplacesAnyOther)
{
    auto& store = *this->store;
    store.setString("key", "text");
    store.setInteger("key", 42);
    EXPECT_EQ(store.valueForKey("key"), PreferenceValue(std::int64_t{42}));
    EXPECT_EQ(store.stringForKey("key"), std::nullopt);
    store.setFloat("key", 2.25f);
    // 2.25 is exact in float, so it reads back as the double 2.25.
    EXPECT_EQ(store.valueForKey("key"), PreferenceValue(2.25));
    store.setBool("key", false);
    EXPECT_EQ(store.valueForKey("key"), PreferenceValue(false));
    store.setString("key", "back to text");
    EXPECT_EQ(store.stringForKey("key"), "back to text");
    // Only the last write survives; the earlier typed writes leave nothing behind.
    EXPECT_EQ(store.storedValues(), (Values{{"key", std::string("back to text")}}));
    this->expectDiskMatchesMemory();
}

TYPED_TEST(PreferencesStoreBehaviour, AppendBuildsOnTheStoredOrRegisteredTextAndAPlainWriteStartsOver)
{
    auto& store = *this->store;
    // The registered text "registered|" is the starting point for the first append to history.
    store.registerDefaults({{"history", std::string("registered|")}, {"number", std::int64_t{5}}});

    store.appendString("history", "one|");
    store.appendString("history", "two|");
    EXPECT_EQ(store.stringForKey("history"), "registered|one|two|");

    // With neither a stored nor a registered value, the append starts from empty text.
    store.appendString("fresh", "first|");
    EXPECT_EQ(store.stringForKey("fresh"), "first|");

    // A non-text value, stored or registered, gives way to the text.
    store.setBool("flag", true);
    // The stored bool is replaced by the appended text alone, not joined to it.
    store.appendString("flag", "now text");
    EXPECT_EQ(store.valueForKey("flag"), PreferenceValue(std::string("now text")));
    // The registered integer 5 gives way in the same way, leaving just "x".
    store.appendString("number", "x");
    EXPECT_EQ(store.valueForKey("number"), PreferenceValue(std::string("x")));

    // An empty stored string still counts as stored, so the next append builds on it rather than
    // on the registered default.
    store.setString("history", "");
    EXPECT_EQ(store.stringForKey("history"), "");
    store.appendString("history", "three|");
    EXPECT_EQ(store.stringForKey("history"), "three|");
    // A plain typed write after appends replaces the text entirely.
    store.setInteger("fresh", 1);
    EXPECT_EQ(store.valueForKey("fresh"), PreferenceValue(std::int64_t{1}));
    this->expectDiskMatchesMemory();
}

TYPED_TEST(PreferencesStoreBehaviour, RegisteredDefaultsAnswerOnlyForKeysWithoutAStoredValue)
{
    auto& store = *this->store;
    // The second registration overrides flag and adds other; the keys from both calls are merged.
    store.registerDefaults({{"flag", true}, {"offset", std::int64_t{0}}, {"text", std::string()}});
    store.registerDefaults({{"flag", false}, {"other", std::int64_t{3}}});
    // Reads false, because the later registration wins.
    EXPECT_FALSE(store.boolForKey("flag"));
    EXPECT_EQ(store.floatForKey("offset"), 0.0f);
    EXPECT_EQ(store.stringForKey("text"), "");
    // Registering defaults stores nothing.
    EXPECT_TRUE(store.storedValues().empty());

    store.setFloat("offset", -3.5f);
    EXPECT_EQ(store.floatForKey("offset"), -3.5f);
    EXPECT_EQ(store.valueForKey("offset"), PreferenceValue(-3.5));
    // Expected in key order even though the keys were registered in another order; the stored
    // float leaves the registered default for offset untouched.
    EXPECT_EQ(store.registeredDefaults(), (Values{{"flag", false}, {"offset", std::int64_t{0}},
                                                  {"other", std::int64_t{3}}, {"text", std::string()}}));
    EXPECT_EQ(store.storedValues(), (Values{{"offset", -3.5}}));
    this->expectDiskMatchesMemory();
}

// Threads write their own keys, one key all share, and append to one shared text, while others
// read. Every read sees a value some write made, no append is lost or torn, and afterwards the
// disk holds the same picture as memory (the last write to the shared key is the one on disk).
TYPED_TEST(PreferencesStoreBehaviour, ManyThreadsReadAndWriteAtOnce)
{
    auto& store = *this->store;
    // Readers count a bad read whenever flag is false, so the default must stay visible all
    // through the concurrent writes.
    store.registerDefaults({{"flag", true}});
    constexpr int writers = 4;
    constexpr int rounds = 150;
    // Stays true until every writer has joined; the readers loop on it.
    std::atomic<bool> writing{true};
    std::atomic<int> badReads{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (writing) {
                auto shared = store.valueForKey("shared");
                // shared may be absent before the first write, or hold an integer, or hold a
                // string starting with "text ".
                bool fits = !shared || std::holds_alternative<std::int64_t>(*shared) ||
                            (std::holds_alternative<std::string>(*shared) && std::get<std::string>(*shared).starts_with("text "));
                auto log = store.stringForKey("log").value_or("");
                // Each append is four characters, so a log length that is not a multiple of 4
                // means a torn append.
                if (!fits || log.size() % 4 != 0 || !store.boolForKey("flag"))
                    ++badReads;
            }
        });
    std::vector<std::thread> threads;
    for (int t = 0; t < writers; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own key, which ends at rounds - 1, that is 149.
            const std::string own = "own " + std::to_string(t);
            for (int i = 0; i < rounds; ++i) {
                store.setInteger(own, i);
                // Odd rounds write an integer and even rounds write text, so shared switches type
                // under the readers.
                if (i % 2)
                    store.setInteger("shared", i);
                else
                    store.setString("shared", "text " + std::to_string(i));
                // For example, thread 2 in round 37 appends "<27>"; one digit each works because
                // there are fewer than ten threads and i % 10 is a single digit.
                store.appendString("log", "<" + std::to_string(t) + std::to_string(i % 10) + ">");
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Set only after every writer has joined, so the readers overlap the whole write phase.
    writing = false;
    for (auto& thread : readers)
        thread.join();

    EXPECT_EQ(badReads.load(), 0);
    for (int t = 0; t < writers; ++t)
        EXPECT_EQ(store.integerForKey("own " + std::to_string(t)), rounds - 1);
    const std::string log = store.stringForKey("log").value_or("");
    // 4 threads × 150 rounds × 4 characters gives 2400, so any lost append shortens the log.
    ASSERT_EQ(log.size(), std::size_t{writers * rounds * 4});
    for (int t = 0; t < writers; ++t) {
        // Each thread's pieces appear whole and in its own order.
        std::string expected;
        // The round digits 0 to 9, repeated 15 times in order.
        for (int i = 0; i < rounds; ++i)
            expected += std::to_string(i % 10);
        std::string seen;
        for (std::size_t at = 0; at < log.size(); at += 4) {
            ASSERT_EQ(log[at], '<');
            ASSERT_EQ(log[at + 3], '>');
            // Picks out this thread's pieces by comparing the character with the digit t.
            if (log[at + 1] == '0' + t)
                seen += log[at + 2];
        }
        EXPECT_EQ(seen, expected) << "thread " << t;
    }
    this->expectDiskMatchesMemory();
}

}  // namespace
}  // namespace quorvilander
