/*
 * Checks which screen SceneDelegate puts into a newly connected window and how that changes later.
 * The tutorial comes first until SAW_TUTORIAL is stored, then the page built by the storyboard's
 * initial factory. A store's opening problem is shown once, and addresses handed to the scene
 * reach the page. The fixture rebuilds Storyboard::main() around each test, keeps the last page
 * and tutorial each factory made, and installs a SettingsManager over a TroubledStore as the
 * shared one. FakeWindow and the screens write their steps to one Journal, so tests check both the
 * final window and the order of steps; a parameterized suite checks describeForUser's text for
 * each problem kind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/SceneDelegate.h"
#include "storage/InMemoryPreferencesStore.h"
#include "storage/SettingsManager.h"
#include "support/FakeWindow.h"
#include "support/Fakes.h"
#include "support/NullTutorialView.h"
#include "ui/AddressOpening.h"
#include "ui/Storyboard.h"

namespace quorvilander {
namespace {

using ::testing::ElementsAre;
using testing::FakeWindow;
using testing::Journal;
using testing::JournalingScreen;

// Records every address it is handed, in order, so tests can see which addresses reached a page
// and how often.
class PageScreen final : public JournalingScreen, public AddressOpening {
public:
    using JournalingScreen::JournalingScreen;
    void openAddress(const std::string& text) override { opened.push_back(text); }
    std::vector<std::string> opened;
};

// A store that met a problem when it opened.
class TroubledStore final : public InMemoryPreferencesStore {
public:
    std::optional<PreferencesProblem> problem;
    // std::exchange returns the problem and clears it, so only the first call sees it; this is
    // what lets a problem be told once.
    std::optional<PreferencesProblem> takeOpeningProblem() override { return std::exchange(problem, std::nullopt); }
};

class Scene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Storyboard::main() is process-wide, so it is emptied before use; the factories capture
        // this, which is why TearDown empties it again before the fixture goes.
        Storyboard::main().clear();
        Storyboard::main().setInitialFactory([this] {
            lastPage = std::make_shared<PageScreen>("page", journal);
            return lastPage;
        });
        Storyboard::main().registerFactory<TutorialViewController>([this] {
            lastTutorial = std::make_shared<TutorialViewController>(std::make_unique<testing::NullTutorialView>());
            return lastTutorial;
        });
    }
    void TearDown() override { Storyboard::main().clear(); }

    FakeWindow& connect()
    {
        auto window = std::make_unique<FakeWindow>(journal);
        // The reference is taken before ownership moves to the scene; it stays valid while the
        // scene keeps the window.
        auto& fake = *window;
        scene->sceneWillConnect(std::move(window));
        return fake;
    }

    testing::ManualMainQueue queue;
    TroubledStore store;
    SettingsManager settings{store};
    // For the fixture's lifetime this object answers as the shared SettingsManager, so what the
    // scene stores lands in store.
    SettingsManager::ScopedShared sharedSettings{settings};
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<SceneDelegate> scene = std::make_shared<SceneDelegate>();
    std::shared_ptr<PageScreen> lastPage;
    std::shared_ptr<TutorialViewController> lastTutorial;
};

TEST_F(Scene, UntilTheTutorialWasSeenItIsTheFirstRootAndClosingItShowsThePageInTheSameWindow)
{
    FakeWindow& window = connect();
    ASSERT_NE(lastTutorial, nullptr);
    EXPECT_EQ(window.rootViewController(), lastTutorial);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(lastTutorial->delegate.lock(), scene);
    EXPECT_EQ(lastPage, nullptr);

    // Cleared so the checks below see only the steps of replacing the tutorial.
    journal->clear();
    lastTutorial->closeTapped();
    EXPECT_TRUE(store.boolForKey("SAW_TUTORIAL"));
    ASSERT_NE(lastPage, nullptr);
    EXPECT_EQ(window.rootViewController(), lastPage);
    EXPECT_EQ(scene->window.get(), &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_THAT(*journal, ::testing::Contains("showRoot page")) << "replaced without a transition";
    // The window is already visible, so the page is swapped in without showing the window again
    // and without a transition.
    EXPECT_THAT(*journal, ::testing::Not(::testing::Contains("showWindow")));
    EXPECT_FALSE(window.lastTransition.has_value());
}

TEST_F(Scene, AStoreProblemIsToldOnceOverTheFirstScreen)
{
    // The expected notice is built by describeForUser from an equal problem, so this test checks
    // where and how often it is shown, not its words.
    store.problem = PreferencesProblem{PreferencesProblem::Kind::damaged, "/home/u/.config/quorvilander/preferences.sqlite3",
                                       "/home/u/.config/quorvilander/preferences.sqlite3.damaged-20261213T071200Z", true};
    FakeWindow& window = connect();
    ASSERT_EQ(window.rootViewController(), lastTutorial);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0], describeForUser(PreferencesProblem{
                                     PreferencesProblem::Kind::damaged, "/home/u/.config/quorvilander/preferences.sqlite3",
                                     "/home/u/.config/quorvilander/preferences.sqlite3.damaged-20261213T071200Z", true}));

    // Closing the tutorial puts the page in but adds no notice, since the store's problem was
    // already taken.
    lastTutorial->closeTapped();
    EXPECT_EQ(window.rootViewController(), lastPage);
    EXPECT_EQ(window.notices.size(), 1u) << "told once";
}

TEST_F(Scene, AStoreThatOpenedCleanlyTellsNothing)
{
    store.setBool("SAW_TUTORIAL", true);
    FakeWindow& window = connect();
    EXPECT_EQ(window.rootViewController(), lastPage);
    EXPECT_TRUE(window.notices.empty());
}

// name labels the case in failure output and, through the lambda at the end of the suite, in the
// test name, so it must be usable as an identifier.
struct ProblemWords {
    const char* name;
    PreferencesProblem problem;
    std::string expected;
};

void PrintTo(const ProblemWords& words, std::ostream* out) { *out << words.name; }

class StoreProblemWords : public ::testing::TestWithParam<ProblemWords> {};

TEST_P(StoreProblemWords, SayWhatHappenedWhereTheOldFileIsAndWhetherChangesAreSaved)
{
    EXPECT_EQ(describeForUser(GetParam().problem), GetParam().expected);
}

// With the flag true no sentence about lost changes follows; with false it does, as for every
// other kind. cannotOpen has no second path and names only the one that could not be opened.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StoreProblemWords,
    ::testing::Values(
        ProblemWords{"DamagedAndMovedAside", {PreferencesProblem::Kind::damaged, "/c/p.sqlite3", "/c/p.sqlite3.damaged-1", true},
                     "Your settings and history could not be read, so they start afresh. The damaged file was kept "
                     "at /c/p.sqlite3.damaged-1."},
        ProblemWords{"DamagedAndLeftInPlace", {PreferencesProblem::Kind::damaged, "/c/p.sqlite3", "/c/p.sqlite3", false},
                     "Your settings and history could not be read, so they start afresh. The damaged file was kept "
                     "at /c/p.sqlite3. Changes you make now are lost when Quorvilander closes."},
        ProblemWords{"NewerVersion", {PreferencesProblem::Kind::newerVersion, "/c/p.sqlite3", "/c/p.sqlite3", false},
                     "Your settings and history were saved by a newer version of Quorvilander; this version leaves "
                     "them as they are at /c/p.sqlite3. Changes you make now are lost when Quorvilander closes."},
        ProblemWords{"CannotOpen", {PreferencesProblem::Kind::cannotOpen, "/c/p.sqlite3", std::nullopt, false},
                     "Your settings and history cannot be opened at /c/p.sqlite3. Changes you make now are lost when Quorvilander "
                     "closes."}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the page factory is registered: on a first run the page is not used in the tutorial's
// place, and the window stays empty and hidden.
TEST_F(Scene, WithoutATutorialScreenNothingIsShownOnTheFirstRun)
{
    Storyboard::main().clear();
    Storyboard::main().setInitialFactory([this] { return std::make_shared<PageScreen>("page", journal); });
    FakeWindow& window = connect();
    EXPECT_EQ(window.rootViewController(), nullptr);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Scene, AnAddressHandedOverDuringTheTutorialOpensInThePageThatReplacesIt)
{
    connect();
    // The address arrives while the tutorial is root and is held until the page that replaces it
    // exists.
    scene->openAddress("example.com");
    ASSERT_NE(lastTutorial, nullptr);
    lastTutorial->closeTapped();
    ASSERT_NE(lastPage, nullptr);
    EXPECT_THAT(lastPage->opened, ElementsAre("example.com"));
}

TEST_F(Scene, OnceTheTutorialWasSeenThePageIsTheVisibleRoot)
{
    store.setBool("SAW_TUTORIAL", true);
    FakeWindow& window = connect();
    ASSERT_NE(lastPage, nullptr);
    EXPECT_EQ(window.rootViewController(), lastPage);
    EXPECT_TRUE(window.isVisible());
    // The first root is loaded and set, its title is set twice around willAppear, and only then is
    // the window shown, before didAppear.
    EXPECT_THAT(*journal, ElementsAre("page.didLoad", "showRoot page", "title Quorvilander", "page.willAppear",
                                      "title Quorvilander", "showWindow", "page.didAppear"))
        << "the first root comes without a transition";
}

TEST_F(Scene, AStoryboardWithoutTheScreenLeavesTheWindowEmptyAndHidden)
{
    Storyboard::main().clear();
    store.setBool("SAW_TUTORIAL", true);
    FakeWindow& window = connect();
    EXPECT_EQ(window.rootViewController(), nullptr);
    EXPECT_FALSE(window.isVisible());
    // With no factories at all nothing is made and nothing reaches the journal, even with the
    // tutorial seen.
    EXPECT_TRUE(journal->empty());
}

TEST_F(Scene, ASceneWithoutAWindowIsIgnored)
{
    // A null window is ignored, and a later showInitialScreen still makes no page, as there is no
    // window to put it in.
    scene->sceneWillConnect(nullptr);
    EXPECT_EQ(scene->window, nullptr);
    EXPECT_EQ(lastPage, nullptr);
    scene->showInitialScreen();
    EXPECT_EQ(lastPage, nullptr);
}

TEST_F(Scene, AnAddressFromOutsideClosesModalScreensAndGoesToThePage)
{
    store.setBool("SAW_TUTORIAL", true);
    FakeWindow& window = connect();
    // Two modal screens are stacked over the page; the address dismisses both and the page appears
    // again.
    window.present(std::make_shared<JournalingScreen>("settings", journal), true);
    window.present(std::make_shared<JournalingScreen>("history", journal), true);
    journal->clear();
    scene->openAddress("example.com");
    EXPECT_THAT(lastPage->opened, ElementsAre("example.com"));
    EXPECT_TRUE(window.presentedViewControllers().empty());
    EXPECT_THAT(*journal, ::testing::Contains("page.didAppear"));
}

TEST_F(Scene, AnAddressWaitsForThePageWhileAnotherScreenIsTheRoot)
{
    FakeWindow& window = connect();
    EXPECT_EQ(window.rootViewController(), lastTutorial);
    // Both addresses arrive while the tutorial is root; the second replaces the first.
    scene->openAddress("first words");
    scene->openAddress("https://example.com/");
    store.setBool("SAW_TUTORIAL", true);
    // showInitialScreen now builds the page, which takes the held address once; the next call
    // builds another page, reassigned to lastPage by the factory, that gets nothing.
    scene->showInitialScreen();
    EXPECT_THAT(lastPage->opened, ElementsAre("https://example.com/")) << "the last address handed over wins";
    scene->showInitialScreen();
    EXPECT_EQ(lastPage->opened.size(), 0u) << "a new page does not get the address again";
}

}  // namespace
}  // namespace quorvilander
