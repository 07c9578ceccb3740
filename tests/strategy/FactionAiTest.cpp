// The faction AI's decisions: the decision day each outcome leaves, the gate that keeps the player out
// of the early game, target choice with its ties and required advantage, travel days, army sizes.
#include <gtest/gtest.h>

#include <functional>

#include "StrategicWorld.h"

namespace vask::test {
namespace {

using Ai = DiplomacyService::FactionAiService;

// Tests share one pattern: build a map, put the factions to rest with Quiet, then wake Sands alone
// by making its decision day due and calling EvaluateFaction. The helpers all work on the one
// save, so anything a test changes stays changed until it is set back.
class FactionAiTest : public StrategyWorld {
protected:
    // Sands rich at the origin; weaker Centerals and Tundras towns; four player towns.
    void BuildWorld() {
        Build({{"test.sands", OwnerType::Sands, 300, {0, 0, 0}},
               {"test.ctr", OwnerType::Centerals, 10, {20, 0, 0}},
               {"test.tun", OwnerType::Tundras, 10, {40, 0, 0}},
               {"test.p1", OwnerType::Player, 10, {0, 20, 0}},
               {"test.p2", OwnerType::Player, 10, {0, 22, 0}},
               {"test.p3", OwnerType::Player, 10, {0, 24, 0}},
               {"test.p4", OwnerType::Player, 10, {0, 26, 0}}});
        // A resting world is the baseline, so relations and decision days have to be set after
        // BuildWorld; set earlier, they would be overwritten here.
        Quiet();
    }
    // Every faction waits; nothing marches.
    static void Quiet() {
        for (FactionRuntimeSave& f : Save()->factions) f.nextDecisionDay = 100000;
        Save()->activeCampaigns.clear();
        Save()->activeSieges.clear();
        for (DiplomacyPairSave& p : Save()->pairs) p.relation = Relation::Peace;
    }
    // Hands back a reference into the save, so the same call both sets the decision day and reads
    // what the AI left there.
    static int& NextDay(OwnerType faction) { return Ai::GetOrCreateFactionRuntime(Save(), faction).nextDecisionDay; }
    // Expected days are drawn with the same key text and range as the AI's own, so the rows need
    // no hard-coded results. The key carries faction, reason and day.
    static int Key(const std::string& key, int min, int max) { return DiplomacyService::StableRange(key, min, max); }
    // A thousand Warriors are 10000 power at 10 each, which calls for an attack of 11500. An
    // income of 300 buys nowhere near that, so the settlement drops out as a target.
    void MakeStrong(const std::string& id) { SetGarrison(id, Warriors(1000)); }
};

TEST_F(FactionAiTest, EachOutcomeOfTheDayLeavesItsDecisionDay) {
    BuildWorld();
    // Setup and expected day are functions because they must run inside the loop, after the world
    // has been reset for their row.
    struct Row {
        const char* name;
        int nextBefore;
        std::function<void()> setup;
        std::function<int()> expectedNext;
        int campaigns;
        Relation withCenterals;
    };
    // The day is also written into the rows as the 3 in the keys and sums and as the 4 that means
    // tomorrow, so changing it means changing those too.
    const int day = 3;  // the player's gate is still shut
    const std::vector<Row> rows = {
        {"not yet due", 4, [] {}, [] { return 4; }, 0, Relation::Peace},
        {"army limit reached", day, [] { Launch(OwnerType::Sands, "test.ctr", 10, 3); }, [] { return 4; }, 1,
         Relation::Peace},
        {"launch against a war target", day, [] { SetRelation(OwnerType::Sands, OwnerType::Centerals, Relation::War); },
         [] { return 3 + Key("Sands:after_launch:3", 3, 6); }, 1, Relation::War},
        {"war declared and launched", day, [this] { MakeStrong("test.tun"); },
         [] { return 3 + Key("Sands:after_launch:3", 3, 6); }, 1, Relation::War},
        {"war declared, no launch", day,
         [this] {
             // With Tundras out of reach, Centerals is chosen while it holds 10 Warriors. The
             // handler then raises it to 1000 between the declaration and the launch, so the war
             // stands, no army leaves and the decision day stays at 3.
             MakeStrong("test.tun");
             EventBusService::OnDiplomacyWarDeclared.Add(this, [this](const DiplomacyRelationChange&) { MakeStrong("test.ctr"); });
         },
         [] { return 3; }, 0, Relation::War},
        {"no defender", day, [this] { MakeStrong("test.ctr"); MakeStrong("test.tun"); },
         [] { return 3 + Key("Sands:idle:3", 2, 5); }, 0, Relation::Peace},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Quiet();
        // A handler left by an earlier row would strengthen test.ctr again in the next one. The
        // garrisons are reset below for the same reason, as Quiet does not touch them.
        EventBusService::OnDiplomacyWarDeclared.Clear();
        SetGarrison("test.ctr", Warriors(10));
        SetGarrison("test.tun", Warriors(10));
        Save()->currentDay = day;
        // Has to follow Quiet, which pushes every faction's day far into the future.
        NextDay(OwnerType::Sands) = row.nextBefore;
        row.setup();
        Ai::EvaluateFaction(Save(), OwnerType::Sands);
        EXPECT_EQ(NextDay(OwnerType::Sands), row.expectedNext());
        EXPECT_EQ(CampaignCount(), row.campaigns);
        EXPECT_EQ(RelationOf(OwnerType::Sands, OwnerType::Centerals), row.withCenterals);
        // The player is not drawn in before its gate opens.
        EXPECT_EQ(RelationOf(OwnerType::Sands, OwnerType::Player), Relation::Peace);
    }
    // The handler captures this fixture, so none may outlive the test, even if the row that adds
    // it is moved to the end.
    EventBusService::OnDiplomacyWarDeclared.Clear();
}

TEST_F(FactionAiTest, ThePlayerIsLeftAloneBeforeDayFiveAndBelowFourSettlements) {
    BuildWorld();
    // With both rivals too strong, the player's towns are the only ones Sands can beat, so a
    // campaign appears exactly when the gate is open.
    MakeStrong("test.ctr");
    MakeStrong("test.tun");
    struct Case { const char* name; int day; bool fourTowns; bool alreadyAtWar; bool targeted; };
    for (Case c : {Case{"day 4, no war", 4, true, false, false}, Case{"day 4, at war", 4, true, true, false},
                   Case{"day 5, no war", 5, true, false, true}, Case{"day 5, at war", 5, true, true, true},
                   Case{"three towns", 12, false, true, false}}) {
        SCOPED_TRACE(c.name);
        Quiet();
        State("test.p4")->ownerType = c.fourTowns ? OwnerType::Player : OwnerType::Centerals;
        // The town that changes hands must also be strong, or Sands would march on it as a
        // Centerals target and the campaign count would no longer speak for the player.
        if (!c.fourTowns) MakeStrong("test.p4");
        if (c.alreadyAtWar) SetRelation(OwnerType::Sands, OwnerType::Player, Relation::War);
        Save()->currentDay = c.day;
        NextDay(OwnerType::Sands) = c.day;
        EXPECT_EQ(Ai::CanAiTargetPlayer(), c.day >= 5 && c.fourTowns);
        Ai::EvaluateFaction(Save(), OwnerType::Sands);
        // A shut gate stops the march but does not end a war: on day 4 an existing war stays War
        // with no campaign.
        EXPECT_EQ(RelationOf(OwnerType::Sands, OwnerType::Player), c.targeted || c.alreadyAtWar ? Relation::War : Relation::Peace);
        // Stops the test here on a mismatch, because the next line reads the first campaign.
        ASSERT_EQ(CampaignCount(), c.targeted ? 1 : 0);
        if (c.targeted) { EXPECT_EQ(Save()->activeCampaigns[0].targetOwnerAtLaunch, OwnerType::Player); }
    }
}

TEST_F(FactionAiTest, TheBestTargetIsWeakNearAndRichAndTheEarlierWinsATie) {
    Build({{"test.sands", OwnerType::Sands, 300, {0, 0, 0}},
           {"test.ctr", OwnerType::Centerals, 10, {10, 0, 0}},
           {"test.tun", OwnerType::Tundras, 10, {-10, 0, 0}}});
    SettlementController* source = settlements.at("test.sands");
    SettlementState* best = nullptr;
    // Tundras is listed first while test.ctr was built first, so the tie below shows that the
    // order of this list does not decide.
    const std::vector<OwnerType> both = {OwnerType::Tundras, OwnerType::Centerals};
    ASSERT_TRUE(Ai::TrySelectTarget(source, OwnerType::Sands, both, 1000, best));
    EXPECT_EQ(best->settlementId, "test.ctr");  // equal scores: the registry's earlier one
    // Only 0.01 nearer, yet enough to win: scores are compared without a tolerance, and the
    // distance comes from the current position.
    settlements.at("test.tun")->transform().SetPosition({-9.99f, 0, 0});
    ASSERT_TRUE(Ai::TrySelectTarget(source, OwnerType::Sands, both, 1000, best));
    EXPECT_EQ(best->settlementId, "test.tun");
    // The attacker's own settlements and owners outside the set are never targets.
    EXPECT_FALSE(Ai::TrySelectTarget(source, OwnerType::Sands, {OwnerType::Sands, OwnerType::Leftens}, 1000, best));
    EXPECT_FALSE(Ai::TrySelectTarget(nullptr, OwnerType::Sands, both, 1000, best));
}

TEST_F(FactionAiTest, AnArmyNeedsTheRequiredAdvantageOverTheDefender) {
    Build({{"test.sands", OwnerType::Sands, 300, {0, 0, 0}}, {"test.ctr", OwnerType::Centerals, 10, {10, 0, 0}}});
    SetGarrison("test.ctr", Warriors(100));  // power 1000
    SettlementState* best = nullptr;
    // The requirement is 1.15 times the defence: 1000 becomes 1150, so 1149 falls one short and
    // 1150 itself is enough.
    EXPECT_FALSE(Ai::TrySelectTarget(settlements.at("test.sands"), OwnerType::Sands, {OwnerType::Centerals}, 1149, best));
    EXPECT_TRUE(Ai::TrySelectTarget(settlements.at("test.sands"), OwnerType::Sands, {OwnerType::Centerals}, 1150, best));
}

TEST_F(FactionAiTest, TravelDaysFollowTheMapDistance) {
    Build({{"test.sands", OwnerType::Sands, 300, {0, 0, 0}},
           {"test.d5", OwnerType::Centerals, 10, {3, 4, 0}},
           {"test.d40", OwnerType::Centerals, 10, {0, -40, 0}},
           {"test.d200", OwnerType::Centerals, 10, {120, 160, 0}}});
    SettlementController* source = settlements.at("test.sands");
    // Distances are straight lines at 18 a day, rounded up: (3, 4) is 5 away, so 1 day; 40 / 18 is
    // 2.2, so 3; (120, 160) is 200 away, 11.1 days cut to the limit of 6.
    EXPECT_EQ(Ai::EstimateTravelDays(source, State("test.d5")), 1);
    EXPECT_EQ(Ai::EstimateTravelDays(source, State("test.d40")), 3);
    EXPECT_EQ(Ai::EstimateTravelDays(source, State("test.d200")), 6);
    // Without a source on the map the distance is taken as 25.
    EXPECT_EQ(Ai::EstimateTravelDays(nullptr, State("test.d200")), 2);
}

TEST_F(FactionAiTest, AnArmyIsTwoDaysOfIncomeInTheSourcesMixToppedUpWithWarriors) {
    Build({{"test.sands", OwnerType::Sands, 300, {0, 0, 0}}, {"test.ctr", OwnerType::Centerals, 10, {10, 0, 0}}});
    // 20 Pikemen (14) and 11 Cavalry (45): 775 power over 31 units, 25 a unit; the garrison keeps
    // its stacks in roster order, Cavalry first.
    SetGarrison("test.sands", {Stack(UnitClass::Pikeman, 20), Stack(UnitClass::Cavalry, 11)});
    // Two days of 300 income is 600, which at 25 a unit pays for 24. Shared out by the garrison's
    // 11 to 20, that is about 8.5 Cavalry and 15.5 Pikemen, giving 9 and 15.
    std::vector<GarrisonUnitPtr> roster =
        DiplomacyService::BuildStrategicArmyRoster(OwnerType::Sands, settlements.at("test.sands")->CityGarrison());
    std::string described;
    for (const auto& u : roster) described += std::string(UnitClassName(u->unitClassEnum)) + " " + std::to_string(u->unitCount) + ", ";
    EXPECT_EQ(described, "Cavalry 9, Pikeman 15, Warrior 36, ");  // 24 in the mix, 36 filler
    EXPECT_EQ(settlements.at("test.sands")->CityGarrison()->GetTotalUnitCount(), 31);  // the source keeps its units
    // A Warrior stack without upgrades takes the filler itself.
    std::vector<GarrisonUnitPtr> warriors = {Stack(UnitClass::Warrior, 5, {0})};
    // The only stack has an upgrade, so the 3 Warriors go into a new stack at index 1 and the
    // upgraded one is left alone.
    DiplomacyService::AddLevelOneWarriorFiller(warriors, 3);
    ASSERT_EQ(warriors.size(), 2u);
    warriors.push_back(Stack(UnitClass::Warrior, 1));
    // Two plain Warrior stacks now exist, 3 at index 1 and 1 at the end. The first takes the
    // filler: 3 + 4 = 7.
    DiplomacyService::AddLevelOneWarriorFiller(warriors, 4);
    EXPECT_EQ(warriors[1]->unitCount, 7);
}

TEST_F(FactionAiTest, AFactionWithoutNetIncomeNeverMarches) {
    Build({{"test.sands", OwnerType::Sands, 0, {0, 0, 0}}, {"test.ctr", OwnerType::Centerals, 10, {10, 0, 0}}});
    Quiet();
    // War with a weak neighbour leaves the lack of income as the only thing holding the army back.
    // Quiet must come first, since it returns every pair to Peace.
    SetRelation(OwnerType::Sands, OwnerType::Centerals, Relation::War);
    EXPECT_TRUE(DiplomacyService::BuildStrategicArmyRoster(OwnerType::Sands, settlements.at("test.sands")->CityGarrison()).empty());
    Save()->currentDay = 7;
    NextDay(OwnerType::Sands) = 7;
    Ai::EvaluateFaction(Save(), OwnerType::Sands);
    EXPECT_EQ(CampaignCount(), 0);
    EXPECT_EQ(NextDay(OwnerType::Sands), 7 + Key("Sands:idle:7", 2, 5));
}

TEST_F(FactionAiTest, OnTheDayATruceEndsTheFactionAlreadySeesPeace) {
    BuildWorld();
    MakeStrong("test.tun");
    SetRelation(OwnerType::Sands, OwnerType::Centerals, Relation::Truce, 1);
    // Makes Sands due on the very day the truce runs out, so expiry and decision fall within one
    // EndDay. The faction can only declare war and march if the expiry is handled first.
    NextDay(OwnerType::Sands) = Save()->currentDay + 1;
    LogCapture log;
    EndDay();
    // The message names Centerals first although the truce was set with Sands first, so the text
    // does not follow the order of the call.
    EXPECT_TRUE(log.Contains("[Diplomacy] Truce expired: Centerals vs Sands."));
    EXPECT_EQ(RelationOf(OwnerType::Sands, OwnerType::Centerals), Relation::War);
    ASSERT_EQ(CampaignCount(), 1);
    EXPECT_EQ(Save()->activeCampaigns[0].targetSettlementId, "test.ctr");
    // Saved with the day.
    EXPECT_EQ((*ReadJson("worlds/default/diplomacy.json"))["activeCampaigns"].size(), 1u);
}

}  // namespace
}  // namespace vask::test
