// The fair roster queue: its order and ties, the queue operations, previews, validation, the
// builders from live garrisons and the enemy sources.
#include <gtest/gtest.h>

#include "battle/BattleRosterSnapshot.h"
#include "campaign/CampaignTestSupport.h"
#include "campaign/registry/RegistryTestSupport.h"

namespace vask::test {
namespace {

// Each test gets a fresh fake campaign manager with one class record per unit class, so the
// builders can resolve classes without a scene. Stack makes the input and Order turns the result
// into a short string to compare.
class RosterTest : public ::testing::Test {
protected:
    RosterTest() {
        for (UnitClass c : AllUnitClasses) {
            classes[c] = std::make_unique<UnitClassSO>();
            // The manager stores plain pointers here; the classes map owns the records and keeps
            // them alive for the whole test.
            gm.classes[c] = classes[c].get();
        }
    }
    GarrisonUnitPtr Stack(UnitClass c, int count) {
        auto u = std::make_shared<GarrisonUnit>();
        u->unitCount = count;
        u->unitClassEnum = c;
        // A None stack carries no class record, so it stands for units that cannot be deployed
        // whatever their count.
        u->unitClass = c == UnitClass::None ? nullptr : classes[c].get();
        return u;
    }
    // "W0 W1 A0" : class initial and index in stack of each remaining entry.
    static std::string Order(const BattleRosterSnapshot& s) {
        std::string out;
        // Starting at nextIndex leaves out consumed entries, so the same helper shows the queue
        // shrinking after a dequeue.
        for (int i = s.nextIndex(); i < s.TotalEntries(); ++i) {
            const auto& e = s.entries()[i];
            if (!out.empty()) out += " ";
            out += std::string(UnitClassName(e.Unit->unitClassEnum)).substr(0, 1) + std::to_string(e.Origin.IndexInStack);
        }
        return out;
    }
    FakeCampaignManager gm;
    std::map<UnitClass, std::unique_ptr<UnitClassSO>> classes;
};

TEST_F(RosterTest, FairOrderSpreadsEveryStackOverTheQueue) {
    struct Case {
        const char* name;
        std::vector<std::pair<UnitClass, int>> stacks;
        const char* order;
    };
    // The expected orders fit placing entry i of a stack of n at (i + 0.5) / n and sorting by
    // that. For Warrior 3 and Archer 1 the places are 1/6, 1/2, 5/6 and 1/2; the tie at 1/2 goes
    // to the earlier stack, giving W0 W1 A0 W2.
    const Case cases[] = {
        {"tie goes to the lower stack", {{UnitClass::Warrior, 3}, {UnitClass::Archer, 1}}, "W0 W1 A0 W2"},
        {"equal stacks alternate", {{UnitClass::Warrior, 2}, {UnitClass::Knight, 2}}, "W0 K0 W1 K1"},
        {"empty and None stacks add nothing",
         {{UnitClass::Warrior, 0}, {UnitClass::None, 4}, {UnitClass::Archer, 2}},
         "A0 A1"},
        {"three stacks", {{UnitClass::Cavalry, 1}, {UnitClass::Warrior, 4}, {UnitClass::Archer, 2}},
         "W0 A0 W1 C0 W2 A1 W3"},
    };
    for (const Case& c : cases) {
        std::vector<GarrisonUnitPtr> stacks;
        for (auto [cls, n] : c.stacks) stacks.push_back(Stack(cls, n));
        // Every case also ends with a null stack, which the builder must skip without changing the
        // order.
        stacks.push_back(nullptr);
        auto snap = BattleRosterSnapshot::FromGarrisonUnitsDeployable("g", stacks);
        EXPECT_EQ(Order(*snap), c.order) << c.name;
        // Compared by pointer: a built snapshot must be an object of its own and not the shared
        // Empty() one, since dequeuing changes its state.
        EXPECT_NE(snap, BattleRosterSnapshot::Empty()) << c.name;
    }
    // Origins name the stack's place in the given list, and each unit is a private copy.
    std::vector<GarrisonUnitPtr> stacks{Stack(UnitClass::None, 2), Stack(UnitClass::Archer, 1)};
    auto snap = BattleRosterSnapshot::FromGarrisonUnitsDeployable("g", stacks);
    ASSERT_EQ(snap->TotalEntries(), 1);
    // The None stack at index 0 adds no entry but still counts as a position, so the archer's
    // origin says stack 1, unit 0.
    EXPECT_EQ(snap->entries()[0].Origin, (BattleUnitOrigin{"g", 1, 0}));
    EXPECT_NE(snap->entries()[0].Unit, stacks[1]);
    EXPECT_EQ(snap->entries()[0].Unit->unitCount, 1);
    // No id or no stacks: an empty snapshot of its own.
    EXPECT_EQ(BattleRosterSnapshot::FromGarrisonUnitsFair("", stacks, nullptr)->TotalEntries(), 0);
}

TEST_F(RosterTest, QueueOperationsPreviewAndRestore) {
    std::vector<GarrisonUnitPtr> stacks{Stack(UnitClass::Warrior, 3), Stack(UnitClass::Archer, 1)};
    auto snap = BattleRosterSnapshot::FromGarrisonUnitsDeployable("g", stacks);  // W0 W1 A0 W2
    // The requested count is clamped: zero and negative give an empty preview, and 99 gives just
    // the 4 entries that exist.
    EXPECT_EQ(snap->PreviewNextEntries(0)->TotalEntries(), 0);
    EXPECT_EQ(snap->PreviewNextEntries(-3)->TotalEntries(), 0);
    EXPECT_EQ(snap->PreviewNextEntries(99)->TotalEntries(), 4);

    BattleRosterSpawnEntry e;
    ASSERT_TRUE(snap->TryDequeue(e));
    // A preview starts at the front of what remains, so W0 is already gone. It is a separate
    // snapshot, and the count of 3 below shows that taking it consumed nothing.
    EXPECT_EQ(Order(*snap->PreviewNextEntries(2)), "W1 A0");
    EXPECT_EQ(snap->RemainingCount(), 3);
    snap->RestoreToFront(e);
    EXPECT_EQ(snap->RemainingCount(), 4);
    // Restoring inserts a new entry at the front and does not rewind the queue: the consumed W0
    // stays in the list, so 1 consumed plus 4 remaining makes 5.
    EXPECT_EQ(snap->TotalEntries(), 5);
    BattleRosterSpawnEntry again;
    ASSERT_TRUE(snap->TryDequeue(again));
    // The restored entry comes back with the very same unit object, not a fresh copy.
    EXPECT_EQ(again.Unit, e.Unit);
    snap->RestoreToFront({});  // an entry without a unit is ignored
    EXPECT_EQ(snap->RemainingCount(), 3);

    // Remaining: W1 A0 W2. Matching the third removes it; the front stays the front.
    ASSERT_TRUE(snap->TryDequeueMatching(
        [](const BattleRosterSpawnEntry& x) { return x.Origin.IndexInStack == 2; }, e));
    EXPECT_EQ(e.Origin.IndexInStack, 2);
    EXPECT_EQ(Order(*snap), "W1 A0");
    // A search without a match returns false and also clears the entry passed in, which still held
    // W2 from the call before.
    EXPECT_FALSE(snap->TryDequeueMatching([](const BattleRosterSpawnEntry&) { return false; }, e));
    EXPECT_FALSE(e.Unit);
    // The failed search left the queue alone, so W1 is next.
    ASSERT_TRUE(snap->TryDequeue(e));
    EXPECT_EQ(e.Origin.IndexInStack, 1);
    // Absolute lookups still see consumed entries.
    ASSERT_TRUE(snap->TryGetEntryAt(0, e));
    EXPECT_EQ(e.Origin.IndexInStack, 0);
    // Valid indexes end at TotalEntries() - 1.
    EXPECT_FALSE(snap->TryGetEntryAt(snap->TotalEntries(), e));
    // This takes A0, the last one left; from here both dequeue and peek report failure.
    ASSERT_TRUE(snap->TryDequeue(e));
    EXPECT_FALSE(snap->TryDequeue(e));
    EXPECT_FALSE(snap->TryPeek(e));
    EXPECT_EQ(snap->RemainingCount(), 0);
}

TEST_F(RosterTest, ValidationNamesTheFirstClassWithoutATemplate) {
    // The fair order here is W0 P0 W1, so the class without a template sits in the middle of the
    // queue.
    std::vector<GarrisonUnitPtr> stacks{Stack(UnitClass::Warrior, 2), Stack(UnitClass::Pikeman, 1)};
    auto snap = BattleRosterSnapshot::FromGarrisonUnitsDeployable("g", stacks);
    // Starts as a real class so that the reset to None on success can be seen.
    UnitClass bad = UnitClass::Warrior;
    EXPECT_TRUE(snap->ValidateAllEntriesHaveConfiguredTemplate([](UnitClass) { return true; }, bad));
    EXPECT_EQ(bad, UnitClass::None);
    EXPECT_FALSE(snap->ValidateAllEntriesHaveConfiguredTemplate(
        [](UnitClass c) { return c != UnitClass::Pikeman; }, bad));
    EXPECT_EQ(bad, UnitClass::Pikeman);
    // Built directly from an entry, because the garrison builder skips null stacks and would not
    // produce a null unit.
    BattleRosterSnapshot broken({BattleRosterSpawnEntry{nullptr, {"g", 0, 0}}});
    LogCapture log;
    // The predicate accepts every class, so only the null unit can make this fail.
    EXPECT_FALSE(broken.ValidateAllEntriesHaveConfiguredTemplate([](UnitClass) { return true; }, bad));
    EXPECT_TRUE(log.Contains("BattleRosterSnapshot: roster entry has null unit.", LogLevel::Error));
}

class RosterGarrisonTest : public RegistryTest {};

TEST_F(RosterGarrisonTest, LiveGarrisonsCountsAndEnemySources) {
    MakeGameManager();
    Frames(1);
    // The None stack must not count: the garrison holds 8 units but only 5 can be deployed.
    MakeGarrison("city", {Stack(UnitClass::Warrior, 5), Stack(UnitClass::None, 3)});
    // Registered, yet with nothing to deploy, which is a different case from the unknown id below.
    MakeGarrison("hollow", {Stack(UnitClass::None, 3)});
    Frames(1);
    EXPECT_EQ(BattleRosterSnapshot::CountDeployableUnitsInGarrison("city"), 5);
    EXPECT_EQ(BattleRosterSnapshot::CountDeployableUnitsInGarrison("nowhere"), 0);
    EXPECT_EQ(BattleRosterSnapshot::FromGarrisonDeployable("city")->RemainingCount(), 5);

    LogCapture log;
    // An unknown id gives the shared Empty() snapshot itself, checked by pointer, together with a
    // warning.
    EXPECT_EQ(BattleRosterSnapshot::FromGarrisonDeployable("nowhere"), BattleRosterSnapshot::Empty());
    EXPECT_TRUE(log.Contains("BattleRosterSnapshot.FromGarrisonDeployable: no garrison registered for id 'nowhere'.",
                             LogLevel::Warning));

    BattleRosterSnapshotPtr snap;
    EXPECT_TRUE(CityEnemyRosterSource("city").TryBuildSnapshot(snap));
    EXPECT_EQ(snap->RemainingCount(), 5);
    // A source reports failure when its garrison has no deployable unit, even though the garrison
    // exists. The snapshot left in snap is still not the shared Empty() one.
    EXPECT_FALSE(TestSceneGarrisonEnemySource("hollow").TryBuildSnapshot(snap));
    EXPECT_NE(snap, BattleRosterSnapshot::Empty());
    EXPECT_FALSE(CityEnemyRosterSource("nowhere").TryBuildSnapshot(snap));
}

}  // namespace
}  // namespace vask::test
