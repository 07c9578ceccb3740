// The game's skin: the standard controls draw with the UI atlas's sliced sprites, and a skinned
// button looks like one on screen (tinted face, rounded corners, its label on top).
#include <cstdlib>

#include "TestSupport.h"
#include "core/LoadingScreenService.h"
#include "core/ui/GameSkin.h"
#include "engine/platform/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSkin.h"

namespace vask::test {

// Checks that the skin put in place by InstallGameSkin reaches the controls UiFactory builds, the
// loading overlay and finally real pixels. Two tests read sprite names off Image components and
// need no window of their own; the third opens a hidden one, draws a frame and samples its
// colours. The skin is global state, so each test installs it itself and TearDown takes it away
// again before the engine fixture is torn down.
class GameSkinTest : public EngineTest {
protected:
    void TearDown() override {
        UiSkin::Reset();
        EngineTest::TearDown();
    }
    // A null image or an image without a sprite gives an empty name, so such a case fails as a
    // readable mismatch instead of a null dereference.
    static std::string SpriteOf(const Image* image) { return image && image->sprite() ? image->sprite()->name : ""; }
};

TEST_F(GameSkinTest, StandardControlsUseTheSkinsSlicedSprites) {
    // The capture starts before the skin is installed, so warnings from both the installation and
    // the building of the controls count towards the zero expected at the end.
    LogCapture log;
    InstallGameSkin();
    Canvas* canvas = UiFactory::CreateCanvas();
    RectTransform* root = canvas->rectTransform();
    Button* button = UiFactory::CreateButton("Play", root, "Play");
    Slider* slider = UiFactory::CreateSlider("Volume", root);
    Toggle* toggle = UiFactory::CreateToggle("Music", root, "Music");
    Image* panel = UiFactory::CreatePanel("Panel", root);
    Image* popup = UiFactory::CreatePopupPanel("Popup", root);

    struct Case {
        const char* what;
        const Image* image;
        const char* sprite;
        ImageType type;
    };
    const Case cases[] = {
        {"button", button->image(), "Sprites/UI/Button", ImageType::Sliced},
        {"slider track", slider->transform().Find("Background")->gameObject()->GetComponent<Image>(), "Sprites/UI/SliderTrack",
         ImageType::Sliced},
        {"slider handle", slider->handleRect->gameObject()->GetComponent<Image>(), "Sprites/UI/SliderHandle",
         ImageType::Simple},
        {"toggle box", toggle->targetGraphic.get() ? dynamic_cast<Image*>(toggle->targetGraphic.get()) : nullptr,
         "Sprites/UI/ToggleBox", ImageType::Sliced},
        {"panel", panel, "Sprites/UI/Panel", ImageType::Sliced},
        {"popup", popup, "Sprites/UI/PopupFrame", ImageType::Sliced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing image ends the test here, since the next lines read through the pointer; a
        // wrong sprite or type only marks the case and lets the following ones run.
        ASSERT_NE(c.image, nullptr);
        EXPECT_EQ(SpriteOf(c.image), c.sprite);
        EXPECT_EQ(c.image->type, c.type);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "every skin sprite is in the UI atlas";
}

TEST_F(GameSkinTest, TheLoadingOverlayShowsItsBarOnASkinnedPanel) {
    InstallGameSkin();
    GameObject* go = GameObject::Create("Loading");
    auto* service = go->AddComponent<LoadingScreenService>();
    // BuildOverlay fills in the service's _loadingScreenGO and _progressBar, which the checks
    // below read, so the overlay can be examined without a load running.
    LoadingScreenService::BuildOverlay(*service);
    ASSERT_TRUE(service->_loadingScreenGO);
    Transform* frame = service->_loadingScreenGO->transform().Find("ProgressFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(SpriteOf(frame->gameObject()->GetComponent<Image>()), "Sprites/UI/Panel");
    EXPECT_EQ(SpriteOf(service->_progressBar->fillRect->gameObject()->GetComponent<Image>()), "Sprites/UI/SliderFill");
}

TEST_F(GameSkinTest, ASkinnedButtonOnScreenHasATintedFaceAndRoundCorners) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    constexpr int Width = 320, Height = 180;
    WindowSettings w;
    w.width = Width;
    w.height = Height;
    w.visible = false;
    w.resizable = false;
    if (!Graphics::OpenWindow(w)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
    Screen::SetSize(Width, Height);
    InstallGameSkin();
    const Color background{0.1f, 0.1f, 0.1f, 1};
    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {Width, Height});
    Image* bg = UiFactory::CreateImage("Background", canvas->rectTransform(), {0, 0}, background);
    bg->rectTransform()->StretchToParent();
    UiFactory::CreateButton("Go", canvas->rectTransform(), "Go", {200, 80});  // x 60..260, y 50..130
    Engine::StepFrames(2);
    Graphics::Present();
    auto frame = Graphics::ReadFrame();
    // The frame is read before the window closes, and the screen size goes back to 1280 by 720
    // before the first ASSERT, so a failed check leaves neither an open window nor a small screen
    // to later tests.
    Engine::Reset();
    Graphics::Close();
    Screen::SetSize(1280, 720);
    ASSERT_TRUE(frame.has_value());
    // The low byte is red, then green, then blue; the top byte is ignored.
    auto at = [&](int x, int y) {
        uint32_t v = frame->At(x, y);
        return Color::FromBytes(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
    };
    // The face point lies 20 pixels inside two edges. The corner point is inside the button's
    // rectangle by one pixel, so it shows the background only if the sprite's corner is cut away.
    // The last point is 20 pixels left of the button.
    Color face = at(80, 110), corner = at(61, 129), outside = at(40, 90);
    EXPECT_GT(face.b, face.r + 0.2f) << "the face carries the skin's blue";
    EXPECT_LT(std::abs(corner.r - background.r) + std::abs(corner.b - background.b), 0.05f) << "rounded corner";
    EXPECT_LT(std::abs(outside.g - background.g), 0.02f);
    int bright = 0;  // the white label over the middle of the face
    for (int y = 80; y < 110; ++y)
        for (int x = 140; x < 180; ++x) bright += at(x, y).g > 0.85f;
    EXPECT_GT(bright, 20);
}

}  // namespace vask::test
