// Scripted runs: the parser's checks of every line, and the real game binary driven by a script
// (every base verb, state lines, exit statuses, and the clock moving with the game).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "TestSupport.h"
#include "engine/ui/UiTestSupport.h"
#include "app/ScriptRunner.h"
#include "core/EventBusService.h"
#include "core/ui/PopupImage.h"
#include "engine/input/SyntheticInput.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSkin.h"

namespace vask::test {
namespace {

// Each row pairs a script with the exact error text the parser must give. Good rows carry an empty
// error, so one loop can check both kinds. The messages are compared whole, so changing the
// wording of any error here means changing its row too.
TEST(ScriptParserTest, EveryBadLineIsNamedWithItsNumber) {
    struct Case {
        const char* script;
        const char* error;  // empty: the script is good
    };
    const Case cases[] = {
        {"# only a comment\n\n   \n", ""},
        {"state # with a comment\nframes 3\nseconds 0.5\ntap 10 20\ntap-world -3.5 2\ntap-ui Panel/Close\n"
         "slider Music 0.37\nclock 2030-01-01T00:00:00Z\nclock +5d\nclock +90s\npause\nresume\nfocus-lost\nfocus\n"
         "screenshot shot.png\nad-card\nstart-world europe\nmain-menu\nquit\n",
         ""},
        {"state\nfly 1 2\n", "script line 2: unknown verb \"fly\""},
        {"\n\nframes\n", "script line 3: frames needs N"},
        {"frames -1\n", "script line 1: frames needs a whole number of frames, not \"-1\""},
        {"frames 2.5\n", "script line 1: frames needs a whole number of frames, not \"2.5\""},
        {"seconds -1\n", "script line 1: seconds needs a number of seconds of 0 or more, not \"-1\""},
        {"seconds nan\n", "script line 1: seconds needs a number of seconds of 0 or more, not \"nan\""},
        {"tap 1\n", "script line 1: tap needs X Y"},
        {"tap-world 1 y\n", "script line 1: tap-world needs two numbers, not \"1 y\""},
        {"tap-ui\n", "script line 1: tap-ui needs PATH"},
        {"slider Music loud\n", "script line 1: slider needs a number for its value, not \"loud\""},
        {"clock tomorrow\n", "script line 1: clock needs a UTC time in ISO 8601 ending in Z, or a step such as +5d (s, m, h or d), not \"tomorrow\""},
        {"clock +5w\n", "script line 1: clock needs a UTC time in ISO 8601 ending in Z, or a step such as +5d (s, m, h or d), not \"+5w\""},
        {"clock 2030-01-01T00:00:00\n", "script line 1: clock needs a UTC time in ISO 8601 ending in Z, or a step such as +5d (s, m, h or d), not \"2030-01-01T00:00:00\""},
        {"state now\n", "script line 1: state takes no arguments"},
        {"screenshot\n", "script line 1: screenshot needs FILE"},
        {"start-world\n", "script line 1: start-world needs ID"},
        {"main-menu now\n", "script line 1: main-menu takes no arguments"},
        {"start-world ..\n", "script line 1: start-world: \"..\" is not a world id (lower case a-z 0-9 - . _)"},
        {"start-world ../europe\n",
         "script line 1: start-world: \"../europe\" is not a world id (lower case a-z 0-9 - . _)"},
        {"quit # fine\nquit again\n", "script line 2: quit takes no arguments"},
        {"dropdown Settings/Language 1\ntap-ui \"Settings Button\"\ntap-ui \"Map HUD\"/Close\n", ""},
        {"dropdown Settings/Language\n", "script line 1: dropdown needs PATH INDEX"},
        {"dropdown Language -1\n", "script line 1: dropdown needs an option index of 0 or more, not \"-1\""},
        {"dropdown Language German\n", "script line 1: dropdown needs an option index of 0 or more, not \"German\""},
        {"tap-ui \"Settings Button\n", "script line 1: a quoted argument has no closing \""},
        {"tap-ui Settings Button\n", ""},  // unquoted words are one path too
    };
    // The error string is made anew for each row, so a message left by one row cannot satisfy the
    // next. A script must come back exactly when the expected error is empty, so a parser that
    // reports an error and still returns steps fails here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        auto script = ParseScript(c.script, error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(script.has_value(), std::string(c.error).empty());
    }
    std::string error;
    auto script = ParseScript("clock +2h\n\ntap 1.5 2\n", error);
    ASSERT_TRUE(script);
    ASSERT_EQ(script->steps.size(), 2u);
    EXPECT_EQ(script->steps[0].ticks, 2 * 3600 * WallClock::TicksPerSecond);
    EXPECT_EQ(script->steps[1].line, 3);
    EXPECT_EQ(script->steps[1].point, (Vector2{1.5f, 2}));
}

// The loops run over the runner's own tables of verbs and state members, so a name added to a
// table without a mention in the usage text fails here, with that name in the message. Verbs are
// looked for after two blanks, members anywhere in the text.
TEST(ScriptParserTest, TheUsageListsEveryVerbAndStateMember) {
    std::string usage = ScriptUsage();
    for (const ScriptVerb& v : ScriptVerbs()) EXPECT_NE(usage.find(std::string("  ") + v.name), std::string::npos) << v.name;
    for (const ScriptStateMember& m : ScriptStateMembers()) EXPECT_NE(usage.find(m.name), std::string::npos) << m.name;
}

// The game binary beside this test binary.
std::string GameBinary() {
    // The error_code overload reports a failed read of the link instead of throwing. The result is
    // an empty string when the link cannot be read or no file "vask" lies in the test's folder,
    // and the tests take that as the sign to skip. /proc/self/exe exists on Linux only.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto game = self.parent_path() / "vask";
    return !ec && std::filesystem::exists(game) ? game.string() : std::string();
}

// Drives the real binary as a child process and judges it from outside: by exit status, standard
// output, standard error and the files it leaves. Tests that pass the same folder to several Run
// calls do so to carry saves from one launch to the next; a different folder gives a fresh
// install. Each Run replaces out and err, so a test must check them before it launches again.
class ScriptRunTest : public ::testing::Test {
protected:
    TempDataFolder data;
    std::string game = GameBinary();
    std::string out, err;

    // Runs the game on a folder of its own with the script; returns its exit status.
    int Run(const std::string& script, const std::string& options, const std::string& folder) {
        // One script file serves every launch of a test and is overwritten each time. That works
        // because std::system waits for the child to end before Run returns.
        std::string scriptFile = data.File("script.txt");
        Files::WriteText(scriptFile, script);
        // The two SDL drivers let even a run without --headless work on a machine with no display
        // or sound device. The line goes through the shell: paths are quoted to survive blanks,
        // while options stay unquoted because they must split into separate arguments.
        std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" + game + "\" " + options + " --data-dir \"" + folder +
                              "\" --script \"" + scriptFile + "\" > \"" + data.File("out.txt") + "\" 2> \"" +
                              data.File("err.txt") + "\"";
        int status = std::system(command.c_str());
        out = Files::ReadText(data.File("out.txt")).value_or("");
        err = Files::ReadText(data.File("err.txt")).value_or("");
        // std::system returns a wait status, not the exit code itself. A child ended by a signal
        // gives -1, which matches none of the statuses 0, 2 and 3 the tests expect, so a crash
        // cannot pass for an orderly stop.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Every line of standard output is taken for a state line, so stray printing there raises the
    // count the tests compare. Parsing runs without exceptions: a line that is not JSON becomes a
    // discarded value, which still counts as a line but is no object.
    std::vector<nlohmann::json> StateLines() const {
        std::vector<nlohmann::json> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line, nullptr, false));
        return lines;
    }
};

// The script asks for four state lines, the last of them after quit, so exactly three must arrive.
// Between them stand the verbs that move the clock, pause, take away focus and show the
// advertisement card, and the run must come through them all with status 0.
TEST_F(ScriptRunTest, AHeadlessRunTakesEveryBaseVerbAndPrintsItsStateLines) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const std::string script =
        "state\nframes 3\nseconds 0.5\ntap 640 360\ntap-world 0 0\nclock +5d\nstate\n"
        "clock 2031-02-03T04:05:06Z\npause\nresume\nfocus-lost\nfocus\nad-card\ntap-ui AdCard/Close\n"
        "frames 2\nstate\nquit\nstate\n";
    ASSERT_EQ(Run(script, "--headless --clock 2030-01-01T00:00:00Z", data.File("game")), 0) << err;
    auto lines = StateLines();
    ASSERT_EQ(lines.size(), 3u) << out;  // nothing runs after quit
    for (const auto& line : lines) {
        ASSERT_TRUE(line.is_object()) << out;
        for (const char* member : {"frame", "time", "utc", "activeWorld", "party", "camera", "playerInput", "balances"})
            EXPECT_TRUE(line.contains(member)) << member;
    }
    EXPECT_EQ(lines[0]["activeWorld"], "default");
    EXPECT_TRUE(lines[0]["balances"].is_object());
    EXPECT_TRUE(lines[0]["party"].contains("moving"));
    // The run starts on 2030-01-01 and the script steps the clock by +5d, which gives 2030-01-06.
    // Only the date is compared, because the time of day moves on with the frames.
    EXPECT_EQ(lines[1]["utc"].get<std::string>().substr(0, 10), "2030-01-06");
    // Cut after the minute: the clock was set to 04:05:06 and keeps running through the few frames
    // before the state line, so the seconds are not fixed.
    EXPECT_EQ(lines[2]["utc"].get<std::string>().substr(0, 16), "2031-02-03T04:05");
    // "frames 3" gives 3 and "seconds 0.5" gives 30 at 60 frames a second; at least 4 more are
    // asked of the other verbs in between. It is a lower bound, so a verb that takes an extra
    // frame does not break the test.
    EXPECT_GE(lines[1]["frame"].get<int>() - lines[0]["frame"].get<int>(), 3 + 30 + 4);
    EXPECT_NE(err.find("AppControl: quit asked"), std::string::npos);
}

// Three launches share one folder. The first finds europe locked and stops with 3, then the test
// writes the unlock file itself, and the second launch reads it and may enter. The ten seconds
// before its state line leave time for the switch to end, which isSwitching then confirms.
TEST_F(ScriptRunTest, StartWorldSwitchesToEuropeAndWritesItsFiles) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const std::string folder = data.File("game");
    // As Play on its card: a locked world stops the script at its line.
    EXPECT_EQ(Run("start-world europe\nstate\n", "--headless", folder), 3);
    EXPECT_NE(err.find("script line 1: start-world: the menu did not start \"europe\""), std::string::npos) << err;
    EXPECT_NE(err.find("MainMenuManager: World 'europe' is locked."), std::string::npos) << err;
    ASSERT_TRUE(Files::WriteText(folder + "/world_unlocks.json", R"({"europe":true})"));
    ASSERT_EQ(Run("start-world europe\nseconds 10\nstate\nquit\n", "--headless", folder), 0) << err;
    auto lines = StateLines();
    ASSERT_EQ(lines.size(), 1u) << out;
    EXPECT_EQ(lines[0]["activeWorld"], "europe");
    EXPECT_EQ(lines[0]["hasLoadedWorld"], true);
    EXPECT_EQ(lines[0]["isSwitching"], false);
    // The braces of name and value pairs build a JSON object, so this compares the whole member:
    // an additional field in "completion" would fail as well as a wrong value.
    EXPECT_EQ(lines[0]["completion"], (nlohmann::json{{"completed", false}, {"completionShown", false}}));
    for (const char* file : {"currency_cache.json", "garrisons.json", "player_map_position.json", "settlements.json",
                             "diplomacy.json"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/worlds/europe/" + file)) << file;
    // A world that is not packaged stops the script at its line.
    EXPECT_EQ(Run("start-world atlantis\nstate\n", "--headless", folder), 3);
    EXPECT_NE(err.find("script line 1: start-world: no packaged world \"worlds/atlantis\""), std::string::npos) << err;
}

// The first launch changes the settings through the popup's controls, and the test then reads
// prefs.json from disk. The second launch uses the same folder and only has to log the German
// locale, which shows that the stored choice is applied at start.
TEST_F(ScriptRunTest, TheSettingsPopupStoresItsChoicesAndTheNextStartIsInGerman) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const std::string folder = data.File("game");
    const std::string script =
        "seconds 1\ntap-ui \"Settings Button\"\nseconds 0.5\ntap-ui Settings/Medium\nslider Settings/Music 0.37\n"
        "tap-ui Settings/Policy\ndropdown Settings/Language 1\nseconds 0.5\ntap-ui \"Settings Button\"\nseconds 0.5\n"
        "tap-ui Settings/Quit\nseconds 5\nstate\n";
    // The tutorial hides the map's panels, the settings button with them.
    ASSERT_EQ(Run(script, "--headless --no-tutorial", folder), 0) << err;
    EXPECT_EQ(out, "") << "Quit ends the run before the script does";
    EXPECT_NE(err.find("open-url https://"), std::string::npos) << err;
    EXPECT_NE(err.find("Vask quit after"), std::string::npos) << "a normal quit, with its saves";
    nlohmann::json prefs = nlohmann::json::parse(Files::ReadText(folder + "/prefs.json").value_or(""), nullptr, false);
    EXPECT_EQ(prefs["Settings.QualityPreset"], 1);
    // Compared as text on purpose. The single-precision 0.37 widened to double would be written as
    // 0.3700000047683716, so this also fixes the short form in which the volume is stored.
    EXPECT_EQ(prefs["Settings.MusicVolume"].dump(), "0.37");
    EXPECT_EQ(prefs["selected_locale"], "de");
    // The next start takes German before the popup is ever opened.
    ASSERT_EQ(Run("seconds 1\nquit\n", "--headless", folder), 0) << err;
    EXPECT_NE(err.find("Localization: locale is now de"), std::string::npos) << err;
}

// Both launches of the loop use one folder, so the player ID has to survive the end of the process
// to be equal. The third launch makes the service's start fail: the log must hold exactly one
// exception, and the run must still end with status 0 and its normal quit line.
TEST_F(ScriptRunTest, EveryLaunchSignsTheSamePlayerInAndAFailedSignInLetsTheRunEndNormally) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const std::string folder = data.File("game");
    std::vector<std::string> ids;
    for (int launch = 0; launch < 2; ++launch) {
        ASSERT_EQ(Run("seconds 1\nquit\n", "--headless --cloud unavailable", folder), 0) << err;
        const std::string marker = "Signed in anonymously. Player ID: ";
        size_t at = err.find(marker);
        ASSERT_NE(at, std::string::npos) << err;
        // Searching again from one character past the first hit finds only a second occurrence, so
        // npos means the marker appears exactly once. The exception check below works the same
        // way.
        EXPECT_EQ(err.find(marker, at + 1), std::string::npos) << "one sign-in a launch";
        ids.push_back(err.substr(at + marker.size(), 32));
    }
    EXPECT_EQ(ids[0], ids[1]);
    ASSERT_EQ(Run("seconds 1\nquit\n", "--headless --cloud fail-init", folder), 0) << err;
    size_t at = err.find("[exception]");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("[exception]", at + 1), std::string::npos) << err;
    EXPECT_NE(err.find("Vask quit after"), std::string::npos) << err;
}

// The whole purchase and deletion run happens in a single launch, with a state line after each
// stage: first play, gems earned, world bought, world entered, save deleted. The indexes 0 to 4
// below follow that order, so a state verb added to the script shifts them.
TEST_F(ScriptRunTest, GemsUnlockEuropeAndItsSaveIsDeletedFromTheMenu) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const std::string folder = data.File("game");
    // A fresh install plays the tutorial world; the player comes back to the menu, earns 220 gems
    // to the 30 of the start, unlocks europe for 250, plays it, comes back and deletes its save.
    const std::string script =
        "seconds 2\nstate\nmain-menu\nseconds 3\nad FreeGems 220\nseconds 4\nstate\n"
        "tap-ui WorldCard_europe/UnlockGems\nframes 2\nstate\n"
        "tap-ui WorldCard_europe/Play\nseconds 3\nstate\n"
        "main-menu\ntap-ui WorldCard_europe/DeleteSave\nframes 2\ntap-ui DeleteSaveDialog/Confirm\nframes 2\nstate\nquit\n";
    ASSERT_EQ(Run(script, "--headless --no-tutorial", folder), 0) << err;
    auto lines = StateLines();
    ASSERT_EQ(lines.size(), 5u) << out;
    EXPECT_EQ(lines[0]["activeWorld"], "default");
    EXPECT_EQ(lines[0]["menuVisible"], false);
    EXPECT_EQ(lines[1]["menuVisible"], true);
    EXPECT_EQ(lines[1]["balances"]["GEM"], 250);
    // An explicit empty object, because a default-made JSON value is null and would not equal the
    // {} that the state line prints before the purchase.
    EXPECT_EQ(lines[1]["unlocks"], nlohmann::json::object());
    EXPECT_EQ(lines[2]["balances"]["GEM"], 0);
    EXPECT_EQ(lines[2]["unlocks"], (nlohmann::json{{"europe", true}}));
    EXPECT_EQ(lines[3]["activeWorld"], "europe");
    EXPECT_EQ(lines[3]["hasLoadedWorld"], true);
    EXPECT_EQ(lines[3]["menuVisible"], false);
    EXPECT_EQ(lines[4]["menuVisible"], true);
    EXPECT_EQ(lines[4]["hasLoadedWorld"], false);
    // Deleting the save must not take back the purchase: the unlock stays after europe's files are
    // gone. If the file is missing, the fallback text "null" parses to a null value, and the
    // comparison fails without a parse error.
    EXPECT_EQ(nlohmann::json::parse(Files::ReadText(folder + "/world_unlocks.json").value_or("null")),
              (nlohmann::json{{"europe", true}}));
    // Nothing of europe is written back at the quit either.
    for (const char* file : {"currency_cache.json", "garrisons.json", "player_map_position.json", "settlements.json",
                             "world_completion.json", "europe_defense_stack_seeds_v1.json",
                             "settlement_garrison_reseed_version.json", "settlement_variety_migrations.json",
                             "shop_offer_progress.json", "diplomacy.json"})
        EXPECT_FALSE(std::filesystem::exists(folder + "/worlds/europe/" + file)) << file;
    // The other world's save must outlive the deletion. It also shows that this run does write
    // world files, so the missing europe files above mean something.
    EXPECT_TRUE(std::filesystem::exists(folder + "/worlds/default/settlements.json"));
}

// Ties game time to frames: ten seconds are 600 frames at 60 a second, and the clock must move by
// the same ten seconds, within a millisecond. The script has no quit line; reaching its end closes
// the run with status 0.
TEST_F(ScriptRunTest, TheClockMovesTenSecondsInATenSecondRun) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    ASSERT_EQ(Run("state\nseconds 10\nstate\n", "--headless --clock 2030-06-01T12:00:00Z", data.File("game")), 0) << err;
    auto lines = StateLines();
    ASSERT_EQ(lines.size(), 2u) << out;
    auto a = WallClock::ParseIso8601(lines[0]["utc"].get<std::string>());
    auto b = WallClock::ParseIso8601(lines[1]["utc"].get<std::string>());
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(static_cast<double>(*b - *a) / WallClock::TicksPerSecond, 10.0, 0.001);
    EXPECT_EQ(lines[1]["frame"].get<int>() - lines[0]["frame"].get<int>(), 600);
    // The first state line must come less than one second of game time after the --clock value, so
    // starting the game does not use up noticeable clock time. The literal is known to parse, so
    // its result is used unchecked.
    EXPECT_LT(*a - *WallClock::ParseIso8601("2030-06-01T12:00:00Z"), WallClock::TicksPerSecond);
}

// From a fresh start with 500 coins and 100 XP: 3 of Beliza's 5 Warrior mercenaries (10 coins
// each) and its food supply (20 food for 15 coins), then 2 Warriors up one level (5 XP and 5 coins
// each), all through the screens as a player taps them.
TEST_F(ScriptRunTest, TheMarketAndTheArmyMenuBuyAndUpgradeThroughTheirScreens) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    const std::string folder = data.File("market");
    // The balances are written before the first launch, so the game starts from known amounts and
    // the sums below can be exact.
    ASSERT_TRUE(Files::WriteText(Files::Join(folder, "worlds/default/currency_cache.json"),
                                 R"({"balances":{"COIN":500,"FOOD":80,"XP":100},"metadata":{"__WORLD_LOCAL_SEEDED__":"1"}})"));
    const std::string script =
        "open-market main.ctr_beliza\nseconds 1\ntap-ui Market/UnitCard_0\nframes 2\nslider Market/Slider 3\n"
        "tap-ui Market/Buy\nframes 2\ntap-ui Market/Tab_Supplies\nseconds 1\ntap-ui Market/Supply_0/Buy\nframes 2\n"
        "tap-ui Market/Close\nseconds 1\n"
        "tap 92 92\nseconds 1\n"  // the HUD's army button, at the bottom left
        "tap-ui ArmyMenu/Row_0\nframes 2\nslider ArmyMenu/Slider 2\ntap-ui ArmyMenu/Upgrade\nframes 2\nstate\nquit\n";
    ASSERT_EQ(Run(script, "--headless --no-tutorial", folder), 0) << err;
    auto lines = StateLines();
    ASSERT_EQ(lines.size(), 1u) << out;
    // The 3 hired Warriors join the player's own, and raising 2 of them splits the stack: 13 stay
    // at level 1 and 2 stand at level 2, 15 in all, so 12 were there before the purchase. The 4
    // Archers must stay untouched.
    EXPECT_EQ(lines[0]["army"], nlohmann::json::parse(R"([{"class":"Warrior","level":1,"count":13,"xp":0},
        {"class":"Warrior","level":2,"count":2,"xp":0},{"class":"Archer","level":1,"count":4,"xp":0}])"));
    // Reads a save file after the child has ended, so these checks cover what was written to disk
    // and not only what the state line showed. A missing file parses to a discarded value, not to
    // an exception.
    auto file = [&](const std::string& name) {
        return nlohmann::json::parse(Files::ReadText(Files::Join(folder, "worlds/default/" + name)).value_or(""), nullptr,
                                     false);
    };
    // Coins: 500 - 3 * 10 - 15 - 2 * 5 = 445. Food: 80 + 20 = 100. XP: 100 - 2 * 5 = 90. A price
    // changed in the game's data has to be carried over here.
    EXPECT_EQ(file("currency_cache.json")["balances"], nlohmann::json::parse(R"({"COIN":445,"FOOD":100,"XP":90})"));
    EXPECT_EQ(file("shop_offer_progress.json"),
              nlohmann::json::parse(R"({"Supply_Food__main.ctr_beliza":{"purchasesMade":1,"lastPurchaseTimeBinary":0}})"));
    auto garrisons = file("garrisons.json");
    // Reduces each saved stack to its count and first upgrade slot, in saved order. An id missing
    // from the file yields an empty list, so the comparison fails with a readable difference.
    auto counts = [&](const char* id) {
        std::vector<std::pair<int, int>> stacks;  // count, first upgrade slot
        for (const auto& s : garrisons[id]["garrisonUnitsSave"])
            stacks.emplace_back(s["unitCount"].get<int>(), s["unitUpgrades"][0].get<int>());
        return stacks;
    };
    // The stack raised one level has 0 in its first upgrade slot, while the two level 1 stacks
    // have -1. Of Beliza's 5 mercenaries 5 - 3 = 2 remain on offer.
    EXPECT_EQ(counts("Player"), (std::vector<std::pair<int, int>>{{13, -1}, {2, 0}, {4, -1}}));
    EXPECT_EQ(counts("main.ctr_beliza.merc"), (std::vector<std::pair<int, int>>{{2, -1}}));

    // A settlement the map does not hold stops the script at its line.
    EXPECT_EQ(Run("open-market main.nowhere\nstate\n", "--headless", folder), 3);
    EXPECT_NE(err.find("script line 1: open-market: no settlement \"main.nowhere\" on the map"), std::string::npos) << err;
}

// The shop restocks at start for the day before and again at 04:00 UTC; an advertisement asked
// for by script pays its gems only when it is watched, and a service that never starts ends nothing.
TEST_F(ScriptRunTest, TheShopRestocksAtFourAndAnAdvertisementPaysOnlyWhenWatched) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    // The clock starts one second before 04:00 and the run lasts five, so it crosses the hour
    // once. The start must restock for the 9th, the last 04:00 gone by, and the crossing for the
    // 10th.
    ASSERT_EQ(Run("seconds 5\nquit\n", "--headless --clock 2027-03-10T03:59:59Z", data.File("shop")), 0) << err;
    EXPECT_NE(err.find("[Shop] Restock for 2027-03-09T04:00:00.000Z."), std::string::npos) << err;
    EXPECT_NE(err.find("[Shop] Restock for 2027-03-10T04:00:00.000Z."), std::string::npos) << err;
    // The clock is pinned by the option, so the stored tick count is the same in every run and the
    // file can be compared as exact text.
    EXPECT_EQ(Files::ReadText(data.File("shop/shop_last_refresh.json")).value_or(""), R"({"ticks":639402480000000000})");

    struct Case {
        const char* mode;
        int64_t gemsAdded;
        bool ready;
    };
    // Each mode gets a folder of its own, or the gems paid in one would change the balance of the
    // next. All three must exit with 0, the one whose service fails to start included.
    for (const Case& c : {Case{"reward", 5, true}, Case{"close", 0, true}, Case{"fail-init", 0, false}}) {
        SCOPED_TRACE(c.mode);
        std::string folder = data.File(std::string("ads-") + c.mode);
        ASSERT_EQ(Run("state\nseconds 2\nstate\nad FreeGems 5\nseconds 1\nquit\n", std::string("--headless --ads ") + c.mode,
                      folder),
                  0)
            << err;
        auto lines = StateLines();
        ASSERT_EQ(lines.size(), 2u) << out;
        // Right after the start no mode may report an advertisement as ready. Two seconds later
        // "reward" and "close" must, while "fail-init" must still say no.
        EXPECT_FALSE(lines[0]["adReady"].get<bool>());
        EXPECT_EQ(lines[1]["adReady"].get<bool>(), c.ready);
        int64_t before = lines[1]["balances"]["GEM"].get<int64_t>();
        auto cache = nlohmann::json::parse(Files::ReadText(Files::Join(folder, "currency_global_cache.json")).value_or(""),
                                           nullptr, false);
        ASSERT_TRUE(cache.is_object());
        // The balance of the second state line was taken before the advertisement; the cache file
        // is read after the quit. Their difference is the payment alone: 5 gems for "reward", 0
        // for the other two.
        EXPECT_EQ(cache["balances"]["GEM"].get<int64_t>(), before + c.gemsAdded);
    }
}

// Status 2 means the input was refused before the game began. The script's first two lines are
// good, yet the bad third one keeps them from running too, so the whole script is checked ahead of
// its first step.
TEST_F(ScriptRunTest, BadLinesAndOptionsExitWithTwoAndWriteNothing) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    std::string folder = data.File("empty");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(Run("state\ntap 1 2\nframes x\n", "--headless", folder), 2);
    EXPECT_NE(err.find("script line 3: "), std::string::npos) << err;
    for (const char* options : {"--headless --ads nope", "--headless --cloud maybe", "--headless --clock 2030-01-01"}) {
        EXPECT_EQ(Run("state\n", options, folder), 2) << options;
        EXPECT_NE(err.find("usage: vask"), std::string::npos) << err;
    }
    EXPECT_TRUE(out.empty());
    // The script and both output files lie in the parent folder, so an empty folder here shows
    // that the refused launches wrote no save or preference of their own.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// Status 3 is for a script that parses but meets a step that cannot be done. Steps before it count
// and later ones do not: with a state on either side of the bad tap, one line is printed. The game
// still goes through its normal quit.
TEST_F(ScriptRunTest, AVerbThatCannotActQuitsNormallyWithThree) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    EXPECT_EQ(Run("state\ntap-ui NoSuchThing\nstate\n", "--headless", data.File("game")), 3);
    EXPECT_NE(err.find("script line 2: tap-ui: no active UI object \"NoSuchThing\""), std::string::npos) << err;
    EXPECT_EQ(StateLines().size(), 1u);
    EXPECT_NE(err.find("Vask quit after"), std::string::npos);  // the normal quit ran
    // A closed popup has slid off the screen, but its controls are still active objects.
    EXPECT_EQ(Run("seconds 1\ntap-ui \"Settings Button\"\nseconds 0.5\ntap-ui Settings/Close\nseconds 0.5\n"
                  "slider Settings/Music 0.9\nstate\n",
                  "--headless --no-tutorial", data.File("game")),
              3);
    EXPECT_NE(err.find("script line 6: slider: \"Settings/Music\" is in the closed popup \"Settings\""), std::string::npos)
        << err;
    nlohmann::json prefs =
        nlohmann::json::parse(Files::ReadText(data.File("game/prefs.json")).value_or("{}"), nullptr, false);
    // A preference that was never stored reads as 0.0 and passes too: what must not appear is the
    // 0.9 the refused step asked for.
    EXPECT_NE(prefs.value("Settings.MusicVolume", 0.0), 0.9) << "the closed popup's slider is not moved";
    EXPECT_EQ(Run("screenshot shot.png\n", "--headless", data.File("game")), 3);
    EXPECT_NE(err.find("script line 1: screenshot: a headless run"), std::string::npos) << err;
    // The lenient form lets a script that shoots with a window run headless too.
    EXPECT_EQ(Run("screenshot-if-window shot.png\nstate\n", "--headless --no-tutorial", data.File("game")), 0) << err;
    EXPECT_EQ(StateLines().size(), 1u);
}

// Runs without --headless, since a headless run refuses the screenshot verb. The three frames give
// the card time to be drawn before the picture is taken.
TEST_F(ScriptRunTest, AWindowedRunShowsTheAdvertisementCardOverTheWholeScreen) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    std::string shot = data.File("card.png");
    ASSERT_EQ(Run("ad-card\nframes 3\nscreenshot " + shot + "\n", "--ads card", data.File("game")), 0) << err;
    auto picture = Assets::LoadPictureFile(shot);
    ASSERT_TRUE(picture) << err;
    // The backdrop covers every corner of the screen in one colour; the frame in the middle differs.
    uint32_t corner = picture->At(2, 2);
    EXPECT_EQ(picture->At(picture->width - 3, 2), corner);
    EXPECT_EQ(picture->At(2, picture->height - 3), corner);
    EXPECT_NE(picture->At(picture->width / 2, picture->height / 2), corner);
}

// The verbs that find UI objects, run in this process on a bare screen, through the input layer.
class ScriptInProcessTest : public UiTest {
protected:
    // The base SetUp comes first because it makes the event system that the next line changes.
    void SetUp() override {
        UiTest::SetUp();
        events->readInputModule = true;
    }
    // Runs the script from the next frame on, as if the game had just loaded.
    void RunScript(const std::string& text, int frames) {
        std::string error;
        auto script = ParseScript(text, error);
        // In a helper, a failed ASSERT leaves only this function: the calling test goes on, with
        // `run` still empty or holding the previous script's run.
        ASSERT_TRUE(script) << error;
        // emplace drops the run before it, so one test can play several scripts in turn. `lines`
        // is not emptied here; a test that counts them again has to clear it first.
        run.emplace(std::move(*script), nullptr, [this](const std::string& line) { lines.push_back(line); });
        EventBusService::GameLoaded.Raise();
        // `frames` is an upper limit, and the loop ends sooner when the script does. BeforeFrame
        // comes ahead of Step so that input the script makes is there for the frame that follows.
        // A script that needs more frames is left unfinished without an error.
        for (int i = 0; i < frames && !run->finished(); ++i) {
            run->BeforeFrame();
            Engine::Step(1.0f / 60.0f);
        }
    }
    std::optional<ScriptRun> run;
    std::vector<std::string> lines;
};

TEST_F(ScriptInProcessTest, TapUiAndSliderFindTheFirstActiveObjectByItsPath) {
    RectTransform* menu = UiFactory::CreateRect("Menu", canvas->rectTransform(), {600, 400});
    RectTransform* other = UiFactory::CreateRect("Other", canvas->rectTransform(), {600, 400});
    int menuClicks = 0, otherClicks = 0;
    Button* hidden = UiFactory::CreateButton("Play", menu, "Hidden", {100, 50});
    hidden->gameObject()->SetActive(false);
    UiFactory::CreateButton("Play", menu, "Play", {100, 50})->onClick.AddListener([&] { ++menuClicks; });
    Button* second = UiFactory::CreateButton("Play", other, "Play", {100, 50});
    // Both panels sit on the same centre, so this button and the slider are moved away from the
    // middle. Otherwise they would lie over Menu's "Play" and the bare "tap-ui Play" would be
    // refused as covered.
    second->GetComponent<RectTransform>()->SetAnchoredPosition({0, -150});
    second->onClick.AddListener([&] { ++otherClicks; });
    Slider* slider = UiFactory::CreateSlider("Music", other);
    // With whole numbers on, 0.37 could not be kept as the slider's value.
    slider->SetWholeNumbers(false);
    slider->GetComponent<RectTransform>()->SetAnchoredPosition({0, 150});
    float heard = -1;
    slider->onValueChanged.AddListener([&](float v) { heard = v; });

    RunScript("tap-ui Other/Play\ntap-ui Play\nslider Other/Music 0.37\nstate\n", 20);
    EXPECT_FALSE(run->failed());
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(menuClicks, 1);  // the active one; the hidden first one is passed over
    EXPECT_FLOAT_EQ(slider->value(), 0.37f);
    EXPECT_FLOAT_EQ(heard, 0.37f);  // as a drag: the change is announced
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(run->finished());
}

TEST_F(ScriptInProcessTest, DropdownPicksAnOptionAsATapAndQuotedPathsKeepTheirBlanks) {
    RectTransform* panel = UiFactory::CreateRect("Settings Panel", canvas->rectTransform(), {600, 400});
    Dropdown* dropdown = UiFactory::CreateDropdown("Language", panel, {"English", "Deutsch", "Français"});
    std::vector<int> picks;
    dropdown->onValueChanged.AddListener([&](int index) { picks.push_back(index); });
    int clicks = 0;
    Button* button = UiFactory::CreateButton("Settings Button", canvas->rectTransform(), "", {120, 120});
    button->GetComponent<RectTransform>()->SetAnchoredPosition({0, -300});
    button->onClick.AddListener([&] { ++clicks; });

    // The same dropdown is reached by its quoted full path and by its bare name. The second pick
    // repeats option 2, so `picks` must hold a single entry.
    RunScript("dropdown \"Settings Panel/Language\" 2\ndropdown Language 2\ntap-ui \"Settings Button\"\nstate\n", 20);
    EXPECT_FALSE(run->failed());
    EXPECT_EQ(picks, std::vector<int>{2}) << "the same option again raises nothing, as a tap on it would";
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(lines.size(), 1u);

    // The three options have indexes 0 to 2. An index of 3 parses well, as the parser cannot know
    // the list, and is refused only when the step runs, with the earlier choice left in place.
    RunScript("dropdown Language 3\nstate\n", 10);
    EXPECT_TRUE(run->failed()) << "there is no fourth option to tap";
    EXPECT_EQ(dropdown->value(), 2);
    lines.clear();
}

// A closed popup slides off the screen but stays active: no verb may reach into it, nor past a
// panel lying over a control, nor a locked control; each refusal names the control and why.
TEST_F(ScriptInProcessTest, VerbsReachOnlyControlsAPlayerCouldTap) {
    Image* dialog = UiFactory::CreateImage("Dialog", canvas->rectTransform(), {600, 400});
    auto* popup = dialog->gameObject()->AddComponent<PopupImage>();
    int closedClicks = 0, openClicks = 0, coveredClicks = 0;
    UiFactory::CreateButton("Confirm", dialog->rectTransform(), "OK", {160, 60})
        ->onClick.AddListener([&] { ++closedClicks; });
    Slider* volume = UiFactory::CreateSlider("Volume", dialog->rectTransform());
    volume->GetComponent<RectTransform>()->SetAnchoredPosition({0, 120});
    Dropdown* language = UiFactory::CreateDropdown("Language", dialog->rectTransform(), {"English", "Deutsch"});
    language->GetComponent<RectTransform>()->SetAnchoredPosition({0, -120});
    // A second "Confirm", on screen in an open panel, comes after the closed one.
    Image* other = Box("Other", {-450, 250}, {300, 150});
    UiFactory::CreateButton("Confirm", other->rectTransform(), "OK", {160, 60})->onClick.AddListener([&] { ++openClicks; });
    Button* shop = UiFactory::CreateButton("Shop", canvas->rectTransform(), "Shop", {120, 60});
    shop->GetComponent<RectTransform>()->SetAnchoredPosition({450, 250});
    shop->onClick.AddListener([&] { ++coveredClicks; });
    // Made after the shop button at the same place, so it lies on top and takes the tap at the
    // button's centre.
    Box("Cover", {450, 250}, {300, 150});
    Button* locked = UiFactory::CreateButton("Locked", canvas->rectTransform(), "Locked", {120, 60});
    locked->GetComponent<RectTransform>()->SetAnchoredPosition({450, -250});
    locked->SetInteractable(false);
    // Its centre is 1400 right of the middle of a 1280 x 720 screen: 640 + 1400 = 2040 across and
    // 360 up, the point the expected message names.
    Box("Far", {1400, 0}, {100, 100});
    Frames(2);
    // The popup is really opened and closed, with 30 frames, half a second, for each slide. The
    // check after it makes sure it has left the screen, or the refusals below would be tested on a
    // popup still in view.
    popup->ShowPopup();
    Frames(30);
    popup->HidePopup(false);
    Frames(30);
    ASSERT_LT(dialog->rectTransform()->anchoredPosition().y, -500) << "the popup has slid out";

    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"tap-ui Dialog/Confirm\n", "script line 1: tap-ui: \"Dialog/Confirm\" is in the closed popup \"Dialog\""},
        {"slider Dialog/Volume 0.5\n", "script line 1: slider: \"Dialog/Volume\" is in the closed popup \"Dialog\""},
        {"dropdown Language 1\n", "script line 1: dropdown: \"Language\" is in the closed popup \"Dialog\""},
        {"tap-ui Shop\n", "script line 1: tap-ui: \"Shop\" is covered by \"Cover\" at its centre"},
        {"tap-ui Locked\n", "script line 1: tap-ui: \"Locked\" is not interactable"},
        {"tap-ui Far\n", "script line 1: tap-ui: \"Far\" is off the screen (its centre at 2040, 360)"},
        {"tap 640 -200\n", "script line 1: tap: 640 -200 is off the screen (1280 x 720)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A capture for each case, so a message logged by an earlier one cannot satisfy this one.
        // The state line added to each script shows whether the run went on after the refusal.
        LogCapture log;
        lines.clear();
        RunScript(std::string(c.script) + "state\n", 10);
        EXPECT_TRUE(run->failed());
        EXPECT_TRUE(log.Contains(c.error, LogLevel::Error)) << (log.Lines().empty() ? "" : log.Lines().back().text);
        EXPECT_TRUE(lines.empty()) << "the script stops at the refused line";
    }
    // No refused verb may have changed anything on the way: both controls still have their
    // starting values.
    EXPECT_FLOAT_EQ(volume->value(), 0);
    EXPECT_EQ(language->value(), 0);

    // The reachable one of two controls of one name is the one tapped; a synthetic touch where the
    // closed popup's button was presses nothing either.
    lines.clear();
    RunScript("tap-ui Confirm\nstate\n", 10);
    EXPECT_FALSE(run->failed());
    EXPECT_EQ(lines.size(), 1u);
    // The middle of the screen is where the popup's "Confirm" stood while it was open. Press and
    // release fall in separate frames, as a click needs both. The one click in openClicks comes
    // from the script's tap before.
    SyntheticInput::PointerDown({640, 360});
    Frames(1);
    SyntheticInput::PointerUp({640, 360});
    Frames(2);
    EXPECT_EQ(openClicks, 1);
    EXPECT_EQ(closedClicks, 0);
    EXPECT_EQ(coveredClicks, 0);
}

// The first step succeeds, so the failure comes from the slider line while the script is running.
// The missing state line shows that nothing after it was carried out.
TEST_F(ScriptInProcessTest, AnUnknownPathFailsAtItsLineAndStopsTheScript) {
    RunScript("frames 1\nslider Nowhere/Music 1\nstate\n", 10);
    EXPECT_TRUE(run->failed());
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace vask::test
