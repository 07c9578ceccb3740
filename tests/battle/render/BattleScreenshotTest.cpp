// A battle seen on screen: the runner's frame at a chosen game time shows both armies in their
// colours (the player's blue below, the enemy's red above) on the offscreen GL driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "TestSupport.h"
#include "battle/BattleRunner.h"
#include "engine/assets/Assets.h"
#include "engine/render/Graphics.h"

namespace vask::test {
namespace {

bool OpenOffscreenWindow() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings w;
    w.width = 640;
    w.height = 360;
    w.visible = false;
    w.resizable = false;
    return Graphics::OpenWindow(w);
}

BattleRunInput ParseOrFail(const char* text) {
    std::string error;
    auto input = ParseBattleRunInput(text, error);
    EXPECT_TRUE(input) << error;
    return input.value_or(BattleRunInput{});
}

// Pixels of the player's blue and the enemy's red, and the mean row of each.
struct ArmyPixels {
    int blue = 0, red = 0;
    long blueY = 0, redY = 0;
};

ArmyPixels CountArmyPixels(const Picture& picture) {
    ArmyPixels n;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint32_t v = picture.At(x, y);
            int r = v & 0xff, b = (v >> 16) & 0xff;
            if (b > r + 80) {
                ++n.blue;
                n.blueY += y;
            } else if (r > b + 80) {
                ++n.red;
                n.redY += y;
            }
        }
    return n;
}

TEST(BattleScreenshotTest, TheFrameShowsBothArmiesInTheirColours) {
    if (!OpenOffscreenWindow()) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    TempDataFolder folder;
    std::string shot = folder.File("battle.png");

    BattleRunInput input = ParseOrFail(R"({"seed": 4, "player": [{"class": "Warrior", "count": 30}],
                                           "enemy": [{"class": "Warrior", "count": 30}]})");
    BattleRunOptions options;
    options.screenshotPath = shot;
    options.screenshotAtSeconds = 1.0f;
    BattleRunResult result = RunBattle(input, options);
    Graphics::Close();
    ASSERT_TRUE(result.screenshotWritten);
    EXPECT_TRUE(result.finished);

    auto picture = Assets::LoadPictureFile(shot);
    ASSERT_TRUE(picture);
    ArmyPixels n = CountArmyPixels(*picture);
    EXPECT_GT(n.blue, 50);
    EXPECT_GT(n.red, 50);
    // Rows count from the bottom: the enemy stands above the player's army.
    if (n.blue && n.red) {
        EXPECT_GT(n.redY / n.red, n.blueY / n.blue);
    }
}

// A time past the battle's end gives its last frame, with the winners still on the field.
TEST(BattleScreenshotTest, ATimePastTheEndWritesTheLastFrameOfTheBattle) {
    if (!OpenOffscreenWindow()) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    TempDataFolder folder;
    std::string shot = folder.File("late.png");
    BattleRunOptions options;
    options.screenshotPath = shot;
    options.screenshotAtSeconds = 5000;
    BattleRunResult result = RunBattle(
        ParseOrFail(R"({"seed": 4, "player": [{"class": "Knight", "count": 60}], "enemy": [{"class": "Warrior", "count": 10}]})"),
        options);
    Graphics::Close();
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.victory);
    ASSERT_TRUE(result.screenshotWritten);
    auto picture = Assets::LoadPictureFile(shot);
    ASSERT_TRUE(picture);
    EXPECT_GT(CountArmyPixels(*picture).blue, 200);
}

// Closing the --watch window stops the battle, and the runner says that is why it is unfinished.
TEST(BattleScreenshotTest, ClosingTheWatchWindowIsReportedAsSuch) {
    if (!OpenOffscreenWindow()) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    BattleRunOptions options;
    options.watch = true;
    BattleRunResult result = RunBattle(
        ParseOrFail(R"({"seed": 3, "player": [{"class": "Warrior", "count": 20}], "enemy": [{"class": "Warrior", "count": 20}]})"),
        options);
    Graphics::Close();
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(result.windowClosed);
    EXPECT_LT(result.gameSeconds, 1.0);
    std::string message = UnfinishedBattleMessage(result, options);
    EXPECT_NE(message.find("window was closed"), std::string::npos) << message;
    EXPECT_EQ(message.find("not decided within"), std::string::npos) << message;
}

}  // namespace
}  // namespace vask::test
