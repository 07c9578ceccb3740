// The real game in a 1920 x 1080 frame, the size of a phone's screen: every control a finger
// presses is at least 96 pixels on its short side, settlement names stand at least 22 pixels tall
// at the start view, and zoomed out the names and the party keep their size on screen while the
// forests and mountains fade and the zoom slider follows the view. With VASK_SHOT_DIR set the
// frames are also written there as PNGs for a look by eye.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "campaign/SettlementController.h"
#include "core/GameScenes.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/platform/Files.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/scene/Scene.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/text/TextRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "map/ZoomFade.h"
#include "map/ZoomScale.h"
#include "meta/GameTestSupport.h"

namespace vask::test {
namespace {

constexpr int Width = 1920, Height = 1080;

class PhoneSizesScreenTest : public HeadlessRenderTest {
protected:
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        ResetGameState();
        if (!OpenOffscreenWindow(Width, Height)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
        Screen::SetSize(Width, Height);
        ProjectSettings::LoadAndApply();  // the sorting layers, as the app loads them
        RegisterGameScenes();
        SceneManager::LoadNow(BootstrapSceneName);
        Engine::StepFrames(20);
    }
    void TearDown() override {
        Engine::Reset();
        Graphics::Close();
        HeadlessRenderTest::TearDown();
        ClearGameState();
    }
    Picture Frame(const char* shotName) {
        Engine::StepFrames(1);
        return PresentAndRead(shotName);
    }
    static std::vector<TextRenderer*> SettlementNames() {
        std::vector<TextRenderer*> names;
        for (TextRenderer* t : Engine::FindObjectsOfType<TextRenderer>())
            if (t->gameObject()->name == "Name" && !t->text.empty()) names.push_back(t);
        return names;
    }
};

TEST_F(PhoneSizesScreenTest, EveryControlIsAFingertipWide) {
    int checked = 0;
    for (Selectable* control : Engine::FindObjectsOfType<Selectable>(true)) {
        auto* rect = control->GetComponent<RectTransform>();
        Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
        if (!rect || !canvas || !control->interactable()) continue;
        // Reference pixels are screen pixels at this size.
        ASSERT_EQ(canvas->referenceResolution, Vector2(Width, Height)) << canvas->gameObject()->name;
        Rect r = rect->rect();
        EXPECT_GE(std::min(r.width, r.height), 96.0f) << control->gameObject()->name << " is " << r.width << " x "
                                                      << r.height;
        ++checked;
    }
    // The map's panel and army button, the zoom slider, the battle's start, planning and result panels.
    EXPECT_GE(checked, 10);
}

TEST_F(PhoneSizesScreenTest, SettlementNamesStandTwentyTwoPixelsTallAtTheStartView) {
    Picture frame = Frame("phone_sizes_start_view.png");
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    ASSERT_FLOAT_EQ(camera->orthographicSize, MapStartViewSize);
    // The white letters inside each name's box on screen, for the names well inside the frame.
    int measured = 0;
    for (TextRenderer* name : SettlementNames()) {
        Bounds b = name->bounds();
        Vector3 low = camera->WorldToScreenPoint(b.min()), high = camera->WorldToScreenPoint(b.max());
        int x0 = static_cast<int>(low.x), x1 = static_cast<int>(high.x);
        int y0 = static_cast<int>(low.y), y1 = static_cast<int>(high.y);
        if (x0 < 0 || y0 < 0 || x1 >= Width || y1 >= Height - 200) continue;  // off screen or under the counters
        int top = -1, bottom = -1;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                uint32_t v = frame.At(x, y);
                if ((v & 0xff) > 225 && ((v >> 8) & 0xff) > 225 && ((v >> 16) & 0xff) > 225) {
                    if (bottom < 0) bottom = y;
                    top = y;
                    break;
                }
            }
        if (bottom < 0) continue;  // under a panel
        EXPECT_GE(top - bottom + 1, 22) << name->text;
        ++measured;
    }
    EXPECT_GE(measured, 5);
}

TEST_F(PhoneSizesScreenTest, ZoomedOutNamesAndThePartyKeepTheirSizeAndTerrainDetailFades) {
    CameraController* controller = CameraController::Instance();
    ASSERT_NE(controller, nullptr);
    MapManager* map = SingletonService::Current()->Get<MapManager>();
    ASSERT_NE(map, nullptr);
    std::vector<ZoomFade*> fades;
    for (Transform* shape : map->generatedShapes->transform().children())
        if (auto* fade = shape->gameObject()->GetComponent<ZoomFade>()) fades.push_back(fade);
    ASSERT_FALSE(fades.empty()) << "no forest or mountain shape fades";
    for (ZoomFade* fade : fades) EXPECT_TRUE(fade->GetComponent<Renderer>()->enabled());

    // The desktop's slider shows the lens size; moving it zooms the view.
    Slider* slider = nullptr;
    for (Slider* s : Engine::FindObjectsOfType<Slider>())
        if (s->gameObject()->name == "Zoom Slider") slider = s;
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), MapStartViewSize);
    slider->SetValue(28);
    Engine::StepFrames(3);
    EXPECT_NEAR(controller->lensSize(), 28, 1e-3);
    Frame("phone_sizes_zoomed_out.png");

    for (TextRenderer* name : SettlementNames()) EXPECT_NEAR(name->transform().lossyScale().x, 2.0f, 1e-3) << name->text;
    GameObject* token = Engine::Find("Token");
    ASSERT_NE(token, nullptr);
    EXPECT_NEAR(token->transform().lossyScale().x, 2.0f, 1e-3);
    // Fully faded from 26 on.
    for (ZoomFade* fade : fades) EXPECT_FALSE(fade->GetComponent<Renderer>()->enabled());

    controller->ForceChangeCameraZoom(MapStartViewSize, 0);
    Engine::StepFrames(2);
    EXPECT_FLOAT_EQ(slider->value(), MapStartViewSize);
    for (TextRenderer* name : SettlementNames()) EXPECT_NEAR(name->transform().lossyScale().x, 1.0f, 1e-3);
    for (ZoomFade* fade : fades) EXPECT_TRUE(fade->GetComponent<Renderer>()->enabled());
}

}  // namespace
}  // namespace vask::test
