// What a player sees when a Main popup opens: an offscreen frame of a screen with a HUD bar, the
// screen lock dimming both to half, and the popup slid in at the centre over the lock.
#include <cstdlib>

#include "CoreUiTestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/SortingLayer.h"

namespace vask::test {
namespace {

// Renders a popup opened over a small scene and compares sampled pixels with the colours expected
// there. SetUp opens a hidden window, or skips the test when there is no GL context. The test then
// builds the scene, registers the host, opens the popup, waits for the slide and reads the picture
// back from a saved file. TearDown undoes the global state and also runs after a skip, so opened
// records whether there is a window to close.
class PopupScreenshotTest : public EngineTest {
protected:
    static constexpr int Width = 160, Height = 120;
    void SetUp() override {
        EngineTest::SetUp();
        SortingLayer::ResetToDefault();
        QualitySettings::SetRenderScale(1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);  // never a real display, even when run by hand
        WindowSettings w;
        w.width = Width;
        w.height = Height;
        w.visible = false;
        w.resizable = false;
        if (!Graphics::OpenWindow(w)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
        opened = true;
    }
    void TearDown() override {
        // The host is a member of this fixture, so it is unregistered before the scene it points
        // into is cleared and before it dies with the fixture.
        IPopupOverlayHost::ClearCurrent(&host);
        Engine::Reset();
        Tweens::KillAll();
        EventBusService::ClearAllHandlers();
        SingletonService::ResetCurrent();
        if (opened) Graphics::Close();
        Graphics::UseNullRenderer(false);
        Screen::SetSize(1280, 720);
        SortingLayer::ResetToDefault();
        EngineTest::TearDown();
    }
    static Color At(const Picture& p, int x, int y) {
        uint32_t v = p.At(x, y);
        return Color::FromBytes(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, v >> 24);
    }
    // Only red, green and blue are compared, with alpha set to 1 on both sides. The tolerance is
    // three steps of an 8-bit channel, which leaves room for the rounding of halved colours.
    static ::testing::AssertionResult Near(Color a, Color b) { return ColorNear({a.r, a.g, a.b, 1}, {b.r, b.g, b.b, 1}, 3.0f / 255); }

    bool opened = false;
    FakeOverlayHost host;
};

TEST_F(PopupScreenshotTest, MainPopupSlidesInOverTheScreenWithItsLockAtHalfAlpha) {
    const Color Screen{0.2f, 0.6f, 1.0f, 1}, Hud{0, 1, 0, 1}, Panel{1, 0, 0, 1};
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform().SetPosition({0, 0, -10});
    Camera* cam = camGo->AddComponent<Camera>();
    cam->orthographicSize = 6;
    cam->backgroundColor = Screen;

    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {Width, Height});
    RectTransform* root = canvas->rectTransform();
    Image* hud = UiFactory::CreateImage("HudBar", root, {20, Height}, Hud);
    hud->rectTransform()->SetAnchoredPosition({-70, 0});  // the left 20 pixels

    // A registered host is not enough for a popup to count and dim; the singleton registry has to
    // exist as well.
    SingletonService::Initialize();
    // The siblings are made in the order they have to be drawn, bar, lock, popup, so the lock dims
    // the bar and leaves the popup at full colour.
    host.lock = UiFactory::CreateImage("ScreenLock", root, {Width, Height}, Color{0, 0, 0, 0});
    host.lock->rectTransform()->StretchToParent();
    host.lock->gameObject()->SetActive(false);
    host.canvas = canvas->gameObject();
    IPopupOverlayHost::SetCurrent(&host);

    Image* panelImage = UiFactory::CreateImage("Popup", root, {80, 60}, Panel);
    // The object is off while the component is added, so the popup wakes up only once the host is
    // registered.
    panelImage->gameObject()->SetActive(false);
    auto* popup = panelImage->gameObject()->AddComponent<PopupImage>();
    panelImage->gameObject()->SetActive(true);

    Engine::StepFrames(2);
    popup->ShowPopup();
    Engine::StepFrames(30);  // 0.5 s: the 0.2 s slide and fade are over
    Graphics::Present();
    std::string path = data.File("shots/popup.png");
    ASSERT_TRUE(Graphics::SaveScreenshot(path));
    auto frame = Assets::LoadPictureFile(path);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, Width);
    ASSERT_EQ(frame->height, Height);

    EXPECT_EQ(host.count, 1);
    // The popup covers x 40 to 120 and y 30 to 90. The point (45, 35) is 5 pixels inside its
    // corner, while (120, 100) and (80, 20) lie 10 pixels above and below it.
    EXPECT_TRUE(Near(At(*frame, 80, 60), Panel)) << "the popup stands at the centre, undimmed";
    EXPECT_TRUE(Near(At(*frame, 45, 35), Panel)) << "its lower-left corner has arrived";
    EXPECT_TRUE(Near(At(*frame, 120, 100), Screen * 0.5f)) << "the screen behind is at half";
    EXPECT_TRUE(Near(At(*frame, 10, 60), Hud * 0.5f)) << "the HUD is dimmed as well";
    EXPECT_TRUE(Near(At(*frame, 80, 20), Screen * 0.5f)) << "nothing of the popup is left below it";
}

}  // namespace
}  // namespace vask::test
