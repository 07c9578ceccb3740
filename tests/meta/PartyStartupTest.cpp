// The real game, headless: after start-up the party stands on the default world with the map
// camera over it; a scripted tap walks it there at terrain speed with the view following.
#include <gtest/gtest.h>

#include "battle/BattleLinks.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "meta/GameTestSupport.h"
#include "campaign/SettlementController.h"
#include "core/GameScenes.h"
#include "engine/input/Input.h"
#include "engine/input/SyntheticInput.h"
#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Screen.h"
#include "engine/scene/BoxVolume.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "map/PartyLabelService.h"
#include "map/PlayerController.h"

namespace vask::test {
namespace {

// Runs the whole game without drawing. Each test registers the game's scenes, loads the bootstrap
// scene and steps 20 frames, and only then looks up the objects that start-up made. The fixture's
// work is on state held in statics, which outlives a test in the same process: SetUp puts it back
// before a scene loads, and TearDown drops what the run bound.
class PartyStartupTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        SingletonService::ResetCurrent();
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        Input::Install();
        Input::ResetState();
        // Input and Screen are given the same 1280 x 720, because the tap test projects a world
        // point to pixels through the camera and feeds those pixels back as a pointer position.
        // With two different sizes the tap could land on another point of the map.
        Input::SetScreenSize(1280, 720);
        Screen::SetSize(1280, 720);
        Input::SetMousePresent(true);
        TutorialController::SetArmingAllowed(false);  // a fresh install without its tutorial
    }
    void TearDown() override {
        Input::ResetState();
        RegistryTest::TearDown();
        // Assigning default-constructed links drops whatever the game bound during the test, so
        // the next test does not start with callbacks into this one's objects.
        MapRuntimeLinks::Current() = MapRuntimeLinks{};
        PartyChaseLinks::Current() = PartyChaseLinks{};
    }
};

TEST_F(PartyStartupTest, ATapWalksThePartyToThePointWithTheViewFollowing) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    Frames(20);
    GameManager* gm = GameManager::Current();
    ASSERT_NE(gm, nullptr);
    // The cast yields null both for a missing controller and for one of another type, so the
    // assertion below covers both cases.
    auto* party = dynamic_cast<PlayerController*>(gm->playerController.get());
    ASSERT_NE(party, nullptr);
    CameraController* view = CameraController::Instance();
    ASSERT_NE(view, nullptr);
    MapManager* map = SingletonService::Current()->Get<MapManager>();
    ASSERT_NE(map, nullptr);
    PartyLabelService* labels = SingletonService::Current()->Get<PartyLabelService>();
    ASSERT_NE(labels, nullptr);
    EXPECT_TRUE(labels->HasLabel("Player"));

    Vector3 start = party->transform().position();
    ASSERT_TRUE(map->IsValidMapPosition(start)) << "the party starts on land";
    Vector3 camNow = view->mainCamera->transform().position();
    EXPECT_NEAR(camNow.x, start.x, 0.5f) << "the view starts over the party";
    EXPECT_NEAR(camNow.y, start.y, 0.5f);

    // A point two units off, on land, tapped on screen.
    Vector3 goal = NearbyLand(map, start, 2);
    Vector3 screen = view->mainCamera->WorldToScreenPoint(goal);
    // Press and release happen at the same pixel but a frame apart, so the game gets to see the
    // pointer down before it goes up.
    SyntheticInput::PointerDown({screen.x, screen.y});
    Frames(1);
    SyntheticInput::PointerUp({screen.x, screen.y});
    Frames(2);
    ASSERT_TRUE(party->IsMoving());

    Frames(10);
    EXPECT_EQ(view->vcam->follow(), &party->transform()) << "the view follows the walk";
    // The tight tolerance shows that the camera is locked to the walking party and does not trail
    // behind it.
    EXPECT_NEAR(view->mainCamera->transform().position().x, party->transform().position().x, 1e-4f);
    // The label sits over the walking party on this frame's view, not the last one's.
    for (int i = 0; i < 3; ++i) {
        Frames(1);
        RectTransform* label = labels->LabelOf("Player");
        ASSERT_NE(label, nullptr);
        // The anchor is projected with the camera as it stands after the frame, then converted to
        // the pool root's space to compare with the label's anchored position. A label placed
        // before the camera moved would be off by one frame's walk.
        Vector3 anchorOnScreen = view->mainCamera->WorldToScreenPoint(labels->entries().at("Player").LabelAnchor->transform().position());
        Vector2 local;
        ASSERT_TRUE(labels->poolRoot()->ScreenPointToLocalPoint({anchorOnScreen.x, anchorOnScreen.y}, local));
        EXPECT_NEAR(label->anchoredPosition().x, local.x, 0.01f);
        EXPECT_NEAR(label->anchoredPosition().y, local.y, 0.01f);
    }

    // The cap of 600 frames makes a walk that never ends fail on the next line instead of hanging
    // the run.
    for (int i = 0; i < 600 && party->IsMoving(); ++i) Frames(1);
    EXPECT_FALSE(party->IsMoving());
    EXPECT_LT(Vector3::Distance(party->transform().position(), goal), party->arrivalEpsilon + 1e-4f);
    Frames(3);
    EXPECT_EQ(view->vcam->follow(), &view->rig->transform()) << "back on the rig after arriving";
}

TEST_F(PartyStartupTest, WalkingIntoASettlementTouchesIt) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    Frames(20);
    auto* party = dynamic_cast<PlayerController*>(GameManager::Current()->playerController.get());
    ASSERT_NE(party, nullptr);
    MapManager* map = SingletonService::Current()->Get<MapManager>();
    ASSERT_FALSE(map->RegisteredSettlements().empty());
    SettlementController* settlement = map->RegisteredSettlements()[0].get();
    Component* touched = nullptr;
    // The earlier callback is kept and still called from the new one, so the game's own reaction
    // to the touch goes on while the test records it.
    auto opened = CampaignLinks::Current().notifyPanelOpened;
    CampaignLinks::Current().notifyPanelOpened = [&](Component* s) {
        touched = s;
        if (opened) opened(s);
    };

    Vector3 at = settlement->transform().position();
    // Two frames three units to the left must raise no touch, which proves that the later one
    // comes from the walk.
    party->TeleportTo(at + Vector3{-3, 0, 0});
    Frames(2);
    EXPECT_EQ(touched, nullptr);
    party->StartMovingTo(at);
    for (int i = 0; i < 300 && party->IsMoving(); ++i) Frames(1);
    EXPECT_EQ(touched, settlement);
}

TEST_F(PartyStartupTest, TheBattleSteersTheMapCameraAndGivesItBackWhereItWas) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    Frames(20);
    CameraController* view = CameraController::Instance();
    IBattleCameraController* battle = IBattleCameraController::Current();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(battle, nullptr);
    // The map's box is remembered by address before the battle swaps the confiner, so the end of
    // the test can tell that the very same box is back.
    BoxVolume* mapBox = view->confinerBox.get();
    ASSERT_NE(mapBox, nullptr);
    Vector3 before = view->mainCamera->transform().position();

    battle->SetFollowPlayerWhileMoving(false);
    battle->ConfineToBattlefield();
    // The target (-500, 500) lies inside the battle's box, as checked below, so the camera is
    // expected to reach it without being held back by the confiner.
    battle->ForceChangeCameraPos({-500, 500}, 0);
    battle->ForceChangeCameraZoom(18, 0);
    Frames(2);
    EXPECT_EQ(view->confinerBox.get(), view->battleConfiner.get());
    ASSERT_TRUE(battle->BattleConfinerBounds().has_value());
    EXPECT_TRUE(battle->BattleConfinerBounds()->Contains({-500, 500, 0}));
    EXPECT_NEAR(view->mainCamera->transform().position().x, -500, 1e-3f);
    EXPECT_EQ(view->mainCamera->orthographicSize, 18);

    battle->SetPanEnabled(true);
    battle->RestorePrevCameraState();
    battle->SetFollowPlayerWhileMoving(true);
    Frames(2);
    EXPECT_EQ(view->confinerBox.get(), mapBox);
    EXPECT_NEAR(view->mainCamera->transform().position().x, before.x, 1e-3f);
    EXPECT_NEAR(view->mainCamera->transform().position().y, before.y, 1e-3f);
}

}  // namespace
}  // namespace vask::test
