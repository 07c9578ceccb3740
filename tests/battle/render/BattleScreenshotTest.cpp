// A battle seen on screen: the runner's frame at a chosen game time shows both armies in their
// colours (the player's blue below, the enemy's red above) on the offscreen GL driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "engine/render/RenderTestSupport.h"
#include "battle/BattleRunner.h"
#include "engine/assets/Assets.h"
#include "engine/render/Graphics.h"

namespace vask::test {
namespace {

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
    if (!OpenOffscreenWindow(640, 360)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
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

// The sizes of the player's soldiers on screen: the larger side of the box of each blob of their
// blue, dark outline included (the ground's greens have less blue than red).
std::vector<int> BlueSoldierSizes(const Picture& picture) {
    std::vector<uint8_t> seen(static_cast<size_t>(picture.width) * picture.height, 0);
    auto blue = [&](int x, int y) {
        uint32_t v = picture.At(x, y);
        return static_cast<int>((v >> 16) & 0xff) > static_cast<int>(v & 0xff) + 25;
    };
    std::vector<int> sizes;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (seen[y * picture.width + x] || !blue(x, y)) continue;
            int x0 = x, x1 = x, y0 = y, y1 = y;
            stack.push_back({x, y});
            seen[y * picture.width + x] = 1;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy), y1 = std::max(y1, cy);
                for (auto [nx, ny] : {std::pair{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}}) {
                    if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height) continue;
                    if (seen[ny * picture.width + nx] || !blue(nx, ny)) continue;
                    seen[ny * picture.width + nx] = 1;
                    stack.push_back({nx, ny});
                }
            }
            sizes.push_back(std::max(x1 - x0, y1 - y0) + 1);
        }
    return sizes;
}

// On a phone's 1080 rows at the battle camera's start size a soldier is big enough to tell apart
// and to tap: 28 pixels or more.
TEST(BattleScreenshotTest, SoldiersStandTwentyEightPixelsTallOnAPhonesScreen) {
    if (!OpenOffscreenWindow(1920, 1080)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    std::optional<Picture> picture;
    {
        BattleSession session(ParseOrFail(
            R"({"seed": 5, "player": [{"class": "Warrior", "count": 40}], "enemy": [{"class": "Warrior", "count": 20}]})"));
        ASSERT_TRUE(session.Start());
        session.RunPlanning();
        session.BeginCombat();
        for (int i = 0; i < 10; ++i) session.Frame();  // the player's army has entered, not yet met the enemy
        picture = PresentAndRead("battle_soldiers_1080.png");
    }
    Graphics::Close();
    ASSERT_TRUE(picture);
    std::vector<int> sizes = BlueSoldierSizes(*picture);
    ASSERT_GE(sizes.size(), 10u);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_GE(sizes[sizes.size() / 2], 28) << "the middle soldier's size";
}

// A time past the battle's end gives its last frame, with the winners still on the field.
TEST(BattleScreenshotTest, ATimePastTheEndWritesTheLastFrameOfTheBattle) {
    if (!OpenOffscreenWindow(640, 360)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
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
    if (!OpenOffscreenWindow(640, 360)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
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
