// Touch phases, the mouse as a finger, pinch emulation, keys and the action maps, all from
// synthetic SDL events fed through the platform event listeners.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/input/Input.h"
#include "engine/input/InputActions.h"
#include "engine/platform/Device.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlatformEvents.h"

namespace vask {
namespace {

// Sends hand-made SDL events through the platform dispatcher and checks what the polled Input
// state and the input actions make of them. An event waits in a queue until the next engine step
// takes it in, so a test sends, runs a frame and then reads. Finger events give fractions of this
// 1000 by 500 screen and mouse events give pixels, both with y down; Input reports pixels with y
// up. The action tests load the packaged asset on top of this and compare the order in which
// handlers are called.
constexpr int Width = 1000, Height = 500;

void Send(const SDL_Event& e) { PlatformEvents::Dispatch(e); }

// The position is a fraction of the screen: x 0.25 and y 0.5 become (250, 250). The tests tell
// fingers apart by id alone, as the touch device number is the same for all of them.
void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Send(e);
}

// The zeroed event leaves the mouse id at 0, which differs from SDL_TOUCH_MOUSEID, so the press
// counts as coming from a real mouse.
void MouseButtonEvent(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    Send(e);
}

void MouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Send(e);
}

// The repeat flag stays 0 from the zeroed event, so a key-down sent here is a fresh press.
void Key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    Send(e);
}

class InputTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Input::Install();
        Input::SetScreenSize(Width, Height);
        // SDL keeps the modifier state for the whole process. Without this, the shift set by the
        // pinch test would carry over and turn later clicks into pinches.
        SDL_SetModState(KMOD_NONE);
    }
    static void Frame() { Engine::Step(1.0f / 60.0f); }
};

TEST_F(InputTest, TouchGoesThroughItsPhasesWithPositionsAndDeltas) {
    Finger(SDL_FINGERDOWN, 900, 0.25f, 0.5f);
    EXPECT_EQ(Input::touchCount(), 0);  // events land at the start of the next frame
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.position, (Vector2{250, 250}));

    Finger(SDL_FINGERMOTION, 900, 0.3f, 0.4f);  // y down in SDL is y up here
    Frame();
    t = Input::GetTouch(0);
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    // x goes from 250 to 300. y goes from 250 to (1 - 0.4) * 500 = 300, so a smaller SDL y gives a
    // positive delta.
    EXPECT_NEAR(t.deltaPosition.x, 50, 1e-3f);
    EXPECT_NEAR(t.deltaPosition.y, 50, 1e-3f);
    EXPECT_EQ(t.startPosition, (Vector2{250, 250}));

    // A frame without events turns a held finger Stationary and clears its delta; the touch itself
    // stays listed.
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2{});

    Finger(SDL_FINGERDOWN, 901, 0.9f, 0.9f);
    // The new finger goes down before the old one lifts, and the lifted one stays listed for a
    // frame as Ended. Id 0 is therefore still taken and the newcomer gets id 1.
    Finger(SDL_FINGERUP, 900, 0.3f, 0.4f);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // The remaining finger moves to index 0 but keeps id 1. Code that follows a finger over
    // several frames has to go by the id and not by the index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);

    Finger(SDL_FINGERDOWN, 902, 0.5f, 0.5f);  // the freed id 0 is used again
    Frame();
    ASSERT_NE(Input::FindTouch(0), nullptr);
    EXPECT_EQ(Input::FindTouch(0)->phase, TouchPhase::Began);
}

TEST_F(InputTest, QuickTapWithinOneFrameIsSeenAsBeganThenEnded) {
    Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    // The release arrives in the same frame as the press. It is held back by one frame, so code
    // that polls once a frame sees both ends of the tap, and the right mouse button below is
    // treated alike.
    Finger(SDL_FINGERUP, 1, 0.5f, 0.5f);
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    MouseButtonEvent(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_RIGHT);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Right));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Right));
    EXPECT_FALSE(Input::GetMouseButton(MouseButton::Right));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, LeftMouseButtonActsAsFingerZero) {
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 100, 100);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(Input::GetTouch(0).emulated);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    // Mouse y is flipped against the screen height: 500 - 100 = 400.
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{100, 400}));
    EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Left));
    EXPECT_EQ(Input::mousePosition(), (Vector2{100, 400}));

    MouseMove(150, 100);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vector2{50, 0}));
    EXPECT_TRUE(Input::GetMouseButton(MouseButton::Left));
    // The down query is true just in the frame of the press, while GetMouseButton stays true for
    // as long as the button is held.
    EXPECT_FALSE(Input::GetMouseButtonDown(MouseButton::Left));

    MouseButtonEvent(SDL_MOUSEBUTTONUP, 150, 100);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Left));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    // SDL carries the wheel amount both as a whole number and as a float, so both fields are
    // filled alike.
    wheel.wheel.preciseY = 2;
    Send(wheel);
    Frame();
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 2}));
    Frame();
    // The scroll amount belongs to one frame and falls back to zero without any further event.
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2{});
}

TEST_F(InputTest, ShiftWithTheMouseEmulatesAPinch) {
    // The emulation goes by SDL's modifier state, so setting that is enough and no key event is
    // sent.
    SDL_SetModState(KMOD_LSHIFT);
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 600, 250);
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    auto spread = [] { return Vector2::Distance(Input::GetTouch(0).position, Input::GetTouch(1).position); };
    // The centre is (500, 250), so a mouse at x 600 puts the second finger at 400, a spread of
    // 200. At x 700 the second finger is at 300 and the spread is 400.
    EXPECT_EQ(Input::GetTouch(1).position, (Vector2{400, 250}));  // mirrored about the centre
    EXPECT_NEAR(spread(), 200, 1e-3f);
    MouseMove(700, 250);
    Frame();
    EXPECT_NEAR(spread(), 400, 1e-3f);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
    MouseButtonEvent(SDL_MOUSEBUTTONUP, 700, 250);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
}

TEST_F(InputTest, FocusLossCancelsTouchesAndReleasesKeys) {
    Finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f);
    Key(SDL_KEYDOWN, SDL_SCANCODE_A);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(SDL_SCANCODE_A));
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Send(focus);
    Frame();
    // Canceled and not Ended, so that game code can tell an interrupted touch from a finger that
    // was lifted.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_FALSE(Input::GetKey(SDL_SCANCODE_A));
    // The key counts as released although no key-up event was sent; otherwise it would stay held
    // after the window lost focus.
    EXPECT_TRUE(Input::GetKeyUp(SDL_SCANCODE_A));
}

// Focus lost while the mouse is held, with the release and a move still arriving: the press ends
// once (cancelled), no ghost finger stays behind, and the next click is a normal finger again.
TEST_F(InputTest, FocusLossWhileMouseHeldEndsThePressOnce) {
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 100, 100);
    Key(SDL_KEYDOWN, SDL_SCANCODE_B);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // The focus loss and the late move, release and key-up are all queued for the same frame. The
    // focus loss comes first and ends the press, so what follows finds nothing left to release.
    Send(focus);
    MouseMove(120, 100);
    MouseButtonEvent(SDL_MOUSEBUTTONUP, 120, 100);
    Key(SDL_KEYUP, SDL_SCANCODE_B);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::GetMouseButtonUp(MouseButton::Left));
    EXPECT_TRUE(Input::GetKeyUp(SDL_SCANCODE_B));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonUp(MouseButton::Left));  // not released a second time
    EXPECT_FALSE(Input::GetKeyUp(SDL_SCANCODE_B));

    // A fresh press checks that the cancelled one left no state behind that would swallow or alter
    // the next click.
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 300, 100);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetTouch(0).emulated);
}

// Events keep arriving while no frame runs (a stalled or minimised app): the queue stays bounded
// and the latest pointer position still lands.
TEST_F(InputTest, AMouseIsPresentOnceARealMouseSpeaks) {
    EXPECT_EQ(Input::mousePresent(), Device::PlatformHasMouse);
    Input::SetMousePresent(false);  // as on a phone
    // Mouse events that a touch screen makes up do not count.
    SDL_Event fromTouch{};
    fromTouch.type = SDL_MOUSEMOTION;
    // SDL gives this id to mouse events it makes up from touches. Counting them would report a
    // mouse on any phone as soon as someone touched the screen.
    fromTouch.motion.which = SDL_TOUCH_MOUSEID;
    Send(fromTouch);
    Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    Frame();
    EXPECT_FALSE(Input::mousePresent());
    MouseMove(10, 10);
    Frame();
    EXPECT_TRUE(Input::mousePresent());
    Input::ResetState();
    EXPECT_TRUE(Input::mousePresent()) << "a focus loss does not unplug the mouse";
    // Puts the platform's own value back, since the flag is static state that other tests may
    // read.
    Input::SetMousePresent(Device::PlatformHasMouse);
}

TEST_F(InputTest, EventsWithoutFramesStayBounded) {
    for (int i = 0; i < 100000; ++i) MouseMove(i % 1000, 10);
    for (int i = 0; i < 1000; ++i) {
        // The two fingers alternate, so comparing with just the last queued event would find
        // nothing to merge. Moves have to be merged per finger for the queue to stay small.
        Finger(SDL_FINGERMOTION, 1, 0.5f, 0.5f);
        Finger(SDL_FINGERMOTION, 2, 0.5f, 0.5f);
    }
    SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.scancode = SDL_SCANCODE_C;
    // Key repeats and window moves do not change the input state, so the 2000 sent below must not
    // take up room in the queue.
    repeat.key.repeat = 1;
    SDL_Event moved{};
    moved.type = SDL_WINDOWEVENT;
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    for (int i = 0; i < 1000; ++i) {
        Send(repeat);
        Send(moved);
    }
    MouseMove(42, 10);
    // The limit leaves room for the latest move of the mouse and of both fingers, far below the
    // more than 100000 events sent.
    EXPECT_LE(Input::pendingEventCount(), 8);
    Frame();
    EXPECT_EQ(Input::mousePosition(), (Vector2{42, Height - 10.0f}));
    // A move is never merged across a click: the click lands where it was, the move after it.
    MouseMove(100, 10);
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 200, 10, SDL_BUTTON_RIGHT);
    MouseMove(300, 10);
    Frame();
    EXPECT_EQ(Input::mousePosition(), (Vector2{300, Height - 10.0f}));
}

class InputActionsTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        actions = InputActionAsset::Load();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // asset without checking it again.
        ASSERT_NE(actions, nullptr);
        actions->Enable();
    }
    void TearDown() override {
        // The asset goes first, while the engine and input it was loaded under are still set up.
        actions.reset();
        InputTest::TearDown();
    }
    std::unique_ptr<InputActionAsset> actions;
    std::vector<std::string> log;
    // Logs the action's three events under its path. The path is copied into each handler because
    // handlers outlive this call, and they write to this fixture's log, so the asset must not
    // outlive the fixture.
    void Watch(const char* path) {
        InputAction* a = actions->FindAction(path);
        ASSERT_NE(a, nullptr) << path;
        std::string name = path;
        a->started.Add([this, name](const InputActionContext&) { log.push_back(name + " started"); });
        a->performed.Add([this, name](const InputActionContext& c) {
            // Adds the button state, because some actions perform on release too and the two lines
            // would otherwise look the same.
            log.push_back(name + (c.ReadButton() ? " performed down" : " performed up"));
        });
        a->canceled.Add([this, name](const InputActionContext&) { log.push_back(name + " canceled"); });
    }
};

TEST_F(InputActionsTest, PackagedAssetHasBothMapsAndTheGameActions) {
    ASSERT_NE(actions->FindActionMap("Player"), nullptr);
    ASSERT_NE(actions->FindActionMap("UI"), nullptr);
    for (const char* name : {"MoveTo", "DevMoveTo", "Move", "Look", "Attack", "Interact", "Crouch", "Jump", "Previous",
                             "Next", "Sprint"})
        EXPECT_NE(actions->FindAction(std::string("Player/") + name), nullptr) << name;
    for (const char* name : {"Navigate", "Submit", "Cancel", "Point", "Click", "RightClick", "MiddleClick",
                             "ScrollWheel", "TrackedDevicePosition", "TrackedDeviceOrientation"})
        EXPECT_NE(actions->FindAction(std::string("UI/") + name), nullptr) << name;
    EXPECT_EQ(actions->controlSchemes().size(), 5u);
}

TEST_F(InputActionsTest, PressAndReleaseButtonPerformsOnBothAndPlainButtonCancels) {
    Watch("Player/MoveTo");
    Watch("Player/DevMoveTo");
    Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    Frame();
    Finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
    Key(SDL_KEYUP, SDL_SCANCODE_LCTRL);
    Frame();
    // MoveTo performs a second time on release and is not canceled, while DevMoveTo performs on
    // the press and cancels on release. Within a frame the events of one action come together,
    // before those of the next.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Player/MoveTo started", "Player/MoveTo performed down", "Player/DevMoveTo started",
                       "Player/DevMoveTo performed down", "Player/MoveTo performed up", "Player/DevMoveTo canceled"}));
    // Tap with the mouse: the same action.
    log.clear();
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 5, 5);
    MouseButtonEvent(SDL_MOUSEBUTTONUP, 5, 5);
    // Two frames are needed: the press is seen in the first, and the release sent along with it in
    // the second.
    Frame();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"Player/MoveTo started", "Player/MoveTo performed down",
                                             "Player/MoveTo performed up"}));
}

TEST_F(InputActionsTest, DisabledPlayerMapIgnoresTapsWhileUiKeepsWorking) {
    Watch("Player/MoveTo");
    Watch("UI/Click");
    actions->FindActionMap("Player")->Disable();
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 5, 5);
    Frame();
    // One click reaches both maps, but the disabled one stays silent. UI/Click performs without a
    // started event before it.
    EXPECT_EQ(log, std::vector<std::string>{"UI/Click performed down"});
    log.clear();

    // Enabled while the button is held: the held press does not count, the next one does.
    actions->FindActionMap("Player")->Enable();
    Frame();
    MouseButtonEvent(SDL_MOUSEBUTTONUP, 5, 5);
    Frame();
    // The release gives nothing for MoveTo either: a press that began while its map was off is
    // ignored right to its end.
    EXPECT_EQ(log, (std::vector<std::string>{"UI/Click performed up"}));
}

TEST_F(InputActionsTest, DisablingDuringAHoldCancelsAndRemovedHandlersStayQuiet) {
    // The name alone is enough here; the map prefix is optional when looking up an action.
    InputAction* dev = actions->FindAction("DevMoveTo");
    int performed = 0, canceled = 0;
    int id = dev->performed.Add([&](const InputActionContext&) { ++performed; });
    dev->canceled.Add([&](const InputActionContext&) { ++canceled; });
    Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    Frame();
    EXPECT_TRUE(dev->IsPressed());
    // Disabling cancels a held action inside the call, so the count below is already 1 without
    // another frame.
    dev->map().Disable();
    EXPECT_EQ(canceled, 1);
    EXPECT_EQ(dev->phase(), InputActionPhase::Disabled);
    dev->map().Enable();
    dev->performed.Remove(id);
    // The key was still down when the map came back, so it is released first to make the next
    // press a new one.
    Key(SDL_KEYUP, SDL_SCANCODE_LCTRL);
    Frame();
    Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    Frame();
    // The second press did reach the action, but the handler had been removed by its id, so the
    // count stays at 1.
    EXPECT_EQ(performed, 1);
    EXPECT_EQ(dev->performed.count(), 0);
}

TEST_F(InputActionsTest, ValueActionFromKeysStartsPerformsAndCancels) {
    Watch("Player/Move");
    InputAction* move = actions->FindAction("Player/Move");
    Key(SDL_KEYDOWN, SDL_SCANCODE_W);
    Frame();
    EXPECT_EQ(move->ReadVector2(), (Vector2{0, 1}));
    Key(SDL_KEYDOWN, SDL_SCANCODE_D);
    Frame();
    // W and D together give (1, 1), which is scaled to length one, so each part is 1 / sqrt(2),
    // about 0.7071.
    EXPECT_NEAR(move->ReadVector2().x, 0.70710678f, 1e-5f);
    Key(SDL_KEYUP, SDL_SCANCODE_W);
    Key(SDL_KEYUP, SDL_SCANCODE_D);
    Frame();
    // Adding the second key performs again without a new start. Both keys go up within one frame,
    // so there is a single cancel and no step through a single key.
    EXPECT_EQ(log, (std::vector<std::string>{"Player/Move started", "Player/Move performed down",
                                             "Player/Move performed down", "Player/Move canceled"}));
}

TEST_F(InputActionsTest, HandlerMayDestroyTheAssetMidCallback) {
    // Frees the asset, and with it the action whose handler is running. The code that fires the
    // event must not touch either once the handler returns.
    actions->FindAction("Player/MoveTo")->performed.Add([this](const InputActionContext&) { actions.reset(); });
    actions->FindAction("UI/Click")->performed.Add([this](const InputActionContext&) { log.push_back("click"); });
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 5, 5);
    Frame();
    EXPECT_EQ(actions, nullptr);
    // The same click would have reached UI/Click next. With the asset gone, the rest of that round
    // has to be dropped.
    EXPECT_TRUE(log.empty());
}

// Handlers that change the handler list of the event running them: the running handler must
// stay where it is until it returns.
TEST_F(InputActionsTest, HandlersMayAddAndRemoveHandlersWhileRunning) {
    InputAction* moveTo = actions->FindAction("Player/MoveTo");
    std::string tag(64, 'x');  // a capture too big to live inside the handler object
    int addedCalls = 0, selfCalls = 0;
    moveTo->performed.Add([&, tag](const InputActionContext&) {
        // 32 additions make a growing list likely to move its storage. The handler then reads its
        // captured tag, which would be gone if the handler had been moved or freed while running.
        for (int i = 0; i < 32; ++i) moveTo->performed.Add([&](const InputActionContext&) { ++addedCalls; });
        log.push_back(tag);
    });
    int self = 0;
    // The id is known once Add returns, so the handler captures the variable by reference and
    // reads it when it runs.
    self = moveTo->performed.Add([&, tag](const InputActionContext&) {
        // Removes itself and then goes on to use its capture, so the handler's storage has to last
        // until it returns, although it no longer counts as registered.
        moveTo->performed.Remove(self);
        ++selfCalls;
        log.push_back(tag);
    });
    MouseButtonEvent(SDL_MOUSEBUTTONDOWN, 5, 5);
    Frame();
    EXPECT_EQ(addedCalls, 0) << "handlers added while firing wait for the next time";
    EXPECT_EQ(log, (std::vector<std::string>{tag, tag}));
    // Two handlers to begin with, plus 32 added, less the one that removed itself: 33.
    EXPECT_EQ(moveTo->performed.count(), 33);
    // MoveTo performs again on release: the first 32 now run, the removed handler does not.
    MouseButtonEvent(SDL_MOUSEBUTTONUP, 5, 5);
    Frame();
    EXPECT_EQ(addedCalls, 32);
    EXPECT_EQ(selfCalls, 1);
    // On release the first handler adds another 32, so 33 becomes 65. The new ones wait again,
    // which is why the calls stop at 32.
    EXPECT_EQ(moveTo->performed.count(), 65);
}

TEST(InputRecordTest, BadBindingsAreSkippedNotFatal) {
    // Action "A" has an unknown type and three bindings, of which the first two cannot be used.
    // The second "A" repeats a name within the same map.
    auto record = ParseRecord<InputActionsRecord>(
        R"({"name":"T","maps":[{"name":"M","actions":[
            {"name":"A","type":"Sideways","bindings":[{"path":"<Keyboard>/noSuchKey"},{"path":"garbage"},{"path":"<Keyboard>/q"}]},
            {"name":"A","bindings":[]}]}]})",
        "test bindings");
    ASSERT_TRUE(record.has_value());
    // Set up before the asset is built, because the messages checked below are logged by its
    // constructor.
    LogCapture log;
    InputActionAsset asset(*record);
    ASSERT_NE(asset.FindAction("M/A"), nullptr);
    // The repeated "A" is dropped, and the first one survives despite its unknown type.
    EXPECT_EQ(asset.FindActionMap("M")->actions().size(), 1u);
    EXPECT_TRUE(log.Contains("unknown type", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("twice", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("2 bindings", LogLevel::Info));
    // A missing file gives a null pointer and not an empty asset, so callers have to check the
    // result.
    EXPECT_EQ(InputActionAsset::Load("input/NoSuchBindings"), nullptr);
}

}  // namespace
}  // namespace vask
