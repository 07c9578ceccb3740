// Energy over real time (the refill, the timer's re-anchoring, AddEnergy and the points earned
// while the game was closed), the day clock that runs only while the party walks, and the daily
// economy it settles (net coin, food upkeep, shortage losses).
#include <gtest/gtest.h>

#include "CurrencyTestSupport.h"
#include "core/TimerManager.h"
#include "economy/AdManager.h"

namespace vask::test {
namespace {

// One minute in wall clock ticks, the unit in which timer ends are stored.
constexpr int64_t Minute = 60 * WallClock::TicksPerSecond;

class EnergyAndDayTest : public CurrencyTest {
protected:
    // Tests call this before StartRun, so the timers exist when the campaign manager starts.
    TimerManager* MakeTimers() { return GameObject::Create("Timers")->AddComponent<TimerManager>(); }
    static int64_t Now() { return WallClock::UtcNowTicks(); }
    // The stored end of "energy_regen" in minutes from now; nothing when there is no timer.
    std::optional<int64_t> TimerEndMinutes(TimerManager* timers) const {
        std::optional<Timer> t = timers->GetTimer("energy_regen");
        if (!t) return std::nullopt;
        // The division drops part minutes, so an expected end of 10 requires the clock to read the
        // same here as when the timer was set.
        return (t->endsAtUtcTicks - Now()) / Minute;
    }
};

// Points due are the whole intervals since the timer's end, plus one for the end itself. At 50
// minutes overdue with 30-minute intervals that is 1 + 1 = 2, and the next end is -50 + 60 = 10
// minutes from now, so the 20 minutes already waited are kept. At the cap there is nothing to wait
// for and the timer is removed.
TEST_F(EnergyAndDayTest, RefillCreditsDuePointsUpToTheCapAndKeepsTheTimersPhase) {
    TimerManager* timers = MakeTimers();
    GameManager* gm = StartRun();
    // The table's numbers rest on this cap of 7 and on an interval of 30 minutes.
    ASSERT_EQ(gm->MaxEnergyForPassiveRegenCap(), 7);
    struct Case {
        const char* name;
        int64_t energy;
        std::optional<int64_t> endMinutesFromNow;  // nothing: no timer
        int64_t energyAfter;
        std::optional<int64_t> endAfter;
    };
    const Case cases[] = {
        {"2 h 10 min overdue: 5 due, 4 fit", 3, -130, 7, std::nullopt},
        {"50 min overdue: 2 due", 3, -50, 5, 10},
        {"the end is now: one point", 3, 0, 4, 30},
        {"nothing due yet", 3, 5, 3, 5},
        {"below the cap without a timer starts one", 3, std::nullopt, 3, 30},
        {"a negative balance counts as 0", -2, -1, 1, 29},
        {"over the cap comes down and the timer goes", 9, 5, 7, std::nullopt},
        {"at the cap the timer goes", 7, 12, 7, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Balance and timer are set directly in their tables, past the clamp, events and saves of
        // the normal calls, so that states such as 9 with a cap of 7 can be set up.
        gm->_balances["ENERGY"] = c.energy;
        // Clears the timer the previous case left, which the case without a timer depends on.
        timers->timers.erase("energy_regen");
        if (c.endMinutesFromNow) timers->timers["energy_regen"] = Timer{Now() + *c.endMinutesFromNow * Minute};
        // With the file gone, finding the new value in it proves that the refill saved.
        Files::Delete(data.File("currency_global_cache.json"));
        gm->ApplyPassiveEnergyRegenFromElapsedRealTime();
        EXPECT_EQ(gm->GetResourceBalance("ENERGY", -99), c.energyAfter);
        EXPECT_EQ(TimerEndMinutes(timers), c.endAfter);
        if (c.energyAfter != c.energy) EXPECT_EQ(ProfileFile()["balances"]["ENERGY"], c.energyAfter);
    }
    // A saved end at the first tick of all: every point is due, and the count does not wrap round.
    gm->_balances["ENERGY"] = 2;
    // Subtracting this end from the current time does not fit in a signed 64-bit value. The refill
    // must still end at the cap: 2 goes to 7.
    timers->timers["energy_regen"] = Timer{std::numeric_limits<int64_t>::min()};
    gm->ApplyPassiveEnergyRegenFromElapsedRealTime();
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", -99), 7);
}

TEST_F(EnergyAndDayTest, AnIntervalOfZeroOrLessSkipsTheRefillWithAWarningEachTime) {
    TimerManager* timers = MakeTimers();
    GameManager* gm = StartRun();
    for (float interval : {0.0f, -5.0f}) {
        gm->energyRecoveryIntervalMinutes = interval;
        gm->_balances["ENERGY"] = 3;
        // 90 minutes overdue would bring points if the refill ran, so an unchanged 3 shows that it
        // was skipped.
        timers->timers["energy_regen"] = Timer{Now() - 90 * Minute};
        LogCapture log;
        gm->ApplyPassiveEnergyRegenFromElapsedRealTime();
        gm->ApplyPassiveEnergyRegenFromElapsedRealTime();
        // Two calls give two warnings; this one is not limited to the first time.
        EXPECT_EQ(log.Count(LogLevel::Warning), 2);
        EXPECT_TRUE(log.Contains("energyRecoveryIntervalMinutes must be > 0; passive energy regen skipped.",
                                 LogLevel::Warning));
        EXPECT_EQ(gm->GetResourceBalance("ENERGY", 0), 3);
        // The getter answers with 30 while the field itself holds zero or less.
        EXPECT_EQ(gm->EnergyRecoveryIntervalMinutes(), 30.0f);
    }
}

TEST_F(EnergyAndDayTest, ReAnchoringMovesAPassedEndToTheNextBoundaryOfItsGrid) {
    TimerManager* timers = MakeTimers();
    GameManager* gm = StartRun();
    gm->_balances["ENERGY"] = 2;
    // One reading of the clock serves the whole test, so the expected ends are exact.
    const int64_t now = Now();
    struct Case {
        int64_t previousEndMinutes, expectedEndMinutes;
    };
    // 10:00 with now 10:47 and 30 min: 11:00.
    for (const Case& c : {Case{-47, 13}, Case{-30, 30}, Case{0, 30}, Case{12, 12}}) {
        // The new end must lie strictly after now: an end 30 minutes ago has a boundary exactly at
        // now and moves on to 30, as does an end at now. An end still ahead, such as 12, stays.
        // The balance of 2 is below the cap, so the timer is wanted at all.
        gm->SyncEnergyRegenTimer(now + c.previousEndMinutes * Minute, now);
        ASSERT_TRUE(timers->GetTimer("energy_regen"));
        EXPECT_EQ((timers->GetTimer("energy_regen")->endsAtUtcTicks - now) / Minute, c.expectedEndMinutes)
            << c.previousEndMinutes;
    }
    // The grid of an end at the first tick of all: its next boundary lies within one interval.
    const int64_t first = std::numeric_limits<int64_t>::min(), interval = 30 * Minute;
    gm->SyncEnergyRegenTimer(first, now);
    const int64_t next = timers->GetTimer("energy_regen")->endsAtUtcTicks;
    EXPECT_GT(next, now);
    EXPECT_LE(next, now + interval);
    // The distance from the first tick is too large for a signed value, so it is taken in unsigned
    // arithmetic. A remainder of 0 means the new end is a whole number of intervals from the old
    // one.
    EXPECT_EQ((static_cast<uint64_t>(next) - static_cast<uint64_t>(first)) % interval, 0u);
}

TEST_F(EnergyAndDayTest, AddEnergyStaysUnderTheCapAndEveryGrantGoesThroughIt) {
    TimerManager* timers = MakeTimers();
    GameManager* gm = StartRun();
    struct Case {
        int64_t energy;
        int add;
        int64_t after;
        bool timerRuns;
    };
    // 6 + 5 stops at 7, and 6 - 2 falls to 4 and starts the timer. Adding 0 to 9 still brings the
    // balance down to 7.
    for (const Case& c : {Case{6, 5, 7, false}, Case{6, -2, 4, true}, Case{9, 0, 7, false}}) {
        gm->_balances["ENERGY"] = c.energy;
        timers->timers.erase("energy_regen");
        Files::Delete(data.File("currency_global_cache.json"));
        gm->AddEnergy(c.add);
        EXPECT_EQ(gm->GetResourceBalance("ENERGY", 0), c.after) << c.energy << " + " << c.add;
        EXPECT_EQ(ProfileFile()["balances"]["ENERGY"], c.after);
        EXPECT_EQ(timers->IsRunning("energy_regen"), c.timerRuns);
    }

    // The free-energy advertisement reward of 50 at 7 with a cap of 7 keeps 7.
    gm->_balances["ENERGY"] = 7;
    GameObject* adObject = GameObject::CreateInactive("Ads");
    auto* ads = adObject->AddComponent<AdManager>();
    adObject->SetActive(true);
    // Added straight to the balance, the reward would give 57.
    ads->GrantReward(AdReason::FreeEnergy, 50);
    EXPECT_EQ(gm->GetResourceBalance("ENERGY", 0), 7);
}

// Both cases start 130 minutes overdue, which is 5 points. From 3 they fill the cap at 7. From a
// cached 0 they give 5, so the scene's default of 2 is neither added nor put in its place.
TEST_F(EnergyAndDayTest, PointsEarnedWhileTheGameWasClosedAreCreditedAtStartUp) {
    struct Case {
        const char* name;
        const char* profileBalances;
        bool anotherTimerSavedFirst;  // the timer store's cleanup dropped the expired entry
        int64_t designerEnergy;       // the scene's default; 0: none
        int64_t energyAfter;
    };
    const Case cases[] = {
        {"the store saved before the refill ran", R"({"ENERGY":3,"GEM":1})", true, 0, 7},
        {"a designer default would have re-anchored the timer", R"({"ENERGY":0,"GEM":1})", false, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("currency_global_cache.json", CacheText(c.profileBalances));
        // An unseeded profile is what lets a designer default replace a cached 0, so the marker
        // written by the previous case's run has to go.
        Files::Delete(data.File("profile_seeded.json"));
        // The expired timer has to be on disk before the timer manager is made.
        WriteFile("timers.json", R"({"energy_regen":{"endsAtUtcTicks":)" + std::to_string(Now() - 130 * Minute) + "}}");
        TimerManager* timers = MakeTimers();
        // Starting any other timer saves the store, and that drops the expired energy entry from
        // it before the campaign manager starts.
        if (c.anotherTimerSavedFirst) timers->StartTimer("market_restock", TimeSpan(10 * Minute));
        GameManager* gm = StartRun([&](GameManager& m) {
            if (c.designerEnergy > 0) m._balances["ENERGY"] = c.designerEnergy;
        });
        EXPECT_EQ(gm->GetResourceBalance("ENERGY", 0), c.energyAfter);
        EXPECT_EQ(ProfileFile()["balances"]["ENERGY"], c.energyAfter);
        EndRun(gm);
        // The next case needs a timer manager of its own that starts from the newly written file.
        Object::Destroy(timers->gameObject());
        Frames(1);
    }
}

// Net coin is income minus army cost minus city cost times the multiplier, which is held between 0
// and 1 and leaves the army cost alone. The first row is 12 - 3.5 - 5 * 0.4 = 6.5, and the tie
// goes to the even 6.
TEST_F(EnergyAndDayTest, NetCoinIsFormedInSinglePrecisionAndRoundedHalfToEven) {
    struct Case {
        float income, army, city, multiplier;
        int64_t net;
    };
    const Case cases[] = {
        {12, 3.5f, 5, 0.4f, 6},    // 12 - 5.5 = 6.5 -> 6
        {12, 2.5f, 0, 0.4f, 10},   // 9.5 -> 10
        {12, 1.5f, 0, 0.4f, 10},   // 10.5 -> 10
        {10, 0, 5, 2.0f, 5},       // the multiplier is at most 1
        {10, 0, 5, -1.0f, 10},     // and at least 0
        {0, 0.5f, 0, 0.4f, 0},     // -0.5 -> 0
        {0, 1.5f, 0, 0.4f, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameManager::DailyNetCoin(c.income, c.army, c.city, c.multiplier), c.net)
            << c.income << " " << c.army << " " << c.city << " x" << c.multiplier;
}

TEST_F(EnergyAndDayTest, AShortageCostsUnitsOncePerShortCurrency) {
    struct LossCase {
        int units, divisor, loss;
    };
    // Units divided by the divisor, rounded half to even: 25 / 10 = 2.5 gives 2, and 35 / 10 = 3.5
    // gives 4. The loss is at least 1, as 3 / 10 shows.
    for (const LossCase& c : {LossCase{25, 10, 2}, LossCase{35, 10, 4}, LossCase{15, 10, 2}, LossCase{3, 10, 1},
                              LossCase{100, 7, 14}})
        EXPECT_EQ(GameManager::ShortageLoss(c.units, c.divisor), c.loss) << c.units << "/" << c.divisor;

    GameManager* gm = StartRun();
    struct Case {
        const char* name;
        // The day's results before clamping. Only a value below 0 counts as short; exactly 0 does
        // not.
        int64_t food, coin;
        int divisor;
        int unitsBefore, unitsAfter;
    };
    // With 25 units and a divisor of 10 each short currency costs 2, so both together leave 21. A
    // divisor of 0 turns the penalty off.
    const Case cases[] = {
        {"both short: the loss twice, both from the count before", -1, -2, 10, 25, 21},
        {"food short only", -1, 0, 10, 25, 23},
        {"coin short only", 4, -3, 10, 3, 2},
        {"nobody short", 0, 0, 10, 25, 25},
        {"no divisor", -1, -1, 0, 25, 25},
        {"an empty army loses nothing", -1, -1, 10, 0, 0},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gm->_testPlayerGarrisonId = "Army" + std::to_string(++run);  // a fresh army each time
        // An army of 0 units is made with no stacks at all, not with a stack of zero warriors.
        Garrison* army = MakeGarrison(gm->_testPlayerGarrisonId, c.unitsBefore > 0 ? std::vector{Stack(UnitClass::Warrior, c.unitsBefore)}
                                                                  : std::vector<GarrisonUnitPtr>{});
        // Gives the new garrison a frame before the penalty is applied to the army.
        Frames(1);
        gm->_armyLossDivisorPerShortage = c.divisor;
        gm->ApplyShortageArmyPenalty(c.food, c.coin);
        EXPECT_EQ(army->GetTotalUnitCount(), c.unitsAfter);
        Object::Destroy(army->gameObject());
        Frames(1);
    }
}

// A party token as the day clock sees it: the player's garrison on an object that walks or stands.
class DayClockTest : public EnergyAndDayTest {
protected:
    // The party link reads this on each call, so a test can stop or start the party at any point.
    bool walking = true;
    Garrison* army = nullptr;

    GameManager* StartWithParty(int warriors) {
        GameManager* gm = StartRun();
        army = MakeGarrison("Player", {Stack(UnitClass::Warrior, warriors)});
        Frames(1);
        // The manager needs this token for the day clock to run; with null it stands still even if
        // the party is reported as walking.
        gm->playerController = army;
        // The function captures the fixture, so it may be called only while the fixture is alive.
        CampaignLinks::Current().isPartyMoving = [this] { return walking; };
        return gm;
    }
};

TEST_F(DayClockTest, ALongFrameSettlesEveryDayItSpansAndCarriesTheSurplus) {
    GameManager* gm = StartWithParty(2);
    int daysEnded = 0, mapRefills = 0;
    EventBusService::OnDayEnd.Add(this, [&] { ++daysEnded; });
    CampaignLinks::Current().notifyInGameDayRollover = [&] { ++mapRefills; };
    gm->inGameDayLengthSeconds = 160;
    gm->_inGameDayRemainingMovementSeconds = 10;
    // Each day that ends adds 160 seconds back, so the time left over counts toward the next day
    // instead of being lost.
    gm->TickInGameDayMovement(400);  // 10 - 400 = -390; -230; -70; then 90 left
    EXPECT_EQ(daysEnded, 3);
    EXPECT_EQ(mapRefills, 3);
    EXPECT_FLOAT_EQ(gm->InGameDayRemainingMovementSeconds(), 90);
    EXPECT_EQ(gm->GetResourceBalance("COIN", 0), 200 - 3);  // 2 warriors cost 1 coin a day
    EXPECT_EQ(gm->GetResourceBalance("FOOD", 0), 80 - 3);
    // The settled balances are already in the world file, with no separate save call.
    EXPECT_EQ(WorldFile()["balances"]["COIN"], 197);
    // The handler refers to a local counter and must be removed before the test returns.
    EventBusService::OnDayEnd.Remove(this);
}

TEST_F(DayClockTest, AStandingPartyNeverEndsADay) {
    GameManager* gm = StartWithParty(2);
    int daysEnded = 0;
    EventBusService::OnDayEnd.Add(this, [&] { ++daysEnded; });
    walking = false;
    const float before = gm->InGameDayRemainingMovementSeconds();
    // At 160 seconds a day this would end dozens of days if the time counted.
    gm->TickInGameDayMovement(10000);
    // The same check through the ordinary frame updates instead of a direct call.
    Frames(600, 1.0f);  // ten minutes of frames
    EXPECT_EQ(daysEnded, 0);
    EXPECT_FLOAT_EQ(gm->InGameDayRemainingMovementSeconds(), before);
    gm->playerController = nullptr;  // no token: the clock stands too, walking or not
    // The party is reported as walking again, so only the missing token can hold the clock.
    walking = true;
    gm->TickInGameDayMovement(10000);
    EXPECT_EQ(daysEnded, 0);
    EventBusService::OnDayEnd.Remove(this);
}

TEST_F(DayClockTest, ARolloverClampsBalancesAtZeroAndTheShortageCostsTheArmy) {
    GameManager* gm = StartWithParty(25);  // 12.5 coin and 12.5 food a day: -12 each (half to even)
    gm->_balances["COIN"] = 3;
    gm->_balances["FOOD"] = 20;
    // Upkeep of 12.5 rounds to the even 12, for coin and for food alike. GEM has no daily change.
    EXPECT_EQ(gm->GetDayDelta("COIN"), -12);
    EXPECT_EQ(gm->GetDayDelta("FOOD"), -12);
    EXPECT_EQ(gm->GetDayDelta("GEM"), 0);
    // COIN goes 3 - 12 = -9 and is stored as 0, while FOOD goes 20 - 12 = 8. The shortage is
    // judged on the -9, since the stored 0 would not count as short.
    gm->ApplyInGameDayRollover();
    EXPECT_EQ(gm->GetResourceBalance("COIN", -1), 0);
    EXPECT_EQ(gm->GetResourceBalance("FOOD", -1), 8);
    EXPECT_EQ(army->GetTotalUnitCount(), 23);  // only coin ran short: 25 / 10 -> 2
    gm->ApplyInGameDayRollover();              // 23 units: 11.5 -> -12 each; food 8 - 12 < 0 too
    EXPECT_EQ(gm->GetResourceBalance("FOOD", -1), 0);
    // Both currencies are short this time: 23 / 10 rounds to 2 for each, so 4 units go and 19
    // remain.
    EXPECT_EQ(army->GetTotalUnitCount(), 19);
    EXPECT_EQ(WorldFile()["balances"]["FOOD"], 0);
}

}  // namespace
}  // namespace vask::test
