// Camera conversions both ways, the main camera lookup and the follow camera's tracking.
#include "RenderTestSupport.h"
#include "engine/render/FollowCamera.h"
#include "engine/scene/BoxVolume.h"

namespace vask::test {

// Checks the conversions between world, viewport and screen space, the choice of main camera, and
// the follow camera that steers the rendering one. orthographicSize is half the view's height in
// world units, and the width follows from the aspect. A follow camera sits on its own object; when
// a frame runs, the live one works out a position from its target, damping and confiner and passes
// it on with its lens size. The follow tests therefore change something, step a frame and then
// read the rendering camera, except after ForceCameraPosition, which acts at once.
class CameraTest : public HeadlessRenderTest {};

TEST_F(CameraTest, ConversionsRoundTripAndHitKnownPoints) {
    struct Case {
        const char* name;
        Vector2 position;
        float size, rotation;
        Rect viewport;
    };
    const Case cases[] = {
        {"centred", {0, 0}, 5, 0, {0, 0, 1, 1}},
        {"moved and zoomed", {-500, 500}, 18, 0, {0, 0, 1, 1}},
        {"turned", {3, -2}, 8, 30, {0, 0, 1, 1}},
        {"half viewport", {10, 10}, 11, 0, {0.5f, 0.25f, 0.5f, 0.5f}},
    };
    Camera* cam = MakeCamera(5);
    // One camera serves all cases, so each pass rewrites position, rotation, size and viewport,
    // and nothing is left from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->transform().SetPosition({c.position.x, c.position.y, -10});
        cam->transform().SetRotation(c.rotation);
        cam->orthographicSize = c.size;
        cam->rect = c.viewport;
        for (Vector3 world : {Vector3{c.position.x, c.position.y, 0}, Vector3{c.position.x + 4.5f, c.position.y - 2, 0},
                              Vector3{c.position.x - 7, c.position.y + 3.25f, 5}}) {
            Vector3 screen = cam->WorldToScreenPoint(world);
            // The screen point carries its depth in z, which the way back needs. With the camera
            // at z -10, a world z of 0 gives 10 and a world z of 5 gives 15.
            Vector3 back = cam->ScreenToWorldPoint(screen);
            EXPECT_NEAR(back.x, world.x, 1e-3f);
            EXPECT_NEAR(back.y, world.y, 1e-3f);
            EXPECT_NEAR(screen.z, world.z + 10, 1e-4f) << "z is the distance in front of the camera";
            Vector3 vp = cam->WorldToViewportPoint(world);
            Vector3 s2 = cam->ViewportToScreenPoint(vp);
            // Pixel values are far larger than viewport fractions, so they get a wider tolerance.
            EXPECT_NEAR(s2.x, screen.x, 1e-2f);
            Vector3 v2 = cam->ScreenToViewportPoint(screen);
            EXPECT_NEAR(v2.y, vp.y, 1e-5f);
        }
        // The camera's own position is the middle of its viewport.
        Vector3 mid = cam->WorldToScreenPoint({c.position.x, c.position.y, 0});
        // For the half viewport on a 1280 by 720 screen this is x 640, y 180, 640 wide and 360
        // high, so the middle is at (960, 360).
        Rect pr = cam->pixelRect();
        EXPECT_NEAR(mid.x, pr.x + pr.width / 2, 1e-2f);
        EXPECT_NEAR(mid.y, pr.y + pr.height / 2, 1e-2f);
    }
}

TEST_F(CameraTest, ScreenCornersMapToTheViewEdges) {
    Camera* cam = MakeCamera(10, {2, 3});
    EXPECT_FLOAT_EQ(cam->aspect(), 1280.0f / 720.0f);
    // Screen y grows upwards from the bottom left corner. A depth of 10 cancels the camera's z of
    // -10, so the point lands on z 0.
    Vector3 bottomLeft = cam->ScreenToWorldPoint({0, 0, 10});
    EXPECT_NEAR(bottomLeft.x, 2 - 10 * 1280.0f / 720.0f, 1e-3f);
    EXPECT_NEAR(bottomLeft.y, 3 - 10, 1e-4f);
    EXPECT_NEAR(bottomLeft.z, 0, 1e-5f);
    Vector3 topRight = cam->ViewportToWorldPoint({1, 1, 0});
    EXPECT_NEAR(topRight.y, 13, 1e-4f);
    cam->SetAspect(2);
    // The set aspect replaces the screen's: half the width is 10 * 2 = 20, which puts the right
    // edge at x 22.
    EXPECT_NEAR(cam->ViewportToWorldPoint({1, 0.5f, 0}).x, 2 + 20, 1e-4f);
    Ray ray = cam->ScreenPointToRay({640, 360, 0});
    EXPECT_NEAR(ray.origin.x, 2, 1e-4f);
    EXPECT_FLOAT_EQ(ray.direction.z, 1);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledTaggedOne) {
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* other = GameObject::Create("Other");
    Camera* untagged = other->AddComponent<Camera>();
    untagged->depth = 5;
    Camera* first = MakeCamera(5);
    Camera* second = MakeCamera(5);
    second->depth = -1;
    // The second camera comes earlier in depth order, yet the first is chosen, so depth does not
    // decide which tagged camera is main.
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->SetEnabled(true);
    const auto& all = Camera::allCameras();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], second);  // by depth
    EXPECT_EQ(all[2], untagged);
    Object::Destroy(first->gameObject());
    Frames(1);
    EXPECT_EQ(Camera::main(), second);
}

// Ties one target and one follow camera to a rendering camera. The lens size of 12 differs from
// the rendering camera's own 5, which shows whether the lens value has been applied.
class FollowCameraTest : public HeadlessRenderTest {
protected:
    void SetUp() override {
        HeadlessRenderTest::SetUp();
        cam = MakeCamera(5);
        target = GameObject::Create("Rig");
        GameObject* v = GameObject::Create("Virtual Camera");
        follow = v->AddComponent<FollowCamera>();
        follow->SetFollow(&target->transform());
        follow->lensOrthographicSize = 12;
    }
    Camera* cam = nullptr;
    GameObject* target = nullptr;
    FollowCamera* follow = nullptr;
};

TEST_F(FollowCameraTest, SnapsFirstThenDampsTowardsTheTarget) {
    Frames(1);
    // The target is at z 0 but the camera stays at -10: following keeps its distance along z.
    EXPECT_EQ(cam->transform().position(), (Vector3{0, 0, -10}));
    EXPECT_FLOAT_EQ(cam->orthographicSize, 12) << "the lens drives the rendering camera";

    target->transform().SetPosition({10, 0, 0});
    Frames(1);
    float x1 = cam->transform().position().x;
    EXPECT_GT(x1, 0);
    EXPECT_LT(x1, 10);
    // With 1 s of damping, 1% of the gap is left after a second.
    Frames(59);
    // Together with the single frame above, 60 frames have passed. The gap was 10, 1% of it is
    // 0.1, and so x is near 9.9.
    EXPECT_NEAR(cam->transform().position().x, 9.9f, 0.02f);

    // Damping changes at run time; zero follows exactly.
    follow->damping = {0, 0, 0};
    target->transform().SetPosition({-3, 4, 0});
    Frames(1);
    EXPECT_EQ(cam->transform().position(), (Vector3{-3, 4, -10}));
}

TEST_F(FollowCameraTest, ForcingAPositionDropsThePreviousState) {
    Frames(1);
    target->transform().SetPosition({20, 0, 0});
    // The camera is still at the origin while the target has jumped to x 20. If the old state were
    // kept, the next frame would damp from there and pull the view away from the forced position.
    follow->ForceCameraPosition({20, 0, -10});
    EXPECT_FALSE(follow->previousStateIsValid());
    EXPECT_EQ(cam->transform().position(), (Vector3{20, 0, -10})) << "placed at once";
    Frames(1);
    EXPECT_EQ(cam->transform().position(), (Vector3{20, 0, -10})) << "no damped drift back";
    EXPECT_TRUE(follow->previousStateIsValid());
}

TEST_F(FollowCameraTest, ViewCentreStaysInsideTheConfinerBox) {
    follow->damping = {0, 0, 0};
    follow->SetConfinerBox(Bounds({0, 0, 0}, {20, 10, 100}));
    target->transform().SetPosition({50, -50, 0});
    Frames(1);
    // The box is 20 by 10 around the origin, so the centre is limited to 10 either way in x and 5
    // in y. The limit applies to the centre alone: a lens size of 12 shows 24 units of height,
    // more than the box has.
    EXPECT_EQ(cam->transform().position(), (Vector3{10, -5, -10}));
    follow->SetConfinerBox(std::nullopt);
    Frames(1);
    EXPECT_EQ(cam->transform().position(), (Vector3{50, -50, -10}));
}

TEST_F(FollowCameraTest, ConfinerVolumeHoldsTheViewWhereverTheVolumeIs) {
    follow->damping = {0, 0, 0};
    GameObject* box = GameObject::Create("Battle Confiner");
    box->transform().SetPosition({-500, 500, 0});
    auto* volume = box->AddComponent<BoxVolume>(Vector3{0, 0, 0}, Vector3{20, 10, 1});
    follow->SetConfinerVolume(volume);
    EXPECT_EQ(follow->confinerVolume(), volume);
    target->transform().SetPosition({0, 0, 0});
    Frames(1);
    // The volume spans x -510 to -490 and y 495 to 505; the point in it nearest to the target at
    // the origin is (-490, 495).
    EXPECT_EQ(cam->transform().position(), (Vector3{-490, 495, -10}));
    // Moving or scaling the volume moves the limits with it.
    box->transform().SetPosition({0, 0, 0});
    box->transform().SetLocalScale({0.5f, 0.5f, 1});
    target->transform().SetPosition({50, 50, 0});
    Frames(1);
    // Half scale makes the volume 10 by 5, so the limits shrink to 5 and 2.5.
    EXPECT_EQ(cam->transform().position(), (Vector3{5, 2.5f, -10}));
    // A destroyed volume leaves the camera free.
    Object::Destroy(box);
    Frames(2);
    EXPECT_EQ(cam->transform().position(), (Vector3{50, 50, -10}));
}

TEST_F(FollowCameraTest, HighestPriorityDrivesAndATargetlessCameraStays) {
    GameObject* other = GameObject::Create("Other Virtual Camera");
    other->transform().SetPosition({7, 7, -10});
    FollowCamera* second = other->AddComponent<FollowCamera>();
    second->priority = 20;
    second->lensOrthographicSize = 3;
    Frames(2);
    EXPECT_EQ(FollowCamera::Live(), second);
    // With no target to follow, the camera's own transform is used as it stands.
    EXPECT_EQ(cam->transform().position(), (Vector3{7, 7, -10}));
    EXPECT_FLOAT_EQ(cam->orthographicSize, 3);
    other->SetActive(false);
    Frames(1);
    EXPECT_EQ(FollowCamera::Live(), follow);
    // The lens size changes over within one frame, without a blend between the two cameras.
    EXPECT_FLOAT_EQ(cam->orthographicSize, 12);
}

}  // namespace vask::test
