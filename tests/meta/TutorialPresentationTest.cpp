// The tutorial's look: the dimming overlay's hole (placement on UI elements and map points, its
// moves on unscaled time, following, the hit test that lets taps through the hole) and the labels
// typed word by word (chunks, timing on scaled time, the delay override, stopping, finishing).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/ui/UiTestSupport.h"
#include "core/SingletonService.h"
#include "core/VaskGameAudio.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "map/CameraController.h"
#include "meta/TutorialSpotlight.h"
#include "meta/WordByWordText.h"

namespace vask::test {
namespace {

// A 1920 x 1080 screen with a canvas of that reference size (one canvas unit per pixel), a button
// filling the screen below the overlay, and the overlay on top.
class SpotlightTest : public UiTest {
protected:
    // The base fixture has to run first, because canvas and root() come from it. The button is
    // made before the overlay, and this sibling order is what puts the overlay in front: a tap
    // reaches the button when the overlay declines it, and clicksBelow counts those taps.
    void SetUp() override {
        UiTest::SetUp();
        Screen::SetSize(1920, 1080);
        canvas->referenceResolution = {1920, 1080};
        below = UiFactory::CreateButton("Below", root(), "Below");
        below->rectTransform()->StretchToParent();
        below->onClick.AddListener([this] { ++clicksBelow; });
        spotlight = TutorialSpotlight::Create("Spotlight", root());
    }
    // The singleton service, which MakeMapCamera may set up, and the time scale, which one test
    // sets to 0, are global state. Left as they are, they would leak into the next test.
    void TearDown() override {
        Engine::Reset();
        SingletonService::ResetCurrent();
        Time::SetTimeScale(1);
        UiTest::TearDown();
    }

    // An element of size whose centre sits at the screen pixel centre.
    RectTransform* Element(Vector2 centre, Vector2 size) {
        RectTransform* rt = UiFactory::CreateRect("Target", root(), size);
        // Anchored positions count from the middle of the parent, so half the screen is taken off:
        // the pixel (1260, 340) becomes (300, -200). This holds while one canvas unit is one
        // pixel, as at the 1920 x 1080 size from SetUp.
        rt->SetAnchoredPosition({centre.x - 960, centre.y - 540});
        return rt;
    }
    // The map camera: a controller that knows its main camera, registered as the game registers it.
    Camera* MakeMapCamera(float size = 5) {
        // A service that is already current is kept, so a test may set one up before it asks for
        // the camera.
        if (!SingletonService::Current()) SingletonService::Initialize();
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->tag = "MainCamera";
        camGo->transform().SetPosition({0, 0, -10});
        Camera* cam = camGo->AddComponent<Camera>();
        cam->orthographicSize = size;
        // The controller is created switched off so that mainCamera is in place before it starts.
        // On an active object it could start without a camera.
        GameObject* controllerGo = GameObject::CreateInactive("CameraController");
        controllerGo->AddComponent<CameraController>()->mainCamera = cam;
        controllerGo->SetActive(true);
        Frames(1);  // registered when started
        return cam;
    }
    // What the material holds, as the shader reads it.
    Vector2 MaterialCenter() const {
        Vector4 v = spotlight->runtimeMaterial()->GetVector("_HoleCenter");
        return {v.x, v.y};
    }
    // The radius is a fraction of the screen height: 0.25 means 270 pixels on this 1080 pixel high
    // screen.
    float MaterialRadius() const { return spotlight->runtimeMaterial()->GetFloat("_Radius"); }

    Button* below = nullptr;
    TutorialSpotlight* spotlight = nullptr;
    int clicksBelow = 0;
};

::testing::AssertionResult Near(Vector2 a, Vector2 b, float tolerance = 1e-4f) {
    // The axes are compared separately, so a point may be off by the tolerance in x and in y at
    // once and still pass.
    if (std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

// No frame runs before the first checks, so the material must hold its values as soon as Create
// returns. Only then are taps tried, at two corners, the far corner and the middle, to show that
// the hole spans the whole screen.
TEST_F(SpotlightTest, AFreshOverlayDrawsItsOwnCopyDimsNothingAndCatchesNoTap) {
    Image* overlay = spotlight->image();
    ASSERT_NE(overlay, nullptr);
    const std::shared_ptr<Material>& copy = spotlight->runtimeMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(overlay->material, copy);
    EXPECT_EQ(copy->shader()->name(), TutorialSpotlight::ShaderName);
    TutorialSpotlight* other = TutorialSpotlight::Create("Other", root());
    EXPECT_NE(other->runtimeMaterial(), copy) << "each overlay has a copy of its own";

    // Written when created: the whole screen is inside the hole.
    EXPECT_TRUE(Near(MaterialCenter(), {0.5f, 0.5f}));
    // A radius of 2 screen heights is more than enough from the middle: a corner lies 0.889
    // heights to the side and 0.5 up, about 1.02 away.
    EXPECT_FLOAT_EQ(MaterialRadius(), 2);
    EXPECT_FLOAT_EQ(copy->GetFloat("_Softness"), 0.02f);
    EXPECT_FLOAT_EQ(copy->GetFloat("_Aspect"), 1920.0f / 1080.0f);
    Color dim = copy->GetColor("_Color");
    EXPECT_FLOAT_EQ(dim.a, 0.75f);
    EXPECT_FLOAT_EQ(dim.r, 0);

    // The second overlay covers the same button, so it is switched off to let the taps below tell
    // about the first one alone.
    other->gameObject()->SetActive(false);
    Frames(1);
    for (Vector2 p : {Vector2{0, 0}, Vector2{1919, 1079}, Vector2{960, 540}, Vector2{0, 1079}}) {
        // False means that the overlay does not take the point, and the hit test goes on to what
        // lies beneath.
        EXPECT_FALSE(spotlight->IsRaycastLocationValid(p, nullptr));
        EXPECT_EQ(TopAt(p), "Below");
        Tap(p);
    }
    EXPECT_EQ(clicksBelow, 4);
}

// Each case checks the same answer at three levels: the overlay's own hit test, the topmost
// element the event system finds, and the click that reaches the button. The hole is set with no
// time, so no frame is needed between the cases.
TEST_F(SpotlightTest, TapsInsideTheHoleAndOnItsRimGoThroughAndOthersAreCaught) {
    struct Case {
        const char* name;
        Vector2 center;
        float radius;
        Vector2 tap;
        bool caught;
    };
    // Distances are measured in screen heights, so a sideways offset in screen widths is
    // multiplied by 1920 / 1080. For the tap at x = 1200 that is 240 / 1920 = 0.125, times 1.778 =
    // 0.222. The rim itself counts as inside: 810 - 540 = 270 pixels is exactly 0.25, while 271
    // pixels is 0.2509 and is caught.
    const Case cases[] = {
        {"the hole's centre", {0.5f, 0.5f}, 0.1f, {960, 540}, false},
        // 0.125 screen widths to the right: 0.222 screen heights after the aspect factor.
        {"0.222 screen heights away", {0.5f, 0.5f}, 0.1f, {1200, 540}, true},
        // 0.08 screen widths: inside the radius only if widths were not turned into heights.
        {"0.08 screen widths is 0.142 screen heights", {0.5f, 0.5f}, 0.1f, {1114, 540}, true},
        {"the same distance upwards is inside a larger hole", {0.5f, 0.5f}, 0.25f, {960, 780}, false},
        {"exactly on the rim", {0.5f, 0.5f}, 0.25f, {960, 810}, false},
        {"a pixel past the rim", {0.5f, 0.5f}, 0.25f, {960, 811}, true},
        {"a hole in the lower left corner", {0.1f, 0.2f}, 0.05f, {192, 216}, false},
        {"the middle, far from that hole", {0.1f, 0.2f}, 0.05f, {960, 540}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spotlight->SetHole(c.center, c.radius, 0);
        EXPECT_EQ(spotlight->IsRaycastLocationValid(c.tap, nullptr), c.caught);
        EXPECT_EQ(TopAt(c.tap), c.caught ? "Spotlight" : "Below");
        // The counter runs on through all the cases, so the change is compared and not the total.
        int before = clicksBelow;
        Tap(c.tap);
        EXPECT_EQ(clicksBelow - before, c.caught ? 0 : 1);
    }
}

TEST_F(SpotlightTest, AHoleOnAnElementIsCentredOnItAndReachesItsCornersPlusThePadding) {
    // 200 x 100 around (1260, 340): the corners lie 111.8 pixels from the centre.
    RectTransform* target = Element({1260, 340}, {200, 100});
    SpotlightPlacement p = TutorialSpotlight::GetRectTransformSpotlight(target, 10);
    EXPECT_TRUE(Near(p.centerViewport, {1260.0f / 1920, 340.0f / 1080}));
    // The radius is the half diagonal plus the padding, in screen heights: (111.8 + 10) / 1080 =
    // 0.1128. A hole of this size encloses the whole rectangle, corners included.
    EXPECT_NEAR(p.radius, (std::sqrt(100.0f * 100 + 50 * 50) + 10) / 1080, 1e-5f);

    // With no time the hole and the material move at once, before any frame.
    spotlight->FocusRectTransform(target, 10, 0);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), p.centerViewport));
    EXPECT_TRUE(Near(MaterialCenter(), p.centerViewport));
    EXPECT_FLOAT_EQ(MaterialRadius(), p.radius);
    EXPECT_FALSE(spotlight->isAnimating());
    EXPECT_EQ(TopAt({1260, 340}), "Below");
    // This point is 200 pixels above the centre, 0.185 screen heights, and so outside the radius
    // of 0.1128.
    EXPECT_EQ(TopAt({1260, 540}), "Spotlight");

    // The screen's own pixels, whatever the canvas's scale.
    Screen::SetSize(1280, 720);
    // The canvas has to work out its new scale before the element is measured, or the old layout
    // would be read against the new screen size. At a scale of 2/3 the centre moves to (840,
    // 226.7) and the half diagonal shrinks to 74.5 pixels, yet as fractions of 1280 x 720 they are
    // what they were before.
    Canvas::ForceUpdateCanvases();
    SpotlightPlacement scaled = TutorialSpotlight::GetRectTransformSpotlight(target, 0);
    EXPECT_TRUE(Near(scaled.centerViewport, {1260.0f / 1920, 340.0f / 1080}));
    EXPECT_NEAR(scaled.radius, std::sqrt(100.0f * 100 + 50 * 50) / 1080, 1e-5f);
}

// Walks through the choice of camera in order: an overlay canvas has none, a camera canvas uses
// the one it was given, and the main camera, found by its tag, stands in when none was given.
TEST_F(SpotlightTest, TheCanvasCameraIsNoneForAnOverlayAndTheCanvasOrMainCameraOtherwise) {
    RectTransform* target = Element({960, 540}, {10, 10});
    EXPECT_EQ(TutorialSpotlight::GetCanvasCamera(target), nullptr);
    GameObject* mainGo = GameObject::Create("Main Camera");
    mainGo->tag = "MainCamera";
    Camera* mainCamera = mainGo->AddComponent<Camera>();
    Camera* own = GameObject::Create("UI Camera")->AddComponent<Camera>();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    EXPECT_EQ(TutorialSpotlight::GetCanvasCamera(target), mainCamera);
    canvas->SetWorldCamera(own);
    EXPECT_EQ(TutorialSpotlight::GetCanvasCamera(target), own);
    // A rectangle with no canvas above it also falls back to the main camera, although the test's
    // canvas has a camera of its own by now.
    GameObject* loose = GameObject::Create("Loose");
    EXPECT_EQ(TutorialSpotlight::GetCanvasCamera(RectTransform::Ensure(loose)), mainCamera);
    // UI space is screen pixels in both modes: the placement does not change with the camera.
    SpotlightPlacement p = TutorialSpotlight::GetRectTransformSpotlight(target, 0);
    EXPECT_TRUE(Near(p.centerViewport, {0.5f, 0.5f}));
}

// Frames are stepped by hand so that the eased values can be worked out. The time scale stays at 0
// throughout, so a move driven by scaled time would never leave its start.
TEST_F(SpotlightTest, MovesEaseInAndOutOnUnscaledTimeAndOnlyTheLatestRuns) {
    Time::SetTimeScale(0);  // the game paused: the hole still moves
    spotlight->SetHole({0.2f, 0.4f}, 0.1f, 0);
    spotlight->SetHole({0.6f, 0.8f}, 0.3f, 0.5f);
    EXPECT_TRUE(spotlight->isAnimating());
    // An eighth of a second is a quarter of the half second move.
    Frames(1, 0.125f);
    // In-out sine a quarter of the way: (1 - cos(pi / 4)) / 2 = 0.1464.
    float k = (1 - std::cos(3.14159265f / 4)) / 2;
    // With k = 0.1464 the centre is at (0.2586, 0.4586) and the radius, checked next, is 0.1293.
    // Centre and radius share one easing factor.
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {0.2f + 0.4f * k, 0.4f + 0.4f * k}, 1e-3f));
    EXPECT_NEAR(spotlight->holeRadius(), 0.1f + 0.2f * k, 1e-3f);
    EXPECT_TRUE(Near(MaterialCenter(), spotlight->holeCenterViewport())) << "written after the frame";
    // Now 0.25 of 0.5 seconds have passed. The easing curve is symmetric, so half the time gives
    // exactly half the way.
    Frames(1, 0.125f);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {0.4f, 0.6f}, 1e-3f)) << "half way at half time";

    // A new move stops the running one and starts from where the hole is.
    spotlight->SetHole({0.9f, 0.1f}, 0.05f, 0.25f);
    // Three frames make 0.375 seconds, longer than the 0.25 of the move, so the end values must be
    // reached exactly and not overshot.
    Frames(3, 0.125f);
    EXPECT_FALSE(spotlight->isAnimating());
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {0.9f, 0.1f}));
    EXPECT_FLOAT_EQ(spotlight->holeRadius(), 0.05f);
    EXPECT_FLOAT_EQ(MaterialRadius(), 0.05f);
}

TEST_F(SpotlightTest, StartingFromTheFullScreenJumpsThereFirstAndShrinksOntoTheTarget) {
    RectTransform* target = Element({480, 270}, {100, 100});
    SpotlightPlacement p = TutorialSpotlight::GetRectTransformSpotlight(target, 5);
    // The hole starts small and in a corner, so that the jump to the full screen can be told from
    // a hole that merely stayed where it was.
    spotlight->SetHole({0.9f, 0.9f}, 0.05f, 0);
    spotlight->AnimateFocusRectTransform(target, 0.5f, 5, true);
    EXPECT_TRUE(Near(MaterialCenter(), {0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(MaterialRadius(), 2);
    // Half way through, the radius lies about midway between 2 and the target's 0.0701, which is
    // (70.7 + 5) / 1080.
    Frames(1, 0.25f);
    EXPECT_LT(spotlight->holeRadius(), 2);
    EXPECT_GT(spotlight->holeRadius(), p.radius);
    Frames(2, 0.25f);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), p.centerViewport));
    EXPECT_FLOAT_EQ(spotlight->holeRadius(), p.radius);

    // Without the jump it glides from where it is.
    spotlight->SetHole({0.9f, 0.9f}, 0.05f, 0);
    spotlight->AnimateFocusRectTransform(target, 0.5f, 5, false);
    // Checked before any frame: the material still holds the old place, since the move has started
    // but not yet advanced.
    EXPECT_TRUE(Near(MaterialCenter(), {0.9f, 0.9f}));
}

TEST_F(SpotlightTest, AFollowedElementHoldsTheHoleOnItselfUntilAnotherPlacement) {
    RectTransform* target = Element({400, 300}, {100, 60});
    // The follow places the hole on the target in the next frame, without waiting for the half
    // second given here. The placement is computed afresh below because it is the value the follow
    // should match.
    spotlight->TrackRectTransform(target, 10, 0.5f, false);
    Frames(1);
    SpotlightPlacement at = TutorialSpotlight::GetRectTransformSpotlight(target, 10);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), at.centerViewport)) << "on the target from the next frame";
    EXPECT_TRUE(Near(MaterialCenter(), at.centerViewport));

    // This puts the element's centre at the pixel (1500, 800). Nothing is called on the spotlight,
    // so the hole can only get there through the follow.
    target->SetAnchoredPosition({1500 - 960, 800 - 540});
    Frames(1);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {1500.0f / 1920, 800.0f / 1080}));
    EXPECT_EQ(TopAt({1500, 800}), "Below");

    // Snapping places it at once, before any frame.
    RectTransform* other = Element({200, 900}, {40, 40});
    spotlight->TrackRectTransform(other, 0, 0.5f, true);
    EXPECT_FALSE(spotlight->isAnimating());
    EXPECT_TRUE(Near(MaterialCenter(), {200.0f / 1920, 900.0f / 1080}));

    // A destroyed target is no longer followed: the hole stays where it was.
    Object::Destroy(other->gameObject());
    Frames(2);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {200.0f / 1920, 900.0f / 1080}));

    // Clearing keeps the hole; a focus ends the follow too.
    spotlight->TrackRectTransform(target, 0, 0, false);
    spotlight->ClearTrackedTarget();
    target->SetAnchoredPosition({0, 0});
    Frames(1);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {1500.0f / 1920, 800.0f / 1080}));
    spotlight->TrackRectTransform(target, 0, 0, true);
    // The focus comes after the follow and has to end it. Otherwise the next frame would pull the
    // hole from (100, 100) back to the followed element, which has just been moved.
    spotlight->FocusRectTransform(Element({100, 100}, {10, 10}), 0, 0);
    target->SetAnchoredPosition({300, 0});
    Frames(1);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {100.0f / 1920, 100.0f / 1080}));
}

// Follows one spotlight through three stages: no map camera, where requests leave the hole alone;
// the camera's arrival, which makes the waiting follow take effect; and a camera that moves, where
// a follow and a focus behave differently.
TEST_F(SpotlightTest, MapPointsNeedTheMapCameraAndAFollowedObjectJumpsOnceItExists) {
    GameObject* party = GameObject::Create("Party");
    party->transform().SetPosition({2, 1, 0});
    spotlight->SetHole({0.3f, 0.3f}, 0.2f, 0);

    // No camera controller yet: nothing moves, but the follow is kept.
    spotlight->FocusWorldPoint({2, 1, 0}, 0.1f, 0);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {0.3f, 0.3f}));
    // The request is remembered with its radius of 0.1, but no move begins, as there is nothing to
    // turn the world position into a screen position yet.
    spotlight->TrackWorldTransform(&party->transform(), 0.1f, 0.2f, false);
    EXPECT_FALSE(spotlight->isAnimating());
    Frames(2);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {0.3f, 0.3f}));
    EXPECT_FLOAT_EQ(spotlight->holeRadius(), 0.2f);

    // A lens of half-height 5 over 1080 pixels: 108 pixels a unit, the origin in the middle.
    Camera* camera = MakeMapCamera(5);
    // The party at (2, 1) lies 216 pixels right of the middle and 108 above it: (1176 / 1920, 648
    // / 1080) = (0.6125, 0.6).
    const Vector2 partyOnScreen{(960 + 2 * 108.0f) / 1920, (540 + 108.0f) / 1080};
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), partyOnScreen, 1e-3f));
    EXPECT_FLOAT_EQ(spotlight->holeRadius(), 0.1f);

    // Followed through camera moves...
    camera->transform().SetPosition({1, 0, -10});
    Frames(1);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {(960 + 108.0f) / 1920, partyOnScreen.y}, 1e-3f));

    // ...but a focused point stays where it was when focused.
    spotlight->FocusWorldPoint({1, 0, 0}, 0.15f, 0);
    EXPECT_TRUE(Near(MaterialCenter(), {0.5f, 0.5f}, 1e-3f));
    camera->transform().SetPosition({-1, 0, -10});
    Frames(1);
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {0.5f, 0.5f}, 1e-3f));
    EXPECT_FLOAT_EQ(spotlight->holeRadius(), 0.15f);

    // With the camera, a follow without a snap glides there (and then holds).
    spotlight->SetHole({0.1f, 0.1f}, 0.3f, 0);
    spotlight->TrackWorldTransform(&party->transform(), 0.12f, 0.2f, false);
    EXPECT_TRUE(spotlight->isAnimating());
    Frames(1);
    // From a camera at x = -1 the party is three units to the right: (960 + 324) / 1920 = 0.669.
    EXPECT_TRUE(Near(spotlight->holeCenterViewport(), {(960 + 3 * 108.0f) / 1920, partyOnScreen.y}, 1e-3f));
}

TEST_F(SpotlightTest, APlainImageGetsTheOverlayShaderAndNoImageOnlyDrawsNothing) {
    Image* plain = UiFactory::CreateImage("Plain", root());
    // The component is added to an image that was made without Create, so it has to find the image
    // on its own object and give it the overlay material itself.
    auto* onPlain = plain->gameObject()->AddComponent<TutorialSpotlight>();
    ASSERT_NE(onPlain->runtimeMaterial(), nullptr);
    EXPECT_EQ(onPlain->runtimeMaterial()->shader()->name(), TutorialSpotlight::ShaderName);
    EXPECT_EQ(plain->material, onPlain->runtimeMaterial());

    // The capture must exist before the component is added, because the warning is written during
    // AddComponent.
    LogCapture log;
    GameObject* bare = GameObject::Create("Bare");
    auto* alone = bare->AddComponent<TutorialSpotlight>();
    EXPECT_TRUE(log.Contains("TutorialSpotlight on Bare: no overlay image", LogLevel::Warning));
    EXPECT_EQ(alone->runtimeMaterial(), nullptr);
    alone->SetHole({0.5f, 0.5f}, 0.1f, 0);  // writes no material, and the hit test still answers
    Frames(1);
    // The tap is 0.222 screen heights from the centre and the radius is 0.1, so it counts as
    // caught even though there is no image to draw.
    EXPECT_TRUE(alone->IsRaycastLocationValid({1200, 540}, nullptr));
}

TEST_F(SpotlightTest, ADestroyedSpotlightStopsItsMove) {
    spotlight->SetHole({0.2f, 0.2f}, 0.1f, 1);
    Frames(1);
    // Only the component is destroyed while its move is under way. Its object stays, which is why
    // it can still be found by name below.
    Object::Destroy(spotlight);
    Frames(1);
    EXPECT_EQ(Engine::Find("Spotlight")->GetComponent<TutorialSpotlight>(), nullptr);
    Frames(120);  // a tween writing into the destroyed component would fault under the sanitizers
}

// ---- typed labels -----------------------------------------------------------------------------

class TypedTextTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Audio::UseNullBackend();
        SoundCatalogue catalogue;
        // The id 40 has to match the one in _textClicks, or the clicks would not find a sound. As
        // the catalogue holds this one sound, Clicks can count every one-shot.
        catalogue.sounds.push_back({40, "text_click", "audio/none.wav", "UI"});
        Audio::SetCatalogue(catalogue);
        Audio::ClearHistory();
        VaskGameAudio* audio = GameObject::Create("Audio")->AddComponent<VaskGameAudio>();
        audio->_textClicks = {40};
        canvas = UiFactory::CreateCanvas("Canvas", {1280, 720});
        label = UiFactory::CreateText("Text", canvas->rectTransform(), "old text");
        typer = label->gameObject()->AddComponent<WordByWordText>();
        // Without this the component would type its own text when it starts, and that would mix
        // with the text each test plays.
        typer->SetPlayOnStart(false);
        typer->onFinished.AddListener([this] { ++finished; });
    }
    void TearDown() override {
        // The objects go first, and then the time scale is put back, since a test here sets it to
        // 0 and to 2.
        Engine::Reset();
        Time::SetTimeScale(1);
        EngineTest::TearDown();
    }
    static int Clicks() { return static_cast<int>(Audio::recentOneShots().size()); }

    Canvas* canvas = nullptr;
    TextLabel* label = nullptr;
    WordByWordText* typer = nullptr;
    int finished = 0;
};

// A chunk is a run of non-blank characters together with the blanks after it; blanks at the very
// start form a chunk of their own. A tag without blanks inside stays in one piece with its word,
// and the bytes of letters such as ß are not taken for blanks.
TEST(WordByWordTokenize, ChunksAreWordsWithTheirBlanksAndGiveTheTextBack) {
    using Chunks = std::vector<std::string>;
    struct Case {
        const char* input;
        Chunks chunks;
    };
    const Case cases[] = {
        {"Hello  big world", {"Hello  ", "big ", "world"}},
        {"  Hi", {"  ", "Hi"}},
        {"", {}},
        {"a b c", {"a ", "b ", "c"}},
        {"trailing  ", {"trailing  "}},
        {" \t\n", {" \t\n"}},
        {"line\nbreak\ttab\r\nend", {"line\n", "break\t", "tab\r\n", "end"}},
        {"<color=#FFD800>Gold</color> 250", {"<color=#FFD800>Gold</color> ", "250"}},
        {"Straße über", {"Straße ", "über"}},
    };
    // The second alternative can match only at the start of the text, because blanks further on
    // are swallowed by the word before them.
    const std::regex pattern(R"(\S+\s*|\s+)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Chunks got = WordByWordText::Tokenize(c.input);
        EXPECT_EQ(got, c.chunks);
        // The same as the regular expression's matches, worked out by the standard library.
        std::string in = c.input;
        Chunks byRegex;
        // The iterator points into the string it searches, so the input is kept in a named string
        // that outlives the loop.
        for (auto it = std::sregex_iterator(in.begin(), in.end(), pattern); it != std::sregex_iterator(); ++it)
            byRegex.push_back(it->str());
        EXPECT_EQ(got, byRegex);
        std::string joined;
        for (const std::string& s : got) joined += s;
        EXPECT_EQ(joined, in);
    }
}

TEST_F(TypedTextTest, ChunksComeOneDelayApartAndTheEndComesWithTheLast) {
    typer->Play("a b c", 0.5f);
    EXPECT_EQ(label->text(), "") << "cleared at once";
    struct Step {
        float at;
        const char* text;
        int finished;
    };
    // Frames of a quarter second: the first chunk with the first update.
    const Step steps[] = {{0.25f, "a ", 0}, {0.5f, "a b ", 0}, {0.75f, "a b ", 0}, {1.0f, "a b c", 1}, {2.0f, "a b c", 1}};
    float t = 0;
    for (const Step& s : steps) {
        // The small margin keeps rounding in the summed time from adding a frame too many.
        while (t < s.at - 1e-4f) {
            Frames(1, 0.25f);
            t += 0.25f;
        }
        SCOPED_TRACE(s.at);
        EXPECT_EQ(label->text(), s.text);
        EXPECT_EQ(finished, s.finished);
    }
    EXPECT_EQ(Clicks(), 3) << "one click per chunk";
    EXPECT_EQ(typer->fullText, "a b c");

    // The override persists: a later negative one keeps 0.5.
    typer->Play("x y", -1);
    EXPECT_FLOAT_EQ(typer->wordDelay, 0.5f);
    Frames(1, 0.25f);
    EXPECT_EQ(label->text(), "x ");
    // This brings the time to 0.375 seconds, short of the delay; the next frame reaches 0.5 and
    // shows the second chunk.
    Frames(1, 0.125f);
    EXPECT_EQ(label->text(), "x ");
    Frames(1, 0.125f);
    EXPECT_EQ(label->text(), "x y");
    EXPECT_EQ(finished, 2);
}

TEST_F(TypedTextTest, TypingFollowsTheGameClockAndStopsWhileItIsPaused) {
    typer->Play("one two", 0.2f);
    Frames(1, 0.1f);
    EXPECT_EQ(label->text(), "one ");
    Time::SetTimeScale(0);
    Frames(10, 0.1f);
    EXPECT_EQ(label->text(), "one ");
    Time::SetTimeScale(2);
    // At double speed a frame of 0.1 seconds counts as 0.2. Together with the 0.1 from before the
    // pause that passes the delay of 0.2, so the ten paused frames have added nothing.
    Frames(1, 0.1f);
    EXPECT_EQ(label->text(), "one two");
    EXPECT_EQ(finished, 1);
}

// Play itself must not raise the finished event, even with nothing to type: a caller may rely on
// hearing it from a later update. With no chunks there is no click either.
TEST_F(TypedTextTest, AnEmptyTextClearsTheLabelAndFinishesOnTheNextUpdate) {
    typer->Play("", 0.5f);
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(finished, 0);
    Frames(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Clicks(), 0);
    Frames(5);
    EXPECT_EQ(finished, 1);
}

TEST_F(TypedTextTest, DisablingStopsTypingWhereItIsAndCompletingShowsItAll) {
    typer->Play("a b c", 0.5f);
    Frames(1, 0.25f);
    Frames(1, 0.25f);
    ASSERT_EQ(label->text(), "a b ");
    typer->SetEnabled(false);
    typer->SetEnabled(true);
    // Five seconds are far more than the last chunk needed, so typing that had merely been put off
    // would show up here.
    Frames(20, 0.25f);
    EXPECT_EQ(label->text(), "a b ");
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(typer->isTyping());

    // Switching the label's object off and on stops it the same way.
    typer->Play("d e f", 0.5f);
    Frames(1, 0.25f);
    label->gameObject()->SetActive(false);
    label->gameObject()->SetActive(true);
    Frames(20, 0.25f);
    EXPECT_EQ(label->text(), "d ");
    EXPECT_EQ(finished, 0);

    typer->Play("g h i", 0.5f);
    Frames(1, 0.25f);
    // The full text and the finished event come within this call, before any frame. The earlier
    // typings were stopped and never finished, which is why the count is 1.
    typer->CompleteInstantly();
    EXPECT_EQ(label->text(), "g h i");
    EXPECT_EQ(finished, 1);
    Frames(20, 0.25f);
    EXPECT_EQ(finished, 1) << "the stopped typing never finishes again";
}

TEST_F(TypedTextTest, AFinishedHandlerCanTypeTheNextText) {
    // The fixture's own listener also raises the counter, so it is removed to keep the count to
    // one per finish.
    typer->onFinished.RemoveAllListeners();
    typer->onFinished.AddListener([this] {
        // The handler starts new typing while the old one is still reporting its end, so the typer
        // must not clear its state after raising the event. The count guards against a loop, as
        // the second finish would otherwise start the text again.
        if (++finished == 1) typer->Play("then this", 0.1f);
    });
    typer->Play("first", 0.1f);
    Frames(1, 0.1f);
    EXPECT_EQ(finished, 1);
    Frames(3, 0.1f);
    EXPECT_EQ(label->text(), "then this");
    EXPECT_EQ(finished, 2);
}

TEST_F(TypedTextTest, TheLabelOnItsObjectIgnoresTapsAndStartTypesTheSetText) {
    TextLabel* own = UiFactory::CreateText("Own", canvas->rectTransform(), "");
    ASSERT_TRUE(own->raycastTarget);
    // Adding the component is enough to bind the label on the same object and to stop it taking
    // taps; no frame has run yet.
    auto* auto_ = own->gameObject()->AddComponent<WordByWordText>();
    EXPECT_EQ(auto_->targetText.get(), own);
    EXPECT_FALSE(own->raycastTarget);
    auto_->fullText = "typed when started";
    auto_->wordDelay = 0.25f;
    Frames(1, 0.1f);  // started, and the frame's update already shows a chunk
    EXPECT_EQ(own->text(), "typed ");
    // By now 0.3 seconds have passed: the second chunk was due at 0.25 and the third is not due
    // until 0.5. Three more frames bring it to 0.6.
    Frames(2, 0.1f);
    EXPECT_EQ(own->text(), "typed when ");
    Frames(3, 0.1f);
    EXPECT_EQ(own->text(), "typed when started");

    TextLabel* quiet = UiFactory::CreateText("Quiet", canvas->rectTransform(), "kept");
    GameObject* go = quiet->gameObject();
    // The object is switched off first, so the setting is changed before the component can start.
    // Its label must then keep its text, not even being cleared.
    go->SetActive(false);
    auto* off = go->AddComponent<WordByWordText>();
    off->fullText = "not typed";
    off->SetPlayOnStart(false);
    go->SetActive(true);
    Frames(5);
    EXPECT_EQ(quiet->text(), "kept");
}

TEST_F(TypedTextTest, WithoutALabelItSaysSoAndTypesNothing) {
    // Play still stores the text, but without a label no typing begins, so the finished event
    // never comes. Code that waits for it would wait forever.
    LogCapture log;
    GameObject* go = GameObject::Create("Hint");
    auto* lonely = go->AddComponent<WordByWordText>();
    int done = 0;
    lonely->onFinished.AddListener([&] { ++done; });
    lonely->Play("no label here", 0.1f);
    Frames(10, 0.1f);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(lonely->fullText, "no label here");
    EXPECT_TRUE(log.Contains("WordByWordText on Hint: no text label is assigned", LogLevel::Error));
}

}  // namespace
}  // namespace vask::test
