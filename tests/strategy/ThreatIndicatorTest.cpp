// The threat indicators on a small strategic world with the battle flow, its screens, the party and
// the map camera: what becomes a threat and its badge, where an indicator sits for a threat's
// projected point, the situations that remove every indicator, reuse by key, positions that cannot
// be found, the tap and its gate, the pulse, and the panel's own set-up.
#include <gtest/gtest.h>

#include <cmath>

#include "StrategicWorld.h"
#include "battle/BattleFlow.h"
#include "battle/BattleNPCData.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattleScreens.h"
#include "battle/BattleTestSupport.h"
#include "campaign/ConquestService.h"
#include "core/MainMenuStatus.h"
#include "core/UpdateManagerSCRIPT.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "core/ui/PopupImage.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "map/CameraController.h"
#include "map/PartyScene.h"
#include "strategy/CampaignArmyVisualManager.h"
#include "strategy/DiplomacyPanelController.h"
#include "strategy/DiplomacyPanelScene.h"
#include "strategy/ThreatIndicatorPanel.h"

namespace vask::test {
namespace {

using Panel = ThreatIndicatorPanel;
using Kind = ThreatIndicatorKind;

// Puts campaigns and sieges straight into the diplomacy record, lets frames pass and checks what
// the indicator panel makes of them. A notification queues a refresh; the next frame turns the
// record into threats, finds or creates an item for each by its key, and places it from the view
// camera. The helpers that write records therefore raise the notification themselves. The fixture
// installs its own menu and world-switch flags, which tests flip to open or close the panel's
// gates.
bool menuVisible = false;
// Installed by its address in SetUp, so a test changes the answer through the flag alone, without
// installing anything again.
bool MenuVisible() { return menuVisible; }

// One world unit is 72 screen pixels (a camera of size 5 on a 720-pixel screen), which is 108 HUD
// units on a 1920 x 1080 canvas.
constexpr float HudUnitsPerWorldUnit = 108;

class ThreatIndicatorTest : public StrategyWorld {
protected:
    // Sets up the services first, then the battle flow and screens, the towns and flags, the
    // cameras and finally the panel, which needs the others in place when it wakes.
    void SetUp() override {
        StrategyWorld::SetUp();
        Prefs::SetInt("Settings.QualityPreset", 2);
        Screen::SetSize(1280, 720);
        // Created inactive so that Initialize has run before the object becomes active.
        GameObject* loop = GameObject::CreateInactive("UpdateManager");
        loop->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        loop->SetActive(true);
        NPCData::BattleNPCData::SetCurrent(NPCData::BattleNPCData::LoadPackaged());
        IBattleCameraController::Current() = &battleCamera;
        flow = BuildBattleFlow(gm);
        screens = BuildBattleScreens(BuildBattlefield());
        BuildTowns();
        // No computer faction comes near its next decision during a test, so the campaigns and
        // sieges in the record are the ones the test puts there.
        for (FactionRuntimeSave& f : Save()->factions) f.nextDecisionDay = 100000;
        // A campaign counts as a threat when its owner is at war with the player. Sands is the one
        // faction given that state, which leaves the others to stand for peaceful owners.
        SetRelation(OwnerType::Sands, OwnerType::Player, Relation::War);
        flags.hasLoadedWorld = true;
        // The status keeps the address, so later changes to the flags take effect at once.
        // TearDown has to uninstall it before the fixture goes.
        WorldSwitchStatus::Install(&flags);
        menuVisible = false;
        MainMenuStatus::Install(&MenuVisible);
        BuildPartyAndMapCameraObjects();
        GameObject* view = GameObject::Create("View");
        viewCamera = view->AddComponent<Camera>();
        viewCamera->orthographicSize = 5;
        // Twenty units left of the first town, which puts that town 20 x 108 = 2160 HUD units to
        // the right of the centre, far outside an ellipse 500 wide. Indicators therefore show
        // unless a test moves the camera.
        LookAt(-20, 0);
        Canvas* canvas = UiFactory::CreateCanvas("Map HUD");
        hudRoot = canvas->rectTransform();
        RectTransform* rect = UiFactory::CreateRect("ThreatIndicatorPanel", hudRoot);
        rect->StretchToParent();
        // Kept inactive until the item template and the camera are assigned. Without them the
        // panel logs an error and switches itself off, as the last test shows.
        rect->gameObject()->SetActive(false);
        panel = rect->gameObject()->AddComponent<Panel>();
        panel->itemTemplate = &BuildThreatIndicatorItemTemplate;
        panel->worldCamera = viewCamera;
        rect->gameObject()->SetActive(true);
        Frames(2);
    }
    // The installed pointers lead into this fixture or into data of this test, so they are taken
    // out before the base tears the world down.
    void TearDown() override {
        MainMenuStatus::Install(nullptr);
        WorldSwitchStatus::Uninstall(&flags);
        IBattleCameraController::Current() = nullptr;
        NPCData::BattleNPCData::SetCurrent(nullptr);
        StrategyWorld::TearDown();
        Prefs::DeleteAll();
    }

    // Moves the view camera that projects the threats. The map camera that a tap moves is a
    // separate one, read through RigPosition.
    void LookAt(float x, float y, float z = -10) { viewCamera->transform().SetPosition({x, y, z}); }

    // Sands marches on the player's first town; the id.
    std::string LaunchOnHome(int warriors = 20) {
        // Launch passes no source settlement, so the source id is written into the new campaign,
        // the last in the list, afterwards. The second notification makes the panel read the
        // record with that id in place.
        Launch(OwnerType::Sands, "test.home", warriors, 4);
        Save()->activeCampaigns.back().sourceSettlementId = "test.sands";
        DiplomacyService::NotifyCampaignArmiesChanged();
        return Save()->activeCampaigns.back().campaignId;
    }
    // A siege record as saved, of any settlement.
    std::string Besiege(const std::string& target, int remainingDays = 3, const std::string& id = "") {
        // Added to the record without going through the siege rules, which is what lets a test use
        // negative days or a target that Sands owns itself. The default id comes from the target,
        // so two sieges of one town need an explicit id.
        SiegeSave siege;
        siege.siegeId = id.empty() ? "siege_" + target : id;
        siege.attackerOwner = OwnerType::Sands;
        siege.sourceSettlementId = "test.sands";
        siege.targetSettlementId = target;
        siege.remainingDays = remainingDays;
        siege.totalDays = 4;
        siege.attackerUnitCount = 12;
        Save()->activeSieges.push_back(siege);
        DiplomacyService::NotifySiegesChanged();
        return siege.siegeId;
    }
    ThreatIndicatorItem* Item(Kind kind, const std::string& id) { return panel->FindItem(Panel::BuildKey(kind, id)); }
    // Counts inactive items too. A removed item's object lives until the frame ends, so tests let
    // one more frame pass before they expect 0 here, although the panel itself has already let go
    // of it.
    static int LiveItemObjects() { return static_cast<int>(Engine::FindObjectsOfType<ThreatIndicatorItem>(true).size()); }
    // Keys and Badges keep the panel's own order, so comparing whole lists checks the order of the
    // threats as well as their content.
    static std::vector<std::string> Keys(const Panel& p) {
        std::vector<std::string> keys;
        for (const auto& threat : p.Threats()) keys.push_back(threat.Key);
        return keys;
    }
    static std::vector<std::string> Badges(const Panel& p) {
        std::vector<std::string> badges;
        for (const auto& threat : p.Threats()) badges.push_back(threat.Badge);
        return badges;
    }
    CameraController* MapCamera() { return SingletonService::TryGet<CameraController>(); }
    Vector3 RigPosition() { return MapCamera()->rig->transform().position(); }
    // Matches the whole text of a line, so a warning that names another threat or another reason
    // is not counted.
    static int CountLines(const LogCapture& log, const std::string& text) {
        int n = 0;
        for (const LogLine& line : log.Lines()) n += line.text == text ? 1 : 0;
        return n;
    }

    RecordingBattleCamera battleCamera;
    BattleFlow* flow = nullptr;
    BattleScreens screens;
    WorldSwitchFlags flags;
    Camera* viewCamera = nullptr;
    RectTransform* hudRoot = nullptr;
    Panel* panel = nullptr;
};

// ---- What becomes a threat ----

TEST_F(ThreatIndicatorTest, ViewModelsKeepInterceptableCampaignsThenSiegesOfPlayerTownsWithTheirBadges) {
    // Added before the campaigns, although its key is expected after theirs: campaigns come first
    // whatever the order of events. Its -1 days must show as 0d.
    const std::string siegeFirst = Besiege("test.home2", -1);
    const std::string onHome = LaunchOnHome(20);
    Save()->activeCampaigns.back().attackerUnitCount = 0;  // the roster's 20 then
    Launch(OwnerType::Sands, "test.ctr", 10, 4);           // on a computer town
    Launch(OwnerType::Centerals, "test.home", 10, 4);      // by a faction at peace with the player
    const std::string onHome2 = "campaign_extra";
    Launch(OwnerType::Sands, "test.home2", 7, 4);
    Save()->activeCampaigns.back().campaignId = onHome2;
    // A stored count above 0 wins over the roster, so the badge reads 9 and not the 7 Warriors
    // launched.
    Save()->activeCampaigns.back().attackerUnitCount = 9;
    Besiege("test.sands");                                 // not the player's to lose
    const std::string siege2 = Besiege("test.home", 2);
    DiplomacyService::NotifyCampaignArmiesChanged();
    Frames(1);

    // Four of the seven records remain. The march on a computer town, the march by a faction at
    // peace and the siege of a Sands town are left out.
    EXPECT_EQ(Keys(*panel), (std::vector<std::string>{"Campaign:" + onHome, "Campaign:" + onHome2,
                                                       "Siege:" + siegeFirst, "Siege:" + siege2}));
    EXPECT_EQ(Badges(*panel), (std::vector<std::string>{"20", "9", "0d", "2d"}));
    EXPECT_EQ(panel->Threats()[0].TargetSettlementId, "test.home");
    EXPECT_EQ(panel->Threats()[2].TargetSettlementId, "test.home2");
    EXPECT_EQ(panel->ActiveCampaignIndicatorCount(), 2);
    EXPECT_EQ(panel->ActiveSiegeIndicatorCount(), 2);
    EXPECT_EQ(panel->ActiveIndicatorCount(), 4);
    ThreatIndicatorItem* item = Item(Kind::Siege, siegeFirst);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->gameObject()->name, "ThreatIndicator - Siege - " + siegeFirst);
    EXPECT_EQ(item->badgeText->text(), "0d");
    EXPECT_EQ(item->backgroundImage->color, panel->siegeColor);
    // The newest item is the root's last child, so it draws over the older ones.
    Transform& root = panel->transform();
    EXPECT_EQ(root.GetChild(root.childCount() - 1)->gameObject(), Item(Kind::Siege, siege2)->gameObject());
}

TEST_F(ThreatIndicatorTest, ASiegeWhoseTownPassesOutOfThePlayersHandsLosesItsIndicatorAtTheNextRefresh) {
    const std::string siege = Besiege("test.home2");
    Frames(1);
    ASSERT_TRUE(Item(Kind::Siege, siege));
    // Written straight into the registry's state, which raises no event, so the panel keeps its
    // item for now.
    State("test.home2")->ownerType = OwnerType::Sands;
    Frames(1);
    EXPECT_TRUE(Item(Kind::Siege, siege)) << "nothing queued a refresh yet";
    SettlementOwnershipChange change;
    // The change is empty, yet the right siege disappears: the event merely queues a refresh, and
    // the refresh reads the owner from the registry again.
    EventBusService::OnSettlementOwnershipChangedDetailed.Raise(change);
    Frames(1);
    EXPECT_FALSE(Item(Kind::Siege, siege));
    EXPECT_EQ(panel->ActiveSiegeIndicatorCount(), 0);
    Frames(1);
    EXPECT_EQ(LiveItemObjects(), 0);
}

// ---- Placement ----

TEST_F(ThreatIndicatorTest, TheEllipseMetricAndClampFloorTheRadiiAtOne) {
    // The metric is the length of the point after each axis is divided by its radius: 250 / 500 =
    // 0.5. Below 1 lies inside the ellipse, 1 on it and above 1 outside.
    EXPECT_FLOAT_EQ(Panel::GetEllipseMetric({250, 0}, {500, 255}), 0.5f);
    // 300 / 500 = 0.6 and 204 / 255 = 0.8, and the root of 0.36 + 0.64 is 1, so the point lies on
    // the ellipse.
    EXPECT_FLOAT_EQ(Panel::GetEllipseMetric({300, 204}, {500, 255}), 1.0f);
    // Radii of 0.5 and -3 both count as 1, so the point's own length, 2, is the metric. The floor
    // also keeps the zero radii below from dividing by zero.
    EXPECT_FLOAT_EQ(Panel::GetEllipseMetric({2, 0}, {0.5f, -3}), 2.0f);
    EXPECT_FLOAT_EQ(Panel::GetEllipseMetric({0, -3}, {0, 0}), 3.0f);
    // The point is divided by its metric: 1000 / 500 = 2, and 1000 / 2 = 500.
    const Vector2 clamped = Panel::ClampToEllipse({1000, 0}, {500, 255});
    EXPECT_FLOAT_EQ(clamped.x, 500);
    EXPECT_FLOAT_EQ(clamped.y, 0);
    // Here the metric is 51 / 255 = 0.2, and 51 / 0.2 = 255.
    const Vector2 inward = Panel::ClampToEllipse({0, 51}, {500, 255});  // inside: moved out onto it
    EXPECT_FLOAT_EQ(inward.y, 255);
    // The metric is 0.01 / 500 = 0.00002, too small to give a usable direction, so the result is
    // the exact centre and not a point on the ellipse.
    const Vector2 centre = Panel::ClampToEllipse({0.01f, 0}, {500, 255});
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
}

TEST_F(ThreatIndicatorTest, AnIndicatorShowsOnTheEllipseTowardsAThreatOutsideItAndHidesOtherwise) {
    // The threat stands at the origin; the camera moves, so d is minus the camera's place.
    const std::string siege = Besiege("test.home");
    // The expected place is compared just for the shown cases, so hidden ones leave it at its
    // default.
    struct Case {
        const char* name;
        Vector3 camera;
        bool hideNearCentre, hideInside;
        Vector2 radii;
        bool shown;
        Vector2 at = {0, 0};
    };
    const float u = HudUnitsPerWorldUnit;
    // Distances in HUD units: a camera at x -1 sees the threat at 108, at -4 at 432 (432 / 500 =
    // 0.86, inside) and at -10 at 1080 (2.16, outside). At y -3 it is 324 above the centre, 324 /
    // 255 = 1.27. The two rules hide independently, so with the centre rule off the ellipse rule
    // still hides a threat at the centre. A threat behind the camera is hidden wherever it would
    // project.
    const std::vector<Case> cases = {
        {"within the centre's radius", {-1, 0, -10}, true, true, {500, 255}, false},
        {"inside the ellipse", {-4, 0, -10}, true, true, {500, 255}, false},
        {"inside the ellipse, centre rule off", {-4, 0, -10}, false, true, {500, 255}, false},
        {"inside, ellipse rule off: out onto it", {-4, 0, -10}, true, false, {500, 255}, true, {500, 0}},
        {"at the centre, centre rule off", {0, 0, -10}, false, true, {500, 255}, false},
        {"outside to the right", {-10, 0, -10}, true, true, {500, 255}, true, {500, 0}},
        {"outside above", {0, -3, -10}, true, true, {500, 255}, true, {0, 255}},
        {"outside to the lower left", {10, 10, -10}, true, true, {500, 255}, true,
         Panel::ClampToEllipse({-10 * u, -10 * u}, {500, 255})},
        {"radii below 1 count as 1", {-1, 0, -10}, false, true, {0.2f, 0.2f}, true, {1, 0}},
        {"behind the camera", {-10, 0, 10}, true, true, {500, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are read at each placement, so changing them on the live panel takes effect
        // in the next frame without a queued refresh.
        panel->hideNearScreenCenter = c.hideNearCentre;
        panel->hideWhenThreatInsideIndicatorRadii = c.hideInside;
        panel->indicatorRadii = c.radii;
        LookAt(c.camera.x, c.camera.y, c.camera.z);
        Frames(1);
        ThreatIndicatorItem* item = Item(Kind::Siege, siege);
        // A hidden indicator keeps its item, merely inactive, so it must be found in the hidden
        // cases as well.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->gameObject()->activeSelf(), c.shown);
        if (!c.shown) continue;
        const Vector2 at = item->rectTransform->anchoredPosition();
        EXPECT_NEAR(at.x, c.at.x, 0.05f);
        EXPECT_NEAR(at.y, c.at.y, 0.05f);
    }
}

TEST_F(ThreatIndicatorTest, AThreatIsPlacedByItsMarkerElseByItsTownElseHiddenWithOneWarning) {
    const std::string siege = Besiege("test.home2");
    Frames(1);
    Vector3 position;
    ASSERT_TRUE(panel->TryResolveThreatWorldPosition(panel->Threats()[0], position));
    EXPECT_EQ(position, (Vector3{2, 0, 0})) << "no marker manager: the town";

    // With a marker manager present its position for the siege takes precedence over the town's.
    // The manager is built inactive so that its prefab is set before it wakes.
    GameObject* go = GameObject::CreateInactive("CampaignArmyVisualManager");
    auto* markers = go->AddComponent<CampaignArmyVisualManager>();
    markers->markerPrefab = &BuildCampaignArmyMarkerTemplate;
    go->SetActive(true);
    Frames(2);
    Vector3 camp;
    ASSERT_TRUE(markers->TryGetSiegeMarkerPosition(siege, camp));
    ASSERT_TRUE(panel->TryResolveThreatWorldPosition(panel->Threats()[0], position));
    EXPECT_EQ(position, camp) << "the siege camp beside the town";
    Object::Destroy(go);
    Frames(1);

    LogCapture log;
    // The marker manager is already gone and now the town's object goes too, so neither source can
    // give a position. The registry still lists the town as the player's, so the siege remains a
    // threat.
    Object::Destroy(settlements.at("test.home2")->gameObject());
    // Placement fails in each of these three frames, but the warning is given once for a threat
    // and not once a frame.
    Frames(3);
    const std::string warning = "ThreatIndicatorPanel: Cannot resolve world position for Siege threat '" + siege + "'.";
    EXPECT_EQ(CountLines(log, warning), 1);
    ASSERT_TRUE(Item(Kind::Siege, siege));
    EXPECT_FALSE(Item(Kind::Siege, siege)->gameObject()->activeSelf());
    // Cleared and rebuilt, the threat warns again, once.
    panel->ClearAllIndicators();
    panel->QueueRefresh();
    Frames(3);
    EXPECT_EQ(CountLines(log, warning), 2);
}

// ---- When indicators may show ----

TEST_F(ThreatIndicatorTest, EachOfTheSevenSituationsRemovesEveryIndicatorAndTheyReturnAfterIt) {
    const std::string campaign = LaunchOnHome();
    const std::string siege = Besiege("test.home2");
    Frames(1);
    ASSERT_EQ(panel->ItemCount(), 2);
    // Built after the first count and checked to be closed, since an open panel would hide the
    // indicators before the first case begins.
    DiplomacyPanelController* diplomacy = BuildDiplomacyPanelObjects(hudRoot, UiFactory::CreateRect("Map Panels", hudRoot));
    Frames(1);
    ASSERT_FALSE(DiplomacyPanelController::IsCurrentOpen());
    // The setter switches one situation on and off again, so each case starts from a state in
    // which indicators may show.
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    const std::vector<Case> cases = {
        {"the main menu is visible", [](bool on) { menuVisible = on; }},
        {"the diplomacy panel is open", [&](bool on) { diplomacy->panelRoot->SetActive(on); }},
        {"a popup counts as open", [&](bool on) { gm->openMenuCount = on ? 1 : 0; }},
        {"the tutorial runs", [&](bool on) { gm->isTutorial = on; }},
        {"a battle flow is busy", [&](bool on) { flow->_battlePanelOpen = on; }},
        {"the result panel is open",
         [&](bool on) { on ? screens.resultPanel->panelPopup->ShowPopup() : screens.resultPanel->panelPopup->HidePopup(false); }},
        {"no world is loaded", [&](bool on) { flags.hasLoadedWorld = !on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(true);
        // One frame is enough for the panel to notice and drop both its threats and its items. The
        // objects themselves are gone a frame later.
        Frames(1);
        EXPECT_FALSE(Panel::CanShowIndicators());
        EXPECT_EQ(panel->ItemCount(), 0);
        EXPECT_TRUE(panel->Threats().empty());
        EXPECT_EQ(panel->ActiveIndicatorCount(), 0);
        Frames(1);
        EXPECT_EQ(LiveItemObjects(), 0);
        c.set(false);
        Frames(30);  // the result panel's hide slides out first
        EXPECT_TRUE(Panel::CanShowIndicators());
        // Both items are back although the test queued no refresh: the panel rebuilds them once
        // the gate opens.
        EXPECT_EQ(panel->ItemCount(), 2);
        EXPECT_TRUE(Item(Kind::Campaign, campaign) && Item(Kind::Siege, siege));
    }
}

TEST_F(ThreatIndicatorTest, ASteadyThreatSetReusesItsItemsAndCreatesNoObjects) {
    const std::string campaign = LaunchOnHome();
    const std::string siege = Besiege("test.home2", 3);
    Frames(1);
    ThreatIndicatorItem* campaignItem = Item(Kind::Campaign, campaign);
    ThreatIndicatorItem* siegeItem = Item(Kind::Siege, siege);
    ASSERT_TRUE(campaignItem && siegeItem);
    // Taken once both items exist, so a refresh that replaced an item or made an extra object
    // would show as a different count or pointer.
    const int objects = Engine::objectCount();
    // Changed in the record so that the badge check below proves the refreshes really ran and did
    // not skip a known item.
    Save()->activeSieges.back().remainingDays = 2;
    for (int i = 0; i < 5; ++i) {
        DiplomacyService::NotifyCampaignArmiesChanged();
        DiplomacyService::NotifySiegesChanged();
        // Three sources ask for a refresh before each frame, and together they must still leave
        // the same two items.
        EventBusService::OnSettlementsStateReloaded.Raise();
        Frames(1);
    }
    EXPECT_EQ(Item(Kind::Campaign, campaign), campaignItem);
    EXPECT_EQ(Item(Kind::Siege, siege), siegeItem);
    EXPECT_EQ(Engine::objectCount(), objects);
    EXPECT_EQ(siegeItem->badgeText->text(), "2d") << "configured again at every refresh";

    // A world change clears them and builds them anew once the world is there.
    WorldSaveContext::NotifyActiveWorldChanged();
    // Checked before any frame has passed: the items are cleared within the notification itself,
    // while building them again waits for the next frame.
    EXPECT_EQ(panel->ItemCount(), 0);
    Frames(1);
    EXPECT_EQ(panel->ItemCount(), 2);
    EXPECT_NE(Item(Kind::Siege, siege), nullptr);
}

// ---- Taps ----

TEST_F(ThreatIndicatorTest, ATapMovesTheMapCameraToTheThreatUnlessTheGateRefusesWithItsWarning) {
    const std::string campaign = LaunchOnHome();
    const std::string siege = Besiege("test.home2");
    Frames(1);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* warning;  // null: the camera moves
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"allowed", [] {}, nullptr, [] {}},
        {"a battle flow is busy", [&] { flow->_battlePanelOpen = true; },
         "ThreatIndicatorPanel: Campaign indicator tap ignored while battle flow is busy.",
         [&] { flow->_battlePanelOpen = false; }},
        {"a world switch runs", [&] { flags.isSwitching = true; },
         "ThreatIndicatorPanel: Campaign indicator tap ignored while world switch is in progress.",
         [&] { flags.isSwitching = false; }},
        {"a popup is open", [&] { gm->openMenuCount = 1; },
         "ThreatIndicatorPanel: Campaign indicator tap ignored while a popup is open.", [&] { gm->openMenuCount = 0; }},
        {"a popup is open in the tutorial", [&] { gm->openMenuCount = 1; gm->isTutorial = true; }, nullptr,
         [&] { gm->openMenuCount = 0; gm->isTutorial = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the map camera at x 20 without a transition. The first town is at x 0, so
        // afterwards 20 means the tap was refused and 0 that it was followed.
        MapCamera()->ForceChangeCameraPos({20, 0}, 0);
        Frames(1);
        // Looked up again in each round, because some of the arranged states remove the items and
        // new ones are built afterwards.
        ThreatIndicatorItem* item = Item(Kind::Campaign, campaign);
        ASSERT_TRUE(item);
        LogCapture log;
        // Arranged and tapped with no frame between. A frame would let the panel remove the
        // indicator in most of these states, and there would be nothing left to tap, so the gate
        // covers a tap that arrives before the panel has caught up.
        c.arrange();
        item->button->onClick.Invoke();
        // Gives the camera time to finish its move, and in the refused cases time to show that it
        // does not start one.
        Frames(30);
        const Vector3 rig = RigPosition();
        if (c.warning) {
            EXPECT_EQ(CountLines(log, c.warning), 1);
            EXPECT_NEAR(rig.x, 20, 0.01f);
        } else {
            EXPECT_EQ(log.Count(LogLevel::Warning), 0);
            EXPECT_NEAR(rig.x, 0, 0.01f);
            EXPECT_NEAR(rig.y, 0, 0.01f);
        }
        c.undo();
        // Lets the panel build its items again after a state that removed them, so the next round
        // finds one to tap.
        Frames(2);
    }
    // A siege's tap brings the camera to its town; an unknown threat moves nothing.
    MapCamera()->ForceChangeCameraPos({20, 0}, 0);
    Frames(1);
    // Called directly, as a tap on the item would call it. The second town is at x 2, which tells
    // it apart from the campaign's target at 0.
    panel->OnIndicatorClicked(siege, Kind::Siege);
    Frames(30);
    EXPECT_NEAR(RigPosition().x, 2, 0.01f);
    // The kind is part of the key, so a siege's id asked for as a campaign matches no threat and
    // the camera stays at 2.
    panel->OnIndicatorClicked(siege, Kind::Campaign);
    Frames(30);
    EXPECT_NEAR(RigPosition().x, 2, 0.01f);
}

TEST_F(ThreatIndicatorTest, WithoutACampaignManagerATapIsRefusedSilently) {
    const std::string campaign = LaunchOnHome();
    Frames(1);
    MapCamera()->ForceChangeCameraPos({20, 0}, 0);
    Frames(1);
    // Taken away just for the call and put back before frames run, so the tap alone meets the
    // missing manager and the other components do not.
    SingletonService::Current()->SetManager<GameManager>(nullptr);
    LogCapture log;
    panel->OnIndicatorClicked(campaign, Kind::Campaign);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    SingletonService::Current()->SetManager<GameManager>(gm);
    Frames(30);
    EXPECT_NEAR(RigPosition().x, 20, 0.01f);
}

// ---- The item ----

TEST_F(ThreatIndicatorTest, AShownItemPulsesAndHidingItResetsThePulse) {
    const std::string siege = Besiege("test.home2");
    Frames(1);
    ThreatIndicatorItem* item = Item(Kind::Siege, siege);
    ASSERT_TRUE(item && item->gameObject()->activeSelf());
    EXPECT_TRUE(item->IsPulsing());
    Frames(20);  // a third of a second into the swell
    const Vector3 scale = item->transform().localScale();
    // The scale lies above its base and at most at base times pulseScale, while the alpha lies
    // below 1 and not under pulseMinAlpha. The small allowances cover rounding at the ends of the
    // swing.
    EXPECT_GT(scale.x, item->BaseScale().x);
    EXPECT_LE(scale.x, item->BaseScale().x * item->pulseScale + 1e-4f);
    EXPECT_LT(item->canvasGroup->alpha(), 1);
    EXPECT_GE(item->canvasGroup->alpha(), item->pulseMinAlpha - 1e-4f);

    // The camera stands over the besieged town, so its distance from the centre is 0 and the item
    // is hidden.
    LookAt(2, 0);  // the threat at the centre
    Frames(1);
    EXPECT_FALSE(item->gameObject()->activeSelf());
    EXPECT_FALSE(item->IsPulsing());
    // Compared exactly: hiding puts the starting values back instead of leaving the item wherever
    // the pulse had reached, so the next showing does not begin enlarged or faded.
    EXPECT_EQ(item->transform().localScale(), item->BaseScale());
    EXPECT_EQ(item->canvasGroup->alpha(), 1);
    LookAt(-20, 0);
    Frames(1);
    EXPECT_TRUE(item->gameObject()->activeSelf());
    EXPECT_TRUE(item->IsPulsing());
}

TEST_F(ThreatIndicatorTest, ConfiguringShowsTheIconOnlyWithAPictureAndTheBadgeOnlyWithAText) {
    // Built beside the panel's own items and configured by hand, so the panel neither tracks nor
    // places it.
    GameObject* go = BuildThreatIndicatorItemTemplate(&panel->transform());
    go->SetActive(true);
    auto* item = go->GetComponent<ThreatIndicatorItem>();
    int taps = 0;
    std::string tapped;
    auto onTap = [&](const std::string& id, Kind kind) {
        ++taps;
        tapped = id + (kind == Kind::Siege ? "/siege" : "/campaign");
    };
    // No picture and an empty badge text, so both parts are switched off while the background
    // still takes its colour.
    item->Configure("s1", Kind::Siege, nullptr, Color{0, 0, 1, 1}, "", onTap);
    EXPECT_FALSE(item->iconImage->gameObject()->activeSelf());
    EXPECT_FALSE(item->badgeBackgroundImage->gameObject()->activeSelf());
    EXPECT_EQ(item->backgroundImage->color, (Color{0, 0, 1, 1}));
    item->Configure("s1", Kind::Siege, std::make_shared<Sprite>(), Color{1, 0, 0, 1}, "5d", onTap);
    EXPECT_TRUE(item->iconImage->gameObject()->activeSelf());
    // The picture is drawn in its own colours: the red given to Configure goes to the background
    // alone.
    EXPECT_EQ(item->iconImage->color, Color::White());
    EXPECT_TRUE(item->badgeBackgroundImage->gameObject()->activeSelf());
    EXPECT_EQ(item->badgeText->text(), "5d");
    // Configured twice before this one tap, and the final count is still 1, so configuring again
    // replaces the earlier callback instead of adding a second.
    item->button->onClick.Invoke();
    EXPECT_EQ(tapped, "s1/siege");
    item->Configure("", Kind::Campaign, nullptr, Color{}, "", onTap);
    item->button->onClick.Invoke();
    EXPECT_EQ(taps, 1) << "no threat, no callback";
}

// ---- The panel ----

TEST_F(ThreatIndicatorTest, TheHudPanelIsItsCanvassFirstChildAndASecondPanelRemovesItself) {
    // The fixture's panel has to go first, and the frame lets its destruction finish. Otherwise
    // the one built below would be the second and would remove itself.
    Object::Destroy(panel->gameObject());
    Frames(1);
    ASSERT_EQ(Panel::Current(), nullptr);
    Panel* built = BuildThreatIndicatorPanel(hudRoot);
    EXPECT_EQ(Panel::Current(), built);
    EXPECT_EQ(built->transform().GetSiblingIndex(), 0);
    EXPECT_EQ(built->canvas.get(), hudRoot->GetComponent<Canvas>());
    EXPECT_EQ(built->indicatorRoot.get(), built->GetComponent<RectTransform>());

    GameObject* second = BuildThreatIndicatorPanel(hudRoot)->gameObject();
    // A Ref turns empty when its object is destroyed, so it can be asked after the frame in which
    // the second panel goes. The plain pointer could not.
    Ref<GameObject> secondRef = second;
    Frames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(Panel::Current(), built);
}

TEST_F(ThreatIndicatorTest, AMissingItemTemplateLogsItsErrorAndSwitchesThePanelOff) {
    Besiege("test.home2");
    // Taken from a panel that is already running, so the missing reference is met at the next
    // refresh and not at start-up.
    panel->itemTemplate = {};
    LogCapture log;
    panel->QueueRefresh();
    Frames(1);
    EXPECT_EQ(CountLines(log, "ThreatIndicatorPanel: Required scene references are missing."), 1);
    EXPECT_FALSE(panel->enabled());
    EXPECT_EQ(panel->ItemCount(), 0);
    // The switched-off panel no longer listens, so a notification that would otherwise queue a
    // refresh leaves RefreshQueued false.
    DiplomacyService::NotifySiegesChanged();
    EXPECT_FALSE(panel->RefreshQueued()) << "unsubscribed";
}

}  // namespace
}  // namespace vask::test
