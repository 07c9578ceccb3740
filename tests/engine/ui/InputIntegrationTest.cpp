// A small screen driven the way a player drives it: synthetic SDL mouse and touch events go through
// the platform event listeners and the input module, and the UI answers them frame by frame.
#include <SDL.h>

#include "UiTestSupport.h"
#include "engine/input/Input.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace vask::test {

class InputIntegrationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Input::Install();
        Input::SetScreenSize(1280, 720);
        Input::ResetState();
        events->readInputModule = true;
        play = UiFactory::CreateButton("Play", root(), "Play", {240, 80});
        play->rectTransform()->SetAnchoredPosition({0, 150});
        play->onClick.AddListener([this] { ++clicks; });
        zoom = UiFactory::CreateSlider("Zoom", root(), {440, 40});
        zoom->rectTransform()->SetAnchoredPosition({0, -100});
        Frames(1);
        track = zoom->handleRect->parentRect()->WorldRect();
    }
    // Screen points (origin bottom-left) to SDL's window coordinates (origin top-left).
    static void Mouse(Uint32 type, Vector2 p) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<int>(p.x);
            e.motion.y = static_cast<int>(720 - p.y);
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(p.x);
            e.button.y = static_cast<int>(720 - p.y);
        }
        PlatformEvents::Dispatch(e);
    }
    static void Finger(Uint32 type, SDL_FingerID id, Vector2 p) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / 1280;
        e.tfinger.y = 1 - p.y / 720;
        PlatformEvents::Dispatch(e);
    }
    Vector2 OnTrack(float t) const { return {track.x + track.width * t, track.center().y}; }
    Vector2 playCentre() const { return play->rectTransform()->WorldRect().center(); }

    Button* play = nullptr;
    Slider* zoom = nullptr;
    Rect track;
    int clicks = 0;
};

TEST_F(InputIntegrationTest, MouseClicksAndHoversLikeAPlayer) {
    Mouse(SDL_MOUSEMOTION, playCentre());
    Frames(1);
    EXPECT_EQ(play->currentSelectionState(), SelectionState::Highlighted);
    Mouse(SDL_MOUSEBUTTONDOWN, playCentre());
    Frames(1);
    EXPECT_TRUE(play->IsPressed());
    EXPECT_EQ(clicks, 0) << "a click needs the release";
    Mouse(SDL_MOUSEBUTTONUP, playCentre());
    Frames(1);
    EXPECT_EQ(clicks, 1);
    // Down and up within one frame still make one click.
    Mouse(SDL_MOUSEBUTTONDOWN, playCentre());
    Mouse(SDL_MOUSEBUTTONUP, playCentre());
    Frames(3);
    EXPECT_EQ(clicks, 2);
    Mouse(SDL_MOUSEMOTION, {20, 20});
    Frames(1);
    EXPECT_EQ(play->currentSelectionState(), SelectionState::Selected) << "hover left; the selection stays";
}

TEST_F(InputIntegrationTest, TouchesTapDragAndCancelByLeaving) {
    Finger(SDL_FINGERDOWN, 11, OnTrack(0.75f));
    Frames(1);
    EXPECT_NEAR(zoom->value(), 0.75f, 0.01f);
    Finger(SDL_FINGERMOTION, 11, OnTrack(0.3f));
    Frames(1);
    EXPECT_NEAR(zoom->value(), 0.3f, 0.01f);
    // Another finger taps the button while the first still holds the slider.
    Finger(SDL_FINGERDOWN, 12, playCentre());
    Frames(1);
    Finger(SDL_FINGERUP, 12, playCentre());
    Frames(1);
    EXPECT_EQ(clicks, 1);
    Finger(SDL_FINGERMOTION, 11, OnTrack(0.5f));
    Finger(SDL_FINGERUP, 11, OnTrack(0.5f));
    Frames(2);
    EXPECT_NEAR(zoom->value(), 0.5f, 0.01f);

    // Pressing the button and sliding off before lifting is no tap.
    Finger(SDL_FINGERDOWN, 13, playCentre());
    Frames(1);
    Finger(SDL_FINGERMOTION, 13, {50, 50});
    Frames(1);
    Finger(SDL_FINGERUP, 13, {50, 50});
    Frames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(play->IsPressed());
}

TEST_F(InputIntegrationTest, MapTapsKnowWhenTheyLandOnTheUi) {
    EXPECT_TRUE(events->IsPointerOverUI(playCentre()));
    EXPECT_TRUE(events->IsPointerOverUI(OnTrack(0.1f)));
    EXPECT_FALSE(events->IsPointerOverUI({100, 600}));
    Finger(SDL_FINGERDOWN, 21, playCentre());
    Frames(1);
    EXPECT_TRUE(events->IsPointerOverGameObject(0));
    // A panel that fades out and stops blocking lets taps reach the map behind it.
    auto* group = root()->gameObject()->AddComponent<CanvasGroup>();
    group->SetBlocksRaycasts(false);
    EXPECT_FALSE(events->IsPointerOverUI(playCentre()));
    Finger(SDL_FINGERUP, 21, playCentre());
    Frames(1);
    EXPECT_EQ(clicks, 0) << "released where the button no longer takes taps";
}

}  // namespace vask::test
