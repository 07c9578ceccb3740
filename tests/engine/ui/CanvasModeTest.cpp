// The canvas's render mode and the camera its screen points go through.
#include "UiTestSupport.h"
#include "engine/render/Camera.h"

namespace vask::test {

// Walks one canvas through its render modes and follows which camera it reports for events: none
// as an overlay, the assigned one in camera mode, and none again once that camera is disabled or
// destroyed. It then converts one screen point both ways and expects equal results.
class CanvasModeTest : public UiTest {};

TEST_F(CanvasModeTest, EventCameraFollowsTheRootCanvasModeAndItsLiveCamera) {
    GameObject* camObject = GameObject::Create("UI Camera");
    Camera* cam = camObject->AddComponent<Camera>();
    Canvas* nested = UiFactory::CreateRect("Nested", root(), {100, 100})->gameObject()->AddComponent<Canvas>();
    EXPECT_EQ(nested->rootCanvas(), canvas);

    EXPECT_EQ(canvas->renderMode, RenderMode::ScreenSpaceOverlay);
    canvas->SetWorldCamera(cam);
    EXPECT_EQ(canvas->eventCamera(), nullptr) << "an overlay canvas has no camera, even with one set";

    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    EXPECT_EQ(canvas->worldCamera(), cam);
    EXPECT_EQ(canvas->eventCamera(), cam);
    EXPECT_EQ(nested->eventCamera(), cam) << "a nested canvas answers for its root";

    cam->SetEnabled(false);
    EXPECT_EQ(canvas->eventCamera(), nullptr);
    // Turned on again so that the nulls below can only come from the destruction.
    cam->SetEnabled(true);
    Object::Destroy(camObject);
    Frames(1);
    EXPECT_EQ(canvas->worldCamera(), nullptr) << "a destroyed camera reads as none";
    EXPECT_EQ(canvas->eventCamera(), nullptr);

    // Screen points land on the same local point in both modes.
    Image* box = Box("box", {100, 50}, {200, 100});
    Vector2 overlay, viaCamera;
    // The box lies 100 right and 50 up from the middle of a 1280 by 720 screen, so (740, 410) is
    // its centre and must map to (0, 0).
    ASSERT_TRUE(box->rectTransform()->ScreenPointToLocalPoint({740, 410}, overlay));
    ASSERT_TRUE(box->rectTransform()->ScreenPointToLocalPoint({740, 410}, canvas->eventCamera(), viaCamera));
    EXPECT_EQ(overlay, viaCamera);
    EXPECT_NEAR(overlay.x, 0, 1e-3f);
    EXPECT_NEAR(overlay.y, 0, 1e-3f);
}

}  // namespace vask::test
