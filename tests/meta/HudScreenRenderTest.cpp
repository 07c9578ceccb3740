// What a player sees of the map HUD on a landscape screen: the counters along the top inside the
// safe margin, the army button at the bottom left, and the settlement panel sliding in on the right.
#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "meta/GameTestSupport.h"
#include "core/GameScenes.h"
#include "core/ui/PopupImage.h"
#include "engine/render/RenderTestSupport.h"
#include "map/InteractionPanel.h"
#include "map/MapManager.h"

namespace vask::test {
namespace {

class HudScreenRenderTest : public HeadlessRenderTest {
protected:
    static constexpr int Width = 640, Height = 360;
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowSettings w;
        w.width = Width;
        w.height = Height;
        w.visible = false;
        w.resizable = false;
        if (!Graphics::OpenWindow(w)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
        ResetGameState();
    }
    void TearDown() override {
        Engine::Reset();
        Graphics::Close();
        HeadlessRenderTest::TearDown();
        ClearGameState();
    }
    Picture RenderFrames(int frames) {
        Engine::StepFrames(frames);
        Graphics::Present();
        auto p = Graphics::ReadFrame();
        EXPECT_TRUE(p.has_value());
        return p ? *p : Picture{};
    }
    // A point given from the top left, in the 1920 x 1080 reference units of the HUD.
    static Color AtReference(const Picture& p, float x, float yFromTop) {
        uint32_t v = p.At(static_cast<int>(x / 1920 * Width), static_cast<int>((1080 - yFromTop) / 1080 * Height));
        return Color::FromBytes(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >> 24);
    }
    // The skin's panels are a dark slate blue; the map is never that.
    static bool IsPanel(Color c) { return c.b > c.r + 0.08f && c.r < 0.4f && c.g < 0.45f; }
};

TEST_F(HudScreenRenderTest, CountersArmyButtonAndThePanelSitInsideTheSafeMargins) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    Picture frame = RenderFrames(30);
    ASSERT_EQ(frame.width, Width);
    // Five counters along the top, inside the margin; the margin itself shows the map.
    for (int i = 0; i < 5; ++i) {
        const float right = 48 + i * 276 + 220;  // past each counter's icon and number
        EXPECT_TRUE(IsPanel(AtReference(frame, right, 60))) << "counter " << i;
    }
    EXPECT_FALSE(IsPanel(AtReference(frame, 20, 20))) << "nothing in the corner's margin";
    EXPECT_TRUE(IsPanel(AtReference(frame, 1920 - 48 - 70, 58))) << "the day counter";
    const Color button = AtReference(frame, 48 + 20, 1080 - 48 - 90);
    EXPECT_GT(button.b, button.r + 0.2f) << "the army button's blue face " << button.r << " " << button.g << " " << button.b;
    const Color beforePanel = AtReference(frame, 1920 - 48 - 100, 540);

    MapManager* map = SingletonService::Current()->Get<MapManager>();
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(map->RegisteredSettlements().empty());
    SettlementController* settlement = map->RegisteredSettlements().front().get();
    GameManager::Current()->PopupSettlementPanel(settlement->State(), settlement);
    frame = RenderFrames(30);
    const Color panel = AtReference(frame, 1920 - 48 - 100, 540);
    EXPECT_FALSE(Near(panel, beforePanel)) << "the panel covers the right side";
}

}  // namespace
}  // namespace vask::test
