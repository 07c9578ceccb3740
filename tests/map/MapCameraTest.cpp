// The map camera: pinch and wheel zoom about their point within the lens bounds, the slider's exact
// sizes, rays onto the gameplay plane, the view's centre kept in its box (turned boxes too), drags,
// following the walking party over fixed steps, scripted moves and zooms, and the battle round trip.
#include <gtest/gtest.h>

#include <vector>

#include "PartyTestSupport.h"
#include "engine/render/FollowCamera.h"
#include "engine/scene/BoxVolume.h"
#include "engine/ui/UiFactory.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "map/CameraController.h"
#include "map/ManualZoom.h"
#include "map/ZoomFade.h"
#include "map/ZoomScale.h"

namespace vask::test {
namespace {

// Fixture for the camera tests: a follow camera with damping drives the rendering camera and
// tracks the rig, which the controller moves. A test acts on the controller or on synthetic input,
// then runs Settle or Frames before reading the camera, because the view takes up rig and lens
// changes through the follow camera.
class MapCameraTest : public PartyTest {
protected:
    void SetUp() override {
        PartyTest::SetUp();
        GameObject* vcamObject = GameObject::Create("Follow Camera");
        vcam = vcamObject->AddComponent<FollowCamera>();
        vcam->lensOrthographicSize = 10;
        vcam->followOffset = {0, 0, -10};
        vcam->damping = {0.5f, 0.5f, 0.5f};
        vcam->SetOutputCamera(camera);
        // The rig is built inactive so that the controller has its camera, follow camera and rig
        // assigned before it becomes active.
        GameObject* rigObject = GameObject::CreateInactive("Camera Rig");
        vcam->SetFollow(&rigObject->transform());
        controller = rigObject->AddComponent<CameraController>();
        controller->vcam = vcam;
        controller->rig = rigObject;
        controller->mainCamera = camera;
        rigObject->SetActive(true);
        EventBusService::OnCameraSizeChanged.Add(this, [this](float size) { sizes.push_back(size); });
        Settle();
    }
    // The follow camera snaps onto its target and drives the rendering camera now.
    void Settle() {
        // With damping of 0.5 on every axis an ordinary update would ease towards the rig;
        // dropping the previous state first makes the zero-time update land on it.
        vcam->InvalidatePreviousState();
        FollowCamera::UpdateLive(0);
    }
    BoxVolume* Box(Vector3 centre, Vector3 size, float rotation = 0) {
        GameObject* go = GameObject::Create("Box");
        go->transform().SetRotation(rotation);
        auto* box = go->AddComponent<BoxVolume>();
        // The centre is local to the object, which stands at the origin, so a rotation also swings
        // the centre round the origin: (1, 0) turned by 90 degrees lies at (0, 1).
        box->center = centre;
        box->size = size;
        return box;
    }
    Vector3 Rig() const { return controller->rig->transform().position(); }
    // The depth of 10 is the distance from the camera at z = -10 to the map at z = 0, so the
    // result lies on the map.
    Vector3 WorldUnder(Vector2 screen) const { return camera->ScreenToWorldPoint({screen.x, screen.y, 10}); }

    FollowCamera* vcam = nullptr;
    CameraController* controller = nullptr;
    // Lens sizes in the order they were raised on the event bus; tests clear it before the step
    // whose events they count.
    std::vector<float> sizes;
};

TEST_F(MapCameraTest, PinchesZoomWithinTheLensBoundsAndRaiseOnlyRealChanges) {
    struct Case {
        const char* name;
        float start, pinchPixels, expected;
        bool raised;
    };
    // The expected sizes work out at 50 pixels to one unit of lens size, clamped to 8..32.
    // Spreading by 100 from 8.5 asks for 6.5 and gets 8; closing by 100 at 32 asks for 34 and
    // stays at 32, so no event is due.
    for (const Case& c : {Case{"spread by 100 from 10: 8, not below", 10, 100, 8, true},
                          Case{"spread from 8.5 stops at 8", 8.5f, 100, 8, true},
                          Case{"close by 100 from 20: 22", 20, -100, 22, true},
                          Case{"closing at 32 changes nothing", 32, -100, 32, false},
                          Case{"spreading at 8 changes nothing", 8, 50, 8, false}}) {
        SCOPED_TRACE(c.name);
        vcam->lensOrthographicSize = c.start;
        sizes.clear();
        controller->ZoomAtScreenPoint({640, 360}, c.pinchPixels);
        EXPECT_FLOAT_EQ(controller->lensSize(), c.expected);
        EXPECT_EQ(sizes.size(), c.raised ? 1u : 0u);
    }
}

TEST_F(MapCameraTest, TwoFingersPinchAboutTheirMidpointWithoutDampingAndNotOverTheInterface) {
    SyntheticInput::FingerDown(1, {540, 360});
    SyntheticInput::FingerDown(2, {740, 360});
    // The fingers need a frame at their first distance, 200 pixels, before they move; the zoom
    // comes from the change to 300. Both move by 50, so the midpoint stays at the screen centre.
    Frames(1);
    SyntheticInput::FingerMove(1, {490, 360});
    SyntheticInput::FingerMove(2, {790, 360});  // 100 pixels further apart
    Frames(1);
    EXPECT_FLOAT_EQ(controller->lensSize(), 8);
    EXPECT_EQ(vcam->damping, (Vector3{0, 0, 0})) << "a pinch follows the fingers at once";
    SyntheticInput::FingerUp(1, {490, 360});
    SyntheticInput::FingerUp(2, {790, 360});
    Frames(2);

    UiFactory::CreateEventSystem();
    Canvas* canvas = UiFactory::CreateCanvas("HUD", {1280, 720});
    // Anchored 500 left of the centre and 100 wide, the button covers x from 90 to 190, so the
    // finger at 140 lands on it.
    UiFactory::CreateImage("Corner Button", canvas->rectTransform(), {100, 100})->rectTransform()->SetAnchoredPosition({-500, 0});
    Frames(1);
    SyntheticInput::FingerDown(3, {140, 360});  // on the button
    SyntheticInput::FingerDown(4, {740, 360});
    Frames(1);
    // The distance shrinks from 600 to 500 pixels, which would zoom from 8 out to 10 if the finger
    // on the button did not rule the pinch out.
    SyntheticInput::FingerMove(4, {640, 360});
    Frames(1);
    EXPECT_FLOAT_EQ(controller->lensSize(), 8);
}

TEST_F(MapCameraTest, ZoomingAboutAScreenCornerKeepsTheWorldPointUnderIt) {
    for (Vector2 corner : {Vector2{0, 0}, Vector2{1280, 720}, Vector2{1280, 0}}) {
        Settle();
        Vector3 before = WorldUnder(corner);
        // The 150 pixels ask for size 7 but the lens stops at 8, so the rig's shift must be worked
        // out from the clamped size. At the top right corner the half-view shrinks from 17.78 x 10
        // to 14.22 x 8, and the rig has to move 3.56 right and 2 up to keep the point in place.
        controller->ZoomAtScreenPoint(corner, 150);  // 10 -> 8 and back out below
        Settle();
        Vector3 after = WorldUnder(corner);
        EXPECT_NEAR(after.x, before.x, 1e-3f);
        EXPECT_NEAR(after.y, before.y, 1e-3f);
        // Closing by 100 pixels brings the lens from 8 back to 10, so the next corner starts from
        // the same size again.
        controller->ZoomAtScreenPoint(corner, -100);
        Settle();
        EXPECT_NEAR(WorldUnder(corner).x, before.x, 1e-3f);
        EXPECT_NEAR(WorldUnder(corner).y, before.y, 1e-3f);
    }
}

TEST_F(MapCameraTest, TheSliderLandsExactlyOnItsSizeWithinTheBoundsAndOnlyWhileZoomIsOn) {
    struct Case {
        const char* name;
        float target, expected;
    };
    for (const Case& c : {Case{"13.37", 13.37f, 13.37f}, Case{"8.1", 8.1f, 8.1f}, Case{"31.99", 31.99f, 31.99f},
                          Case{"above the top", 50, 32}, Case{"below the bottom", 1, 8}}) {
        SCOPED_TRACE(c.name);
        vcam->lensOrthographicSize = 10;
        controller->ZoomToSizeFromUI(c.target, {300, 200});
        // Compared exactly, not nearly: a slider value within the bounds must arrive unchanged,
        // without rounding from a detour through pixels.
        EXPECT_EQ(controller->lensSize(), c.expected);
    }
    controller->SetZoomEnabled(false);
    controller->ZoomToSizeFromUI(20, {640, 360});
    // Still 8 from the last case, which asked for 1 and was clamped; the request for 20 was
    // ignored.
    EXPECT_EQ(controller->lensSize(), 8);
}

TEST_F(MapCameraTest, RaysMeetTheGameplayPlaneOnlyInFrontOfTheCamera) {
    struct Case {
        const char* name;
        float planeZ;
        bool hits;
    };
    // The camera stands at z = -10 looking towards larger z. A plane at -4 is 6 units ahead and is
    // hit; one at -10 has distance zero, which counts as a miss.
    for (const Case& c : {Case{"the map plane", 0, true}, Case{"a raised plane", -4, true},
                          Case{"level with the camera", -10, false}, Case{"behind the camera", -20, false}}) {
        SCOPED_TRACE(c.name);
        controller->planeZ = c.planeZ;
        // Starts as a value no case expects, so a miss shows that the output is reset to zero and
        // not left as it was.
        Vector3 hit{9, 9, 9};
        Vector3 screen = camera->WorldToScreenPoint({2, -1, 0});
        EXPECT_EQ(controller->TryScreenToGameplayPlane({screen.x, screen.y}, hit), c.hits);
        if (c.hits) {
            // The view is orthographic, so the ray runs straight along z and meets the raised
            // plane at the same x and y as the map.
            EXPECT_NEAR(hit.x, 2, 1e-4f);
            EXPECT_NEAR(hit.y, -1, 1e-4f);
            EXPECT_EQ(hit.z, c.planeZ);
        } else {
            EXPECT_EQ(hit, (Vector3{0, 0, 0}));
        }
    }
    controller->mainCamera = nullptr;
    Vector3 hit{9, 9, 9};
    EXPECT_FALSE(controller->TryScreenToGameplayPlane({0, 0}, hit));
    EXPECT_EQ(hit, (Vector3{0, 0, 0}));
}

TEST_F(MapCameraTest, PointsClampIntoTheBoxInItsOwnTurnedSpace) {
    struct Case {
        const char* name;
        float rotation;
        Vector3 point, expected;
    };
    // A 4 x 2 box around (1, 0): turned a quarter, it spans 2 across and 4 up.
    for (const Case& c : {Case{"square to the axes", 0, {9, 9, 0}, {3, 1, 0}},
                          Case{"inside stays", 0, {0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}},
                          Case{"turned a quarter", 90, {9, 9, 0}, {1, 3, 0}},
                          Case{"turned, below", 90, {-9, -9, 0}, {-1, -1, 0}}}) {
        SCOPED_TRACE(c.name);
        BoxVolume* box = Box({1, 0, 0}, {4, 2, 2}, c.rotation);
        // Turned a quarter, the centre lies at (0, 1) and the half sizes 2 and 1 swap axes, giving
        // x from -1 to 1 and y from -1 to 3. So (9, 9) ends at (1, 3) and (-9, -9) at (-1, -1).
        Vector3 got = CameraController::ClampPointToBoxCollider(*box, c.point);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-4f);
    }
}

TEST_F(MapCameraTest, ScriptedZoomsAreClampedAndAnInstantOneToTheSameSizeStillReclampsTheRig) {
    controller->ForceChangeCameraZoom(40, 0);
    EXPECT_EQ(controller->lensSize(), 32);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], 32);

    controller->rig->transform().SetPosition({40, 0, 0});
    Settle();
    // The box limits the view's centre, not its edges: at size 32 the view is 64 units high and
    // could never fit inside 10.
    controller->SetConfiner(Box({0, 0, 0}, {10, 10, 100}));
    sizes.clear();
    controller->ForceChangeCameraZoom(32, 0);
    // The lens is already at 32, so no event is raised, yet the rig still has to come back from x
    // = 40 to the edge at 5. Returning early on an unchanged size would leave it outside.
    EXPECT_TRUE(sizes.empty());
    EXPECT_NEAR(Rig().x, 5, 1e-4f) << "the view's centre is back on the box's edge";

    // A tween steps through sizes, each raised, and lands on the target.
    controller->ForceChangeCameraZoom(12, 0.5f);
    // The frames outlast the half-second tween, so the last raised size must be the target itself
    // and not a step just short of it.
    Frames(40);
    EXPECT_FLOAT_EQ(controller->lensSize(), 12);
    EXPECT_GT(sizes.size(), 5u);
    EXPECT_FLOAT_EQ(sizes.back(), 12);
}

TEST_F(MapCameraTest, AnInstantScriptedMoveOutsideTheBoxLeavesTheViewOnItsEdge) {
    controller->SetConfiner(Box({0, 0, 0}, {20, 10, 100}));
    controller->ForceChangeCameraPos({50, -30}, 0);
    // The move acts on the rig; the rendering camera takes the clamped place over when the frames
    // run.
    Frames(2);
    Vector3 view = camera->transform().position();
    EXPECT_NEAR(view.x, 10, 1e-4f);
    EXPECT_NEAR(view.y, -5, 1e-4f);
}

TEST_F(MapCameraTest, ADragPansSoTheGroundStaysUnderTheFingerButNotFromTheInterfaceOrWhilePanIsOff) {
    // At lens size 10 a world unit is 36 pixels.
    Vector2 from{700, 400};
    SyntheticInput::FingerDown(1, from);
    Frames(1);
    SyntheticInput::FingerMove(1, from + Vector2{-72, 36});  // two units left, one up
    Frames(1);
    // The rig goes against the finger: 72 pixels left is 2 units right, and 36 pixels up is 1 unit
    // down.
    EXPECT_NEAR(Rig().x, 2, 1e-3f);
    EXPECT_NEAR(Rig().y, -1, 1e-3f);
    SyntheticInput::FingerUp(1, from + Vector2{-72, 36});
    Frames(2);

    controller->SetPanEnabled(false);
    Vector3 rigBefore = Rig();
    SyntheticInput::FingerDown(2, from);
    Frames(1);
    SyntheticInput::FingerMove(2, from + Vector2{100, 0});
    Frames(1);
    SyntheticInput::FingerUp(2, from + Vector2{100, 0});
    Frames(2);
    EXPECT_EQ(Rig(), rigBefore);

    controller->SetPanEnabled(true);
    UiFactory::CreateEventSystem();
    Canvas* canvas = UiFactory::CreateCanvas("HUD", {1280, 720});
    // The panel fills the whole canvas, so the finger starts over the interface wherever it is
    // put.
    UiFactory::CreateImage("Panel", canvas->rectTransform(), {1280, 720});
    Frames(1);
    SyntheticInput::FingerDown(3, from);
    Frames(1);
    SyntheticInput::FingerMove(3, from + Vector2{100, 0});
    Frames(1);
    EXPECT_EQ(Rig(), rigBefore);
}

TEST_F(MapCameraTest, TheMouseDragsPansAndTheWheelZoomsAboutThePointer) {
    Vector2 from{640, 360};
    SyntheticInput::PointerDown(from);
    Frames(1);
    SyntheticInput::PointerMove(from + Vector2{36, 0});
    Frames(1);
    SyntheticInput::PointerUp(from + Vector2{36, 0});
    Frames(2);
    EXPECT_NEAR(Rig().x, -1, 1e-3f);

    Settle();
    Vector2 pointer{200, 600};
    Vector3 before = WorldUnder(pointer);
    // No button is held, so this move does not pan; it puts the pointer where the wheel step is to
    // zoom about.
    SyntheticInput::PointerMove(pointer);
    SyntheticInput::Wheel({0, 1});
    Frames(1);
    EXPECT_LT(controller->lensSize(), 10) << "away from the player zooms in";
    Settle();
    EXPECT_NEAR(WorldUnder(pointer).x, before.x, 1e-3f);
    EXPECT_NEAR(WorldUnder(pointer).y, before.y, 1e-3f);
}

TEST_F(MapCameraTest, AWindowResizeKeepsTheViewsCentre) {
    controller->rig->transform().SetPosition({3, 4, 0});
    Settle();
    Vector3 centre = WorldUnder({640, 360});
    Screen::SetSize(1000, 900);
    // Screen and input are both told the new size, so that the camera's view and pointer positions
    // share the same pixels. The centre is then (500, 450).
    Input::SetScreenSize(1000, 900);
    Frames(2);
    Vector3 after = WorldUnder({500, 450});
    EXPECT_NEAR(after.x, centre.x, 1e-4f);
    EXPECT_NEAR(after.y, centre.y, 1e-4f);
}

class MapCameraFollowTest : public MapCameraTest {
protected:
    void SetUp() override {
        MapCameraTest::SetUp();
        party = MakeParty({0, 0, 0});
    }
    // The follow camera's target shows who steers the view: the party while it is being followed,
    // the rig at other times.
    Transform* Tracked() const { return vcam->follow(); }
    PlayerController* party = nullptr;
};

TEST_F(MapCameraFollowTest, TheViewFollowsTheWalkingPartyAndHandsBackToTheRigWhenItStops) {
    party->StartMovingTo({3, 0, 0});
    // The controller picks its target in the fixed update, so the tests call it by hand after each
    // change in the party's state. Here it sees the party walking, retargets and drops the
    // damping.
    controller->FixedUpdate();
    EXPECT_EQ(Tracked(), &party->transform());
    EXPECT_EQ(vcam->damping, (Vector3{0, 0, 0}));

    // While it walks the view is exactly on the party.
    Frames(20);
    // Exact equality holds because damping is zero and no confiner is set; any lag behind the
    // party would show here.
    EXPECT_EQ(camera->transform().position().x, party->transform().position().x);

    for (int i = 0; i < 40; ++i) party->ManagedFixedUpdate();
    ASSERT_FALSE(party->IsMoving());
    controller->FixedUpdate();
    EXPECT_EQ(Tracked(), &controller->rig->transform());
    // The rig stood at 0 while the party walked, so it must be brought to the party on the
    // handover, or the view would jump back to the start.
    EXPECT_NEAR(Rig().x, 3, 0.08f + 1e-4f);
    EXPECT_EQ(vcam->damping, (Vector3{0.5f, 0.5f, 0.5f})) << "the authored damping is back";
}

TEST_F(MapCameraFollowTest, AFingerDownWhileThePartyWalksParksTheRigOnIt) {
    party->StartMovingTo({3, 0, 0});
    controller->FixedUpdate();
    ASSERT_EQ(Tracked(), &party->transform());
    // The finger rests without moving, so it is the touch itself and not a drag that ends the
    // following.
    SyntheticInput::FingerDown(5, {100, 100});
    Frames(1);
    controller->FixedUpdate();
    EXPECT_EQ(Tracked(), &controller->rig->transform());
    // The party has not arrived yet; the rig takes its present place, so the view stays where it
    // was when the target changes.
    EXPECT_EQ(Rig().x, party->transform().position().x);
    SyntheticInput::FingerUp(5, {100, 100});
    Frames(2);
}

TEST_F(MapCameraFollowTest, AScriptedMoveSuspendsFollowingUntilItEnds) {
    controller->ForceChangeCameraPos({5, 5}, 0.5f);
    party->StartMovingTo({3, 0, 0});
    controller->FixedUpdate();
    EXPECT_EQ(Tracked(), &controller->rig->transform());
    Frames(40);  // the tween is done
    // The first walk may have ended during the frames, so a new one makes sure the party is moving
    // when the controller looks again.
    party->StartMovingTo({-3, 0, 0});
    controller->FixedUpdate();
    EXPECT_EQ(Tracked(), &party->transform());
}

TEST_F(MapCameraFollowTest, ABattleMovesTheViewAwayAndItsEndReturnsItInsideTheMapsBox) {
    BoxVolume* mapBox = Box({0, 0, 0}, {40, 40, 100});
    BoxVolume* battleBox = Box({-500, 500, 0}, {60, 36, 100});
    controller->SetConfiner(mapBox);
    controller->rig->transform().SetPosition({6, 7, 0});
    Settle();

    controller->SetFollowPlayerWhileMoving(false);
    // The confiner is changed before the move because the move is clamped to it: inside the map's
    // box, which reaches 20 each way, the target (-500, 500) would be held at (-20, 20).
    controller->SetConfiner(battleBox);
    controller->ForceChangeCameraPos({-500, 500}, 0);
    controller->ForceChangeCameraZoom(18, 0);
    Frames(2);
    EXPECT_NEAR(camera->transform().position().x, -500, 1e-3f);
    EXPECT_EQ(camera->orthographicSize, 18);
    party->StartMovingTo({3, 0, 0});
    controller->FixedUpdate();
    EXPECT_EQ(Tracked(), &controller->rig->transform()) << "no following during a battle";

    // Teleporting the party to its own place ends the walk, so it is not followed again once
    // following is switched back on.
    party->TeleportTo(party->transform().position());  // the battle is over; the party stands
    controller->SetPanEnabled(true);
    controller->RestorePrevCameraState();
    controller->SetFollowPlayerWhileMoving(true);
    // The test never sets the map's box again; restoring the previous state brings back the
    // confiner together with the rig's place at (6, 7).
    EXPECT_EQ(controller->confinerBox.get(), mapBox);
    Frames(2);
    EXPECT_NEAR(camera->transform().position().x, 6, 1e-3f);
    EXPECT_NEAR(camera->transform().position().y, 7, 1e-3f);
}

TEST_F(MapCameraFollowTest, ASnapParksTheRigOnThePartyWithTheViewInsideTheBox) {
    controller->SetConfiner(Box({0, 0, 0}, {10, 10, 100}));
    party->TeleportTo({20, 2, 0});
    // The party stands at (20, 2), outside the box: x is held at 5, while y is within range and
    // stays 2.
    controller->SnapMapCameraToPlayer();
    EXPECT_EQ(Tracked(), &controller->rig->transform());
    Frames(1);
    EXPECT_NEAR(camera->transform().position().x, 5, 1e-4f) << "held at the box's edge";
    EXPECT_NEAR(camera->transform().position().y, 2, 1e-4f);
}

TEST_F(MapCameraTest, TheZoomSliderFollowsEveryLensChangeAndZoomsToWhatItIsSetTo) {
    Canvas* canvas = UiFactory::CreateCanvas("HUD", {1280, 720});
    Slider* slider = UiFactory::CreateSlider("Zoom", canvas->rectTransform());
    TextLabel* text = UiFactory::CreateText("Size", canvas->rectTransform(), "");
    // Slider and label are assigned while the object is inactive, so that on activation it can
    // fill them from the lens bounds and the current size.
    GameObject* go = GameObject::CreateInactive("Manual Zoom");
    auto* zoom = go->AddComponent<ManualZoom>();
    zoom->slider = slider;
    zoom->valueText = text;
    go->SetActive(true);
    EXPECT_EQ(slider->minValue(), 8);
    EXPECT_EQ(slider->maxValue(), 32);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(text->text(), "10.0");

    sizes.clear();
    controller->ZoomAtScreenPoint({640, 360}, -100);  // 10 -> 12
    EXPECT_EQ(slider->value(), 12);
    EXPECT_EQ(text->text(), "12.0");
    // The lens change moves the slider, and a slider change zooms the lens; a second event here
    // would mean the two were driving each other.
    EXPECT_EQ(sizes.size(), 1u) << "the slider's move fed nothing back";

    slider->SetValue(20.25f);
    EXPECT_EQ(controller->lensSize(), 20.25f);
    EXPECT_EQ(text->text(), "20.2");  // one decimal, rounded to even
}

TEST_F(MapCameraTest, ZoomFadeFadesFromFourteenToEighteenAndKeepsOthersColours) {
    GameObject* go = GameObject::CreateInactive("Tree");
    auto* sprite = go->AddComponent<SpriteRenderer>();
    // This alpha is the sprite's own, set before the fade becomes active; the fade multiplies it
    // and must not lose it.
    sprite->color.a = 0.8f;
    auto* fade = go->AddComponent<ZoomFade>();
    fade->targetCamera = camera;
    go->SetActive(true);
    struct Case {
        float zoom, alpha;
        bool on;
    };
    // The factor falls in a straight line from 1 at 14 to 0 at 18, so 16 gives 0.8 x 0.5 = 0.4.
    // The last case comes after full fading: at 15 the renderer is on again with 0.8 x 0.75 = 0.6,
    // so the own alpha cannot be read back from the faded zero.
    for (const Case& c : {Case{10, 0.8f, true}, Case{14, 0.8f, true}, Case{16, 0.4f, true}, Case{18, 0, false},
                          Case{30, 0, false}, Case{15, 0.6f, true}}) {
        SCOPED_TRACE(c.zoom);
        fade->Refresh(c.zoom);
        EXPECT_NEAR(sprite->color.a, c.alpha, 1e-5f);
        EXPECT_EQ(sprite->enabled(), c.on);
    }
    // The factor at zoom 15 is 0.75, so the written 0.375 stands for an own alpha of 0.5. The next
    // refresh has to notice the foreign value and divide the old factor out, giving 0.5 x 0.5 =
    // 0.25 at 16.
    sprite->color.a = 0.5f * 0.75f;  // someone else halves the sprite's own alpha (from 0.8 to 0.5)
    fade->Refresh(16);
    EXPECT_NEAR(sprite->color.a, 0.25f, 1e-5f);

    // After every frame it follows the camera's size.
    fade->Refresh(10);
    // No refresh is called for this size: the lens reaches the rendering camera during the frames
    // and the fade picks it up there.
    vcam->lensOrthographicSize = 16;
    Frames(2);
    EXPECT_NEAR(sprite->color.a, 0.25f, 1e-5f);
}

TEST_F(MapCameraTest, ZoomScaleGrowsWithTheViewPastItsSize) {
    GameObject* go = GameObject::Create("Marker");
    go->transform().SetLocalScale({2, 2, 1});
    auto* scale = go->AddComponent<ZoomScale>();
    // The scale is worked out from this stored base, not from the current one, so repeated
    // refreshes do not multiply up. Up to zoom 14 it stays at 2; at 28 it is 2 x 28 / 14 = 4.
    scale->persistentScale = {2, 2, 1};
    for (auto [zoom, expected] : {std::pair{7.0f, 2.0f}, std::pair{14.0f, 2.0f}, std::pair{28.0f, 4.0f}}) {
        scale->Refresh(zoom);
        EXPECT_FLOAT_EQ(go->transform().localScale().x, expected) << zoom;
    }
}

}  // namespace
}  // namespace vask::test
