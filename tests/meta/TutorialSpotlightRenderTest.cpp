// What a player sees of the tutorial's overlay, drawn on SDL's offscreen driver: the screen dimmed
// except a round hole on a button, with a soft rim that lies inside the part taps go through.
// Skips where no GLES context can be made; with VASK_SHOT_DIR set the frame is written there.
#include <cmath>

#include "engine/render/RenderTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "meta/TutorialSpotlight.h"

namespace vask::test {
namespace {

class TutorialSpotlightRenderTest : public EngineTest {
protected:
    static constexpr int Width = 640, Height = 360;
    void SetUp() override {
        EngineTest::SetUp();
        if (!OpenOffscreenWindow(Width, Height)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
        Screen::SetSize(Width, Height);
    }
    void TearDown() override {
        Engine::Reset();
        Graphics::Close();
        Screen::SetSize(1280, 720);
        EngineTest::TearDown();
    }
    static Color At(const Picture& p, int x, int y) {
        uint32_t v = p.At(x, y);
        return Color::FromBytes(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
    }
};

TEST_F(TutorialSpotlightRenderTest, TheScreenIsDimmedExceptARoundHoleWithItsRimInside) {
    const Color background{0.9f, 0.8f, 0.5f, 1};
    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1920, 1080});
    RectTransform* root = canvas->rectTransform();
    UiFactory::CreateImage("Background", root, {0, 0}, background)->rectTransform()->StretchToParent();
    TextLabel* title = UiFactory::CreateText("Title", root, "Your party", 72, {900, 120});
    title->rectTransform()->SetAnchoredPosition({0, 400});
    title->color = Color{0.2f, 0.1f, 0.05f, 1};
    Button* start = UiFactory::CreateButton("Start", root, "Start", {360, 120});
    start->rectTransform()->SetAnchoredPosition({480, -240});  // a third of that in pixels: (480, 100)
    Button* other = UiFactory::CreateButton("Other", root, "Other", {360, 120});
    other->rectTransform()->SetAnchoredPosition({-480, -240});

    TutorialSpotlight* spotlight = TutorialSpotlight::Create("Spotlight", root);
    spotlight->FocusRectTransform(start->rectTransform(), 40, 0.3f);
    Engine::StepFrames(30);  // the move has ended
    Picture p = PresentAndRead("tutorial_spotlight.png");
    ASSERT_EQ(p.width, Width);

    const Vector2 hole = spotlight->holeCenterViewport();
    const float radiusPixels = spotlight->holeRadius() * Height;
    const float rimPixels = spotlight->softness * Height;
    EXPECT_NEAR(hole.x * Width, 480, 0.5f);
    EXPECT_NEAR(hole.y * Height, 100, 0.5f);
    ASSERT_GT(radiusPixels, 30);
    const Color dimmed = background * 0.25f;  // three quarters black over it

    // Far from the hole: dimmed, the background and the other button alike.
    EXPECT_TRUE(Near(At(p, 20, 340), dimmed)) << "top left";
    EXPECT_TRUE(Near(At(p, 320, 180), dimmed)) << "the middle";
    Color otherButton = At(p, 160, 100);
    EXPECT_LT(otherButton.r + otherButton.g + otherButton.b, 0.75f) << "the other button lies in the dark";

    // Round on a wide screen: as far to the side as upwards, the same.
    int cx = 480, cy = 100;
    for (float d : {radiusPixels + 3, radiusPixels - rimPixels - 3}) {
        Color right = At(p, cx + static_cast<int>(d), cy), up = At(p, cx, cy + static_cast<int>(d));
        EXPECT_TRUE(Near(right, up)) << "at " << d << " pixels";
    }
    // Clear up to the rim, dimmed fully just past the radius, in between on the rim.
    int inside = cy + static_cast<int>(radiusPixels - rimPixels - 2);
    int onRim = cy + static_cast<int>(std::lround(radiusPixels - rimPixels / 2));
    int outside = cy + static_cast<int>(radiusPixels + 2);
    EXPECT_TRUE(Near(At(p, cx + 170, cy), dimmed)) << "beyond the hole to the right";
    EXPECT_TRUE(Near(At(p, cx, inside), background)) << "inside the hole";
    EXPECT_TRUE(Near(At(p, cx, outside), dimmed)) << "just past the radius";
    Color rim = At(p, cx, onRim);
    EXPECT_LT(rim.r, background.r - 0.05f);
    EXPECT_GT(rim.r, dimmed.r + 0.05f);
    // Where the rim is drawn a tap still goes through; past the radius it is caught.
    EXPECT_FALSE(spotlight->IsRaycastLocationValid({static_cast<float>(cx), static_cast<float>(onRim)}, nullptr));
    EXPECT_TRUE(spotlight->IsRaycastLocationValid({static_cast<float>(cx), static_cast<float>(outside)}, nullptr));
}

TEST_F(TutorialSpotlightRenderTest, AFreshOverlayLeavesTheScreenAsItIs) {
    const Color background{0.3f, 0.6f, 0.9f, 1};
    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1920, 1080});
    UiFactory::CreateImage("Background", canvas->rectTransform(), {0, 0}, background)->rectTransform()->StretchToParent();
    TutorialSpotlight::Create("Spotlight", canvas->rectTransform());
    Engine::StepFrames(2);
    Picture p = PresentAndRead("tutorial_spotlight_fresh.png");
    for (auto [x, y] : {std::pair{0, 0}, {639, 359}, {320, 180}, {0, 359}}) EXPECT_TRUE(Near(At(p, x, y), background));
}

}  // namespace
}  // namespace vask::test
