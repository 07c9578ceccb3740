// The real game, headless, with a siege of a far player town in its saves: one indicator on the
// map HUD, on the placement ellipse in the town's direction with the siege's days as its badge;
// a tap on it brings the map camera to the siege.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/SyntheticInput.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "map/CameraController.h"
#include "meta/GameTestSupport.h"
#include "strategy/CampaignArmyVisualManager.h"
#include "strategy/ThreatIndicatorPanel.h"

namespace vask::test {
namespace {

constexpr const char* SiegeId = "siege_4_main.tun_skaly_2";

class ThreatIndicatorStartupTest : public StartedGameTest {
protected:
    void BeforeGameStarts() override {
        WriteFile("worlds/default/settlements.json", R"({"version":5,"ownerBySettlementId":{"main.tun_skaly":99}})");
        WriteFile("worlds/default/diplomacy.json", std::string(R"({"version":1,"worldId":"default","currentDay":2,
 "pairs":[{"factionA":4,"factionB":99,"relation":1,"truceDaysRemaining":0,"capturesByA":0,"capturesByB":0,"warsDeclared":1}],
 "activeCampaigns":[],
 "activeSieges":[{"siegeId":")") + SiegeId + R"(","attackerOwner":4,"sourceSettlementId":"main.tun_ridiska",
   "targetSettlementId":"main.tun_skaly","remainingDays":3,"totalDays":4,"startedDay":2,"attackerPower":240,
   "attackerUnitCount":24,"defenderPowerAtStart":50,
   "attackerRoster":[{"unitCount":24,"unitClassName":1,"unitUpgrades":[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1],"unitExp":0}]}]})");
    }
};

TEST_F(ThreatIndicatorStartupTest, AFarSiegeShowsOneIndicatorTowardsItAndATapBringsTheCameraThere) {
    Frames(10);
    ThreatIndicatorPanel* panel = ThreatIndicatorPanel::Current();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->canvas.get(), nullptr);
    EXPECT_EQ(panel->canvas->gameObject()->name, "Map HUD");
    EXPECT_EQ(panel->transform().GetSiblingIndex(), 0) << "the rest of the HUD draws over it";
    ASSERT_EQ(panel->ItemCount(), 1);
    ThreatIndicatorItem* item = panel->FindItem(std::string("Siege:") + SiegeId);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->gameObject()->activeInHierarchy());
    EXPECT_EQ(item->badgeText->text(), "3d");

    // On the ellipse, in the direction from the view's centre to the siege camp.
    Vector3 camp;
    ASSERT_TRUE(CampaignArmyVisualManager::Current()->TryGetSiegeMarkerPosition(SiegeId, camp));
    Camera* camera = SingletonService::TryGet<CameraController>()->mainCamera.get();
    const Vector3 screen = camera->WorldToScreenPoint(camp);
    const Vector2 towards{screen.x - 640, screen.y - 360};
    ASSERT_GT(std::hypot(towards.x, towards.y), 400) << "the camp lies out of view";
    const Vector2 at = item->rectTransform->anchoredPosition();
    EXPECT_NEAR(ThreatIndicatorPanel::GetEllipseMetric(at, panel->indicatorRadii), 1, 1e-3f);
    const float cosine = (at.x * towards.x + at.y * towards.y) / (std::hypot(at.x, at.y) * std::hypot(towards.x, towards.y));
    EXPECT_GT(cosine, 0.999f);

    // A tap on the indicator, as a finger would make it.
    const Vector2 tap = item->rectTransform->WorldRect().center();
    SyntheticInput::PointerDown(tap);
    Frames(1);
    SyntheticInput::PointerUp(tap);
    Frames(40);
    const Vector3 rig = SingletonService::TryGet<CameraController>()->rig->transform().position();
    EXPECT_NEAR(rig.x, camp.x, 0.05f);
    EXPECT_NEAR(rig.y, camp.y, 0.05f);
    EXPECT_FALSE(item->gameObject()->activeSelf()) << "the siege is in view now";
}

}  // namespace
}  // namespace vask::test
