// The planning screen as a player sees it: the class cards along the top left with their pictures,
// the bottom panel with the counters and mode toggles, Play at the bottom right, and the soldiers
// the player placed standing in the deploy zone below the enemy.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "battle/BattleManager.h"
#include "battle/BattleRunner.h"
#include "engine/assets/Assets.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

namespace vask::test {
namespace {

TEST(PlanningHudScreenshotTest, TheHudShowsCardsPanelPlayAndThePlacedSoldiers) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings w;
    w.width = 1280;
    w.height = 720;
    w.visible = false;
    w.resizable = false;
    if (!Graphics::OpenWindow(w)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    TempDataFolder folder;
    const char* keep = std::getenv("VASK_PLANNING_SHOT");
    std::string shot = keep && *keep ? std::string(keep) : folder.File("planning.png");

    std::string error;
    auto input = ParseBattleRunInput(R"({"seed": 2, "player": [{"class": "Warrior", "count": 30},
                                         {"class": "Archer", "count": 20, "upgrades": [0]},
                                         {"class": "Knight", "count": 10}],
                                         "enemy": [{"class": "Warrior", "count": 60}]})",
                                     error);
    ASSERT_TRUE(input) << error;
    bool saved = false;
    {
        BattleSession session(*input);
        session.EnablePlanning();
        ASSERT_TRUE(session.Start());
        session.RunPlanning();
        BattleManager* bm = session.manager();
        EXPECT_EQ(bm->TryDeployPlanningAlliesAlongWorldPath({-515, 489, 0}, {-484.9f, 489, 0}, 1.2f), 25);
        for (int i = 0; i < 20; ++i) session.Frame();
        Graphics::Present();
        saved = Graphics::SaveScreenshot(shot);
    }
    Graphics::Close();
    ASSERT_TRUE(saved);
    auto picture = Assets::LoadPictureFile(shot);
    ASSERT_TRUE(picture);
    auto lum = [&](int x, int y) {
        uint32_t v = picture->At(x, y);
        return static_cast<int>(v & 0xff) + static_cast<int>((v >> 8) & 0xff) + static_cast<int>((v >> 16) & 0xff);
    };
    // Rows count from the bottom. Placed soldiers: player's blue in the lower half.
    int blue = 0;
    for (int y = 0; y < picture->height / 2; ++y)
        for (int x = 0; x < picture->width; ++x) {
            uint32_t v = picture->At(x, y);
            if (static_cast<int>((v >> 16) & 0xff) > static_cast<int>(v & 0xff) + 80) ++blue;
        }
    EXPECT_GT(blue, 100);
    // Three cards at the top left differ from the empty field at the top right.
    int cardsEdge = 0;
    for (int x = 30; x < 520; x += 4) cardsEdge += std::abs(lum(x, picture->height - 240) - lum(x + 2, picture->height - 240));
    int fieldEdge = 0;
    for (int x = 760; x < 1250; x += 4) fieldEdge += std::abs(lum(x, picture->height - 240) - lum(x + 2, picture->height - 240));
    EXPECT_GT(cardsEdge, fieldEdge + 200);
    // The bottom panel and Play are drawn over the ground.
    EXPECT_NE(lum(640, 100), lum(640, 300));
    EXPECT_NE(lum(1280 - 160, 80), lum(1280 - 160, 300));
}

}  // namespace
}  // namespace vask::test
