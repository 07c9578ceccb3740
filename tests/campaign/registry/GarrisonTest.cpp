// The garrison: its change pipeline, the player's army count, seeding, the daily refill and losses.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "RegistryTestSupport.h"

namespace vask::test {
namespace {

// Puts garrisons through adding, losing, seeding, refilling and loading stacks while a started
// manager is present to take their registrations and saves. SetUp steps a frame before any
// garrison exists, so Start is already behind the manager. A garrison made afterwards has not
// started until the test steps another frame, and several tests depend on which side of that frame
// they act. Changes to the list pass through one pipeline that merges equal stacks, drops empty
// ones and sorts, and Describe shows the result in list order.
class GarrisonTest : public RegistryTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up before a manager can be made.
        RegistryTest::SetUp();
        gm = MakeGameManager();
        Frames(1);
    }
    GameManager* gm = nullptr;
};

TEST_F(GarrisonTest, EqualStacksMergeIntoTheFirstAndTheListIsSorted) {
    Garrison* g = MakeGarrison("g");
    // Kept so that the test can check the identity of the merged stack, not just its sum.
    auto firstWarrior = Stack(UnitClass::Warrior, 3);
    g->garrisonUnits.Add(Stack(UnitClass::Archer, 4));
    g->garrisonUnits.Add(firstWarrior);
    g->garrisonUnits.Add(Stack(UnitClass::Warrior, 2, {0}));  // upgraded: a stack of its own
    g->garrisonUnits.Add(Stack(UnitClass::Warrior, 5));
    // The plain Warriors add up to 3 + 5 = 8 and stand before the upgraded 2. Archers come last
    // although they were added first.
    EXPECT_EQ(Describe(*g), "Warrior 8, Warrior 2, Archer 4");
    EXPECT_EQ(g->garrisonUnits[0], firstWarrior);  // the one that came first keeps the sum
    // A slot holding 0 is a chosen upgrade and counts towards the level; an open slot holds -1.
    EXPECT_EQ(Garrison::GetUnitLevel(g->garrisonUnits[1].get()), 1);
}

TEST_F(GarrisonTest, EmptyStacksGoOnlyOnceThereAreTwoEntries) {
    Garrison* g = MakeGarrison("g");
    // A lone empty stack stays in the list. The next add makes two entries, and that change sweeps
    // it out.
    g->garrisonUnits.Add(Stack(UnitClass::Knight, 0));
    EXPECT_EQ(Describe(*g), "Knight 0");
    g->garrisonUnits.Add(Stack(UnitClass::Archer, 2));
    EXPECT_EQ(Describe(*g), "Archer 2");
}

TEST_F(GarrisonTest, ThePlayerArmyAnnouncesChangesOfItsSizeOnly) {
    // Pairs of the old and the new army size.
    std::vector<std::pair<int, int>> events;
    EventBusService::OnPlayerArmyCountChanged.Add(this, [&](int o, int n) { events.push_back({o, n}); });
    Garrison* player = MakeGarrison("Player", {Stack(UnitClass::Warrior, 3), Stack(UnitClass::Archer, 4)});
    Garrison* other = MakeGarrison("main.x.city", {Stack(UnitClass::Warrior, 3)});
    Frames(1);  // start records the size without an event
    ASSERT_TRUE(player->hasRecordedArmySize());
    EXPECT_TRUE(events.empty());

    // The recorded size is 3 + 4 = 7, so two Knights announce 7 to 9.
    player->garrisonUnits.Add(Stack(UnitClass::Knight, 2));
    other->garrisonUnits.Add(Stack(UnitClass::Knight, 2));  // not the player's: silent
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{7, 9}}));
    // Taking one Archer lowers a count inside a stack and leaves the list itself alone, so the
    // recorded size stays at 9 although 8 are left.
    EXPECT_EQ(player->RemoveUnitsFromArmy(1), 1);  // in place, no stack emptied: silent until the next change
    EXPECT_EQ(events.size(), 1u);
    // Setting the same list again runs the pipeline, which now notices the lost Archer and
    // announces 9 to 8.
    player->UpdateGarrisonUnitList(player->GetGarrisonUnits());
    player->UpdateGarrisonUnitList(player->GetGarrisonUnits());  // same total: silent
    // The last 3 Archers empty their stack. Its removal changes the list, so 8 to 5 is announced
    // at once.
    EXPECT_EQ(player->RemoveUnitsFromArmy(3), 3);  // the Archers go: a change
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{7, 9}, {9, 8}, {8, 5}}));
}

TEST_F(GarrisonTest, WithoutARecordedSizeTheFirstChangeOnlyRecordsIt) {
    int events = 0;
    EventBusService::OnPlayerArmyCountChanged.Add(this, [&](int, int) { ++events; });
    Garrison* player = MakeGarrison("Player");  // not started yet: no size recorded
    // There is no earlier size to compare with, so 3 is recorded silently. The Archer added next
    // makes it 4 and is announced.
    player->garrisonUnits.Add(Stack(UnitClass::Warrior, 3));
    EXPECT_EQ(events, 0);
    player->garrisonUnits.Add(Stack(UnitClass::Archer, 1));
    EXPECT_EQ(events, 1);
}

TEST_F(GarrisonTest, LossesFallOnTheBackOfTheList) {
    struct Case {
        const char* name;
        int remove;
        int removed;
        const char* left;
    };
    // Five losses take all 4 Archers from the back and then 1 Warrior. Asking for 10 removes the 7
    // there are and reports 7, so callers must use the returned count and not the one they asked
    // for.
    for (const Case& c : {Case{"stack emptied then partial", 5, 5, "Warrior 2"}, Case{"more than there is", 10, 7, ""},
                          Case{"nothing asked", 0, 0, "Warrior 3, Archer 4"},
                          Case{"partial", 2, 2, "Warrior 3, Archer 2"}}) {
        Garrison* g = MakeGarrison(std::string("loss ") + c.name, {Stack(UnitClass::Warrior, 3), Stack(UnitClass::Archer, 4)});
        EXPECT_EQ(g->RemoveUnitsFromArmy(c.remove), c.removed) << c.name;
        EXPECT_EQ(Describe(*g), c.left) << c.name;
        // A save is recorded once somebody was lost. The case name is part of the id, so the cases
        // cannot see each other's saves.
        EXPECT_EQ(gm->GetGarrisonSaveData(g->garrisonId) != nullptr, c.removed > 0) << c.name;
    }
}

TEST_F(GarrisonTest, SeedingFromTemplates) {
    using S = SettlementData::SettlementRuntimeGarrisonStack;
    const UnitClassSO* pikeman = ClassOf(UnitClass::Pikeman);
    struct Case {
        const char* name;
        std::vector<S> stacks;
        int fallbackCount;
        const char* expect;
        bool saved;
    };
    // In the first case 4 + 2 Archers merge, which shows that tiers left out equal tiers given as
    // -1. The fallback count steps in when all stacks are empty, so the 9 goes unused there. A
    // None stack keeps its own count of 4 and takes just the class from the fallback.
    std::vector<Case> cases = {
        {"equal stacks merge", {{4, UnitClass::Archer, -1, -1, -1, -1}, {3, UnitClass::Warrior}, {2, UnitClass::Archer}},
         9, "Warrior 3, Archer 6", true},
        {"empty stacks use the fallback", {{0, UnitClass::Archer}, {0, UnitClass::Knight}}, 5, "Pikeman 5", true},
        {"no fallback count leaves it empty", {{0, UnitClass::Archer}}, 0, "", false},
        {"None seeds the fallback class", {{4, UnitClass::None, 1, -1, -1, -1}}, 9, "Pikeman 4", true},
    };
    for (const Case& c : cases) {
        Garrison* g = MakeGarrison(std::string("seed ") + c.name);
        g->SeedFromRuntimeTemplate(&c.stacks, c.fallbackCount, pikeman);
        EXPECT_EQ(Describe(*g), c.expect) << c.name;
        EXPECT_EQ(gm->GetGarrisonSaveData(g->garrisonId) != nullptr, c.saved) << c.name;
    }
    // The tier choices become the first upgrade slots.
    Garrison* g = MakeGarrison("tiers");
    std::vector<S> tiers = {{4, UnitClass::Knight, 1, 0, -1, 2}};
    g->SeedFromRuntimeTemplate(&tiers, 0, pikeman);
    ASSERT_EQ(g->garrisonUnits.Count(), 1);
    // Tiers 1, 0, -1 and 2 fill slots 0 to 3 in order. The -1 leaves slot 2 open, and the other
    // eight slots stay open as well.
    std::vector<int> expect(12, -1);
    expect[0] = 1;
    expect[1] = 0;
    expect[3] = 2;
    EXPECT_EQ(*g->garrisonUnits[0]->unitUpgrades, expect);
    EXPECT_EQ(g->garrisonUnits[0]->unitClass, ClassOf(UnitClass::Knight));
    // Without a fallback class nothing happens at all.
    Garrison* untouched = MakeGarrison("untouched", {Stack(UnitClass::Warrior, 1)});
    // The template's Knights are valid on their own, yet a missing fallback class stops the
    // seeding before the old stacks are touched.
    untouched->SeedFromRuntimeTemplate(&tiers, 5, nullptr);
    EXPECT_EQ(Describe(*untouched), "Warrior 1");
}

TEST_F(GarrisonTest, TheDailyRefillGrowsEachStackByItsShareUpToItsTarget) {
    using S = SettlementData::SettlementRuntimeGarrisonStack;
    struct Case {
        int target;
        int start;  // -1: no stack yet
        int expect;
    };
    // Fraction 0.25: 2.5 rounds to 2 (half to even), 1.5 to 2, anything below 1 becomes 1.
    for (const Case& c : {Case{10, 0, 2}, Case{10, 7, 9}, Case{10, 9, 10}, Case{6, 1, 3}, Case{4, 1, 2}, Case{1, 0, 1},
                          Case{10, -1, 2}, Case{3, -1, 1}}) {
        std::string id = "merc " + std::to_string(c.target) + "/" + std::to_string(c.start);
        Garrison* g = MakeGarrison(id);
        if (c.start >= 0) {
            g->garrisonUnits.Add(Stack(UnitClass::Archer, c.start));
            // With a start of 0 this second add also sweeps out the empty Archer stack, so the
            // refill has to create it anew, as it does for -1.
            g->garrisonUnits.Add(Stack(UnitClass::Warrior, 50));  // a stack the template lacks stays
        }
        std::vector<S> tmpl = {{c.target, UnitClass::Archer}};
        g->RefillMercFromRuntimeTemplate(&tmpl, ClassOf(UnitClass::Warrior), 0.25f);
        GarrisonUnitPtr archers = g->FindStackByClassAndTiers(UnitClass::Archer, GarrisonUnit::NewUpgradeSlots());
        ASSERT_NE(archers, nullptr) << id;
        EXPECT_EQ(archers->unitCount, c.expect) << id;
        if (c.start >= 0) {
            EXPECT_NE(g->FindStackByClassAndTiers(UnitClass::Warrior, GarrisonUnit::NewUpgradeSlots()), nullptr);
        }
    }
    // At or above its target nothing changes and no save is recorded.
    Garrison* full = MakeGarrison("full", {Stack(UnitClass::Archer, 12)});
    std::vector<S> tmpl = {{10, UnitClass::Archer}};
    full->RefillMercFromRuntimeTemplate(&tmpl, ClassOf(UnitClass::Warrior), 0.25f);
    EXPECT_EQ(Describe(*full), "Archer 12");
    EXPECT_EQ(gm->GetGarrisonSaveData("full"), nullptr);
}

TEST_F(GarrisonTest, LoadingASaveSkipsUnknownClassesAndMergesTheRest) {
    Garrison* g = MakeGarrison("g", {Stack(UnitClass::Cavalry, 9)});
    GarrisonSave save;
    // The fields are count, class, upgrade slots and XP. The Archers (class 4) merge to 2 + 1 = 3
    // although one has 5 XP and a single slot, so XP does not keep stacks apart and the short
    // array is padded before comparing. Class 42 is skipped with a warning.
    save.garrisonUnitsSave = std::vector<GarrisonUnitSave>{{2, 4, std::vector<int>(12, -1), 0},
                                                           {3, 42, std::vector<int>(12, -1), 0},
                                                           {1, 4, std::vector<int>{-1}, 5},
                                                           {5, 1, std::vector<int>(12, -1), 0}};
    LogCapture log;
    g->LoadFromSave(&save);
    // The 9 Cavalry are gone: a save replaces the stacks and does not add to them.
    EXPECT_EQ(Describe(*g), "Warrior 5, Archer 3");
    EXPECT_TRUE(log.Contains("Unit class 42 not found for garrison g", LogLevel::Warning));
    EXPECT_EQ(g->garrisonUnits[1]->unitUpgrades->size(), 12u);  // a short array is padded

    GarrisonSave empty;
    // A list that is present but empty is a real state, an army with nobody left, and must clear
    // the garrison.
    empty.garrisonUnitsSave.emplace();
    g->LoadFromSave(&empty);
    EXPECT_EQ(g->GetTotalUnitCount(), 0);
}

TEST_F(GarrisonTest, AStartingGarrisonLoadsItsSavedStacksOrKeepsTheScenes) {
    GarrisonSave save;
    save.garrisonUnitsSave = std::vector<GarrisonUnitSave>{{7, 3, std::vector<int>(12, -1), 0}};
    // Recorded before the garrison exists, because the garrison looks for its save when it starts.
    gm->SetSaveGarrisonData("saved", save);
    Garrison* saved = MakeGarrison("saved", {Stack(UnitClass::Warrior, 1)});
    Garrison* fresh = MakeGarrison("fresh", {Stack(UnitClass::Warrior, 1)});
    Frames(1);
    EXPECT_EQ(Describe(*saved), "Cavalry 7");
    EXPECT_EQ(Describe(*fresh), "Warrior 1");
    EXPECT_EQ(gm->GetGarrison("saved"), saved);

    // The scene's stacks come back as fresh copies.
    saved->LoadSceneDefaultNoSave();
    EXPECT_EQ(Describe(*saved), "Warrior 1");
}

// The scene's stacks as authored may repeat a class and come in any order; brought back, they go
// through the same merge and sort as any change, on copies that leave the authored ones intact.
TEST_F(GarrisonTest, SceneDefaultsComeBackMergedAndSortedOnFreshCopies) {
    int events = 0;
    EventBusService::OnPlayerArmyCountChanged.Add(this, [&](int, int) { ++events; });
    Garrison* player = MakeGarrison("Player", {Stack(UnitClass::Archer, 2), Stack(UnitClass::Warrior, 1),
                                               Stack(UnitClass::Warrior, 3), Stack(UnitClass::Knight, 0)});
    Frames(1);
    // The size recorded at the start is 2 + 1 + 3 + 0 = 6, so this announces 6 to 9 and uses up
    // the one expected event.
    player->UpdateGarrisonUnitList({Stack(UnitClass::Cavalry, 9)});
    ASSERT_EQ(events, 1);
    // The second round shows that the authored stacks are untouched. Had the first merge raised
    // the authored Warrior 1 to 4, this round would give 4 + 3 = 7.
    for (int round = 0; round < 2; ++round) {
        player->LoadSceneDefaultNoSave();
        EXPECT_EQ(Describe(*player), "Warrior 4, Archer 2") << "round " << round;
    }
    EXPECT_EQ(events, 1) << "the size is recorded afresh, not announced";
    // The reload recorded 6 again without an event, so the Pikeman makes it 7 and is announced.
    player->garrisonUnits.Add(Stack(UnitClass::Pikeman, 1));
    EXPECT_EQ(events, 2);
}

// Counts read from a save can be as large as an int holds; merging and totals stop there.
TEST_F(GarrisonTest, HugeSavedCountsMergeAndAddUpWithoutWrapping) {
    constexpr int Max = std::numeric_limits<int>::max();
    Garrison* g = MakeGarrison("g", {Stack(UnitClass::Archer, Max)});
    Frames(1);
    // The plain sum of the two would overflow an int, so the merged stack stays at the maximum.
    g->garrisonUnits.Add(Stack(UnitClass::Archer, Max));
    EXPECT_EQ(Describe(*g), "Archer " + std::to_string(Max));
    g->garrisonUnits.Add(Stack(UnitClass::Warrior, Max));
    // Two full stacks of different classes cannot merge, so here it is the adding up of the total
    // that has to stop at the limit.
    EXPECT_EQ(g->GetTotalUnitCount(), Max);
}

TEST_F(GarrisonTest, RuntimeIdsAreTrimmedAndBlankOnesIgnored) {
    Garrison* g = MakeGarrison("generated");
    // The trimmed id must reach both the garrison and its PersistentId, or the two would name
    // different garrisons.
    g->SetRuntimeId("  main.ctr_beliza.city ");
    EXPECT_EQ(g->garrisonId, "main.ctr_beliza.city");
    EXPECT_EQ(g->GetComponent<PersistentId>()->Id(), "main.ctr_beliza.city");
    // Spaces alone trim to nothing, and the id set before is kept instead of being blanked.
    g->SetRuntimeId("   ");
    EXPECT_EQ(g->garrisonId, "main.ctr_beliza.city");
}

}  // namespace
}  // namespace vask::test
