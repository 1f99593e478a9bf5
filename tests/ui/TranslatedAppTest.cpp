/*
 * Runs the browser under a chosen language and locale and checks that the start page, the address
 * bar, the bar's settings button, the text-size slider and the settings screen all show that
 * language's text. LanguageEnvironment sets the variables and TranslatedApp inherits it first, so
 * they are in place before the app harness is built. Each LanguageCase holds the strings one
 * language must show; a language without a translation expects the English text. Screenshots are
 * taken only for cases that give a prefix.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/PageHarness.h"
#include "support/UiTest.h"

namespace quorvilander {
namespace {

using testing::runFor;
using testing::runUntil;

// Sets the language variables for the life of the test, before the app that reads them is made.
class LanguageEnvironment {
public:
    // LC_ALL and LC_MESSAGES are cleared because either would take precedence over LANG for
    // message text, so LANGUAGE and LANG alone decide the language.
    LanguageEnvironment(const char* language, const char* locale)
    {
        // All four variables are saved before any is changed, so the destructor can put each back
        // as it was.
        for (const char* name : names)
            saved_[index(name)] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANGUAGE", language, 1);
        setenv("LANG", locale, 1);
    }
    ~LanguageEnvironment()
    {
        for (const char* name : names) {
            // A variable that was unset before the test is unset again, not set to an empty
            // string.
            if (const auto& value = saved_[index(name)])
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    static constexpr const char* names[] = {"LANGUAGE", "LANG", "LC_ALL", "LC_MESSAGES"};
    static std::size_t index(const char* name)
    {
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (std::string_view(names[i]) == name)
                return i;
        // A name outside the list would share LANGUAGE's slot; every caller passes an entry of
        // names.
        return 0;
    }
    // One slot per entry of names; nullopt means the variable was unset.
    std::optional<std::string> saved_[std::size(names)];
};

// What the page, its panel and the settings say in one language.
struct LanguageCase {
    const char* name;
    const char* language;
    const char* locale;
    const char* documentLanguage;
    const char* startPageHeading;
    const char* addressPlaceholder;
    const char* settingsButton;
    const char* sliderWords;
    const char* settingsTitle;
    const char* settingsRow;
    const char* screenshotPrefix;  // nullptr: no screenshots
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

// Base classes are constructed in the order listed, so LanguageEnvironment sets the variables
// before BrowserPageUiTest starts the app, and it restores them only after the app is gone.
class TranslatedApp : private LanguageEnvironment, public testing::BrowserPageUiTest,
                      public ::testing::WithParamInterface<LanguageCase> {
protected:
    TranslatedApp() : LanguageEnvironment(GetParam().language, GetParam().locale) {}

    GtkWidget* buttonWithTooltip(const char* text) const
    {
        return testing::findWidget(GTK_WIDGET(window()), [&](GtkWidget* widget) {
            const char* tooltip = gtk_widget_get_tooltip_text(widget);
            return GTK_IS_BUTTON(widget) && tooltip && std::string_view(tooltip) == text;
        });
    }

    void screenshot(const char* name)
    {
        // Cases with a null prefix skip screenshots.
        if (!GetParam().screenshotPrefix)
            return;
        testing::waitForPaint(GTK_WIDGET(window()));
        // An empty returned path counts as a failed screenshot.
        EXPECT_FALSE(testing::saveScreenshot(GTK_WIDGET(window()), std::string(GetParam().screenshotPrefix) + name).empty());
    }
};

TEST_P(TranslatedApp, ThePageItsPanelAndTheSettingsSpeakTheUsersLanguage)
{
    const LanguageCase& expected = GetParam();
    auto page = showFirstPage();
    ASSERT_TRUE(page.controller);

    // The start page in the language, or the original where the language has none.
    EXPECT_EQ(testing::evaluate(page.webView, "document.documentElement.lang"), expected.documentLanguage);
    EXPECT_EQ(testing::evaluate(page.webView, "document.querySelector('h1').textContent"), expected.startPageHeading);

    // The first GtkText found in the window is taken to be the address field.
    GtkWidget* address = testing::findDescendant(GTK_WIDGET(window()), GTK_TYPE_TEXT);
    ASSERT_TRUE(address);
    EXPECT_STREQ(gtk_text_get_placeholder_text(GTK_TEXT(address)), expected.addressPlaceholder);
    EXPECT_TRUE(buttonWithTooltip(expected.settingsButton)) << "no bar button " << expected.settingsButton;
    EXPECT_TRUE(testing::waitForDrawnText(page.view->webViewContainer())) << "the start page was not drawn";
    screenshot("page");

    // The text-size slider says its value in words.
    g_action_group_activate_action(page.view->actions(), "font-options", nullptr);
    GtkWidget* slider = nullptr;
    ASSERT_TRUE(runUntil([&] {
        slider = testing::findDescendant(GTK_WIDGET(window()), GTK_TYPE_SCALE);
        return slider && gtk_widget_get_mapped(slider);
    }));
    // The call returns null when the slider's value text matches, otherwise a message that is
    // printed and then freed by g_autofree.
    g_autofree char* wrongWords =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(slider), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, expected.sliderWords);
    EXPECT_EQ(wrongWords, nullptr) << wrongWords;
    runFor(std::chrono::milliseconds(600));
    screenshot("text-size-panel");
    g_action_group_activate_action(page.view->actions(), "font-options", nullptr);

    // The settings, with their title and rows.
    g_action_group_activate_action(page.view->actions(), "settings", nullptr);
    // The settings appear asynchronously, so the loop waits until the row both exists and is
    // mapped.
    ASSERT_TRUE(runUntil([&] {
        GtkWidget* row = testing::findWithText(GTK_WIDGET(window()), expected.settingsRow);
        return row && gtk_widget_get_mapped(row);
    })) << "no settings row " << expected.settingsRow;
    EXPECT_TRUE(testing::findWithText(GTK_WIDGET(window()), expected.settingsTitle));
    runFor(std::chrono::milliseconds(600));
    screenshot("settings");
}

// German also saves screenshots; French is given with the C locale and is expected to fall back to
// English.
INSTANTIATE_TEST_SUITE_P(Languages, TranslatedApp, ::testing::Values(
    LanguageCase{"German", "de", "de_DE.UTF-8", "de", "Willkommen bei Quorvilander", "Suche oder Adresse",
                 "Einstellungen", "100 %, normale Größe", "Einstellungen", "Letzte Seite wieder öffnen", "german-"},
    // A language without a translation falls back to the original English, start page included.
    LanguageCase{"WithoutATranslation", "fr", "C.UTF-8", "en", "Welcome to Quorvilander", "Search or enter address",
                 "Settings", "100%, normal size", "Settings", "Reopen Last Page", nullptr}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quorvilander
