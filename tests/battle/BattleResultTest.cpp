// The end of a battle: the win check (a simultaneous wipe is a victory), the result's reward lines,
// and the casualties written back into the live garrisons.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "core/EventBusService.h"

namespace vask::test {
namespace {

using Relationships::RelationshipType;

// Adds to the battle fixture a record of each raised battle end, so a test can check both what a
// result holds and that it was raised once.
class BattleResultTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        EventBusService::BattleEnd.Add(this, [this](const BattleResult& r) {
            // Stored as a copy, so it can be read after the event has returned.
            results.push_back(r);
        });
    }
    // Builds the rosters from the live garrisons and passes the ids along, so that the result can
    // name them and the casualties find their way back.
    bool StartFromGarrisons(const std::string& playerId = "Player", const std::string& enemyId = "enemy") {
        return Start(BattleRosterSnapshot::FromGarrisonDeployable(playerId),
                     BattleRosterSnapshot::FromGarrisonDeployable(enemyId), playerId, enemyId);
    }
    // Kills n soldiers of the side whose origin is the given stack.
    void KillFromStack(RelationshipType side, int stack, int n) {
        // The list is searched again for each kill because a death changes it. The hit is made
        // after the inner loop for the same reason.
        for (int killed = 0; killed < n;) {
            BattleWarrior* victim = nullptr;
            for (BattleWarrior* w : bm->AllNPCs[side]) {
                BattleUnitOrigin o;
                if (w->TryGetBattleOrigin(o) && o.StackIndex == stack) victim = w;
            }
            // Fails when fewer than n soldiers of that stack are on the field. An assert in a
            // helper leaves only the helper, so the test itself goes on.
            ASSERT_NE(victim, nullptr);
            victim->GetAttacked(1'000'000);
            ++killed;
        }
    }
    // Writes the lines in their order as one string, such as \"Unit -3, COIN 4\", so that order,
    // amounts and left-out lines are compared at once.
    static std::string Lines(const BattleResult& r) {
        std::string out;
        for (const auto& line : r.rewards) {
            if (!out.empty()) out += ", ";
            out += (line.rewardType == BattleRewardType::Unit ? std::string("Unit") : line.data) + " " +
                   std::to_string(line.amount);
        }
        return out;
    }
    std::vector<BattleResult> results;
};

TEST_F(BattleResultTest, RewardLinesByOutcome) {
    struct Case {
        const char* name;
        int enemies;
        float coinShare;      // of the enemy's daily upkeep (0.5 coin a warrior)
        int alliesLost;       // before the end
        bool defeat;          // every ally dies after `enemiesKilled` enemies fell
        int enemiesKilled;
        bool energyCost;
        int64_t gems;
        const char* lines;
    };
    // Coins are upkeep times share, rounded to the nearest whole: 7 * 0.5 * 0.7 = 2.45 gives 2,
    // and 10 * 0.5 * 0.7 = 3.5 gives 4. Lines that would be zero are left out. In the first defeat
    // an energy cost and a coin share are set, yet neither is listed.
    const Case cases[] = {
        {"7 at 0.35 coin each: 2 coins, no XP", 7, 0.7f, 0, false, 7, false, 0, "COIN 2"},
        {"10 at 0.35 coin each: 4 coins, 1 XP", 10, 0.7f, 0, false, 10, false, 0, "COIN 4, XP 1"},
        {"losses, energy and gems", 10, 0.7f, 3, false, 10, true, 5, "Unit -3, ENERGY -1, COIN 4, XP 1, GEM 5"},
        {"a defeat pays XP and gems only", 12, 2.6f, 0, true, 10, true, 5, "Unit -6, XP 2, GEM 5"},
        {"a defeat with nothing killed", 4, 0.7f, 0, true, 0, false, 0, "Unit -6"},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Fresh ids each round: a garrison loads the save its predecessor of the same id left.
        std::string playerId = "player" + std::to_string(round), enemyId = "enemy" + std::to_string(round++);
        MakeGarrison(playerId, {Stack(UnitClass::Warrior, 6)});
        MakeGarrison(enemyId, {Stack(UnitClass::Warrior, c.enemies)});
        Frames(1);
        bm->winCoinRewardFromEnemyUpkeepMultiplier = c.coinShare;
        bm->winGemReward = c.gems;
        // Set again each round, since it refers to that round's case and enemy id.
        BattleManager::battleAgainstEnemyRequiresEnergy = [&c, enemyId](const std::string& id) {
            return c.energyCost && id == enemyId;
        };
        int64_t gemsBefore = gm->GetResourceBalance("GEM", 0);
        ASSERT_TRUE(StartFromGarrisons(playerId, enemyId)) << c.name;
        bm->BeginCombat();
        // Allies fall first, while all enemies still stand, because the last enemy's death ends
        // the battle and later losses would not count.
        KillFromStack(RelationshipType::Ally, 0, c.alliesLost);
        KillFromStack(RelationshipType::Enemy, 0, c.enemiesKilled);
        // In a defeat some enemies are still alive at this point, so the sixth ally's death
        // decides the battle.
        if (c.defeat) Kill(RelationshipType::Ally, 6);
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0].outcome, c.defeat ? BattleOutcome::Defeat : BattleOutcome::Victory) << c.name;
        EXPECT_EQ(Lines(results[0]), c.lines) << c.name;
        EXPECT_EQ(results[0].PlayerGarrisonId, playerId);
        EXPECT_EQ(results[0].EnemyGarrisonId, enemyId);
        EXPECT_EQ(results[0].WorldId, "default");
        EXPECT_EQ(gm->GetResourceBalance("GEM", 0), gemsBefore) << "the result applies nothing itself";
        EXPECT_FALSE(bm->IsInPlanningPhase());
        EXPECT_FALSE(bm->_battleMap->activeSelf());
        // Emptied so that the check for exactly one result holds in the next round too.
        results.clear();
        Object::Destroy(gm->GetGarrison(playerId)->gameObject());
        Object::Destroy(gm->GetGarrison(enemyId)->gameObject());
        Frames(1);
    }
}

TEST_F(BattleResultTest, ASimultaneousWipeIsAVictory) {
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 1}}, "Player"), Roster({{UnitClass::Warrior, 1}}, "enemy")));
    bm->BeginCombat();
    // The last ally is already off the field when the last enemy's death is checked.
    BattleWarrior* ally = bm->AllNPCs[RelationshipType::Ally].front();
    // The ally is taken off by hand, not killed, because its death would run the win check while
    // the enemy still stands and end in a defeat.
    bm->AllNPCs[RelationshipType::Ally].clear();
    bm->ReturnToPool(ally);
    // Now both sides are empty when the check runs, and the empty enemy side is what decides.
    Kill(RelationshipType::Enemy, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, BattleOutcome::Victory);
    EXPECT_TRUE(bm->PlayerWon());
    EXPECT_TRUE(bm->IsBattleEnded());
    // Nothing more happens once the battle is decided.
    bm->CheckForWin();
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(BattleResultTest, CasualtiesReachTheirStacksAndEmptyStacksGo) {
    // The garrison keeps its stacks sorted; read the order it chose.
    Garrison* player = MakeGarrison("Player", {Stack(UnitClass::Warrior, 3), Stack(UnitClass::Archer, 4),
                                               Stack(UnitClass::Knight, 2)});
    MakeGarrison("enemy", {Stack(UnitClass::Warrior, 5)});
    Frames(1);
    // Stack numbers refer to the garrison's own order, so the sizes are read back from it and not
    // taken from the call above.
    std::vector<int> before;
    for (auto& s : player->GetGarrisonUnits()) before.push_back(s->unitCount);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(StartFromGarrisons());
    bm->BeginCombat();
    KillFromStack(RelationshipType::Ally, 0, before[0]);  // the whole first stack
    // Still number 2 although the first stack has been wiped out: the numbers are those of the
    // battle's start and do not move up.
    KillFromStack(RelationshipType::Ally, 2, 1);
    KillFromStack(RelationshipType::Enemy, 0, 2);
    EXPECT_EQ(bm->allyStackCasualties().at(2), 1);
    // Changed in the middle of the battle and still obeyed, as the casualties are written back
    // only at its end.
    bm->applyEnemyCasualtiesToGarrison = false;
    Kill(RelationshipType::Enemy, 3);
    ASSERT_EQ(results.size(), 1u);
    std::vector<GarrisonUnitPtr> after = player->GetGarrisonUnits();
    ASSERT_EQ(after.size(), 2u);  // the emptied stack is gone
    int total = 0;
    for (auto& s : after) total += s->unitCount;
    // The first stack is gone and the third has lost one, so what remains is the second and third
    // stacks less one.
    EXPECT_EQ(total, before[1] + before[2] - 1);
    EXPECT_EQ(Describe(*gm->GetGarrison("enemy")), "Warrior 5");  // the enemy keeps its soldiers
    // Eight characters cover \"Unit -\", one digit and the comma. That holds because the loss is
    // at most 4 + 1 = 5.
    EXPECT_EQ(Lines(results[0]).substr(0, 8), "Unit -" + std::to_string(before[0] + 1) + ",");

    // Out-of-range stacks are ignored; an unknown garrison is a warning.
    BattleManager::ApplyStackCasualties("enemy", {{0, 5}, {9, 1}});
    EXPECT_EQ(Describe(*gm->GetGarrison("enemy")), "");
    LogCapture log;
    BattleManager::ApplyStackCasualties("gone", {{0, 1}});
    EXPECT_TRUE(log.Contains("ApplyStackCasualties: no garrison for id 'gone'.", LogLevel::Warning));
}

// The battle remembers the world it began in. If another is active at the end, the garrisons found
// by id may belong to that one, so no losses are written.
TEST_F(BattleResultTest, AResultOfAnotherWorldIsNotWrittenBack) {
    MakeGarrison("Player", {Stack(UnitClass::Warrior, 2)});
    MakeGarrison("enemy", {Stack(UnitClass::Warrior, 2)});
    Frames(1);
    ASSERT_TRUE(StartFromGarrisons());
    bm->BeginCombat();
    // Switched after combat has begun, so only the end of the battle sees the difference.
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    LogCapture log;
    Kill(RelationshipType::Enemy, 2);
    EXPECT_TRUE(log.Contains("Battle casualties skipped: active world 'europe' does not match battle world 'default'.",
                             LogLevel::Error));
    // Both enemies died in the battle, yet the garrison still has its 2 warriors.
    EXPECT_EQ(Describe(*gm->GetGarrison("enemy")), "Warrior 2");
}

}  // namespace
}  // namespace vask::test
