// Quality presets and device settings, and the player input switch.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "CoreTestSupport.h"
#include "core/GameQualitySettings.h"
#include "core/InputManager.h"
#include "core/ui/PopupImage.h"
#include "engine/input/Input.h"
#include "engine/input/InputActions.h"
#include "engine/platform/Device.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Physics2DRaycaster.h"
#include "engine/ui/UiFactory.h"

namespace vask::test {
namespace {

// Applies quality presets and device settings, and drives the input switch with made-up mouse
// events. The quality tests change process-wide state in QualitySettings, Prefs and Device and
// read it back from there, so the first fixture puts the level names back after each test. The
// input tests hand SDL events to Input, step frames with Frames, and then count action callbacks
// or ask InputManager whether the interface owns a press. Several of them build on earlier presses
// and waits in the same test, so the order of those calls matters.
class QualityTest : public CoreTest {
protected:
    // The initialiser runs when the fixture is constructed, before SetUp and the test body, so it
    // holds the names from before the test's own SetNames calls.
    std::vector<std::string> savedNames = QualitySettings::names();
    // Without this, a list such as {"Only"} or an empty one could stay behind for the next test,
    // and PresetTable needs the real names to find its levels.
    void TearDown() override {
        QualitySettings::SetNames(savedNames);
        CoreTest::TearDown();
    }
};

TEST_F(QualityTest, PresetTable) {
    struct Row {
        int preset;
        const char* level;
        float renderScale;
        int frameCap;
        int unitsPerSide;
    } rows[] = {
        {0, "Mobile Low", 0.7f, 30, 100},
        {1, "Mobile Medium", 0.85f, 60, 200},
        {2, "Mobile High", 1.0f, 60, 300},
    };
    for (const auto& r : rows) {
        // Set to 1 again for every row, so the 0 expected below has to come from this row's
        // ApplyPreset and not from an earlier one.
        QualitySettings::SetVSyncCount(1);
        GameQualitySettings::ApplyPreset(r.preset, false);
        // The level is compared by name through its index, so the table does not depend on where
        // "Mobile Low" sits in the list.
        EXPECT_EQ(QualitySettings::names()[QualitySettings::GetQualityLevel()], r.level);
        EXPECT_FLOAT_EQ(QualitySettings::renderScale(), r.renderScale);
        EXPECT_EQ(QualitySettings::targetFrameRate(), r.frameCap);
        EXPECT_EQ(QualitySettings::vSyncCount(), 0);
        EXPECT_EQ(GameQualitySettings::GetBattleUnitsPerSide(r.preset), r.unitsPerSide);
    }
    EXPECT_FALSE(Prefs::HasKey(GameQualitySettings::PrefKey));  // applied without saving
}

TEST_F(QualityTest, StoredPresetIsClampedAndReadAfresh) {
    // Nothing is stored yet, so this is the default: the highest preset, 2, with 300 units per
    // side.
    EXPECT_EQ(GameQualitySettings::CurrentPreset(), 2);
    EXPECT_EQ(GameQualitySettings::CurrentBattleUnitsPerSide(), 300);
    // Out-of-range values are written straight to Prefs: 7 reads as 2 and -3 reads as 0. Writing
    // between the reads also means that a value cached by the first call would fail here.
    Prefs::SetInt(GameQualitySettings::PrefKey, 7);
    EXPECT_EQ(GameQualitySettings::CurrentPreset(), 2);
    Prefs::SetInt(GameQualitySettings::PrefKey, -3);
    EXPECT_EQ(GameQualitySettings::CurrentPreset(), 0);
    EXPECT_EQ(GameQualitySettings::CurrentBattleUnitsPerSide(), 100);
    EXPECT_EQ(GameQualitySettings::GetBattleUnitsPerSide(-3), 100);
    // Clamping comes before saving, so asking for 5 stores 2.
    GameQualitySettings::ApplyPreset(5, true);
    EXPECT_EQ(Prefs::GetInt(GameQualitySettings::PrefKey), 2);
    Prefs::Reload();  // saved to disk, not only in memory
    EXPECT_EQ(Prefs::GetInt(GameQualitySettings::PrefKey), 2);
}

TEST_F(QualityTest, MissingLevelNamesFallBackToThePresetIndex) {
    // Neither name matches a preset's level, so preset 1 is used as an index instead, which is
    // valid in a list of two.
    QualitySettings::SetNames({"Fast", "Fancy"});
    LogCapture log;
    GameQualitySettings::ApplyPreset(1, false);
    EXPECT_TRUE(log.Contains("Quality profile 'Mobile Medium' was not found. Falling back to preset index 1.",
                             LogLevel::Warning));
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
    // Index 2 does not fit a list of one, so the level ends up at 0, the only index there is.
    QualitySettings::SetNames({"Only"});
    GameQualitySettings::ApplyPreset(2, false);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    QualitySettings::SetNames({});
    // The earlier calls left warnings in the log. Clearing it lets the count below show that an
    // empty name list gives level 0 without a warning.
    log.Clear();
    GameQualitySettings::ApplyPreset(2, false);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(QualityTest, DeviceSettingsApplyTheStoredPresetWithoutSaving) {
    // Preset 0 is the one with a frame cap of 30. The other two use 60, so the 30 below shows that
    // the stored preset was the one applied.
    Prefs::SetInt(GameQualitySettings::PrefKey, 0);
    // This and the portrait orientation are the opposite of what is expected later, so the checks
    // see a real change and not a starting value.
    Device::SetRunInBackground(true);
    Device::SetOrientation(ScreenOrientation::Portrait);
    // Adding the component is enough to apply everything: no frame runs before the checks.
    GameObject::Create("AndroidSettings")->AddComponent<AndroidSettings>();
    EXPECT_EQ(QualitySettings::targetFrameRate(), 30);
    EXPECT_FALSE(Device::runInBackground());
    EXPECT_EQ(Device::orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_TRUE(Device::autorotateToLandscapeLeft());
    EXPECT_TRUE(Device::autorotateToLandscapeRight());
    EXPECT_FALSE(Device::autorotateToPortrait());
    EXPECT_EQ(Screen::sleepTimeout(), Screen::NeverSleep);
}

// Gives each test its own InputManager. The state in Input is static, so it is cleared before and
// after a test, or a button left down by one would still be held in the next.
class InputSwitchTest : public CoreTest {
protected:
    InputManager* input = nullptr;
    void SetUp() override {
        CoreTest::SetUp();
        Input::ResetState();
        input = GameObject::Create("InputManager")->AddComponent<InputManager>();
        // Initialize is called by hand because the tests use the static PlayerActions and
        // UIActions straight after set-up, without running a frame.
        input->Initialize();
    }
    void TearDown() override {
        Input::ResetState();
        CoreTest::TearDown();
    }
    // Builds one event and passes it directly to Input::HandleEvent, without SDL's queue.
    // SDL_Event is a union, so only the member that fits the type is filled: motion for moves,
    // button for presses and releases.
    static void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        Input::HandleEvent(e);
    }
    // Counts how often MoveTo is performed during one full tap at (100, 100). The frames after the
    // press and after the release let each be processed on its own, so they are not merged into
    // one update.
    int TapAndCountMoveTo() {
        int performed = 0;
        InputAction* moveTo = input->inputSystemActions()->FindAction("Player/MoveTo");
        int id = moveTo->performed.Add([&](const InputActionContext&) { ++performed; });
        Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
        Frames(2);
        Mouse(SDL_MOUSEBUTTONUP, 100, 100);
        Frames(2);
        // The callback holds a reference to the local counter, so it has to be removed before this
        // method returns.
        moveTo->performed.Remove(id);
        return performed;
    }
};

TEST_F(InputSwitchTest, MapsAreCachedAndEnabled) {
    ASSERT_NE(InputManager::PlayerActions(), nullptr);
    ASSERT_NE(InputManager::UIActions(), nullptr);
    EXPECT_EQ(InputManager::PlayerActions()->name(), "Player");
    EXPECT_EQ(InputManager::UIActions()->name(), "UI");
    EXPECT_TRUE(InputManager::PlayerActions()->enabled());
    EXPECT_TRUE(InputManager::UIActions()->enabled());
}

TEST_F(InputSwitchTest, TogglingPlayerActionsStopsMapTapsButLeavesTheUi) {
    EXPECT_EQ(TapAndCountMoveTo(), 2);  // performed on press and again on release
    LogCapture log;
    // Only the player map goes off: the same tap now counts 0, while the UI map stays enabled.
    // Switching it back on restores the first count of 2.
    InputManager::TogglePlayerActions(false);
    EXPECT_TRUE(log.Contains("PlayerActions disabled", LogLevel::Info));
    EXPECT_EQ(TapAndCountMoveTo(), 0);
    EXPECT_TRUE(InputManager::UIActions()->enabled());
    InputManager::TogglePlayerActions(true);
    EXPECT_TRUE(log.Contains("PlayerActions enabled", LogLevel::Info));
    EXPECT_EQ(TapAndCountMoveTo(), 2);
}

TEST_F(InputSwitchTest, DisableAndEnableSwitchEveryMap) {
    // Unlike TogglePlayerActions, this reaches the UI map as well.
    InputManager::Disable();
    EXPECT_FALSE(InputManager::PlayerActions()->enabled());
    EXPECT_FALSE(InputManager::UIActions()->enabled());
    InputManager::Enable();
    EXPECT_TRUE(InputManager::PlayerActions()->enabled());
    EXPECT_TRUE(InputManager::UIActions()->enabled());
}

TEST_F(InputSwitchTest, PointerOverUiNeedsAGraphicUnderThePoint) {
    // Screen and canvas share one size, so the centre is (640, 360). The 200 by 200 panel there
    // reaches 100 to each side, far from the corner point.
    Screen::SetSize(1280, 720);
    const Vector2 centre{640, 360}, corner{20, 20};
    EXPECT_FALSE(InputManager::IsPointerOverUI(centre));  // no event system yet

    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1280, 720});
    UiFactory::CreateEventSystem()->readInputModule = false;
    Image* panel = UiFactory::CreateImage("Panel", canvas->rectTransform(), {200, 200});
    EXPECT_TRUE(InputManager::IsPointerOverUI(centre));
    EXPECT_FALSE(InputManager::IsPointerOverUI(corner));

    panel->raycastTarget = false;  // a see-through object that takes no hits
    EXPECT_FALSE(InputManager::IsPointerOverUI(centre));

    // A tappable world object under the point is not UI.
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    // The camera sits in front of the world origin, so the settlement's 2 by 2 collider lies under
    // the centre of the screen.
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<Camera>();
    cam->AddComponent<Physics2DRaycaster>();
    GameObject::Create("Settlement")->AddComponent<BoxCollider2D>(Vector2{2, 2});
    // No frame runs after the collider is created, so its transform is synchronised by hand before
    // the raycast.
    Physics2D::SyncTransforms();
    std::vector<RaycastResult> hits;
    EventSystem::current()->RaycastAll(centre, hits);
    // The raycast must really hit the settlement first. Otherwise the false below could come from
    // a miss and would not show that world objects are left out.
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->name, "Settlement");
    EXPECT_FALSE(InputManager::IsPointerOverUI(centre));
}

// Walks TakesPress through a series of clicks and then through a sliding panel. A press on a
// graphic is taken, and so is a quick one nearby soon after it, even when the graphic has gone.
TEST_F(InputSwitchTest, TheInterfaceTakesPressesOverItWhilePanelsSlideAndFastClicksAfterThose) {
    Screen::SetSize(1280, 720);
    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1280, 720});
    UiFactory::CreateEventSystem()->readInputModule = false;
    Image* button = UiFactory::CreateImage("Button", canvas->rectTransform(), {200, 200});
    auto* popup = button->gameObject()->AddComponent<PopupImage>();
    Frames(2);
    popup->ShowPopup();
    // Long enough for the opening slide to finish, so the table below is judged without a
    // transition.
    Frames(40);
    // With a half width of 100, the button covers "beside" at 50 from its centre but not "far" at
    // 150.
    const Vector2 centre{640, 360}, beside{640 + 50, 360}, far{640 + 150, 360}, corner{20, 20};
    // Switches the object off at once, without the slide HidePopup would start, so later answers
    // depend on the click series alone.
    auto gone = [&] { button->gameObject()->SetActive(false); };
    auto back = [&] { button->gameObject()->SetActive(true); };
    // One press in the series: an optional action first, then a wait counted from the previous
    // step, then the point and the expected answer.
    struct Step {
        const char* what;
        std::function<void()> before;
        float waitSeconds;
        Vector2 at;
        bool taken;
    };
    // The rows are one sequence and cannot be reordered. Fast clicks at 0.1 and 0.2 seconds extend
    // the series begun on the button, 0.4 seconds ends it, and after that even a click 0.1 seconds
    // later is not taken. Nearness counts too: 150 away is refused after just 0.1 seconds.
    const std::vector<Step> steps = {
        {"on the button", back, 0.5f, centre, true},
        {"a fast click where the button was", gone, 0.1f, centre, true},
        {"and a third one close by", nullptr, 0.2f, beside, true},
        {"a slow click there", nullptr, 0.4f, centre, false},
        {"a map press breaks a series", nullptr, 0.1f, centre, false},
        {"on the button again", back, 0.5f, centre, true},
        {"a fast click far from it", gone, 0.1f, far, false},
        {"on the map", nullptr, 0.5f, corner, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before) step.before();
        // Turns seconds into frames at 60 per second, rounded, so 0.1 becomes 6 and 0.4 becomes
        // 24. At least one frame passes, because a second question in the same frame counts as the
        // same press.
        Frames(std::max(1, static_cast<int>(step.waitSeconds * 60 + 0.5f)));
        EXPECT_EQ(InputManager::TakesPress(step.at), step.taken);
        // Asking must not count as another click, or two callers in one frame could get different
        // answers.
        EXPECT_EQ(InputManager::TakesPress(step.at), step.taken) << "the same press asked again in its frame";
    }

    // While a panel slides, presses anywhere are the interface's.
    back();
    Frames(40);
    EXPECT_FALSE(InputManager::IsInterfaceInTransition());
    popup->HidePopup(false);
    Frames(2);
    EXPECT_TRUE(InputManager::IsInterfaceInTransition());
    // No graphic lies under the corner, so only the running slide can make this press the
    // interface's. Once it ends, the same point is refused again.
    EXPECT_TRUE(InputManager::TakesPress(corner));
    Frames(40);
    EXPECT_FALSE(InputManager::IsInterfaceInTransition());
    EXPECT_FALSE(InputManager::TakesPress(corner));
}

}  // namespace
}  // namespace vask::test
