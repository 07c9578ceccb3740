// The campaign and siege markers on a small map with the party, the battle flow and its screens:
// the marker's contact gate, label and template check; the manager's motion, siege placement,
// warnings and clicks; and one whole intercept fought from a marker.
#include <gtest/gtest.h>

#include "StrategicWorld.h"
#include "battle/BattleFlow.h"
#include "battle/BattleNPCData.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattleScreens.h"
#include "battle/BattleTestSupport.h"
#include "campaign/BattleResult.h"
#include "core/UpdateManagerSCRIPT.h"
#include "core/WorldSwitchStatus.h"
#include "core/ui/PopupImage.h"
#include "engine/physics/Colliders.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "map/PartyLabelService.h"
#include "map/PartyScene.h"
#include "map/PlayerController.h"
#include "strategy/CampaignArmyVisualManager.h"

namespace vask::test {
namespace {

// Exercises the map markers of marching armies and siege camps together with the party, the
// manager and the battle flow. Campaign and siege records in the save are the source: a
// notification and a few frames turn them into markers, and a marker that meets the party asks its
// callback to start a battle. The manager tests therefore change the save, run frames and then
// read markers, positions or logs. The last test follows the path back as well, from a retreat and
// a victory to the record. The camera and the switch flags are fixture members published through
// global pointers, so set-up and teardown must stay paired.
class CampaignMarkerTest : public StrategyWorld {
protected:
    // The base world comes first because the flow, the save and the towns below are built on it.
    // Sands is at war with the player from the start, since the tests need an army whose marker
    // the player may fight.
    void SetUp() override {
        StrategyWorld::SetUp();
        Prefs::SetInt("Settings.QualityPreset", 2);
        // The object starts inactive so that its component is initialised before activation. The
        // manager below is built the same way: its marker template must be in place when it wakes.
        GameObject* loop = GameObject::CreateInactive("UpdateManager");
        loop->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        loop->SetActive(true);
        NPCData::BattleNPCData::SetCurrent(NPCData::BattleNPCData::LoadPackaged());
        IBattleCameraController::Current() = &camera;
        flow = BuildBattleFlow(gm);
        screens = BuildBattleScreens(BuildBattlefield());
        CampaignLinks::Current().canPlayerStartBattleAgainst = &DiplomacyService::CanPlayerStartBattleAgainst;
        BuildTowns();
        // A decision day far beyond any day reached here keeps the factions from starting moves of
        // their own, so the marker and campaign counts depend only on what a test launches.
        for (FactionRuntimeSave& f : Save()->factions) f.nextDecisionDay = 100000;
        SetRelation(OwnerType::Sands, OwnerType::Player, Relation::War);
        flags.hasLoadedWorld = true;
        WorldSwitchStatus::Install(&flags);
        party = BuildPartyAndMapCameraObjects().party;
        party->transform().SetPosition({0, -6, 0});
        GameObject* go = GameObject::CreateInactive("CampaignArmyVisualManager");
        manager = go->AddComponent<CampaignArmyVisualManager>();
        manager->markerPrefab = &BuildCampaignArmyMarkerTemplate;
        go->SetActive(true);
        Frames(2);
        // The party needs units before a contact can start a battle; an empty army is refused, as
        // the "no units" row of the gate test shows.
        party->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(5));
    }
    // The camera and the flags die with the fixture, so their global pointers are withdrawn before
    // the base world is taken down. Left in place, they would point at destroyed objects in the
    // next test.
    void TearDown() override {
        WorldSwitchStatus::Uninstall(&flags);
        IBattleCameraController::Current() = nullptr;
        NPCData::BattleNPCData::SetCurrent(nullptr);
        StrategyWorld::TearDown();
        Prefs::DeleteAll();
    }

    // Sands marches from its first town on the player's first town; the id.
    std::string LaunchOnHome(int travelDays = 4, int warriors = 20) {
        // Launch appends its campaign, so back() is the new one. The source town is written
        // afterwards and the notification comes last, so that the manager rebuilds from a record
        // that already names where the march begins.
        Launch(OwnerType::Sands, "test.home", warriors, travelDays);
        Save()->activeCampaigns.back().sourceSettlementId = "test.sands";
        DiplomacyService::NotifyCampaignArmiesChanged();
        return Save()->activeCampaigns.back().campaignId;
    }
    // Puts a siege on the player's first town without leaving a campaign behind. An empty source
    // gives a siege whose attackers come from no known town, which the placement test uses.
    std::string BesiegeHome(const std::string& source = "test.sands") {
        Launch(OwnerType::Sands, "test.home", 12, 0);
        // The record is copied because pop_back destroys the original. StartSiege then works from
        // the copy, and the campaign count stays as it was before the call.
        CampaignArmySave campaign = Save()->activeCampaigns.back();
        Save()->activeCampaigns.pop_back();
        campaign.sourceSettlementId = source;
        DiplomacyService::SiegeService::StartSiege(Save(), &campaign);
        return Save()->activeSieges.back().siegeId;
    }
    // Gives null when the manager holds no marker for the id, which the tests use to show that a
    // marker is gone. The manager keeps ownership, so the pointer is good only until it drops the
    // marker.
    CampaignArmyMarker* CampaignMarker(const std::string& id) {
        auto it = manager->CampaignMarkers().find(id);
        return it == manager->CampaignMarkers().end() ? nullptr : it->second.get();
    }
    CampaignArmyMarker* SiegeMarker(const std::string& id) {
        auto it = manager->SiegeMarkers().find(id);
        return it == manager->SiegeMarkers().end() ? nullptr : it->second.get();
    }
    Collider2D* PartyCollider() { return party->GetComponent<CircleCollider2D>(); }
    PartyLabelService* Labels() { return SingletonService::TryGet<PartyLabelService>(); }
    bool PanelShown() { return screens.startPanel->IsShown(); }
    void ClickRetreat() { screens.startPanel->_retreatFromBattleButt->onClick.Invoke(); }
    static float Distance2D(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

    RecordingBattleCamera camera;
    BattleFlow* flow = nullptr;
    BattleScreens screens;
    WorldSwitchFlags flags;
    PlayerController* party = nullptr;
    CampaignArmyVisualManager* manager = nullptr;
};

// ---- The marker ----

TEST_F(CampaignMarkerTest, TheContactGateEngagesOnlyWhenEverythingAllows) {
    // This collider belongs to an object that is not the party. It stands in for some other body
    // touching the marker, which must not start a battle.
    GameObject* other = GameObject::Create("Stranger");
    auto* strangerCollider = other->AddComponent<CircleCollider2D>(0.3f);
    // Each row changes one condition on a marker that would otherwise engage. The arrange step
    // runs after the marker is configured, so it can reconfigure the marker or change the state
    // around it.
    struct Case {
        const char* name;
        std::function<void(CampaignArmyMarker&)> arrange;
        bool engages;
        bool useStranger = false;
    };
    int calls = 0;
    bool callbackResult = true;
    // The callback holds calls and callbackResult by reference. A test can therefore reset the
    // counter or change the answer later without configuring the marker again.
    auto reset = [&](CampaignArmyMarker& m) {
        m.Configure("c1", CampaignArmyMarkerMode::Campaign, Color{1, 0, 0, 1}, "7", 140, true,
                    [&](const std::string&) { ++calls; return callbackResult; });
    };
    const std::vector<Case> cases = {
        {"allowed", [](CampaignArmyMarker&) {}, true},
        {"input off", [](CampaignArmyMarker& m) {
             // This configuration replaces the counting callback with one that counts nothing, so
             // the armed flag is what shows the refusal in this row. The collider is checked
             // separately further down.
             m.Configure("c1", CampaignArmyMarkerMode::Campaign, Color{}, "7", 140, false, [](const std::string&) { return true; });
         }, false},
        {"wrong tag", [](CampaignArmyMarker&) {}, false, true},
        {"battle flow busy", [&](CampaignArmyMarker&) { flow->_battlePanelOpen = true; }, false},
        {"result panel open", [&](CampaignArmyMarker&) { screens.resultPanel->panelPopup->ShowPopup(); }, false},
        {"a menu open", [&](CampaignArmyMarker&) { gm->openMenuCount = 1; }, false},
        {"a menu open in the tutorial", [&](CampaignArmyMarker&) { gm->openMenuCount = 1; gm->isTutorial = true; }, true},
        {"suppressed", [&](CampaignArmyMarker& m) { EventBusService::PlayerChooseToRetreatFromBattle.Raise(); }, false},
        {"suppressed but chased", [&](CampaignArmyMarker& m) {
             // The retreat alone would keep the marker quiet, as in the row before. Making the
             // marker the party's chase target lifts that, because the player has picked this army
             // on purpose.
             EventBusService::PlayerChooseToRetreatFromBattle.Raise();
             party->SetFollowEngagementTarget(m.gameObject());
         }, true},
        {"no units", [&](CampaignArmyMarker&) { party->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(0)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = BuildCampaignArmyMarkerTemplate(nullptr);
        CampaignArmyMarker* marker = go->GetComponent<CampaignArmyMarker>();
        reset(*marker);
        // Row names also steer the test: both rows that begin with "suppressed" are armed first,
        // and "no units" and "input off" get checks of their own. Renaming one of these rows drops
        // its extra step without a failure to show for it.
        if (std::string(c.name).starts_with("suppressed")) {
            // A declined battle: the marker is armed by a contact, then the retreat quiets it.
            marker->TryEngageOverlappingPlayer(PartyCollider());
            ASSERT_TRUE(marker->BattleFlowArmed());
        }
        // The arming contact above has already called the callback once. Resetting here leaves
        // only the contact under test in the count, so a suppressed row expects 0 and a chased one
        // expects 1.
        calls = 0;
        c.arrange(*marker);
        LogCapture log;
        marker->TryEngageOverlappingPlayer(c.useStranger ? static_cast<Collider2D*>(strangerCollider) : PartyCollider());
        EXPECT_EQ(calls, c.engages ? 1 : 0);
        // The armed flag must agree with the callback: a refused contact leaves the marker
        // unarmed. In the suppressed row this also shows that the retreat cleared the flag set by
        // the earlier contact.
        EXPECT_EQ(marker->BattleFlowArmed(), c.engages);
        if (std::string(c.name) == "no units") {
            EXPECT_TRUE(log.Contains("CampaignArmyMarker: Cannot engage Campaign 'c1' - player army has no units."));
        }
        if (std::string(c.name) == "input off") {
            EXPECT_FALSE(marker->inputCollider->enabled());
        }
        if (c.engages) {
            // Armed once, a second contact does nothing.
            calls = 0;
            marker->TryEngageOverlappingPlayer(PartyCollider());
            EXPECT_EQ(calls, 0);
        }
        Object::Destroy(go);
        // The flow, the screens, the game manager and the party are shared by all rows, so
        // whatever a row may have changed is put back. Without this a busy flow or an open menu
        // would make the later rows refuse for the wrong reason.
        flow->_battlePanelOpen = false;
        screens.resultPanel->panelPopup->HidePopup(true);
        gm->openMenuCount = 0;
        gm->isTutorial = false;
        party->ClearFollowEngagementTarget();
        party->GetComponent<Garrison>()->UpdateGarrisonUnitList(Warriors(5));
        Frames(1);
    }
    // A callback that refuses leaves the marker unarmed.
    callbackResult = false;
    GameObject* go = BuildCampaignArmyMarkerTemplate(nullptr);
    CampaignArmyMarker* marker = go->GetComponent<CampaignArmyMarker>();
    reset(*marker);
    marker->TryEngageOverlappingPlayer(PartyCollider());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(marker->BattleFlowArmed());
}

TEST_F(CampaignMarkerTest, ReconfiguringKeepsTheArmedStateOnlyForTheSameIdAndMode) {
    CampaignArmyMarker* marker = BuildCampaignArmyMarkerTemplate(nullptr)->GetComponent<CampaignArmyMarker>();
    // Only the id and the mode vary between calls; colour, count, order and input stay the same.
    // Any loss of state can then be traced to the changed id or mode.
    auto configure = [&](const char* id, CampaignArmyMarkerMode mode) {
        marker->Configure(id, mode, Color{1, 0, 0, 1}, "7", 140, true, [](const std::string&) { return true; });
    };
    configure("a", CampaignArmyMarkerMode::Campaign);
    marker->TryEngageOverlappingPlayer(PartyCollider());
    EventBusService::PlayerChooseToRetreatFromBattle.Raise();
    marker->TryEngageOverlappingPlayer(PartyCollider());  // quiet: nothing armed
    ASSERT_TRUE(marker->SuppressedUntilPlayerExits());
    configure("a", CampaignArmyMarkerMode::Campaign);
    EXPECT_TRUE(marker->SuppressedUntilPlayerExits());
    // The id is still "a" but the mode differs, so this counts as another marker and the
    // suppression is dropped. The label id changes with it, since it is built from both mode and
    // id.
    configure("a", CampaignArmyMarkerMode::Siege);
    EXPECT_FALSE(marker->SuppressedUntilPlayerExits());
    EXPECT_EQ(marker->LabelId(), "campaign-army:Siege:a");
    marker->TryEngageOverlappingPlayer(PartyCollider());
    ASSERT_TRUE(marker->BattleFlowArmed());
    configure("a", CampaignArmyMarkerMode::Siege);
    EXPECT_TRUE(marker->BattleFlowArmed());
    // Here the mode stays and the id changes, which clears the armed state too. Carried over, it
    // would block the first contact with the new army, because an armed marker ignores further
    // contacts.
    configure("b", CampaignArmyMarkerMode::Siege);
    EXPECT_FALSE(marker->BattleFlowArmed());
    EXPECT_EQ(marker->circleRenderer->sortingOrder, 140);
    // The flag is drawn one step above the circle: order 140 for the circle gives 141 for the
    // flag. The given colour goes to the flag, while the circle keeps its own fixed colour.
    EXPECT_EQ(marker->flagRenderer->sortingOrder, 141);
    EXPECT_EQ(marker->flagRenderer->color.r, 1.0f);
    EXPECT_EQ(marker->circleRenderer->color.g, CampaignArmyMarker::CircleColor.g);
}

TEST_F(CampaignMarkerTest, TheLabelIsRegisteredAgainAfterTheServiceDroppedIt) {
    CampaignArmyMarker* marker = BuildCampaignArmyMarkerTemplate(nullptr)->GetComponent<CampaignArmyMarker>();
    marker->Configure("x", CampaignArmyMarkerMode::Campaign, Color{1, 0, 0, 1}, "12", 140, true, nullptr);
    ASSERT_TRUE(Labels()->HasLabel("campaign-army:Campaign:x"));
    Labels()->ClearNonPlayerLabels();
    ASSERT_FALSE(Labels()->HasLabel("campaign-army:Campaign:x"));
    // The text is the same "12" as before, yet the label comes back. Setting a count must
    // therefore not stop early on an unchanged value while the label is missing.
    marker->SetCount("12");
    EXPECT_TRUE(Labels()->HasLabel("campaign-army:Campaign:x"));
    marker->SetVisible(false);
    EXPECT_FALSE(Labels()->HasLabel("campaign-army:Campaign:x"));
    marker->SetVisible(true);
    EXPECT_TRUE(Labels()->HasLabel("campaign-army:Campaign:x"));
}

TEST_F(CampaignMarkerTest, AnIncompleteTemplateNamesItsMissingPartsInOrderAndDisablesItself) {
    // The object is inactive while it is being put together, so the template check runs at the
    // activation below, when the log capture is already listening. The flag has a renderer but no
    // sprite, which is why the message names flagRenderer.sprite and not flagRenderer.
    GameObject* go = GameObject::CreateInactive("Broken");
    auto* flag = GameObject::Create("Flag", &go->transform())->AddComponent<SpriteRenderer>();
    auto* marker = go->AddComponent<CampaignArmyMarker>();
    marker->flagRenderer = flag;
    LogCapture log;
    go->SetActive(true);
    EXPECT_TRUE(log.Contains("'Broken' is missing circleRenderer, labelPosition, inputCollider, flagRenderer.sprite.",
                             LogLevel::Error));
    EXPECT_FALSE(marker->enabled());
    // A marker that disabled itself ignores later configuration: the id stays empty and no second
    // error is logged.
    marker->Configure("x", CampaignArmyMarkerMode::Campaign, Color{}, "3", 1, true, nullptr);
    EXPECT_EQ(marker->Id(), "");
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

// ---- The manager ----

TEST_F(CampaignMarkerTest, MarkersMirrorTheRecordWithColourCountAndInput) {
    const std::string campaign = LaunchOnHome();
    const std::string siege = BesiegeHome();
    SetRelation(OwnerType::Centerals, OwnerType::Tundras, Relation::War);
    // This war has no player side, so its marker must be shown but must not accept the player's
    // clicks or contact. Its attacker is neither friend nor enemy of the player and gets the
    // neutral colour.
    Launch(OwnerType::Centerals, "test.tun", 8, 3);
    const std::string foreign = Save()->activeCampaigns.back().campaignId;
    Save()->activeCampaigns.back().sourceSettlementId = "test.ctr";
    DiplomacyService::NotifyCampaignArmiesChanged();
    Frames(1);
    ASSERT_EQ(manager->ActiveCampaignMarkerCount(), 2);
    ASSERT_EQ(manager->ActiveSiegeMarkerCount(), 1);
    EXPECT_EQ(CampaignMarker(campaign)->Count(), "20");
    EXPECT_TRUE(CampaignMarker(campaign)->CanPlayerInteract());
    EXPECT_EQ(CampaignMarker(campaign)->MarkerColor().r, manager->enemyColor.r);
    EXPECT_FALSE(CampaignMarker(foreign)->CanPlayerInteract());  // computer against computer
    EXPECT_EQ(CampaignMarker(foreign)->MarkerColor().r, manager->neutralColor.r);
    EXPECT_TRUE(SiegeMarker(siege)->CanPlayerInteract());
    EXPECT_EQ(CampaignMarker(campaign)->gameObject()->name, "CampaignArmyMarker - " + campaign);
    EXPECT_EQ(CampaignMarker(campaign)->transform().parent()->gameObject()->name, "Campaign Army Markers");
    // The colour follows the current relation with the player, so the same faction turns from
    // enemy to ally colour once the relation changes. The player's own armies have a fourth
    // colour.
    SetRelation(OwnerType::Sands, OwnerType::Player, Relation::Alliance);
    EXPECT_EQ(manager->ResolveMarkerColor(OwnerType::Sands).g, manager->allyColor.g);
    EXPECT_EQ(manager->ResolveMarkerColor(OwnerType::Player).b, manager->playerColor.b);
    // Emptying the record and notifying is enough to remove the campaign markers at the next
    // refresh. The siege record is still there, so its marker goes only through ClearAllMarkers.
    Save()->activeCampaigns.clear();
    DiplomacyService::NotifyCampaignArmiesChanged();
    Frames(1);
    EXPECT_EQ(manager->ActiveCampaignMarkerCount(), 0);
    manager->ClearAllMarkers();
    EXPECT_EQ(manager->ActiveSiegeMarkerCount(), 0);
}

TEST_F(CampaignMarkerTest, CampaignMarkersMoveOnlyWhileThePartyWalks) {
    // With 100 travel days and no day passing, the day-driven point stays at the source. Any
    // movement seen below must come from the party's walking.
    const std::string id = LaunchOnHome(100);  // the day-driven point hardly moves
    Frames(2);
    Vector3 start;
    ASSERT_TRUE(manager->TryGetCampaignMarkerPosition(id, start));
    EXPECT_NEAR(start.x, 10.0f, 0.01f);  // at the source: no day has passed
    Frames(30);
    Vector3 still;
    manager->TryGetCampaignMarkerPosition(id, still);
    EXPECT_EQ(still.x, start.x);
    // The bare map has no tiles: the terrain factor is 0.5, so 2.125 units a second.
    party->StartMovingTo({0, -1000, 0});
    Frames(60);
    // Teleporting the party to where it already stands ends its walk, so the marker stops as well.
    // The 60 frames make one second, and the marker has covered about 2.125 units towards the town
    // at the origin.
    party->TeleportTo(party->transform().position());
    Vector3 moved;
    manager->TryGetCampaignMarkerPosition(id, moved);
    EXPECT_NEAR(start.x - moved.x, 2.125f, 0.05f);
    // A refresh rebuilds the snapshot, and the marker ahead of the day point stays where it is.
    DiplomacyService::NotifyCampaignArmiesChanged();
    Frames(2);
    Vector3 after;
    manager->TryGetCampaignMarkerPosition(id, after);
    EXPECT_NEAR(after.x, moved.x, 1e-4f);
}

TEST_F(CampaignMarkerTest, AMarkerThatReachesItsTargetResolvesTheArrivalAtOnce) {
    struct Case { const char* name; int travelDays; bool walk; };
    for (Case c : {Case{"zero travel days", 0, false}, Case{"walking there", 2, true}}) {
        SCOPED_TRACE(c.name);
        const std::string id = LaunchOnHome(c.travelDays, 3);
        const int day = Save()->currentDay;
        if (c.walk) party->StartMovingTo({0, -1000, 0});
        // At the walking pace of the previous test, 300 frames are five seconds and about 10.6
        // units, a little more than the 10 units between the towns in x. Without travel days two
        // frames are enough and nobody has to walk.
        Frames(c.walk ? 300 : 2);
        party->TeleportTo(party->transform().position());
        EXPECT_EQ(CampaignCount(), 0);
        EXPECT_EQ(Save()->currentDay, day);  // resolved days early
        EXPECT_EQ(SiegeCount(), 1);          // a weak army lays siege to a player town
        Frames(2);
        EXPECT_EQ(CampaignMarker(id), nullptr);
        // The siege left by this row is removed and announced, so that the next row again expects
        // exactly one.
        Save()->activeSieges.clear();
        DiplomacyService::NotifySiegesChanged();
        Frames(1);
    }
    EXPECT_EQ(CampaignArmyVisualManager::GetRouteProgress({5, 5, 0}, {1, 1, 0}, {1, 1, 0}), 1.0f);
}

TEST_F(CampaignMarkerTest, SiegeCampsFollowTheCandidatesAndFallBack) {
    Vector3 out[CampaignArmyVisualManager::SiegeCandidateCount];
    // The candidates form two rings of ten around the town, at radius 2.0 and then 2.7, turned
    // away from the given direction in growing steps to both sides. With direction (1, 0), index 1
    // lies at 28 degrees, about (11.77, 0.94), and index 11 at the same angle, about (12.38,
    // 1.27). The town's z of 5 is not carried over.
    manager->BuildSiegePositionCandidates({10, 0, 5}, {1, 0, 0}, out);
    const float angles[] = {0, 28, -28, 56, -56, 90, -90, 135, -135, 180};
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const float r = i < 10 ? 2.0f : 2.7f;
        const float a = angles[i % 10] * 3.14159265f / 180.0f;
        EXPECT_NEAR(out[i].x, 10 + r * std::cos(a), 1e-4f);
        EXPECT_NEAR(out[i].y, r * std::sin(a), 1e-4f);
        EXPECT_EQ(out[i].z, 0.0f);
    }
    // The bare map has no tiles: every candidate is off the map, and each frame says so.
    const std::string siege = BesiegeHome("");
    LogCapture log;
    Frames(3);
    Vector3 at;
    // With no usable candidate the camp still gets a place: a fixed offset of (-2, -1) from the
    // town, here at the origin. The marker stays visible and its position can be read.
    ASSERT_TRUE(manager->TryGetSiegeMarkerPosition(siege, at));
    EXPECT_NEAR(at.x, -2.0f, 1e-4f);
    EXPECT_NEAR(at.y, -1.0f, 1e-4f);
    int warnings = 0;
    for (const LogLine& line : log.Lines())
        if (line.text.find("CampaignArmyVisualManager: Failed to find valid siege offset near (0.00, 0.00, 0.00); using fallback position.") != std::string::npos)
            ++warnings;
    EXPECT_GE(warnings, 3);
    // Without a source the fixed direction is tried first.
    manager->BuildSiegePositionCandidates({0, 0, 0}, CampaignArmyVisualManager::FixedSiegeDirection, out);
    EXPECT_NEAR(out[0].x, 2 * -0.9438583f, 1e-4f);
    EXPECT_NEAR(out[0].y, 2 * -0.3303504f, 1e-4f);
}

TEST_F(CampaignMarkerTest, AMissingSettlementHidesTheMarkerAndWarnsOncePerKeyUntilCleared) {
    const std::string id = LaunchOnHome();
    Save()->activeCampaigns.back().sourceSettlementId = "test.gone";
    DiplomacyService::NotifyCampaignArmiesChanged();
    const std::string warning = "CampaignArmyVisualManager: Cannot resolve marker position for campaign:" + id +
                                ". Source='test.gone', target='test.home'.";
    // Counts only lines equal to the whole warning, so a repeat is noticed; a plain search would
    // pass with one or with five.
    auto count = [&](const LogCapture& log) {
        int n = 0;
        for (const LogLine& line : log.Lines()) n += line.text == warning;
        return n;
    };
    {
        LogCapture log;
        Frames(5);
        EXPECT_EQ(count(log), 1);
        EXPECT_FALSE(CampaignMarker(id)->gameObject()->activeSelf());
        Vector3 at;
        EXPECT_FALSE(manager->TryGetCampaignMarkerPosition(id, at));
    }
    // Clearing the markers also forgets which warnings were given. The refresh then builds the
    // marker again from the same broken record, and the warning appears once more, but again only
    // once over three frames.
    manager->ClearAllMarkers();
    manager->QueueRefresh();
    LogCapture log;
    Frames(3);
    EXPECT_EQ(count(log), 1);
}

TEST_F(CampaignMarkerTest, MarkerClicksAreRefusedWhileBusySwitchingOrBehindAPopup) {
    const std::string id = LaunchOnHome();
    Frames(1);
    // A null warning means that the click is expected to go through. The two popup rows differ
    // only in the tutorial flag, which lets a click pass with a menu open.
    struct Case { const char* name; std::function<void()> arrange; const char* warning; bool starts; };
    const std::vector<Case> cases = {
        {"busy", [&] { flow->_battlePanelOpen = true; }, "Campaign marker click ignored while battle flow is busy.", false},
        {"result panel", [&] { screens.resultPanel->panelPopup->ShowPopup(); },
         "Campaign marker click ignored while battle flow is busy.", false},
        {"switching", [&] { flags.isSwitching = true; }, "Campaign marker click ignored while world switch is in progress.", false},
        {"popup", [&] { gm->openMenuCount = 1; }, "Campaign marker click ignored while a popup is open.", false},
        {"tutorial popup", [&] { gm->openMenuCount = 1; gm->isTutorial = true; }, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        LogCapture log;
        EXPECT_EQ(manager->OnCampaignMarkerClicked(id), c.starts);
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning));
        }
        flow->_battlePanelOpen = false;
        screens.resultPanel->panelPopup->HidePopup(true);
        flags.isSwitching = false;
        gm->openMenuCount = 0;
        gm->isTutorial = false;
        // The last row really starts a battle, so its temporary garrison and the running flow are
        // cleared away. For the refused rows these calls simply have nothing to undo.
        DiplomacyService::CleanupTransientBattleGarrisons();
        flow->AbortBattleFlowWithoutResult();
        Frames(1);
    }
    LogCapture log;
    EXPECT_FALSE(manager->OnSiegeMarkerClicked("siege_unknown"));
    EXPECT_TRUE(log.Contains("CampaignArmyVisualManager: Failed to start siege relief battle for 'siege_unknown'."));
}

// ---- One whole intercept ----

TEST_F(CampaignMarkerTest, InterceptFlow) {
    const std::string id = LaunchOnHome(4, 20);
    const std::string garrisonId = "campaign:" + id;
    Frames(2);
    CampaignArmyMarker* marker = CampaignMarker(id);
    ASSERT_NE(marker, nullptr);
    const Vector3 at = marker->transform().position();
    // The position was copied earlier and stays right, because markers move only while the party
    // walks and a teleport is not a walk. The frames after it give the contact time to be noticed
    // and the panel time to open.
    auto touch = [&] {
        party->TeleportTo(at);
        Frames(3);
    };
    // The party touches the marker: the start panel opens against the transient garrison.
    touch();
    ASSERT_TRUE(PanelShown());
    ASSERT_NE(gm->GetGarrison(garrisonId), nullptr);
    // It declines after the garrison lost a few (as if the roster changed): the campaign takes them.
    gm->GetGarrison(garrisonId)->UpdateGarrisonUnitList(Warriors(15));
    ClickRetreat();
    Frames(2);
    EXPECT_FALSE(PanelShown());
    // The losses reach the campaign record before the temporary garrison is removed. The next
    // contact builds its garrison from that record, which is why 15 units and not 20 are expected
    // further down.
    EXPECT_EQ(Save()->activeCampaigns.at(0).attackerUnitCount, 15);
    EXPECT_EQ(gm->GetGarrison(garrisonId), nullptr);
    // Standing on it does not reopen the panel; leaving and coming back does.
    Frames(5);
    EXPECT_FALSE(PanelShown());
    // The party has to leave the marker, with frames in between, before a new contact counts. The
    // retreat otherwise keeps the marker quiet for as long as the party stands on it.
    party->TeleportTo({0, -6, 0});
    Frames(3);
    // A handler subscribed now sits after diplomacy and before the marker, which arms on contact.
    bool diplomacyFirst = false, markerLater = false;
    // The order is read from state: no campaign left means diplomacy has already handled the
    // result, and a marker still armed means its own handler has yet to run. Subscribing after the
    // contact below would put this handler behind the marker's.
    EventBusService::BattleEnd.Add(this, [&](const BattleResult&) {
        diplomacyFirst = CampaignCount() == 0;
        markerLater = marker->BattleFlowArmed();
    });
    touch();
    ASSERT_TRUE(PanelShown());
    EXPECT_EQ(gm->GetGarrison(garrisonId)->GetTotalUnitCount(), 15);
    // The player wins.
    BattleResult result;
    result.outcome = BattleOutcome::Victory;
    // The enemy garrison id carries the campaign id after its prefix, and through it the victory
    // is credited to this campaign.
    result.EnemyGarrisonId = garrisonId;
    result.PlayerGarrisonId = "Player";
    EventBusService::BattleEnd.Raise(result);
    EXPECT_TRUE(diplomacyFirst);
    EXPECT_TRUE(markerLater);
    // The marker is read here, before the next frames let the manager drop it; after that the
    // pointer must not be used.
    EXPECT_FALSE(marker->BattleFlowArmed());
    EXPECT_EQ(CampaignCount(), 0);
    std::optional<Json> json = ReadJson("worlds/default/diplomacy.json");
    ASSERT_TRUE(json);
    EXPECT_TRUE((*json)["activeCampaigns"].empty());
    Frames(2);
    EXPECT_EQ(CampaignMarker(id), nullptr);
    EXPECT_EQ(gm->GetGarrison(garrisonId), nullptr);
}

}  // namespace
}  // namespace vask::test
