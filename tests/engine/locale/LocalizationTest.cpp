// Locale tables, selection and its notice, fallbacks, format variables and bound texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/locale/Localization.h"
#include "engine/locale/LocalizedString.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask {
namespace {

// Drives the static Localization store and the LocalizedString objects that read from it. A text
// names a table and a key, fills placeholders from arguments and shared variables, and once bound
// calls back at once and again when a variable or the selected locale changes. Selection, table
// folder and listeners are state shared by all texts, so the fixture puts the packaged tables and
// English back around each test. Some tests swap in a temporary folder to control the exact files
// read.
class LocalizationTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Localization::SetTableFolder("");  // the packaged tables
        Localization::Reset();
    }
    // Runs in the reverse order of SetUp, so Localization is put back while the engine fixture
    // still stands. Several tests leave listeners registered that capture their locals by
    // reference, so this cleanup has to come before another test selects a locale.
    void TearDown() override {
        Localization::SetTableFolder("");
        Localization::Reset();
        EngineTest::TearDown();
    }
};

TEST_F(LocalizationTest, PackagedLocalesHaveBothTablesWithoutGaps) {
    // Capturing starts before the locale list and tables are first asked for, so that warnings
    // raised while loading them are counted too.
    LogCapture log;
    const auto& locales = Localization::AvailableLocales();
    ASSERT_GE(locales.size(), 2u);
    EXPECT_EQ(locales[0].code, "en");
    EXPECT_EQ(Localization::SelectedLocale().code, "en");
    for (const LocaleInfo& l : locales) {
        ASSERT_TRUE(Localization::SelectLocale(l.code));
        // The lookup can fall back to English, so a non-empty text alone does not prove that this
        // locale has the table. The log count at the end covers a table that is missing or broken.
        EXPECT_FALSE(Localization::GetString("Main UI", "WorldCompletion_Title").empty()) << l.code;
        EXPECT_FALSE(Localization::GetString("Tutorial", "Tutorial_Main_GoodLuck").empty()) << l.code;
    }
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

TEST_F(LocalizationTest, SwitchingLocaleRefreshesBoundTextWithItsVariables) {
    LocalizedString message{"Main UI", "WorldCompletion_Message"};
    auto owned = std::make_shared<IntVariable>(12);
    auto total = std::make_shared<IntVariable>(50);
    auto world = std::make_shared<StringVariable>("Vask");
    message.Add("ownedCount", owned);
    message.Add("totalCount", total);
    message.Add("worldName", world);

    std::vector<std::string> shown;
    // Bind delivers the current text straight away, which is why one entry is expected before
    // anything has changed.
    int id = message.Bind([&](const std::string& text) { shown.push_back(text); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.back(), "You captured 12/50 settlements in Vask.");

    int notices = 0;
    std::string noticed;
    Localization::AddLocaleChangedListener([&](const LocaleInfo& l) {
        ++notices;
        noticed = l.code;
    });
    ASSERT_TRUE(Localization::SelectLocale("de"));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(noticed, "de");
    EXPECT_EQ(shown.back(), "Du hast 12 von 50 Siedlungen in Vask erobert.");

    owned->Set(45);
    // The variable refreshes the text in the locale selected now, so the new number appears in the
    // German sentence.
    EXPECT_EQ(shown.back(), "Du hast 45 von 50 Siedlungen in Vask erobert.");
    owned->Set(45);  // no change, no refresh
    size_t count = shown.size();

    ASSERT_TRUE(Localization::SelectLocale("de"));  // already selected: no notice
    EXPECT_EQ(notices, 1);

    // From here the callback must stay silent for both triggers, a locale switch and a variable
    // change, so the size of shown may not grow. The text itself still works when asked: it reads
    // the live values 45 and "Elsewhere".
    message.Unbind(id);
    ASSERT_TRUE(Localization::SelectLocale("en"));
    world->Set("Elsewhere");
    EXPECT_EQ(shown.size(), count);
    EXPECT_EQ(message.GetLocalizedString(), "You captured 45/50 settlements in Elsewhere.");
}

TEST_F(LocalizationTest, MissingEntriesFallBackToEnglishThenToNothing) {
    ASSERT_TRUE(Localization::SelectLocale("de"));
    EXPECT_EQ(Localization::GetString("Main UI", "Resource_Coins"), "Coins");  // not translated yet
    EXPECT_FALSE(Localization::FindEntry("Main UI", "No_Such_Key").has_value());
    EXPECT_EQ(LocalizedString().GetLocalizedString(), "");
    // The lookup is already done when the call returns, so its text can be read without waiting.
    LocaleLookup op = Localization::GetStringAsync("Tutorial", "Tutorial_Main_GoodLuck");
    EXPECT_TRUE(op.IsDone());
    EXPECT_EQ(op.text, "Viel Glück, Kommandant!");

    LogCapture log;
    int notices = 0;
    Localization::AddLocaleChangedListener([&](const LocaleInfo&) { ++notices; });
    // A refused selection must change nothing: German stays selected and no listener is called.
    EXPECT_FALSE(Localization::SelectLocale("fr"));
    EXPECT_EQ(Localization::SelectedLocale().code, "de");
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(log.Contains("\"fr\" is not available", LogLevel::Warning));
    // A table name is never allowed to leave the locale folder.
    EXPECT_FALSE(Localization::FindEntry("../../prefs", "x").has_value());
    EXPECT_TRUE(log.Contains("not a plain name", LogLevel::Warning));
}

TEST_F(LocalizationTest, ListenersMayRemoveThemselvesWhileNotified) {
    std::vector<std::string> order;
    // The id is known only after the add call returns, so the lambda captures the variable by
    // reference and reads it when the notice arrives.
    int first = 0;
    first = Localization::AddLocaleChangedListener([&](const LocaleInfo&) {
        order.push_back("first");
        Localization::RemoveLocaleChangedListener(first);
    });
    Localization::AddLocaleChangedListener([&](const LocaleInfo&) { order.push_back("second"); });
    // The fixture leaves English selected, so both calls are real changes. The first notice
    // reaches both listeners even though one removes itself midway, and the second reaches only
    // the one left.
    Localization::SelectLocale("de");
    Localization::SelectLocale("en");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "second"}));
}

// Two texts share a counter; refreshing the first lets go of the second (a screen swapping its
// labels). The second is not refreshed by the counter any more, even within that same change.
TEST_F(LocalizationTest, TextDroppedWhileAVariableNotifiesIsNotRefreshed) {
    auto owned = std::make_shared<IntVariable>(1);
    auto total = std::make_shared<IntVariable>(50);
    auto world = std::make_shared<StringVariable>("Vask");
    auto second = std::make_unique<LocalizedString>("Main UI", "WorldCompletion_Message");
    LocalizedString first{"Main UI", "WorldCompletion_Message"};
    for (LocalizedString* m : {&first, second.get()}) {
        m->Add("ownedCount", owned);
        m->Add("totalCount", total);
        m->Add("worldName", world);
    }
    int firstShown = 0, secondShown = 0;
    first.Bind([&](const std::string&) {
        ++firstShown;
        // The first showing comes from Bind itself, when second is not bound yet and is still
        // needed. The text is therefore dropped on the second showing, caused by Set(2), before
        // the counter reaches it, and secondShown stays at the 1 from its own Bind. On the third
        // showing the reset finds a null pointer and does nothing.
        if (firstShown > 1) second.reset();
    });
    second->Bind([&](const std::string&) { ++secondShown; });
    owned->Set(2);
    EXPECT_EQ(firstShown, 2);
    EXPECT_EQ(secondShown, 1);
    EXPECT_EQ(second, nullptr);
    owned->Set(3);
    EXPECT_EQ(firstShown, 3);
}

TEST(FormatNamedTest, Placeholders) {
    // The lookup appends to the output and returns true for a known name. Returning false leaves
    // the placeholder in the text as written.
    auto lookup = [](std::string_view name, std::string& out) {
        if (name == "n") { out += "7"; return true; }
        if (name == "who") { out += "Ada"; return true; }
        return false;
    };
    struct Case { const char* in; const char* out; };
    for (Case c : {Case{"{who} has {n}", "Ada has 7"},
                   {"{n}{n}", "77"},
                   {"{unknown} stays", "{unknown} stays"},
                   {"{{n}} is literal", "{n} is literal"},
                   {"open {n", "open {n"},
                   {"{}", "{}"},
                   {"plain", "plain"}})
        EXPECT_EQ(FormatNamed(c.in, lookup), c.out) << c.in;
}

TEST_F(LocalizationTest, PositionalArgumentsAndFloatVariables) {
    test::TempDataFolder folder;
    Files::WriteText(folder.File("Locales.json"), R"({"locales":[{"code":"en","name":"English"}]})");
    // A table lives at the locale code, then the table name with .json. This entry mixes numbered
    // placeholders, filled by SetArguments, with a named one filled by a variable.
    Files::WriteText(folder.File("en/T.json"), R"({"k":"{0} of {1}: {speed}x"})");
    Localization::SetTableFolder(folder.path());
    LocalizedString s{"T", "k"};
    s.SetArguments({"3", "9"});
    s.Add("speed", std::make_shared<FloatVariable>(1.5f));
    EXPECT_EQ(s.GetLocalizedString(), "3 of 9: 1.5x");
}

TEST_F(LocalizationTest, BrokenDataLogsOnceAndFallsBackSafely) {
    test::TempDataFolder folder;
    Localization::SetTableFolder(folder.path());
    {
        // The inner scope keeps the error about the absent list out of the counts checked at the
        // end.
        LogCapture log;  // no locale list at all
        EXPECT_EQ(Localization::SelectedLocale().code, "en");
        EXPECT_TRUE(log.Contains("is missing", LogLevel::Error));
    }
    Files::WriteText(folder.File("Locales.json"),
                     R"({"defaultLocale":"de","locales":[{"code":"../up","name":"Bad"},{"code":"de","name":"Deutsch"}]})");
    Files::WriteText(folder.File("de/Main UI.json"), "{ not json");
    Files::WriteText(folder.File("de/Tutorial.json"), R"({"a":"A","b":3})");
    // Setting the folder again makes the next query read the files just written instead of keeping
    // the result of the empty folder.
    Localization::SetTableFolder(folder.path());
    LogCapture log;
    // The entry with the path as its code is dropped, which leaves German alone. Its warning lands
    // in the log opened just above, so the list is read on this first query and not by
    // SetTableFolder.
    ASSERT_EQ(Localization::AvailableLocales().size(), 1u);
    EXPECT_EQ(Localization::SelectedLocale().code, "de");
    // Each bad table is asked for twice with different keys, so a load that was retried on every
    // lookup would show up as extra log entries.
    EXPECT_EQ(Localization::GetString("Main UI", "x"), "");
    EXPECT_EQ(Localization::GetString("Main UI", "y"), "");
    EXPECT_EQ(Localization::GetString("Tutorial", "a"), "A");
    EXPECT_EQ(Localization::GetString("Tutorial", "b"), "");
    EXPECT_EQ(Localization::GetString("Missing", "x"), "");
    EXPECT_EQ(Localization::GetString("Missing", "y"), "");
    EXPECT_EQ(log.Count(LogLevel::Error), 1);    // the broken table, once
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);  // the bad code, the non-text entry, the missing table once
}

}  // namespace
}  // namespace vask
