// Army power, unit counts and coin upkeep; the conversions between saved rosters, defence templates
// and live stacks; proportional rosters; the faction economy; and the campaign and siege snapshots.
// The packaged classes: Warrior 10 coins and 0.5 upkeep a soldier (its first level costs 5, so a
// level-2 Warrior is 10 + 3 x 5 = 25), Knight 40 and 1.5, Archer 18 and 0.8.
#include <gtest/gtest.h>

#include <limits>

#include "StrategyTestSupport.h"
#include "strategy/AmbientRosterBuilder.h"
#include "strategy/FactionEconomyService.h"
#include "strategy/StrategicPowerCalculator.h"

namespace vask::test {
namespace {

using Calc = StrategicPowerCalculator;

// Provides a game manager but no installed world. Class numbers are resolved through that manager,
// so even the pure calculations need it; tests that use the diplomacy record call Install
// themselves.
class StrategicPowerTest : public StrategyTest {
protected:
    void SetUp() override {
        StrategyTest::SetUp();
        gm = MakeGameManager();
    }
    // "Knight 20, Archer 10" for a roster.
    static std::string Describe(const std::vector<GarrisonUnitPtr>& roster) {
        // Stacks are listed in roster order, so comparing the text checks classes, counts and
        // order at once. Upgrades and experience do not appear and are checked separately.
        std::string out;
        for (const auto& u : roster) {
            if (!out.empty()) out += ", ";
            out += std::string(UnitClassName(u->unitClassEnum)) + " " + std::to_string(u->unitCount);
        }
        return out;
    }
    // The upgrade slots keep their defaults: present, with -1 in the first. Tests that need a save
    // without slots reset them.
    static GarrisonUnitSave Saved(UnitClass c, int count) {
        GarrisonUnitSave s;
        s.unitClassName = static_cast<int>(c);
        s.unitCount = count;
        return s;
    }
    GameManager* gm = nullptr;
};

// The roster is a function, so a row builds its stacks only when its turn comes and can alter one
// before handing it over.
struct PowerCase {
    const char* name;
    std::function<std::vector<GarrisonUnitPtr>()> roster;
    int power, units, upkeep;
};

TEST_F(StrategicPowerTest, PowerCountsAndUpkeepOfARoster) {
    // Power is the count times the soldier's value at its level: two Warriors with slot 0 set are
    // 2 x 25 = 50. A Knight and ten Archers give 40 + 180 = 220, with an upkeep of 1.5 rounded to
    // 2 plus 8.
    const std::vector<PowerCase> cases = {
        {"nothing", [] { return std::vector<GarrisonUnitPtr>{}; }, 0, 0, 0},
        {"ten Warriors", [] { return std::vector{Stack(UnitClass::Warrior, 10)}; }, 100, 10, 5},
        {"levelled Warriors", [] { return std::vector{Stack(UnitClass::Warrior, 2, {0})}; }, 50, 2, 1},
        // Upkeep rounds each stack half to even on its own: 0.5 + 0.5 gives 0 + 0, 1.5 gives 2, 2.5 gives 2.
        {"two single Warriors", [] { return std::vector{Stack(UnitClass::Warrior, 1), Stack(UnitClass::Warrior, 1)}; }, 20, 2, 0},
        {"three Warriors", [] { return std::vector{Stack(UnitClass::Warrior, 3)}; }, 30, 3, 2},
        {"five Warriors", [] { return std::vector{Stack(UnitClass::Warrior, 5)}; }, 50, 5, 2},
        {"a Knight and ten Archers", [] { return std::vector{Stack(UnitClass::Knight, 1), Stack(UnitClass::Archer, 10)}; },
         220, 11, 2 + 8},
        {"null, empty and negative stacks",
         [] { return std::vector<GarrisonUnitPtr>{nullptr, Stack(UnitClass::Knight, 0), Stack(UnitClass::Knight, -4),
                                                  Stack(UnitClass::Warrior, 1)}; },
         10, 1, 0},
        {"a stack without a class record is resolved by its number",
         [] {
             // The class pointer is cleared but the class number stays, and that is enough: 2 x 40
             // = 80 power and 2 x 1.5 = 3 upkeep.
             auto u = Stack(UnitClass::Knight, 2);
             u->unitClass = nullptr;
             return std::vector{u};
         },
         80, 2, 3},
        {"a stack of no class counts for no power and no upkeep",
         [] {
             // With no class there is no price to look up, but the 7 soldiers still count as
             // units.
             auto u = Stack(UnitClass::None, 7);
             u->unitClass = nullptr;
             return std::vector{u};
         },
         0, 7, 0},
        {"sums saturate", [] { return std::vector{Stack(UnitClass::Knight, std::numeric_limits<int>::max()),
                                                  Stack(UnitClass::Knight, std::numeric_limits<int>::max())}; },
         std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
    };
    for (const PowerCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GarrisonUnitPtr> roster = c.roster();
        EXPECT_EQ(Calc::CalculateBattlePower(roster), c.power);
        EXPECT_EQ(Calc::CalculateUnitCount(roster), c.units);
        EXPECT_EQ(Calc::CalculateCoinUpkeep(roster), c.upkeep);
    }
    // The casts choose the overload, since a bare nullptr would fit both pointer versions. Each
    // must give 0 for null.
    EXPECT_EQ(Calc::CalculateBattlePower(static_cast<const std::vector<GarrisonUnitPtr>*>(nullptr)), 0);
    EXPECT_EQ(Calc::CalculateBattlePower(static_cast<const Garrison*>(nullptr)), 0);
}

TEST_F(StrategicPowerTest, SavedRostersBecomeLiveStacksOfKnownClassesOnly) {
    // A save without slots must still become a usable stack, so the live copy is expected to
    // receive a fresh set while the experience of 9 is kept.
    GarrisonUnitSave noSlots = Saved(UnitClass::Archer, 4);
    noSlots.unitUpgrades.reset();
    noSlots.unitExp = 9;
    GarrisonUnitSave levelled = Saved(UnitClass::Warrior, 3);
    (*levelled.unitUpgrades)[0] = 0;
    // Class 42 is unknown, and the Knights have counts of 0 and -2. Only the Archers and Warriors
    // can become live stacks, in their saved order.
    const std::vector<GarrisonUnitSave> saved = {Saved(static_cast<UnitClass>(42), 50), noSlots, Saved(UnitClass::Knight, 0),
                                                 levelled, Saved(UnitClass::Knight, -2)};
    std::vector<GarrisonUnitPtr> live = Calc::FromSave(saved);
    EXPECT_EQ(Describe(live), "Archer 4, Warrior 3");
    ASSERT_EQ(live.size(), 2u);
    // The saved number is resolved to the manager's own class record, so the pointers are the
    // same.
    EXPECT_EQ(live[0]->unitClass, gm->GetUnitClassSO(UnitClass::Archer));
    EXPECT_EQ(live[0]->unitUpgrades, GarrisonUnit::NewUpgradeSlots());
    EXPECT_EQ(live[0]->unitExp, 9);
    EXPECT_FALSE(saved[1].unitUpgrades.has_value());  // the save itself is not changed
    // Archers 4 x 18 = 72 and levelled Warriors 3 x 25 = 75, together 147.
    EXPECT_EQ(Calc::CalculateBattlePower(live), 4 * 18 + 3 * 25);
    // The unknown class counts for nothing; the saved counts still add up.
    EXPECT_EQ(Calc::CalculateCoinUpkeepFromSave(saved), 3 + 2);
    // 50 + 4 + 3 = 57: the unknown class is counted, while the stacks of 0 and -2 add nothing.
    EXPECT_EQ(Calc::CalculateUnitCountFromSave(saved), 57);
    // And back: only stacks with units, as their saves.
    live.push_back(Stack(UnitClass::Knight, 0));
    // The empty Knight stack just added is dropped again, which leaves two saves in the same order
    // as the live stacks.
    std::vector<GarrisonUnitSave> again = Calc::ToSave(live);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].unitClassName, static_cast<int>(UnitClass::Warrior));
    EXPECT_EQ((*again[1].unitUpgrades)[0], 0);
}

TEST_F(StrategicPowerTest, DefenceTemplatesSeedLiveStacksWithWarriorsAsTheFallback) {
    using Seed = SettlementData::SettlementRuntimeGarrisonStack;
    // The count and class come first, then four upgrade entries. The stack of no Archers is
    // dropped, and the two soldiers of class None become Warriors. The fallback size of 12 is not
    // used, because usable stacks remain.
    const std::vector<Seed> knights = {{5, UnitClass::Knight, 0, -1, -1, -1}, {0, UnitClass::Archer, -1, -1, -1, -1},
                                       {2, UnitClass::None, -1, -1, -1, -1}};
    std::vector<GarrisonUnitPtr> live = Calc::FromRuntimeTemplate(knights, 12);
    EXPECT_EQ(Describe(live), "Knight 5, Warrior 2");
    // An entry of 0 in the template fills the first slot, and its -1 entries leave the others as
    // new.
    std::vector<int> slots = GarrisonUnit::NewUpgradeSlots();
    slots[0] = 0;
    EXPECT_EQ(live[0]->unitUpgrades, slots);
    // The first level adds 3 x 20 to a Knight's 40, so five are worth 500; with two Warriors at 10
    // the total is 520.
    EXPECT_EQ(Calc::CalculateBattlePower(live), 5 * (40 + 3 * 20) + 2 * 10);

    // No usable stack: the fallback size in plain Warriors.
    const std::vector<Seed> unusable = {{0, UnitClass::Knight, -1, -1, -1, -1}, {-3, UnitClass::Archer, -1, -1, -1, -1}};
    EXPECT_EQ(Describe(Calc::FromRuntimeTemplate(unusable, 12)), "Warrior 12");
    EXPECT_EQ(Calc::CalculateBattlePower(Calc::FromRuntimeTemplate(unusable, 12)), 120);
    // With no usable stack and a fallback size of 0 there is nothing to build, so the roster stays
    // empty.
    EXPECT_TRUE(Calc::FromRuntimeTemplate(unusable, 0).empty());
    // The base garrison of 12 acts as the fallback size here, which gives 12 x 10 = 120.
    SettlementState state;
    state.baseGarrison = 12;
    state.cityDefenseTemplate = unusable;
    EXPECT_EQ(DiplomacyService::GetSettlementDefenderPower(&state), 120);
    EXPECT_EQ(DiplomacyService::GetSettlementDefenderPower(nullptr), 0);
}

TEST_F(StrategicPowerTest, WithoutACampaignManagerNothingIsResolved) {
    // The manager goes with its object, so gm must not be used after this.
    Object::Destroy(gm->gameObject());
    Frames(1);
    // An ASSERT, because the checks below mean nothing while a manager can still be found.
    ASSERT_EQ(GameManager::Current(), nullptr);
    EXPECT_TRUE(Calc::FromSave(std::vector{Saved(UnitClass::Warrior, 3)}).empty());
    // With a manager, a fallback size of 12 would mean Warriors. Without one even the Warrior
    // class cannot be resolved, so the result is empty instead of holding stacks without a class.
    EXPECT_TRUE(Calc::FromRuntimeTemplate(nullptr, 12).empty());
    std::vector<GarrisonUnitPtr> roster;
    AmbientRosterBuilder::AddWarriorFallback(roster, 5);
    EXPECT_TRUE(roster.empty());
    EXPECT_TRUE(AmbientRosterBuilder::BuildFromCityGarrison(nullptr, 5).empty());
}

// The expected roster is written in the form Describe returns, so the order of the stacks is part
// of the check.
struct RosterCase {
    const char* name;
    std::vector<std::pair<UnitClass, int>> garrison;
    int target;
    const char* roster;
};

TEST_F(StrategicPowerTest, RostersTakeTheProportionsOfTheCityGarrison) {
    // A share is count x target / total: 100 x 30 / 150 = 20 Knights. With three single soldiers
    // and a target of 1, each share of 1/3 rounds to 0 and the first stack makes up the missing
    // one. Negative stacks stay out of the total, so 10 Archers beside -5 Knights still fill all 4
    // places.
    const std::vector<RosterCase> cases = {
        {"two to one", {{UnitClass::Knight, 100}, {UnitClass::Archer, 50}}, 30, "Knight 20, Archer 10"},
        // 3.5 rounds to 4, then 2 are wanted but 1 is missing.
        {"seven and three", {{UnitClass::Knight, 7}, {UnitClass::Archer, 3}}, 5, "Knight 4, Archer 1"},
        // 2.5 rounds to 2 twice; the first stack makes up the difference.
        {"five and five", {{UnitClass::Knight, 5}, {UnitClass::Archer, 5}}, 5, "Knight 3, Archer 2"},
        {"three single soldiers", {{UnitClass::Knight, 1}, {UnitClass::Archer, 1}, {UnitClass::Cavalry, 1}}, 1, "Knight 1"},
        {"a target of 0 is 1", {{UnitClass::Archer, 40}}, 0, "Archer 1"},
        {"a negative target is 1", {{UnitClass::Archer, 40}}, -6, "Archer 1"},
        {"an empty garrison", {}, 12, "Warrior 12"},
        {"a garrison of no units", {{UnitClass::Knight, 0}, {UnitClass::Archer, -5}}, 3, "Warrior 3"},
        {"stacks of no units take no share", {{UnitClass::Knight, -5}, {UnitClass::Archer, 10}, {UnitClass::Knight, 0}}, 4,
         "Archer 4"},
    };
    // Gives each row's garrison its own id, since the garrisons of earlier rows still exist.
    int n = 0;
    for (const RosterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GarrisonUnitPtr> stacks;
        for (auto [unitClass, count] : c.garrison) stacks.push_back(Stack(unitClass, count));
        Garrison* city = MakeGarrison("city" + std::to_string(n++), stacks);
        std::vector<GarrisonUnitPtr> roster = AmbientRosterBuilder::BuildFromCityGarrison(city, c.target);
        EXPECT_EQ(Describe(roster), c.roster);
        // Rounding must never change the size: the sum is exactly the target, raised to 1 where
        // the target is 0 or below.
        EXPECT_EQ(Calc::CalculateUnitCount(roster), std::max(1, c.target));
        for (const GarrisonUnitPtr& u : roster) {
            EXPECT_NE(u->unitClass, nullptr);
            // Checked with ASSERT because the next line dereferences the slots.
            ASSERT_TRUE(u->unitUpgrades.has_value());
            EXPECT_EQ(u->unitUpgrades->size(), 12u);
        }
    }
    EXPECT_EQ(Describe(AmbientRosterBuilder::BuildFromCityGarrison(nullptr, 7)), "Warrior 7");
}

TEST_F(StrategicPowerTest, RostersAreCopiesAndLeaveTheGarrisonAsItWas) {
    // Non-default slots and experience, so that a copy carrying only class and count would fail.
    GarrisonUnitPtr knights = Stack(UnitClass::Knight, 10, {1, 0});
    knights->unitExp = 33;
    Garrison* city = MakeGarrison("city", {knights, Stack(UnitClass::Archer, 10)});
    // Ten of each and a target of 4 give 10 x 4 / 20 = 2 from each stack.
    std::vector<GarrisonUnitPtr> roster = AmbientRosterBuilder::BuildFromCityGarrison(city, 4);
    ASSERT_EQ(Describe(roster), "Knight 2, Archer 2");
    EXPECT_NE(roster[0], knights);
    EXPECT_EQ(roster[0]->unitExp, 33);
    EXPECT_EQ(roster[0]->unitUpgrades, knights->unitUpgrades);
    (*roster[0]->unitUpgrades)[2] = 1;
    roster[0]->unitCount = 99;
    // The roster's third slot was set to 1 above. The original still has -1, so the slots
    // themselves were copied and not shared.
    EXPECT_EQ((*knights->unitUpgrades)[2], -1);
    EXPECT_EQ(knights->unitCount, 10);
    EXPECT_EQ(city->GetTotalUnitCount(), 20);
}

TEST_F(StrategicPowerTest, AFactionWithoutSettlementsButWithAnArmyRunsAtALoss) {
    Install();
    DiplomacyService::EnsureLoaded();
    CampaignArmySave campaign;
    campaign.campaignId = "campaign_Leftens_3_1234";
    campaign.owner = OwnerType::Leftens;
    campaign.roster = {Saved(UnitClass::Knight, 10), Saved(UnitClass::Warrior, 3)};  // 15 + 2 coins a day
    SiegeSave siege;
    siege.siegeId = "siege_2_main.tun_skaly_4";
    siege.attackerOwner = OwnerType::Leftens;
    siege.attackerRoster = {Saved(UnitClass::Archer, 5)};  // 4 coins a day
    // The armies are put straight into the loaded record, so no launch rule or settlement is
    // needed for a faction to have them.
    DiplomacyService::MutableLoadedRecord()->activeCampaigns.push_back(campaign);
    DiplomacyService::MutableLoadedRecord()->activeSieges.push_back(siege);

    FactionEconomySnapshot lost = FactionEconomyService::CalculateSnapshot(OwnerType::Leftens);
    EXPECT_EQ(lost.faction, OwnerType::Leftens);
    EXPECT_EQ(lost.ownedSettlements, 0);
    EXPECT_EQ(lost.grossIncome, 0);
    EXPECT_EQ(lost.cityUpkeep, 0);  // no map: no stationed garrisons to pay
    // Campaign and siege rosters both cost upkeep: 15 + 2 for the campaign and 4 for the siege
    // make 21.
    EXPECT_EQ(lost.activeArmyUpkeep, 21);
    EXPECT_EQ(lost.dailyNetIncome, -21);
    // Strength stays 0 although 18 soldiers are in the field.
    EXPECT_EQ(FactionEconomyService::GetFactionStrength(OwnerType::Leftens), 0);
    EXPECT_EQ(DiplomacyService::GetActiveStrategicArmyCount(OwnerType::Leftens), 2);

    // Sands has no army in this record, so nothing is deducted and its net income equals its
    // gross.
    FactionEconomySnapshot sands = FactionEconomyService::CalculateSnapshot(OwnerType::Sands);
    EXPECT_EQ(sands.ownedSettlements, 1);
    EXPECT_EQ(sands.grossIncome, State("main.san_conquest")->baseIncome);
    EXPECT_EQ(sands.dailyNetIncome, sands.grossIncome);

    FactionEconomySnapshot none = FactionEconomyService::CalculateSnapshot(OwnerType::None);
    EXPECT_EQ(none.faction, OwnerType::None);
    EXPECT_EQ(none.ownedSettlements + none.grossIncome + none.activeArmyUpkeep + none.dailyNetIncome, 0);
}

TEST_F(StrategicPowerTest, SnapshotsAreDeepCopiesWithTheirUnitCountsFilledIn) {
    Install();
    DiplomacyService::EnsureLoaded();
    CampaignArmySave campaign;
    campaign.campaignId = "campaign_Sands_2_4321";
    campaign.owner = OwnerType::Sands;
    GarrisonUnitSave noSlots = Saved(UnitClass::Knight, 6);
    // The missing slots must stay missing in the snapshot and in the saved file; a copy that
    // filled them in would alter the data.
    noSlots.unitUpgrades.reset();
    campaign.roster = {noSlots, Saved(UnitClass::Warrior, 4)};
    SiegeSave siege;
    siege.siegeId = "siege_4_main.tun_skaly_2";
    siege.attackerOwner = OwnerType::Sands;
    siege.attackerUnitCount = 7;  // a stored count stays
    siege.attackerRoster = {Saved(UnitClass::Archer, 3)};
    DiplomacyService::MutableLoadedRecord()->activeCampaigns.push_back(campaign);
    DiplomacyService::MutableLoadedRecord()->activeSieges.push_back(siege);

    std::vector<CampaignArmySave> campaigns = DiplomacyService::GetActiveCampaignsSnapshot();
    ASSERT_EQ(campaigns.size(), 1u);
    EXPECT_EQ(campaigns[0].campaignId, "campaign_Sands_2_4321");
    // The campaign was stored without a count, so the snapshot adds up its roster: 6 + 4 = 10.
    EXPECT_EQ(campaigns[0].attackerUnitCount, 10);
    EXPECT_FALSE(campaigns[0].roster[0].unitUpgrades.has_value());
    (*campaigns[0].roster[1].unitUpgrades)[0] = 1;
    // The snapshot's slot was just set to 1. The record still has -1, so callers can edit a
    // snapshot without touching the live data.
    EXPECT_EQ((*DiplomacyService::LoadedRecord()->activeCampaigns[0].roster[1].unitUpgrades)[0], -1);
    // The count is filled in on the copy only; the record keeps its 0.
    EXPECT_EQ(DiplomacyService::LoadedRecord()->activeCampaigns[0].attackerUnitCount, 0);

    std::vector<SiegeSave> sieges = DiplomacyService::GetActiveSiegesSnapshot();
    ASSERT_EQ(sieges.size(), 1u);
    // The stored 7 wins over the 3 Archers in the roster: a count is worked out only when none is
    // stored.
    EXPECT_EQ(sieges[0].attackerUnitCount, 7);
    EXPECT_EQ(sieges[0].attackerRoster.size(), 1u);

    // The record keeps both through a save and a fresh load, null slots included.
    DiplomacyService::Save();
    // Drops the record held in memory, so the next snapshot has to come from the file just
    // written.
    DiplomacyService::ResetForTests();
    std::vector<CampaignArmySave> reloaded = DiplomacyService::GetActiveCampaignsSnapshot();
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_FALSE(reloaded[0].roster[0].unitUpgrades.has_value());
    // The file keeps an explicit null for the slots, which is what lets the reload tell "no slots"
    // from a default set.
    EXPECT_EQ((*ReadJson(DefaultRecord))["activeCampaigns"][0]["roster"][0]["unitUpgrades"], nullptr);
    EXPECT_EQ(DiplomacyService::GetActiveSiegesSnapshot()[0].siegeId, "siege_4_main.tun_skaly_2");
}

}  // namespace
}  // namespace vask::test
