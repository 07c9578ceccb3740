// What a player sees of the party after start-up: its token and its count label drawn in the
// middle of the view, and the view still centred on it after a walk.
#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "meta/GameTestSupport.h"
#include "core/GameScenes.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/SpriteRenderer.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "map/PartyLabelService.h"
#include "map/PlayerController.h"

namespace vask::test {
namespace {

class PartyScreenRenderTest : public GlRenderTest {
protected:
    void SetUp() override {
        GlRenderTest::SetUp();
        ResetGameState();
    }
    void TearDown() override {
        GlRenderTest::TearDown();
        ClearGameState();
    }
    // Pixels that differ between two frames inside a box around a screen point.
    static int Differing(const Picture& a, const Picture& b, Vector2 centre, int halfWidth, int below, int above) {
        int n = 0;
        for (int y = static_cast<int>(centre.y) - below; y <= static_cast<int>(centre.y) + above; ++y)
            for (int x = static_cast<int>(centre.x) - halfWidth; x <= static_cast<int>(centre.x) + halfWidth; ++x)
                if (x >= 0 && y >= 0 && x < a.width && y < a.height && !Near(At(a, x, y), At(b, x, y), 10.0f / 255))
                    ++n;
        return n;
    }
};

TEST_F(PartyScreenRenderTest, TheTokenAndItsLabelAreDrawnInTheMiddleOfTheView) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    Picture shown = RenderFrames(20);
    auto* party = dynamic_cast<PlayerController*>(GameManager::Current()->playerController.get());
    ASSERT_NE(party, nullptr);
    Camera* camera = Camera::main();
    Vector3 foot = camera->WorldToScreenPoint(party->transform().position());
    EXPECT_NEAR(foot.x, Width / 2.0f, 1.0f) << "the view starts on the party";
    EXPECT_NEAR(foot.y, Height / 2.0f, 1.0f);

    auto* art = party->GetComponentInChildren<SpriteRenderer>();
    ASSERT_NE(art, nullptr);
    art->SetEnabled(false);
    Picture withoutToken = RenderFrames(1);
    EXPECT_GT(Differing(shown, withoutToken, {foot.x, foot.y}, 4, 0, 10), 8) << "the token is drawn over the ground";
    art->SetEnabled(true);

    PartyLabelService* labels = SingletonService::Current()->Get<PartyLabelService>();
    labels->SetLabelsVisible(false);
    Picture withoutLabel = RenderFrames(1);
    EXPECT_GT(Differing(shown, withoutLabel, {foot.x, foot.y}, 8, -8, 20), 8) << "the count floats over the token";
    EXPECT_EQ(Differing(shown, withoutLabel, {foot.x, foot.y}, 3, 0, 4), 0) << "and leaves the token's foot clear";
    labels->SetLabelsVisible(true);

    // After a walk the view is on the party again.
    party->StartMovingTo(party->transform().position() + Vector3{1.5f, 0, 0});
    RenderFrames(60);
    ASSERT_FALSE(party->IsMoving());
    Vector3 after = camera->WorldToScreenPoint(party->transform().position());
    EXPECT_NEAR(after.x, Width / 2.0f, 1.0f);
    EXPECT_NEAR(after.y, Height / 2.0f, 1.0f);
}

}  // namespace
}  // namespace vask::test
