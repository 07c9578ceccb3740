// What a player sees after start-up: the default world's terrain in its colours over the whole
// screen, with the settlements drawn in their owners' colours, and no colour missing from the palette.
#include <map>

#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "meta/GameTestSupport.h"
#include "core/GameScenes.h"
#include "engine/render/RenderTestSupport.h"
#include "map/MapManager.h"

namespace vask::test {
namespace {

class MapScreenRenderTest : public GlRenderTest {
protected:
    void SetUp() override {
        GlRenderTest::SetUp();
        ResetGameState();
    }
    void TearDown() override {
        GlRenderTest::TearDown();
        ClearGameState();
    }
};

TEST_F(MapScreenRenderTest, TheDefaultWorldFillsTheScreenInItsColours) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    Picture frame = RenderFrames(20);
    ASSERT_EQ(frame.width, Width);

    // Colours by 1/8 steps per channel: the terrain kinds each cover a good share of the screen.
    std::map<int, int> buckets;
    int magenta = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            Color c = At(frame, x, y);
            if (c.r > 0.9f && c.g < 0.1f && c.b > 0.9f) ++magenta;
            ++buckets[int(c.r * 7.99f) * 64 + int(c.g * 7.99f) * 8 + int(c.b * 7.99f)];
        }
    EXPECT_EQ(magenta, 0);
    int large = 0;
    for (const auto& [bucket, count] : buckets)
        if (count * 50 > frame.width * frame.height) ++large;  // 2% of the screen or more
    EXPECT_GE(large, 4) << "land, sea, forest and mountains";

    // A settlement on screen shows its owner's colour, not the ground's: its art is white, so the
    // tinted pixel at its middle is close to the palette colour.
    MapManager* map = SingletonService::Current()->Get<MapManager>();
    ASSERT_NE(map, nullptr);
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    int checked = 0, tinted = 0;
    for (const auto& ref : map->RegisteredSettlements()) {
        SettlementController* s = ref.get();
        Vector3 middle = s->settlementVisual->bounds().center;
        Vector3 screen = camera->WorldToScreenPoint(middle);
        int px = static_cast<int>(screen.x), py = static_cast<int>(screen.y);
        if (px < 2 || py < 2 || px >= frame.width - 2 || py >= frame.height - 2) continue;
        ++checked;
        Color want = s->settlementVisual->color;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Near(At(frame, px + dx, py + dy), want, 40.0f / 255)) {
                    ++tinted;
                    dx = dy = 2;
                }
    }
    EXPECT_GE(checked, 5);
    EXPECT_GE(tinted * 10, checked * 7) << tinted << " of " << checked << " settlements show their owner's colour";
}

}  // namespace
}  // namespace vask::test
