// A battle seen on screen: the runner's frame at a chosen game time shows both armies in their
// colours (the player's blue below, the enemy's red above) on the offscreen GL driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "battle/BattleRunner.h"
#include "engine/assets/Assets.h"
#include "engine/render/Graphics.h"

namespace vask::test {
namespace {

TEST(BattleScreenshotTest, TheFrameShowsBothArmiesInTheirColours) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings w;
    w.width = 640;
    w.height = 360;
    w.visible = false;
    w.resizable = false;
    if (!Graphics::OpenWindow(w)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    TempDataFolder folder;
    std::string shot = folder.File("battle.png");

    std::string error;
    auto input = ParseBattleRunInput(R"({"seed": 4, "player": [{"class": "Warrior", "count": 30}],
                                         "enemy": [{"class": "Warrior", "count": 30}]})",
                                     error);
    ASSERT_TRUE(input) << error;
    BattleRunOptions options;
    options.screenshotPath = shot;
    options.screenshotAtSeconds = 1.0f;
    BattleRunResult result = RunBattle(*input, options);
    Graphics::Close();
    ASSERT_TRUE(result.screenshotWritten);
    EXPECT_TRUE(result.finished);

    auto picture = Assets::LoadPictureFile(shot);
    ASSERT_TRUE(picture);
    int blue = 0, red = 0;
    long blueY = 0, redY = 0;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            uint32_t v = picture->At(x, y);
            int r = v & 0xff, b = (v >> 16) & 0xff;
            if (b > r + 80) {
                ++blue;
                blueY += y;
            } else if (r > b + 80) {
                ++red;
                redY += y;
            }
        }
    EXPECT_GT(blue, 50);
    EXPECT_GT(red, 50);
    // Rows count from the bottom: the enemy stands above the player's army.
    if (blue && red) EXPECT_GT(redY / red, blueY / blue);
}

}  // namespace
}  // namespace vask::test
