/*
 * Drives AppDelegate through launch and termination using fakes that each append a line to one
 * shared Journal. Store writes, analytics and remote-config calls, console lines and review
 * requests are all logged there, so a test can compare the exact order of side effects.
 * didFinishLaunching only configures the analytics and remote-config clients. didShowFirstScreen,
 * which acts once per launch, counts the launch in APP_OPENED_COUNT_2, publishes the experiments,
 * starts an hour-long fetch without waiting for it, prints the run count and requests a review
 * when isReviewDue allows. willTerminate writes the last page and then the font offset, and the
 * Orientation tests check the rotation mask and current().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/QuorvilanderAnalytics.h"
#include "app/AppDelegate.h"
#include "browser/FontSizeManager.h"
#include "remote/RemoteSettings.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/PreferenceValue.h"
#include "storage/SettingsManager.h"
#include "support/FakeWindow.h"
#include "support/Fakes.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using testing::Journal;

// Writes every store write to the journal as "store KEY=VALUE".
class JournalingStore final : public InMemoryPreferencesStore {
public:
    explicit JournalingStore(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

protected:
    // Journals writes that reach the persist hook. Later reads of the counter still return what
    // was written, so the in-memory values are kept.
    void persist(const std::string& key, const PreferenceValue& value) override
    {
        journal_->push_back("store " + key + "=" + preferenceDisplayText(value));
    }

private:
    std::shared_ptr<Journal> journal_;
};

class JournalingAnalyticsClient final : public AnalyticsClient {
public:
    explicit JournalingAnalyticsClient(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void configure() override { journal_->push_back("analytics configure"); }
    void logEvent(const std::string& name, const std::optional<AnalyticsParameters>&) override
    {
        journal_->push_back("event " + name);
    }
    void setUserProperty(const std::string& name, const std::string& value) override
    {
        journal_->push_back("property " + name + "=" + value);
    }

private:
    std::shared_ptr<Journal> journal_;
};

// Keeps each fetch's completion until the test answers it.
class JournalingRemoteConfigClient final : public RemoteConfigClient {
public:
    explicit JournalingRemoteConfigClient(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void configure() override { journal_->push_back("remote configure"); }
    // Journals the expiration in seconds and keeps the completion instead of calling it, so the
    // test decides when and how the fetch ends.
    void fetch(std::chrono::seconds expiration, FetchCompletion completion) override
    {
        journal_->push_back("remote fetch " + std::to_string(expiration.count()));
        pending.push_back(std::move(completion));
    }
    // Activation fails at once, and no remote values or keys exist, so every remote setting stays
    // at its default.
    void activate(ActivateCompletion completion) override { completion(false, std::nullopt); }
    RemoteConfigValue configValue(std::string_view) const override { return {}; }
    std::vector<std::string> keysWithPrefix(std::string_view) const override { return {}; }

    std::vector<FetchCompletion> pending;

private:
    std::shared_ptr<Journal> journal_;
};

class JournalingConsole final : public Console {
public:
    // Registers itself as the global console while it lives, so lines printed through that console
    // anywhere in the code under test land in the journal.
    explicit JournalingConsole(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) { setConsole(this); }
    ~JournalingConsole() override { setConsole(nullptr); }
    void printLine(std::string_view line) override { journal_->push_back("console " + std::string(line)); }

private:
    std::shared_ptr<Journal> journal_;
};

class JournalingStoreReview final : public StoreReview {
public:
    explicit JournalingStoreReview(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void requestReview() override { journal_->push_back("review"); }

private:
    std::shared_ptr<Journal> journal_;
};

// Makes the remote client the shared one for the fixture's life and clears it on destruction.
struct ScopedRemoteClient {
    explicit ScopedRemoteClient(std::shared_ptr<RemoteConfigClient> client) { setSharedRemoteConfigClient(std::move(client)); }
    ~ScopedRemoteClient() { setSharedRemoteConfigClient(nullptr); }
};

// Member order matters: the journal comes first because every fake holds it. Settings, remote
// settings and the font manager are built on members declared before them, and the delegate is
// constructed last and destroyed first.
class Launch : public ::testing::Test {
protected:
    void SetUp() override { QuorvilanderAnalytics::setClient(analytics); }
    void TearDown() override { QuorvilanderAnalytics::setClient(nullptr); }

    // The journal from the first step of the launch on (the defaults' registration is left out):
    // both parts, as a launch whose first screen gets drawn runs them.
    std::vector<std::string> launch()
    {
        // Clearing drops whatever the test wrote while setting up, so in these tests the counter
        // write is the third entry of the result.
        journal->clear();
        delegate.didFinishLaunching();
        delegate.didShowFirstScreen();
        return *journal;
    }

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    JournalingStore store{journal};
    SettingsManager settings{store};
    SettingsManager::ScopedShared sharedSettings{settings};
    std::shared_ptr<JournalingAnalyticsClient> analytics = std::make_shared<JournalingAnalyticsClient>(journal);
    std::shared_ptr<JournalingRemoteConfigClient> remote = std::make_shared<JournalingRemoteConfigClient>(journal);
    ScopedRemoteClient sharedRemote{remote};
    RemoteSettings remoteSettings{remote};
    RemoteSettings::ScopedShared sharedRemoteSettings{remoteSettings};
    JournalingConsole console{journal};
    FontSizeManager fontSize{settings, DeviceIdiom::phone};
    FontSizeManager::ScopedShared sharedFontSize{fontSize};
    AppDelegate delegate{std::make_shared<JournalingStoreReview>(journal)};
};

TEST_F(Launch, FirstLaunchRunsEveryStepInOrderAndDoesNotWaitForTheFetch)
{
    // The experiments are held back with every other usage datum until the tutorial's privacy
    // words have been seen.
    EXPECT_THAT(launch(), ElementsAre("analytics configure", "remote configure", "store APP_OPENED_COUNT_2=1",
                                      "console Compatible experiments: |", "remote fetch 3600",
                                      "console App run count is : 1"));
    // The tutorial has not been seen on a first launch, so analytics stays on hold.
    EXPECT_TRUE(QuorvilanderAnalytics::isHolding());
    ASSERT_EQ(remote->pending.size(), 1u);
    journal->clear();
    // The held fetch is answered with a failure. Its completion prints the reason and then still
    // reports that remote settings were fetched.
    remote->pending.front()(RemoteConfigFetchStatus::failure, RemoteConfigError{"offline"});
    EXPECT_THAT(*journal, ElementsAre("console Failed to fetch scenario: offline", "console Fetched remote settings"));
}

TEST_F(Launch, BeforeTheFirstScreenIsDrawnOnlyTheClientsAreConfiguredAndTheRestRunsOnceAfterIt)
{
    journal->clear();
    delegate.didFinishLaunching();
    // Nothing the first screen does not need: no store write, no fetch, no review.
    EXPECT_THAT(*journal, ElementsAre("analytics configure", "remote configure"));
    // No counter is written before the first screen.
    EXPECT_FALSE(store.valueForKey(AppDelegate::launchCounterKey).has_value());
    EXPECT_TRUE(remote->pending.empty());

    journal->clear();
    delegate.didShowFirstScreen();
    EXPECT_THAT(*journal, ElementsAre("store APP_OPENED_COUNT_2=1", "console Compatible experiments: |",
                                      "remote fetch 3600", "console App run count is : 1"));
    // A second frame of the same launch counts nothing again.
    journal->clear();
    // A second call in the same launch leaves the journal empty and the counter at 1.
    delegate.didShowFirstScreen();
    EXPECT_TRUE(journal->empty());
    EXPECT_EQ(store.integerForKey(AppDelegate::launchCounterKey), 1);
}

// Counts 1, 2 and 3: only the second launch ends with a review request.
TEST_F(Launch, ConsecutiveLaunchesCountUpAndAskForAReviewOnTheSecond)
{
    launch();
    auto second = launch();
    EXPECT_EQ(second[2], "store APP_OPENED_COUNT_2=2");
    EXPECT_EQ(second.back(), "review");
    auto third = launch();
    EXPECT_EQ(third[2], "store APP_OPENED_COUNT_2=3");
    EXPECT_EQ(third.back(), "console App run count is : 3");
    EXPECT_EQ(store.integerForKey(AppDelegate::launchCounterKey), 3);
}

TEST_F(Launch, OnceTheTutorialWasSeenTheExperimentsArePublishedAtLaunch)
{
    // Once the tutorial has been seen there is no hold, so the experiments are published during
    // launch.
    store.setBool("SAW_TUTORIAL", true);
    EXPECT_THAT(launch(), ::testing::Contains("property participating_tests=|"));
    EXPECT_FALSE(QuorvilanderAnalytics::isHolding());
}

TEST_F(Launch, WithoutUsageConsentNothingIsPublished)
{
    store.setBool("SAW_TUTORIAL", true);
    store.setBool("SEND_USAGE_DATA", false);
    // With consent off, no "property" line appears at all, even though the tutorial was seen.
    EXPECT_THAT(launch(), ::testing::Not(::testing::Contains(::testing::StartsWith("property"))));
}

// stored is the counter's value before launch, or nullopt for none; expectedCount is the value
// after the launch; reviewRequested says whether a review is expected.
struct CounterCase {
    std::optional<PreferenceValue> stored;
    std::int64_t expectedCount;
    bool reviewRequested;
};

void PrintTo(const CounterCase& c, std::ostream* out)
{
    *out << (c.stored ? preferenceDisplayText(*c.stored) : std::string("absent")) << " -> " << c.expectedCount;
}

class LaunchCounter : public Launch, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(LaunchCounter, CountsTheLaunchAndAsksForAReviewOnlyWhenDue)
{
    // Writes the stored alternative through the matching typed setter; a double goes through
    // setFloat after a cast to float.
    const auto& [stored, expected, review] = GetParam();
    if (stored)
        std::visit([&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) store.setBool(AppDelegate::launchCounterKey, value);
            else if constexpr (std::is_same_v<T, std::int64_t>) store.setInteger(AppDelegate::launchCounterKey, value);
            else if constexpr (std::is_same_v<T, double>) store.setFloat(AppDelegate::launchCounterKey, static_cast<float>(value));
            else store.setString(AppDelegate::launchCounterKey, value);
        }, *stored);

    const auto steps = launch();
    const auto value = store.valueForKey(AppDelegate::launchCounterKey);
    ASSERT_TRUE(value.has_value());
    // Whatever type the counter had before, it is an int64 afterwards.
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(*value)) << "the counter is stored as an integer";
    EXPECT_EQ(std::get<std::int64_t>(*value), expected);
    ASSERT_FALSE(steps.empty());
    // When a review is due it is the last step; otherwise the run-count line is.
    if (review)
        EXPECT_EQ(steps.back(), "review");
    else
        EXPECT_EQ(steps.back(), "console App run count is : " + std::to_string(expected));
    // At most one review request per launch.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "review"), review ? 1 : 0);
}

// Worked cases: 9 becomes 10, which is due; 10 becomes 11, which is not. A string, double or bool
// counter restarts at 1 with no review. The int64 maximum stays at the maximum with no review. The
// loop adds stored values 2 to 8, giving launches 3 to 9, none of them due.
std::vector<CounterCase> counterCases()
{
    std::vector<CounterCase> cases{
        {std::nullopt, 1, false},
        {PreferenceValue(std::int64_t{1}), 2, true},
        {PreferenceValue(std::int64_t{9}), 10, true},
        {PreferenceValue(std::int64_t{10}), 11, false},
        {PreferenceValue(std::int64_t{99}), 100, true},
        {PreferenceValue(std::int64_t{109}), 110, false},
        {PreferenceValue(std::int64_t{199}), 200, true},
        {PreferenceValue(std::int64_t{299}), 300, true},
        {PreferenceValue(std::int64_t{999}), 1000, true},
        {PreferenceValue(std::int64_t{1001}), 1002, false},
        // A counter of another type starts again from 1.
        {PreferenceValue(std::string("7")), 1, false},
        {PreferenceValue(std::string("")), 1, false},
        {PreferenceValue(2.0), 1, false},
        {PreferenceValue(true), 1, false},
        // The largest counter stays where it is instead of overflowing.
        {PreferenceValue(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int64_t>::max(), false},
    };
    for (std::int64_t launch = 3; launch <= 9; ++launch)
        cases.push_back({PreferenceValue(launch - 1), launch, false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Counts, LaunchCounter, ::testing::ValuesIn(counterCases()));

// Checks every count from 1 to 1000: a review is due on the 2nd and 10th launch and on every
// multiple of 100.
TEST(ReviewSchedule, TheSecondTheTenthAndEveryHundredthLaunch)
{
    std::vector<std::int64_t> due;
    for (std::int64_t count = 1; count <= 1000; ++count)
        if (isReviewDue(count))
            due.push_back(count);
    EXPECT_THAT(due, ElementsAre(2, 10, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000));
}

TEST_F(Launch, TerminationSavesTheLastPage)
{
    // The page is set on settings directly; termination writes it under LAST_PAGE_KEY as text
    // starting with "{", and lastPage() reads back an equal object.
    settings.lastHistoryObject = HistoryObject{"Example", "https://example.com/", 700000000.0};
    journal->clear();
    delegate.willTerminate();
    ASSERT_FALSE(journal->empty());
    EXPECT_THAT(journal->front(), ::testing::StartsWith("store LAST_PAGE_KEY={"));
    EXPECT_EQ(settings.lastPage(), settings.lastHistoryObject);
}

TEST_F(Launch, TerminationSavesTheTextSizeOffsetAfterTheLastPage)
{
    // Setting the offset before the journal is cleared keeps its own writes out of the check, so
    // only termination's two writes are counted.
    fontSize.setCurrentFontOffset(-3);
    journal->clear();
    delegate.willTerminate();
    ASSERT_EQ(journal->size(), 2u);
    EXPECT_THAT(journal->at(0), ::testing::StartsWith("store LAST_PAGE_KEY="));
    EXPECT_THAT(journal->at(1), ::testing::StartsWith("store LAST_FONT_OFFSET="));
    EXPECT_EQ(store.valueForKey(settings.lastFontOffsetKey), PreferenceValue(-3.0));
    // A fresh FontSizeManager over the same settings reads back the stored -3.
    EXPECT_EQ(FontSizeManager(settings, DeviceIdiom::phone).currentFontOffset(), -3.0) << "the next run starts there";
}

TEST_F(Launch, TerminationWithoutAPageStoresNull)
{
    // With no last page, the key holds the string "null".
    delegate.willTerminate();
    EXPECT_EQ(store.stringForKey("LAST_PAGE_KEY"), "null");
}

TEST(Orientation, PortraitWhileRestrictedElseEveryOrientation)
{
    // The delegate is built with no review requester. restrictRotation starts out true, and the
    // restricted mask of 2 equals portrait, as the last check shows.
    AppDelegate delegate{nullptr};
    EXPECT_TRUE(delegate.restrictRotation);
    EXPECT_EQ(static_cast<unsigned>(delegate.supportedInterfaceOrientations()), 2u);
    delegate.restrictRotation = false;
    EXPECT_EQ(static_cast<unsigned>(delegate.supportedInterfaceOrientations()), 30u);
    delegate.restrictRotation = true;
    EXPECT_EQ(delegate.supportedInterfaceOrientations(), InterfaceOrientationMask::portrait);
}

TEST(Orientation, TheFirstDelegateIsTheApplicationsWhileItLives)
{
    // current() is null with no delegate. It stays on the first delegate while a second one
    // exists, and is null again once both are destroyed.
    EXPECT_EQ(AppDelegate::current(), nullptr);
    {
        AppDelegate first{nullptr};
        AppDelegate second{nullptr};
        EXPECT_EQ(AppDelegate::current(), &first);
    }
    EXPECT_EQ(AppDelegate::current(), nullptr);
}

}  // namespace
}  // namespace quorvilander
