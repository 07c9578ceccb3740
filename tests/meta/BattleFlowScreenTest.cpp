// The real game in a window (the offscreen driver): the player attacks a computer settlement from
// its panel, starts the battle, places soldiers on the planning screen, presses Play, wins, sees
// the result panel and returns to the map with the settlement theirs. Each step is checked on the
// state a player sees; the frames are written to $VASK_BATTLE_FLOW_SHOTS when it is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "battle/BattleFlow.h"
#include "battle/BattleManager.h"
#include "battle/BattlePlanningUIBinder.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattleWarrior.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "meta/GameTestSupport.h"
#include "core/GameScenes.h"
#include "core/ui/PopupImage.h"
#include "engine/input/Input.h"
#include "engine/input/SyntheticInput.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "map/InteractionPanel.h"
#include "map/MapManager.h"

namespace vask::test {
namespace {

// Plays one long scenario by stepping the engine a fixed number of frames after an action, so that
// panels and phases have time to change before they are checked. Buttons are pressed through their
// onClick events, while the first soldier is placed by a synthetic pointer at a screen position
// worked out from the camera. The steps build on each other: the attack opens the start panel,
// that leads to planning, planning to combat, and the result panel back to the map. ASSERT checks
// guard the steps that later ones depend on.
class BattleFlowScreenTest : public HeadlessRenderTest {
protected:
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        Input::Install();
        Input::ResetState();
        // The input size must match the window's 1280 by 720, so that positions projected by the
        // camera and pointer positions mean the same point.
        Input::SetScreenSize(1280, 720);
        Input::SetMousePresent(true);
        ResetGameState();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // SDL picks its video driver when it starts, so the variable is set before the window
        // opens. The final 0 keeps a driver already chosen in the environment.
        WindowSettings w;
        w.width = 1280;
        w.height = 720;
        w.visible = false;
        w.resizable = false;
        // A skip here bypasses the test body, but TearDown still runs, so it has to cope with a
        // window that did not open.
        if (!Graphics::OpenWindow(w)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    }
    void TearDown() override {
        // The engine is reset while the window is still open, so that objects with graphics
        // resources can go before their context does.
        Engine::Reset();
        Graphics::Close();
        HeadlessRenderTest::TearDown();
        ClearGameState();
    }
    void Shot(const char* name) {
        // Presents whether or not a folder is set, so runs with and without saved frames take the
        // same steps. An empty variable counts as unset.
        Graphics::Present();
        const char* folder = std::getenv("VASK_BATTLE_FLOW_SHOTS");
        if (folder && *folder) Graphics::SaveScreenshot(std::string(folder) + "/" + name + ".png");
    }
};

TEST_F(BattleFlowScreenTest, AttackPlaceFightWinAndBackToTheMap) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    Engine::StepFrames(20);
    GameManager* gm = GameManager::Current();
    BattleFlow* flow = BattleFlow::Current();
    MapManager* map = SingletonService::TryGet<MapManager>();
    ASSERT_TRUE(gm && flow && map);
    BattleManager* bm = flow->battleManager();
    ASSERT_NE(bm, nullptr);
    auto* panel = dynamic_cast<InteractionPanel*>(gm->settlementPanel);
    ASSERT_NE(panel, nullptr);

    // A strong army and some energy, so that this attack is not refused for want of either.
    Garrison* army = gm->GetGarrison(gm->ResolvePlayerGarrisonId());
    ASSERT_NE(army, nullptr);
    auto knights = std::make_shared<GarrisonUnit>();
    knights->unitClassEnum = UnitClass::Knight;
    knights->unitClass = gm->GetUnitClassSO(UnitClass::Knight);
    knights->unitCount = 150;
    army->garrisonUnits.Add(knights);
    gm->SetResourceBalance("ENERGY", 5, true);
    // Counted after the knights join, so the comparison after the battle includes them.
    int armyBefore = army->GetTotalUnitCount();

    SettlementController* target = nullptr;
    // Takes the first settlement not held by the player whose garrison has units, since the
    // scenario needs a defender to beat.
    for (const Ref<SettlementController>& s : map->RegisteredSettlements())
        if (s && s->State() && s->State()->ownerType != OwnerType::Player && s->CityGarrison() &&
            s->CityGarrison()->HasUnits()) {
            target = s.get();
            break;
        }
    ASSERT_NE(target, nullptr);
    std::string city = target->CityGarrison()->garrisonId;

    // The settlement's panel and its Attack row.
    gm->PopupSettlementPanel(target->State(), target);
    Engine::StepFrames(30);
    Button* attack = nullptr;
    // The row is found by its label, and inactive rows are passed over because they are not on
    // offer to the player.
    for (Transform* child : panel->actionsParent->transform().children())
        if (auto* row = child->gameObject()->GetComponent<InteractionPanelAction>();
            row && child->gameObject()->activeSelf() && row->actionName->text() == "Attack")
            attack = row->actionButton.get();
    ASSERT_NE(attack, nullptr);
    attack->onClick.Invoke();
    Engine::StepFrames(30);
    StartBattlePanel* start = flow->startPanel();
    ASSERT_TRUE(start && start->IsShown()) << "the start panel opens against " << city;
    EXPECT_EQ(flow->_pendingEnemyGarrisonId, city);
    Shot("1_start_panel");

    start->_startBattleButt->onClick.Invoke();
    Engine::StepFrames(40);
    ASSERT_TRUE(bm->IsInPlanningPhase());
    BattlePlanningUIBinder* hud = bm->planningPhaseUi.get();
    ASSERT_TRUE(hud && hud->planningHudRoot->activeInHierarchy());
    Bounds zone;
    ASSERT_TRUE(bm->TryGetPlayerDeployBounds(zone));
    // A click in the middle of the field (the mouse acts as a finger) places one soldier there.
    Camera* view = Camera::main();
    ASSERT_NE(view, nullptr);
    // Projecting the zone's centre lets the click land there whatever the camera's position and
    // zoom.
    Vector3 screen = view->WorldToScreenPoint({zone.center.x, zone.center.y, 0});
    // Frames pass between press and release so that the game sees both, and the point stays the
    // same so that it is a tap rather than a drag.
    SyntheticInput::PointerDown({screen.x, screen.y});
    Engine::StepFrames(2);
    SyntheticInput::PointerUp({screen.x, screen.y});
    Engine::StepFrames(3);
    ASSERT_EQ(bm->ActiveAllyCount(), 1);
    Vector3 at = bm->AllNPCs[Relationships::RelationshipType::Ally][0]->transform().position();
    EXPECT_NEAR(at.x, zone.center.x, 0.2f);
    EXPECT_NEAR(at.y, zone.center.y, 0.2f);
    // The line runs one unit above the zone's lower edge, across its full width.
    float y = zone.min().y + 1.0f;
    int placed = bm->TryDeployPlanningAlliesAlongWorldPath({zone.min().x, y, 0}, {zone.max().x, y, 0}, 1.2f);
    EXPECT_GT(placed, 10);
    Engine::StepFrames(10);
    Shot("2_planning");

    hud->playButton->onClick.Invoke();
    ASSERT_TRUE(bm->IsCombatActive());
    bool ended = false;
    // Subscribed before the first combat frame is stepped, so an early end cannot be missed.
    EventBusService::BattleEnd.Add(this, [&ended](const BattleResult&) { ended = true; });
    // At most 18000 frames, five minutes at sixty a second; a battle that does not finish then
    // fails the assertion below instead of hanging the run.
    for (int i = 0; i < 60 * 300 && !ended; ++i) Engine::StepFrames(1);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(bm->PlayerWon());
    Engine::StepFrames(30);
    ASSERT_TRUE(flow->IsBattleResultPanelOpen());
    Shot("3_result");
    EXPECT_FALSE(panel->popupImage->IsShown()) << "the settlement panel stays closed behind the result";
    // Ownership has already changed while the result panel is open; closing it is not what hands
    // the settlement over.
    EXPECT_EQ(target->State()->ownerType, OwnerType::Player);
    // Equality is allowed because a battle can be won without losses.
    EXPECT_LE(army->GetTotalUnitCount(), armyBefore);

    flow->resultPanel()->CloseResultPanel();
    Engine::StepFrames(40);
    EXPECT_FALSE(flow->IsBattleResultPanelOpen());
    // Closing the panel must also end the flow, not merely hide the result.
    EXPECT_FALSE(flow->IsBattleFlowBusy());
    EXPECT_FALSE(bm->_battleMap->activeSelf());
    Shot("4_back_on_map");
}

}  // namespace
}  // namespace vask::test
