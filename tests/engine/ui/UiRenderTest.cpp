// What a player sees: a small screen (button, slider, text) drawn on SDL's offscreen driver lands
// where its rectangles say. Skips where no GLES context can be made.
#include <cstdlib>

#include "UiTestSupport.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace vask::test {

class UiRenderTest : public EngineTest {
protected:
    static constexpr int Width = 320, Height = 180;
    void SetUp() override {
        EngineTest::SetUp();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowSettings w;
        w.width = Width;
        w.height = Height;
        w.visible = false;
        w.resizable = false;
        if (!Graphics::OpenWindow(w)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
        Screen::SetSize(Width, Height);
    }
    void TearDown() override {
        Engine::Reset();
        Graphics::Close();
        Graphics::UseNullRenderer(false);
        Screen::SetSize(1280, 720);
        EngineTest::TearDown();
    }
    static Color At(const Picture& p, int x, int y) {
        uint32_t v = p.At(x, y);
        return Color::FromBytes(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
    }
    static bool Near(Color a, Color b) {
        const float t = 3.0f / 255;
        return std::abs(a.r - b.r) <= t && std::abs(a.g - b.g) <= t && std::abs(a.b - b.b) <= t;
    }
    // Pixels in the box (screen pixels, origin bottom-left) brighter than the background.
    static int BrightPixels(const Picture& p, Rect box) {
        int n = 0;
        for (int y = static_cast<int>(box.yMin()); y < static_cast<int>(box.yMax()); ++y)
            for (int x = static_cast<int>(box.xMin()); x < static_cast<int>(box.xMax()); ++x)
                if (At(p, x, y).g > 0.6f) ++n;
        return n;
    }
};

TEST_F(UiRenderTest, WidgetsDrawInsideTheirRectangles) {
    const Color background{0.1f, 0.1f, 0.1f, 1}, red{1, 0, 0, 1}, track{0.16f, 0.18f, 0.2f, 1}, fill{0.35f, 0.62f, 0.9f, 1};
    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {Width, Height});
    RectTransform* root = canvas->rectTransform();
    Image* bg = UiFactory::CreateImage("Background", root, {0, 0}, background);
    bg->rectTransform()->StretchToParent();

    Button* button = UiFactory::CreateButton("Go", root, "Go", {100, 40});
    button->rectTransform()->SetAnchoredPosition({-80, 40});  // x 30..130, y 110..150
    button->image()->color = red;
    Slider* slider = UiFactory::CreateSlider("Slider", root, {200, 20});
    slider->rectTransform()->SetAnchoredPosition({0, -40});  // x 60..260, y 40..60
    slider->SetValue(0.5f);
    TextLabel* hello = UiFactory::CreateText("Hello", root, "Hello", 24, {120, 40});
    hello->rectTransform()->SetAnchoredPosition({80, 40});  // x 180..300, y 110..150
    hello->color = Color::White();

    Engine::StepFrames(2);
    Graphics::Present();
    auto frame = Graphics::ReadFrame();
    ASSERT_TRUE(frame.has_value());
    const Picture& p = *frame;
    ASSERT_EQ(p.width, Width);

    EXPECT_TRUE(Near(At(p, 10, 10), background));
    EXPECT_TRUE(Near(At(p, 35, 114), red)) << "button body";
    EXPECT_TRUE(Near(At(p, 25, 130), background)) << "left of the button";
    EXPECT_TRUE(Near(At(p, 35, 153), background)) << "above the button";
    EXPECT_GT(BrightPixels(p, {60, 115, 40, 30}), 10) << "the button's label is drawn on it";

    // The fill covers the track's left half (fill area x 65..255, y 45..55); the handle sits at the middle.
    EXPECT_TRUE(Near(At(p, 100, 50), fill));
    EXPECT_TRUE(Near(At(p, 220, 50), track));
    EXPECT_TRUE(Near(At(p, 160, 58), Color::White())) << "handle";
    EXPECT_TRUE(Near(At(p, 100, 62), background)) << "above the slider";

    EXPECT_GT(BrightPixels(p, {180, 110, 120, 40}), 30) << "the text is drawn in its rectangle";
    EXPECT_EQ(BrightPixels(p, {150, 65, 170, 40}), 0) << "and nothing spills below it";

    // Moving a rectangle moves what is drawn.
    hello->rectTransform()->SetAnchoredPosition({80, -60});  // y 10..50, right of the slider
    Engine::StepFrames(1);
    Graphics::Present();
    frame = Graphics::ReadFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(BrightPixels(*frame, {180, 110, 120, 40}), 0);
    EXPECT_GT(BrightPixels(*frame, {262, 10, 38, 40}) + BrightPixels(*frame, {180, 10, 80, 28}), 10);
}

}  // namespace vask::test
