// The real executable, run as a script would: start-up completes, the settlement file and the
// cleared restart flag are on disk, and a running timer survives restarts with its end unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "CoreTestSupport.h"
#include "core/TimerManager.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"

namespace vask::test {
namespace {

// The game binary beside this test binary (both are built into the build folder).
std::string GameBinary() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    auto game = self.parent_path() / "vask";
    return std::filesystem::exists(game) ? game.string() : std::string();
}

class HeadlessRunTest : public CoreTest {
protected:
    std::string game = GameBinary();
    // Runs the game on the test's data folder; its log goes to run.log there.
    int RunGame(int frames) {
        std::string command = "\"" + game + "\" --headless --frames " + std::to_string(frames) + " --data-dir \"" +
                              data.path() + "\" > \"" + data.File("run.log") + "\" 2>&1";
        return std::system(command.c_str());
    }
    std::string RunLog() { return Files::ReadText(data.File("run.log")).value_or(""); }
    Json ReadJson(const std::string& relative) {
        auto text = Files::ReadText(data.File(relative));
        return text ? Json::parse(*text, nullptr, false) : Json();
    }
};

TEST_F(HeadlessRunTest, StartUpWritesTheSettlementsFileAndClearsTheRestartFlag) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    Prefs::SetInt("ClearDataInProgress", 1);  // as the settings panel leaves it before a restart
    Prefs::Save();
    ASSERT_EQ(RunGame(600), 0) << RunLog();
    EXPECT_NE(RunLog().find("[GameInitiator] Game loaded."), std::string::npos) << RunLog();
    EXPECT_EQ(ReadJson("prefs.json").value("ClearDataInProgress", -1), 0);
    // The installation ran while saves were still skipped; the next start writes the file.
    ASSERT_EQ(RunGame(60), 0) << RunLog();
    Json settlements = ReadJson("worlds/default/settlements.json");
    ASSERT_TRUE(settlements.is_object()) << RunLog();
    EXPECT_EQ(settlements.value("version", 0), 5);
    for (const std::string& name : Files::ListFiles(data.File("worlds/default")))
        EXPECT_FALSE(name.ends_with(".tmp")) << name;  // no torn write left behind
}

TEST_F(HeadlessRunTest, ARunningTimerSurvivesRestarts) {
    if (game.empty()) GTEST_SKIP() << "the vask binary is not built";
    WallClock::UseSystemClock();
    // This process plays the first run: it starts a one-hour timer and a short one that will expire.
    // A shop offer's purchase delay: the energy refill owns "energy_regen" and drops it while energy
    // is full, so that id would not show the store itself.
    const char* id = "shop_offer_delay:test";
    int64_t end = 0;
    {
        auto* timers = GameObject::Create("Timers")->AddComponent<TimerManager>();
        timers->StartTimer(id, std::chrono::hours(1));
        timers->StartTimer("worlds/default:short", std::chrono::milliseconds(1));
        end = timers->GetTimer(id)->endsAtUtcTicks;
    }
    usleep(5000);
    ASSERT_EQ(RunGame(120), 0) << RunLog();
    ASSERT_EQ(RunGame(120), 0) << RunLog();

    Json file = ReadJson("timers.json");
    ASSERT_TRUE(file.is_object()) << RunLog();
    ASSERT_TRUE(file.contains(id)) << file.dump();
    EXPECT_EQ(file[id]["endsAtUtcTicks"].get<int64_t>(), end);
    EXPECT_FALSE(file.contains("worlds/default:short"));
    EXPECT_NE(RunLog().find("Timer data loaded successfully!"), std::string::npos);

    Engine::Reset();
    auto* reloaded = GameObject::Create("Timers")->AddComponent<TimerManager>();
    EXPECT_TRUE(reloaded->IsRunning(id));
    EXPECT_GT(reloaded->RemainingTime(id), std::chrono::minutes(59));
}

}  // namespace
}  // namespace vask::test
