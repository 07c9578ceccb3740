// The timer store against the pinned UTC clock: start, set, delete, prefix delete, cleanup, saving
// on every change and on pause and quit, and survival across a restart.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/TimerManager.h"
#include "engine/platform/Files.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

using namespace std::chrono_literals;

// Checks the timer store against a clock that the tests move by hand. A timer is kept as its
// absolute end in UTC ticks, so the time left is worked out from the clock on each question and a
// timer can expire while the app is closed. Changes are written to timers.json, and saving drops
// expired timers first. The tests count log lines to see whether a save took place, and Restart
// builds a new store from the file.
class TimerManagerTest : public CoreTest {
protected:
    // Belongs to its GameObject, so the pointer is stale once Engine::Reset has run. Restart
    // replaces it straight away.
    TimerManager* timers = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        timers = MakeStore();
    }
    // Creating the component also loads timers.json, so a test that needs certain contents must
    // write the file before this.
    static TimerManager* MakeStore() { return GameObject::Create("Timers")->AddComponent<TimerManager>(); }
    // A fresh process: the old store is gone and a new one reads the file.
    void Restart() {
        Engine::Reset();
        timers = MakeStore();
    }
    std::string File() { return Files::ReadText(data.File("timers.json")).value_or("<none>"); }
    // Counts the message logged when a save begins. Only lines since the LogCapture was made are
    // seen, so tests create it after the set-up saves they want left out.
    static int Saves(const LogCapture& log) {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.text.starts_with("Saving timers to: ") ? 1 : 0;
        return n;
    }
    int64_t Now() const { return WallClock::UtcNowTicks(); }
};

TEST_F(TimerManagerTest, StartTimerStoresTheExactEndAndSaves) {
    timers->StartTimer("energy_regen", 10min);
    // The clock stands still between the two calls, so the end can be compared to the exact tick:
    // now plus 600 seconds.
    int64_t end = Now() + 10 * 60 * WallClock::TicksPerSecond;
    EXPECT_EQ(File(), "{\"energy_regen\":{\"endsAtUtcTicks\":" + std::to_string(end) + "}}");
    EXPECT_EQ(timers->RemainingTime("energy_regen"), TimeSpan(10min));
    EXPECT_TRUE(timers->IsRunning("energy_regen"));
    WallClock::AdvanceSeconds(90);
    // 10 minutes less 90 seconds. No frame runs, so the answer comes from the clock and not from a
    // countdown.
    EXPECT_EQ(timers->RemainingTime("energy_regen"), TimeSpan(8min + 30s));
}

TEST_F(TimerManagerTest, EndsAtTheEdgesOfTheClockSaturateInsteadOfWrapping) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    // A duration past the last tick ends at the last tick: the timer runs, for as long as it can.
    timers->StartTimer("huge", TimeSpan(Max));
    ASSERT_TRUE(timers->HasTimer("huge"));
    EXPECT_EQ(timers->GetTimer("huge")->endsAtUtcTicks, Max);
    EXPECT_TRUE(timers->IsRunning("huge"));
    // Adding Max to the current time would overflow, so the end stops at Max and the time left is
    // the distance from now to there.
    EXPECT_EQ(timers->RemainingTime("huge"), TimeSpan(Max - Now()));

    struct Case {
        const char* name;
        int64_t end;
        bool running;
    } cases[] = {
        {"the first tick", Min},
        {"just after the first tick", Min + 1},
        {"far in the past", Min / 2},
        {"now", 0},
        {"the last tick", Max},
    };
    for (auto& c : cases) {
        // A 0 in the table stands for the current time, which is known only when the test runs.
        if (c.end == 0) c.end = Now();
        // The comparison is strict: a timer that ends exactly now is already over.
        c.running = c.end > Now();
        Timer timer{c.end};
        EXPECT_EQ(timer.IsRunningUtc(), c.running) << c.name;
        // The subtraction is done only for running timers. For an end near Min it would overflow,
        // and a wrapped result could look like a huge time left.
        EXPECT_EQ(timer.GetRemainingTimeUtc().count(), c.running ? c.end - Now() : 0) << c.name;
    }
    // Read from a file, an end near the first tick is simply over, not running for ages.
    ASSERT_TRUE(Files::WriteText(data.File("timers.json"),
                                 "{\"old\":{\"endsAtUtcTicks\":" + std::to_string(Min + 5) + "}}"));
    Restart();
    // Loading keeps a timer that is already over. It still exists, but it is not running and has
    // no time left.
    EXPECT_TRUE(timers->HasTimer("old"));
    EXPECT_FALSE(timers->IsRunning("old"));
    EXPECT_EQ(timers->RemainingTime("old"), TimeSpan::zero());
}

TEST_F(TimerManagerTest, InvalidArgumentsAreIgnoredWithoutSaving) {
    LogCapture log;
    // Zero and negative durations are refused, as are empty names below. The blank prefix deletes
    // nothing, though an empty prefix would match every name.
    timers->StartTimer("x", 0s);
    timers->StartTimer("x", -5s);
    timers->StartTimer("", 5s);
    timers->SetTimer("", Timer{Now() + 100});
    timers->DeleteTimer("");
    EXPECT_EQ(timers->DeleteTimersWithPrefix("  "), 0);
    EXPECT_EQ(Saves(log), 0);
    // The file was never created, so none of the calls above wrote anything.
    EXPECT_FALSE(Files::Exists(data.File("timers.json")));
    EXPECT_EQ(timers->RemainingTime(""), TimeSpan::zero());
    EXPECT_FALSE(timers->HasTimer(""));
    EXPECT_FALSE(timers->GetTimer(""));
}

TEST_F(TimerManagerTest, SetTimerCopiesARunningTimerAndDeletesForAnExpiredOne) {
    Timer source{Now() + 600 * WallClock::TicksPerSecond};
    timers->SetTimer("offer", source);
    source.endsAtUtcTicks = 0;  // the store kept its own copy
    EXPECT_TRUE(timers->IsRunning("offer"));

    LogCapture log;
    // An end one tick in the past makes SetTimer act as a delete, and this name was never stored.
    timers->SetTimer("never-there", Timer{Now() - 1});
    EXPECT_EQ(Saves(log), 0);  // nothing to delete, nothing saved
    // An absent timer deletes too. This one was stored, so it costs one save.
    timers->SetTimer("offer", std::nullopt);
    EXPECT_FALSE(timers->HasTimer("offer"));
    EXPECT_EQ(Saves(log), 1);
    // Removing the last timer leaves an empty table in the file and does not delete the file.
    EXPECT_EQ(File(), "{}");
}

TEST_F(TimerManagerTest, AnExpiredTimerIsKeptUntilTheNextSave) {
    timers->StartTimer("short", 1min);
    timers->StartTimer("long", 1h);
    // After two minutes the 1 minute timer is over and the 1 hour timer has 58 minutes left.
    WallClock::AdvanceSeconds(120);
    EXPECT_EQ(timers->RemainingTime("short"), TimeSpan::zero());
    EXPECT_FALSE(timers->IsRunning("short"));
    // Asking about an expired timer does not remove it. Only the save further down does.
    EXPECT_TRUE(timers->HasTimer("short"));
    EXPECT_TRUE(timers->GetTimerRaw("short").has_value());

    LogCapture log;
    timers->SaveTimerData();
    EXPECT_TRUE(log.Contains("Timer data saved successfully! Removed 1 expired timers before saving.", LogLevel::Info));
    EXPECT_FALSE(timers->HasTimer("short"));
    EXPECT_TRUE(timers->HasTimer("long"));
}

TEST_F(TimerManagerTest, PrefixDeleteRemovesOneWorldsTimersOnly) {
    timers->StartTimer("energy_regen", 1h);
    timers->StartTimer("worlds/eu:main.ctr_a:shop1:offer1", 1h);
    timers->StartTimer("worlds/eu:main.ctr_b:shop1:offer2", 1h);
    timers->StartTimer("worlds/europe:main.ctr_a:shop1:offer1", 1h);

    LogCapture log;
    // The colon matters: "worlds/europe:" also begins with "worlds/eu" but not with "worlds/eu:".
    // Both matches go in one call with a single save.
    EXPECT_EQ(timers->DeleteTimersWithPrefix("worlds/eu:"), 2);
    EXPECT_EQ(Saves(log), 1);
    EXPECT_TRUE(timers->HasTimer("energy_regen"));
    EXPECT_TRUE(timers->HasTimer("worlds/europe:main.ctr_a:shop1:offer1"));
    EXPECT_EQ(timers->DeleteTimersWithPrefix("worlds/none:"), 0);
    // The prefix that matched nothing added no save, so the count is still 1.
    EXPECT_EQ(Saves(log), 1);
}

TEST_F(TimerManagerTest, DeleteSavesOnlyWhenSomethingWent) {
    timers->StartTimer("a", 1h);
    LogCapture log;
    timers->DeleteTimer("b");
    EXPECT_EQ(Saves(log), 0);
    timers->DeleteTimer("a");
    EXPECT_EQ(Saves(log), 1);
    // The store is empty by now, so there is nothing to clean up.
    EXPECT_EQ(timers->CleanupExpiredTimers(), 0);
}

TEST_F(TimerManagerTest, SavesOnPauseAndQuitButNotOnResume) {
    // Writing to the map directly skips the save, so the entry can reach the file only through the
    // pause or quit below.
    timers->timers["manual"] = Timer{Now() + WallClock::TicksPerSecond * 60};  // changed behind the store
    LogCapture log;
    // False means the app is resuming, which must not save.
    Engine::SendApplicationPause(false);
    EXPECT_EQ(Saves(log), 0);
    Engine::SendApplicationPause(true);
    EXPECT_EQ(Saves(log), 1);
    // Quitting saves again even though nothing has changed since the pause.
    Engine::SendApplicationQuit();
    EXPECT_EQ(Saves(log), 2);
    EXPECT_NE(File().find("\"manual\""), std::string::npos);
}

TEST_F(TimerManagerTest, TimersSurviveARestartAndExpireWhileClosed) {
    timers->StartTimer("energy_regen", 10min);
    timers->StartTimer("offer", 1h);
    int64_t offerEnd = timers->GetTimer("offer")->endsAtUtcTicks;

    // The 10 minute timer ran out 5 minutes ago, and the 1 hour offer has 45 minutes left.
    WallClock::AdvanceSeconds(15 * 60);  // the app stays closed for 15 minutes
    LogCapture log;
    Restart();
    EXPECT_TRUE(log.Contains("Timer data loaded successfully!", LogLevel::Info));
    EXPECT_FALSE(timers->IsRunning("energy_regen"));
    EXPECT_TRUE(timers->HasTimer("energy_regen"));
    // The end is the same tick as before the restart, so loading does not start the timer's
    // duration again.
    EXPECT_EQ(timers->GetTimer("offer")->endsAtUtcTicks, offerEnd);
    EXPECT_EQ(timers->RemainingTime("offer"), TimeSpan(45min));

    // The expired energy timer outlived the load, so this save is the one that removes it.
    timers->SaveTimerData();
    EXPECT_TRUE(log.Contains("Timer data saved successfully! Removed 1 expired timers before saving.", LogLevel::Info));
}

TEST_F(TimerManagerTest, AnUnreadableFileIsKeptAsideAndNotReportedAsLoaded) {
    struct Case {
        const char* text;
        const char* keptAs;  // each unreadable file gets a kept copy of its own
    } cases[] = {
        {"{\"energy_regen\":{\"endsAtUtcTicks\":", "timers.json.corrupt"},  // torn
        {"[{\"endsAtUtcTicks\":5}]", "timers.json.corrupt.2"},                // an array where the table belongs
    };
    for (const auto& [text, keptAs] : cases) {
        // Must come before Restart, because the new store reads the file as it is created.
        ASSERT_TRUE(Files::WriteText(data.File("timers.json"), text));
        LogCapture log;
        Restart();
        EXPECT_FALSE(log.Contains("Timer data loaded successfully!")) << text;
        EXPECT_TRUE(log.Contains("Timer data couldn't be loaded!", LogLevel::Error)) << text;
        // Nothing is taken from a file that fails to load, so the store starts empty.
        EXPECT_TRUE(timers->timers.empty()) << text;
        // This saves a fresh timers.json. The unreadable text must still be found under its kept
        // name afterwards.
        timers->StartTimer("energy_regen", 1min);
        EXPECT_EQ(Files::ReadText(data.File(keptAs)).value_or(""), text);
    }
    // The second failure took a new name ending in ".2", so the first kept copy is unchanged.
    EXPECT_EQ(Files::ReadText(data.File("timers.json.corrupt")).value_or(""), cases[0].text);
}

TEST_F(TimerManagerTest, SkippedSavesKeepTimersInMemory) {
    // While this flag is 1 the store refuses to write and logs an error, but the timer itself
    // still starts and runs in memory.
    Prefs::SetInt("ClearDataInProgress", 1);
    LogCapture log;
    timers->StartTimer("a", 1h);
    EXPECT_TRUE(log.Contains("Timer data couldn't be saved!", LogLevel::Error));
    EXPECT_TRUE(timers->IsRunning("a"));
    // Put back to 0 so that saves are no longer skipped once the test is done.
    Prefs::SetInt("ClearDataInProgress", 0);
}

}  // namespace
}  // namespace vask::test
