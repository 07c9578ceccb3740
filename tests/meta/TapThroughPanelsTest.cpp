// The real game, headless, with a player's fast clicks (scripted mouse input): clicks on a panel
// button that hides its panel stay with the interface, and neither walk the party on the map nor
// place soldiers on the battlefield.
#include <gtest/gtest.h>

#include "battle/BattleFlow.h"
#include "battle/BattleManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/GameScenes.h"
#include "core/ui/PopupImage.h"
#include "engine/input/Input.h"
#include "engine/input/SyntheticInput.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "map/CameraController.h"
#include "map/InteractionPanel.h"
#include "map/MapManager.h"
#include "map/PlayerController.h"
#include "meta/GameTestSupport.h"

namespace vask::test {
namespace {

class TapThroughPanelsTest : public StartedGameTest {
protected:
    void SetUp() override {
        StartedGameTest::SetUp();
        flow = BattleFlow::Current();
        ASSERT_NE(flow, nullptr);
    }
    static Vector2 CentreOf(Button* button) { return button->GetComponent<RectTransform>()->WorldRect().center(); }
    // One click of the mouse at a point, then `gapMs` of frames before the next.
    void Click(Vector2 at, int gapMs) {
        SyntheticInput::PointerDown(at);
        Frames(1);
        SyntheticInput::PointerUp(at);
        Frames(std::max(1, gapMs * 60 / 1000 - 1));
    }
    // An army that may attack, energy for it, and a computer settlement with defenders.
    SettlementController* PrepareAttack() {
        Garrison* army = gm->GetGarrison(gm->ResolvePlayerGarrisonId());
        if (!army) return nullptr;
        auto knights = std::make_shared<GarrisonUnit>();
        knights->unitClassEnum = UnitClass::Knight;
        knights->unitClass = gm->GetUnitClassSO(UnitClass::Knight);
        knights->unitCount = 60;
        army->garrisonUnits.Add(knights);
        gm->SetResourceBalance("ENERGY", 5, true);
        for (const Ref<SettlementController>& s : map->RegisteredSettlements())
            if (s && s->State() && s->State()->ownerType != OwnerType::Player && s->CityGarrison() &&
                s->CityGarrison()->HasUnits())
                return s.get();
        return nullptr;
    }
    Button* AttackButton() {
        auto* panel = dynamic_cast<InteractionPanel*>(gm->settlementPanel);
        if (!panel) return nullptr;
        for (Transform* child : panel->actionsParent->transform().children())
            if (auto* row = child->gameObject()->GetComponent<InteractionPanelAction>();
                row && child->gameObject()->activeSelf() && row->actionName->text() == "Attack")
                return row->actionButton.get();
        return nullptr;
    }

    BattleFlow* flow = nullptr;
};

TEST_F(TapThroughPanelsTest, FastClicksOnAttackAndOnStartStayWithTheInterface) {
    SettlementController* target = PrepareAttack();
    ASSERT_NE(target, nullptr);
    gm->PopupSettlementPanel(target->State(), target);
    Frames(30);
    Button* attack = AttackButton();
    ASSERT_NE(attack, nullptr);
    Vector3 before = party->transform().position();

    // Three clicks 120 ms apart on Attack: the first attacks, the others fall where the panel was.
    Vector2 at = CentreOf(attack);
    for (int i = 0; i < 3; ++i) Click(at, 120);
    Frames(30);
    StartBattlePanel* start = flow->startPanel();
    ASSERT_TRUE(start && start->IsShown());
    EXPECT_FALSE(party->IsMoving());
    EXPECT_LT(Vector3::Distance(party->transform().position(), before), 1e-4f) << "the party stays put";

    // Six fast clicks on Start: one battle starts and no soldier is placed by the later ones.
    BattleManager* bm = flow->battleManager();
    ASSERT_NE(bm, nullptr);
    Vector2 startAt = CentreOf(start->_startBattleButt.get());
    for (int i = 0; i < 6; ++i) Click(startAt, 70);
    Frames(40);
    ASSERT_TRUE(bm->IsInPlanningPhase());
    EXPECT_EQ(bm->ActiveAllyCount(), 0);

    // A plain click on the field still places one.
    Frames(30);
    Bounds zone;
    ASSERT_TRUE(bm->TryGetPlayerDeployBounds(zone));
    Camera* view = Camera::main();
    ASSERT_NE(view, nullptr);
    Vector3 screen = view->WorldToScreenPoint({zone.center.x, zone.center.y, 0});
    Click({screen.x, screen.y}, 100);
    EXPECT_EQ(bm->ActiveAllyCount(), 1);
}

TEST_F(TapThroughPanelsTest, APressThatBeginsOverTheInterfaceKeepsItsWholeGesture) {
    SettlementController* target = PrepareAttack();
    ASSERT_NE(target, nullptr);
    CameraController* view = CameraController::Instance();
    ASSERT_NE(view, nullptr);
    gm->PopupSettlementPanel(target->State(), target);
    Frames(30);
    Button* attack = AttackButton();
    ASSERT_NE(attack, nullptr);
    Vector2 at = CentreOf(attack);
    // The map had a press at that very point before the panel came.
    gm->PopdownSettlementPanel();
    Frames(30);
    Click(at, 400);
    party->TeleportTo(party->transform().position());  // stands again
    Frames(2);
    gm->PopupSettlementPanel(target->State(), target);
    Frames(30);
    Vector3 before = party->transform().position();
    Vector3 rigBefore = view->rig->transform().position();

    // Pressed on the panel, the panel goes (as another action would hide it), released on the map.
    SyntheticInput::PointerDown(at);
    Frames(1);
    gm->PopdownSettlementPanel();
    Frames(30);
    SyntheticInput::PointerUp(at);
    Frames(5);
    EXPECT_FALSE(party->IsMoving());
    EXPECT_LT(Vector3::Distance(party->transform().position(), before), 1e-4f);

    // Pressed on the panel and dragged off it over the map: the map does not pan.
    gm->PopupSettlementPanel(target->State(), target);
    Frames(30);
    SyntheticInput::FingerDown(7, at);
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
        SyntheticInput::FingerMove(7, {at.x - 40.0f * i, at.y + 20.0f * i});
        Frames(1);
    }
    SyntheticInput::FingerUp(7, {at.x - 400, at.y + 200});
    Frames(5);
    EXPECT_LT(Vector3::Distance(view->rig->transform().position(), rigBefore), 1e-4f);
    EXPECT_LT(Vector3::Distance(party->transform().position(), before), 1e-4f);

    // Later presses on the map are the map's again: a drag pans, a tap walks.
    gm->PopdownSettlementPanel();
    Frames(30);
    Vector2 open{400, 250};
    SyntheticInput::FingerDown(8, open);
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
        SyntheticInput::FingerMove(8, {open.x + 20.0f * i, open.y});
        Frames(1);
    }
    SyntheticInput::FingerUp(8, {open.x + 200, open.y});
    Frames(5);
    EXPECT_GT(Vector3::Distance(view->rig->transform().position(), rigBefore), 0.5f);
    Vector3 goal = NearbyLand(map, party->transform().position(), 2);
    Vector3 screen = Camera::main()->WorldToScreenPoint(goal);
    Click({screen.x, screen.y}, 50);
    EXPECT_TRUE(party->IsMoving());
}

TEST_F(TapThroughPanelsTest, AnOpenMainPopupTakesTheTapsThatMissIt) {
    GameObject* shopButton = Engine::Find("Shop Button");
    ASSERT_NE(shopButton, nullptr);
    Click(CentreOf(shopButton->GetComponent<Button>()), 600);
    // Beside the shop's panel, over the map: the screen lock behind the popup takes the tap.
    const Vector2 besidePanel{20, Screen::height() * 0.5f};
    Click(besidePanel, 200);
    EXPECT_FALSE(party->IsMoving());
    GameObject* close = Engine::Find("Close");
    ASSERT_NE(close, nullptr);
    Click(CentreOf(close->GetComponent<Button>()), 600);
    Click(besidePanel, 100);
    EXPECT_TRUE(party->IsMoving()) << "with the popup gone the same tap walks the party";
}

}  // namespace
}  // namespace vask::test
