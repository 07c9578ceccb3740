// Intercept and relief battles without a battle screen: the intercept rule, the outcomes written
// back, a declined battle, a repeated start, the map cleared mid-start, unrelated results, and the
// transient ids kept out of the garrison saves.
#include <gtest/gtest.h>

#include "StrategicWorld.h"
#include "campaign/BattleResult.h"
#include "campaign/Garrison.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

using CampaignArmyService = DiplomacyService::CampaignArmyService;
using SiegeService = DiplomacyService::SiegeService;

// Fixture for battles that run without a battle screen. A test launches a campaign or siege on
// test.home, starts the battle through DiplomacyService, and then edits the transient garrison's
// unit list to stand in for the fighting. The battle is closed by OnBattleEnd, a retreat, a map
// clear or a peace, and the test reads what became of the army, the garrison and the registration
// maps.
class InterceptBattleTest : public StrategyWorld {
protected:
    void SetUp() override {
        StrategyWorld::SetUp();
        BuildTowns();
        // Day 100000 lies far beyond any day these tests reach, so no faction decision falls due
        // and adds armies to the ones counted below.
        for (FactionRuntimeSave& f : Save()->factions) f.nextDecisionDay = 100000;
        // War is a precondition of the intercept rule. Without this line a start against Sands
        // would be refused with "player is not at war with Sands".
        SetRelation(OwnerType::Sands, OwnerType::Player, Relation::War);
        MakeGarrison("Player", {Stack(UnitClass::Warrior, 5)});
        Frames(1);
    }

    // A campaign of Sands on the player's first town; its id.
    std::string LaunchOnHome(int warriors = 20, int travelDays = 3) {
        Launch(OwnerType::Sands, "test.home", warriors, travelDays);
        // The launch appends, so back() is the new campaign. The id is returned by value and stays
        // usable after a test clears the list.
        return Save()->activeCampaigns.back().campaignId;
    }
    // A siege of the player's first town by Sands; its id.
    std::string BesiegeHome(int warriors = 20) {
        // A siege is made from a campaign with 0 travel days, which is taken out of the campaign
        // list and handed to StartSiege.
        Launch(OwnerType::Sands, "test.home", warriors, 0);
        // This must be a copy taken before pop_back, which destroys the element. Only the last
        // entry is popped, so a campaign launched earlier by the same test stays in the list.
        CampaignArmySave campaign = Save()->activeCampaigns.back();
        Save()->activeCampaigns.pop_back();
        SiegeService::StartSiege(Save(), &campaign);
        return Save()->activeSieges.back().siegeId;
    }
    // A null return is how the tests recognise that a battle's garrison has been torn down.
    Garrison* Transient(const std::string& garrisonId) { return gm->GetGarrison(garrisonId); }
    // Only the outcome and the enemy garrison id are filled in, so the id alone has to lead
    // OnBattleEnd back to the army.
    static BattleResult Result(BattleOutcome outcome, const std::string& enemyId) {
        BattleResult result;
        result.outcome = outcome;
        result.EnemyGarrisonId = enemyId;
        return result;
    }
    // Reads the file on disk, not the record in memory. A missing file also gives false, so a
    // caller that needs the file to exist must check that separately.
    bool SavedFileHasCampaign(const std::string& id) {
        std::optional<Json> json = ReadJson("worlds/default/diplomacy.json");
        if (!json) return false;
        for (const Json& c : (*json)["activeCampaigns"])
            if (c["campaignId"] == id) return true;
        return false;
    }
};

// One campaign that passes every check is spoiled in one way per row, so each expected reason can
// come only from that row's change.
TEST_F(InterceptBattleTest, TheInterceptRuleGivesTheFirstFailingReason) {
    SetRelation(OwnerType::Centerals, OwnerType::Player, Relation::Peace);
    SetRelation(OwnerType::Tundras, OwnerType::Player, Relation::Truce, 5);
    // The second town is given to Sands so that the "target lost" row has a settlement that exists
    // but is not the player's.
    State("test.home2")->ownerType = OwnerType::Sands;
    CampaignArmySave good;
    good.campaignId = "c1";
    good.owner = OwnerType::Sands;
    good.targetSettlementId = "test.home";
    good.targetOwnerAtLaunch = OwnerType::Player;
    good.roster = StrategicPowerCalculator::ToSave(Warriors(4));
    // An empty reason doubles as the expectation that the intercept is allowed.
    struct Case {
        const char* name;
        std::function<void(CampaignArmySave&)> change;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"allowed", [](CampaignArmySave&) {}, ""},
        {"player owner", [](CampaignArmySave& c) { c.owner = OwnerType::Player; }, "invalid attacker Player"},
        {"no owner", [](CampaignArmySave& c) { c.owner = OwnerType::None; }, "invalid attacker None"},
        {"not against the player", [](CampaignArmySave& c) { c.targetOwnerAtLaunch = OwnerType::Centerals; },
         "campaign c1 was not launched against a player settlement"},
        {"unknown target", [](CampaignArmySave& c) { c.targetSettlementId = "test.nowhere"; },
         "target settlement test.nowhere is missing"},
        {"target lost", [](CampaignArmySave& c) { c.targetSettlementId = "test.home2"; },
         "target settlement test.home2 is no longer player-owned"},
        {"peace", [](CampaignArmySave& c) { c.owner = OwnerType::Centerals; }, "player is not at war with Centerals"},
        {"truce", [](CampaignArmySave& c) { c.owner = OwnerType::Tundras; }, "player is not at war with Tundras"},
        {"no soldiers", [](CampaignArmySave& c) { c.roster = StrategicPowerCalculator::ToSave(Warriors(0)); },
         "campaign c1 has no units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row changes a fresh copy; otherwise one row's fault would carry over and hide the
        // next one's reason.
        CampaignArmySave campaign = good;
        c.change(campaign);
        // The reason starts non-empty to show that the rule overwrites it. In the "allowed" row it
        // must come back as "", not as "stale".
        std::string reason = "stale";
        EXPECT_EQ(DiplomacyService::CanPlayerInterceptCampaign(&campaign, reason), c.reason.empty());
        EXPECT_EQ(reason, c.reason);
    }
    std::string reason;
    EXPECT_FALSE(DiplomacyService::CanPlayerInterceptCampaign(nullptr, reason));
    EXPECT_EQ(reason, "campaign not found");
}

TEST_F(InterceptBattleTest, ARefusedInterceptWarnsAndRegistersNothing) {
    const std::string id = LaunchOnHome();
    // The truce comes after the launch, so the campaign exists and its war is the only condition
    // that no longer holds.
    SetRelation(OwnerType::Sands, OwnerType::Player, Relation::Truce, 3);
    LogCapture log;
    EXPECT_FALSE(DiplomacyService::TryStartCampaignInterceptBattle(id));
    EXPECT_TRUE(log.Contains("[Diplomacy] Campaign intercept blocked: player is not at war with Sands"));
    // A refusal must come before any registration: neither the id map nor the game manager may
    // know the garrison afterwards.
    EXPECT_TRUE(DiplomacyService::CampaignBattleByGarrisonId.empty());
    EXPECT_EQ(Transient("campaign:" + id), nullptr);
}

TEST_F(InterceptBattleTest, AStartRegistersANamedTransientGarrisonWithTheRoster) {
    const std::string campaign = LaunchOnHome(20);
    // The campaign is launched first and the siege second. The two sizes, 20 and 12, differ so
    // that a mix-up of the rosters would show in the counts below.
    const std::string siege = BesiegeHome(12);
    LogCapture log;
    ASSERT_TRUE(DiplomacyService::TryStartCampaignInterceptBattle(campaign));
    ASSERT_TRUE(DiplomacyService::TryStartSiegeReliefBattle(siege));
    EXPECT_TRUE(log.Contains("[Diplomacy] Started campaign intercept battle for " + campaign +
                             " using transient garrison campaign:" + campaign + "."));
    EXPECT_TRUE(log.Contains("[Diplomacy] Started siege relief battle for " + siege + " using transient garrison siege:" +
                             siege + "."));
    struct Case { std::string garrisonId, name; int count; };
    // The garrison id is "campaign:" or "siege:" followed by the army's id. The lookup, the
    // PersistentId component and the transient check must all agree on that string.
    for (const Case& c : {Case{"campaign:" + campaign, "Campaign Intercept Battle - " + campaign, 20},
                          Case{"siege:" + siege, "Siege Relief Battle - " + siege, 12}}) {
        SCOPED_TRACE(c.garrisonId);
        Garrison* g = Transient(c.garrisonId);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->gameObject()->name, c.name);
        EXPECT_EQ(g->GetComponent<PersistentId>()->Id(), c.garrisonId);
        EXPECT_EQ(g->GetTotalUnitCount(), c.count);
        EXPECT_TRUE(GameManager::IsTransientRuntimeGarrisonId(c.garrisonId));
    }
    // The maps lead from garrison id to army id, which is the direction needed when a battle
    // result names only the enemy garrison.
    EXPECT_EQ(DiplomacyService::CampaignBattleByGarrisonId.at("campaign:" + campaign), campaign);
    EXPECT_EQ(DiplomacyService::SiegeBattleByGarrisonId.at("siege:" + siege), siege);
    // Without a party the relief's object stands at the besieged town.
    EXPECT_EQ(DiplomacyService::SiegeBattleObjectsByGarrisonId.at("siege:" + siege)->transform().position(),
              settlements.at("test.home")->transform().position());
}

TEST_F(InterceptBattleTest, TransientGarrisonsNeverReachTheGarrisonSaves) {
    for (const char* id : {"campaign:x", "siege:y", "TutorialNPC"}) EXPECT_TRUE(GameManager::IsTransientRuntimeGarrisonId(id)) << id;
    // The prefix counts only with its colon and only at the start: "campaign" lacks the colon and
    // "xcampaign:z" has it too late.
    for (const char* id : {"", "campaign", "Player", "main.ctr_beliza.city", "xcampaign:z"})
        EXPECT_FALSE(GameManager::IsTransientRuntimeGarrisonId(id)) << id;
    const std::string campaign = LaunchOnHome(20);
    ASSERT_TRUE(DiplomacyService::TryStartCampaignInterceptBattle(campaign));
    // SaveData is called directly on the registered garrison, so the missing save entry shows that
    // the transient id itself keeps it out.
    Transient("campaign:" + campaign)->SaveData();
    EXPECT_EQ(gm->GetGarrisonSaveData("campaign:" + campaign), nullptr);
}

TEST_F(InterceptBattleTest, OutcomesResolveTheCampaignOrSiegeAndTearTheGarrisonDown) {
    // The survivors matter only where the campaign goes on or is wiped out. A won intercept
    // removes it even though 3 soldiers are left in the garrison.
    struct Case {
        const char* name;
        bool siege;
        BattleOutcome outcome;
        int survivors;  // written into the transient garrison before the battle ends
        int campaignsLeft, siegesLeft;
        int rosterAfter;  // the campaign's soldiers afterwards, when it is left
        OwnerType homeOwner;
    };
    // An undecided intercept is written back like a lost one, so 9 survivors leave a campaign of
    // 9. An undecided relief leaves the siege standing, while a lost one hands the town to Sands.
    const std::vector<Case> cases = {
        {"intercept won", false, BattleOutcome::Victory, 3, 0, 0, 0, OwnerType::Player},
        {"intercept lost", false, BattleOutcome::Defeat, 7, 1, 0, 7, OwnerType::Player},
        {"intercept lost to the last man", false, BattleOutcome::Defeat, 0, 0, 0, 0, OwnerType::Player},
        {"intercept undecided", false, BattleOutcome::None, 9, 1, 0, 9, OwnerType::Player},
        {"relief won", true, BattleOutcome::Victory, 3, 0, 0, 0, OwnerType::Player},
        {"relief lost", true, BattleOutcome::Defeat, 7, 0, 0, 0, OwnerType::Sands},
        {"relief undecided", true, BattleOutcome::None, 7, 0, 1, 0, OwnerType::Player},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one world, so an army left by the row before would upset the counts.
        Save()->activeCampaigns.clear();
        Save()->activeSieges.clear();
        const std::string armyId = c.siege ? BesiegeHome(20) : LaunchOnHome(20);
        // Noted before the battle, because a campaign that survives an intercept must keep its
        // arrival time. A siege has no travel left to compare.
        const int daysLeft = c.siege ? 0 : Save()->activeCampaigns[0].remainingDaysToArrival;
        const std::string garrisonId = (c.siege ? "siege:" : "campaign:") + armyId;
        ASSERT_TRUE(c.siege ? DiplomacyService::TryStartSiegeReliefBattle(armyId)
                            : DiplomacyService::TryStartCampaignInterceptBattle(armyId));
        // Stands in for the fighting: what the garrison holds when the battle ends is what gets
        // written back to the army.
        Transient(garrisonId)->UpdateGarrisonUnitList(Warriors(c.survivors));
        LogCapture log;
        DiplomacyService::OnBattleEnd(Result(c.outcome, garrisonId));
        EXPECT_EQ(CampaignCount(), c.campaignsLeft);
        EXPECT_EQ(SiegeCount(), c.siegesLeft);
        if (c.campaignsLeft == 1) {
            const CampaignArmySave& left = Save()->activeCampaigns[0];
            EXPECT_EQ(StrategicPowerCalculator::CalculateUnitCountFromSave(left.roster), c.rosterAfter);
            EXPECT_EQ(left.attackerUnitCount, c.rosterAfter);
            // Plain Warriors are worth 10 each, so 7 survivors give a power of 70 and 9 give 90.
            // Count, power and roster must be updated together.
            EXPECT_EQ(left.attackerPower, c.rosterAfter * 10);
            EXPECT_EQ(left.remainingDaysToArrival, daysLeft);
            EXPECT_TRUE(log.Contains("[Diplomacy] Campaign intercept failed; campaign continues: " + armyId + "."));
        }
        if (!c.siege && c.outcome == BattleOutcome::Victory) {
            EXPECT_TRUE(log.Contains("[Diplomacy] Campaign intercepted and destroyed by player: " + armyId + "."));
        }
        // Only the "lost to the last man" row has no survivors. The player lost that battle, yet a
        // campaign of 0 soldiers is removed instead of marching on.
        if (!c.siege && c.survivors == 0) {
            EXPECT_TRUE(log.Contains("[Diplomacy] Campaign removed after losing all units: " + armyId + "."));
        }
        if (c.siege && c.outcome == BattleOutcome::Victory) {
            EXPECT_TRUE(log.Contains("[Diplomacy] Siege relieved by player victory: test.home."));
        }
        EXPECT_EQ(State("test.home")->ownerType, c.homeOwner);
        EXPECT_EQ(Transient(garrisonId), nullptr);
        EXPECT_TRUE(DiplomacyService::CampaignBattleByGarrisonId.empty());
        EXPECT_TRUE(DiplomacyService::SiegeBattleByGarrisonId.empty());
        EXPECT_TRUE(DiplomacyService::CampaignBattleObjectsByGarrisonId.empty());
        EXPECT_TRUE(DiplomacyService::SiegeBattleObjectsByGarrisonId.empty());
        Frames(1);
        // After a lost relief the town belongs to Sands. It goes back to the player because later
        // rows need a player-owned target for their start to be allowed.
        if (c.homeOwner != OwnerType::Player)
            ConquestService::ChangeSettlementOwner("test.home", OwnerType::Player, ConquestReason::DevTools, OwnerType::None);
    }
}

TEST_F(InterceptBattleTest, ARetreatWritesTheUnfoughtStacksBackSavesAndAnnounces) {
    const std::string campaign = LaunchOnHome(20);
    const std::string siege = BesiegeHome(12);
    ASSERT_TRUE(DiplomacyService::TryStartCampaignInterceptBattle(campaign));
    ASSERT_TRUE(DiplomacyService::TryStartSiegeReliefBattle(siege));
    // The unfought garrison is what the campaign now is: here a stack of Archers.
    Transient("campaign:" + campaign)->UpdateGarrisonUnitList({Stack(UnitClass::Archer, 6)});
    // Counting begins after both starts, so the total covers only what the retreat announces.
    int announced = 0;
    DiplomacyService::OnCampaignArmiesChanged.Add(this, [&] { ++announced; });
    DiplomacyService::OnPlayerRetreatedFromBattle();
    const CampaignArmySave& left = Save()->activeCampaigns.at(0);
    EXPECT_EQ(left.attackerUnitCount, 6);
    // Six plain Archers at 18 give 108. The power has to be worked out from the new class, not
    // scaled from the 20 Warriors that set out.
    EXPECT_EQ(left.attackerPower, StrategicPowerCalculator::CalculateBattlePower({Stack(UnitClass::Archer, 6)}));
    ASSERT_EQ(left.roster.size(), 1u);
    EXPECT_EQ(left.roster[0].unitClassName, static_cast<int>(UnitClass::Archer));
    EXPECT_GE(announced, 2);  // the write-back, then the retreat's own
    // A retreat ends the relief battle but not the siege, which stays in place while its transient
    // garrison goes.
    EXPECT_EQ(SiegeCount(), 1);
    EXPECT_EQ(Transient("campaign:" + campaign), nullptr);
    EXPECT_EQ(Transient("siege:" + siege), nullptr);
    EXPECT_TRUE(DiplomacyService::CampaignBattleByGarrisonId.empty());
    EXPECT_TRUE(DiplomacyService::SiegeBattleByGarrisonId.empty());
    // The file is read back to show that the retreat saves by itself; the test never calls Save.
    std::optional<Json> json = ReadJson("worlds/default/diplomacy.json");
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["activeCampaigns"][0]["attackerUnitCount"], 6);
}

TEST_F(InterceptBattleTest, ASecondStartReplacesTheFirstGarrisonWithoutWritingItBack) {
    const std::string campaign = LaunchOnHome(20);
    ASSERT_TRUE(DiplomacyService::TryStartCampaignInterceptBattle(campaign));
    // Kept only to compare addresses. The second start replaces this object, so the pointer must
    // not be dereferenced afterwards.
    GameObject* first = DiplomacyService::CampaignBattleObjectsByGarrisonId.at("campaign:" + campaign).get();
    // Marks the first garrison with 2 soldiers. If replacing it wrote the units back, the campaign
    // and the second garrison would hold 2 instead of 20.
    Transient("campaign:" + campaign)->UpdateGarrisonUnitList(Warriors(2));
    ASSERT_TRUE(DiplomacyService::TryStartCampaignInterceptBattle(campaign));
    Frames(1);
    EXPECT_EQ(Save()->activeCampaigns[0].attackerUnitCount, 20);
    ASSERT_NE(Transient("campaign:" + campaign), nullptr);
    EXPECT_EQ(Transient("campaign:" + campaign)->GetTotalUnitCount(), 20);
    GameObject* second = DiplomacyService::CampaignBattleObjectsByGarrisonId.at("campaign:" + campaign).get();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The same key is reused, so the replacement must not leave a second entry behind.
    EXPECT_EQ(DiplomacyService::CampaignBattleObjectsByGarrisonId.size(), 1u);
}

TEST_F(InterceptBattleTest, ClearingTheMapMidStartLeavesNothingRegisteredAndTheRosterKept) {
    const std::string campaign = LaunchOnHome(20);
    const std::string siege = BesiegeHome(12);
    ASSERT_TRUE(DiplomacyService::TryStartCampaignInterceptBattle(campaign));
    ASSERT_TRUE(DiplomacyService::TryStartSiegeReliefBattle(siege));
    // Cut to one soldier so that a write-back during cleanup would show: the campaign must still
    // have its 20 at the end.
    Transient("campaign:" + campaign)->UpdateGarrisonUnitList(Warriors(1));
    // The map reaches the battle cleanup through this link, so it is set before the clear that is
    // expected to call it.
    MapRuntimeLinks::Current().cleanupTransientBattleGarrisons = &DiplomacyService::CleanupTransientBattleGarrisons;
    map->ClearCurrentWorldRuntime();
    Frames(1);
    EXPECT_EQ(Transient("campaign:" + campaign), nullptr);
    EXPECT_EQ(Transient("siege:" + siege), nullptr);
    EXPECT_TRUE(DiplomacyService::CampaignBattleByGarrisonId.empty());
    EXPECT_TRUE(DiplomacyService::SiegeBattleObjectsByGarrisonId.empty());
    EXPECT_EQ(Save()->activeCampaigns.at(0).attackerUnitCount, 20);
    EXPECT_EQ(StrategicPowerCalculator::CalculateUnitCountFromSave(Save()->activeCampaigns[0].roster), 20);
}

TEST_F(InterceptBattleTest, AnUnrelatedEnemySavesNothing) {
    LaunchOnHome(20);
    // Saving first proves that the file can be written at this path. Once it is deleted, its
    // return would betray a save by OnBattleEnd.
    DiplomacyService::Save();
    const std::string path = "worlds/default/diplomacy.json";
    ASSERT_TRUE(Files::Delete(data.File(path)));
    // The last id has the campaign prefix but was never registered, so the prefix alone must not
    // be enough to resolve a battle.
    for (const char* enemy : {"", "test.sands.city", "campaign:unknown"}) {
        SCOPED_TRACE(enemy);
        DiplomacyService::OnBattleEnd(Result(BattleOutcome::Victory, enemy));
        EXPECT_FALSE(Files::Exists(data.File(path)));
        EXPECT_EQ(CampaignCount(), 1);
    }
}

TEST_F(InterceptBattleTest, ABattleWhoseArmyHasGoneIsTornDownAndSaved) {
    const std::string campaign = LaunchOnHome(20);
    ASSERT_TRUE(DiplomacyService::TryStartCampaignInterceptBattle(campaign));
    // The army disappears while its battle is still registered, so the result has no campaign to
    // write the survivors to.
    Save()->activeCampaigns.clear();
    DiplomacyService::OnBattleEnd(Result(BattleOutcome::Defeat, "campaign:" + campaign));
    EXPECT_EQ(Transient("campaign:" + campaign), nullptr);
    // Checked before the content, because SavedFileHasCampaign would also return false if nothing
    // had been saved.
    EXPECT_TRUE(Files::Exists(data.File("worlds/default/diplomacy.json")));
    EXPECT_FALSE(SavedFileHasCampaign(campaign));
}

TEST_F(InterceptBattleTest, PeaceTearsTheTransientGarrisonDown) {
    const std::string campaign = LaunchOnHome(20);
    ASSERT_TRUE(DiplomacyService::TryStartCampaignInterceptBattle(campaign));
    // Peace ends the battle without any result: the garrison and its registration go although
    // OnBattleEnd is never called.
    ASSERT_TRUE(DiplomacyService::MakePeace(OwnerType::Player, OwnerType::Sands));
    EXPECT_EQ(Transient("campaign:" + campaign), nullptr);
    EXPECT_TRUE(DiplomacyService::CampaignBattleByGarrisonId.empty());
}

}  // namespace
}  // namespace vask::test
