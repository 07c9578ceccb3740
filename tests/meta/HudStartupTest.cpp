// The real game, headless: the map HUD shows the five balances and the day, walking the party
// runs the day down and settles the day's income, and a settlement's panel offers its actions.
#include <gtest/gtest.h>

#include "battle/BattleLinks.h"
#include "campaign/ResourceCounter.h"
#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "meta/GameTestSupport.h"
#include "core/GameScenes.h"
#include "core/ui/PopupImage.h"
#include "engine/input/Input.h"
#include "engine/input/SyntheticInput.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "map/CameraController.h"
#include "map/InteractionPanel.h"
#include "map/MapManager.h"
#include "map/PlayerController.h"
#include "map/PlayerUnitsButtonAnim.h"
#include "engine/scene/Engine.h"

namespace vask::test {
namespace {

// Plays the started game for a number of frames at a time and compares what the HUD widgets show
// with the values GameManager holds. The base fixture has already loaded the bootstrap scene and
// filled gm, party and map, so the tests begin in a running world. One test drives the party
// through synthetic pointer input and follows the day's end into the coin balance. The other opens
// a settlement's panel and changes the settlement's state underneath it.
class HudStartupTest : public StartedGameTest {
protected:
    // Gives null both when no counter has the id and when the one found is not a ResourceCounter,
    // so callers check before use.
    ResourceCounter* Counter(const std::string& id) const {
        for (IResourceCounter* c : gm->resCounters)
            if (c->ResId() == id) return dynamic_cast<ResourceCounter*>(c);
        return nullptr;
    }
};

TEST_F(HudStartupTest, WalkingRunsTheDayDownAndItsEndSettlesTheDaysIncome) {
    ASSERT_NE(gm, nullptr);
    Frames(60);  // the world's balances roll in after its load
    EXPECT_GT(gm->GetPlayerArmyCount(), 0) << "the player starts with the world's army";
    auto* armyButton = Engine::FindObjectOfType<PlayerUnitsButtonAnim>();
    ASSERT_NE(armyButton, nullptr);
    EXPECT_EQ(armyButton->countLabel->text(), std::to_string(gm->GetPlayerArmyCount()));
    for (const char* id : {"COIN", "FOOD", "XP", "GEM", "ENERGY"}) {
        ResourceCounter* counter = Counter(id);
        ASSERT_NE(counter, nullptr) << id;
        EXPECT_EQ(counter->resAmountText->text(), std::to_string(gm->GetResourceBalance(id, 0))) << id;
    }
    auto* day = Engine::FindObjectOfType<DayCounter>();
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->_countdownText->text(), "160");
    Frames(60);
    EXPECT_EQ(day->_countdownText->text(), "160") << "a standing party keeps the day";

    int daysEnded = 0;
    EventBusService::OnDayEnd.Add(this, [&] { ++daysEnded; });
    // A sliver of the day is left, so the walk below ends it within its 30 frames instead of
    // needing the full 160 seconds.
    gm->_inGameDayRemainingMovementSeconds = 0.3f;
    const int64_t coinBefore = gm->GetResourceBalance("COIN", 0);
    // Read before the walk, since the day's end pays this amount out and the check needs the
    // figures from before it.
    const int64_t netCoin = gm->GetLiveDailyNetCoin();

    CameraController* view = CameraController::Instance();
    Vector3 start = party->transform().position();
    Vector3 goal = NearbyLand(map, start, 3);
    Vector3 screen = view->mainCamera->WorldToScreenPoint(goal);
    // Press and release fall in different frames, so the input code sees a tap with a beginning
    // and an end.
    SyntheticInput::PointerDown({screen.x, screen.y});
    Frames(1);
    SyntheticInput::PointerUp({screen.x, screen.y});
    Frames(2);
    ASSERT_TRUE(party->IsMoving());
    Frames(30);
    EXPECT_EQ(daysEnded, 1);
    // A loss stops at zero: 200 coins with a net of -250 would leave 0, not -50.
    EXPECT_EQ(gm->GetResourceBalance("COIN", 0), std::max<int64_t>(0, coinBefore + netCoin));
    for (int i = 0; i < 120 && party->IsMoving(); ++i) Frames(1);
    EXPECT_LT(gm->InGameDayRemainingMovementSeconds(), 160.0f) << "the new day runs down while the party walks";
    // The label is compared through the counter's own conversion, so the test does not repeat its
    // rounding.
    EXPECT_EQ(day->_countdownText->text(), std::to_string(DayCounter::SecondsShown(gm->InGameDayRemainingMovementSeconds())));
    EXPECT_EQ(daysEnded, 1);
    // The handler refers to the local daysEnded, so it comes off before that variable goes out of
    // scope.
    EventBusService::OnDayEnd.Remove(this);
}

TEST_F(HudStartupTest, ASettlementsPanelOffersTradeAndAttackAndFollowsItsOwner) {
    ASSERT_NE(map, nullptr);
    SettlementController* target = nullptr;
    // Takes the first settlement that is neither the player's nor hostile; a hostile one would
    // offer no trade.
    for (const Ref<SettlementController>& s : map->RegisteredSettlements())
        if (s && s->State() && s->State()->ownerType != OwnerType::Player &&
            s->State()->relationshipType != RelationshipType::Enemy) {
            target = s.get();
            break;
        }
    ASSERT_NE(target, nullptr);
    auto* panel = dynamic_cast<InteractionPanel*>(gm->settlementPanel);
    ASSERT_NE(panel, nullptr);
    gm->PopupSettlementPanel(target->State(), target);
    Frames(30);
    ASSERT_TRUE(panel->popupImage->IsShown());
    // Reads the active rows in child order, passing over hidden ones that are still children of
    // the parent.
    auto rows = [&] {
        std::vector<std::string> names;
        for (Transform* child : panel->actionsParent->transform().children())
            if (child->gameObject()->activeSelf())
                names.push_back(child->gameObject()->GetComponent<InteractionPanelAction>()->actionName->text());
        return names;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"Trade", "Attack"}));
    EXPECT_EQ(panel->settlementNameInput->text(), target->GetSettlementName());

    // The computer owner turns hostile while the panel shows: only Attack is left.
    target->State()->relationshipType = RelationshipType::Enemy;
    // The relationship was written straight into the state, so the test asks for the refresh
    // itself.
    gm->RefreshOpenSettlementPanelForSettlement(target->SettlementId());
    EXPECT_EQ(rows(), (std::vector<std::string>{"Attack"}));
}

}  // namespace
}  // namespace vask::test
