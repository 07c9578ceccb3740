// The script verbs, the state line and the runner.
#include "app/ScriptRunner.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementIds.h"
#include "campaign/WorldDefinitionSO.h"
#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "core/ui/PopupImage.h"
#include "economy/AdManager.h"
#include "engine/input/InputActions.h"
#include "engine/input/SyntheticInput.h"
#include "engine/platform/AppControl.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/AdCard.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "map/CameraController.h"
#include "map/PlayerController.h"
#include "engine/platform/Prefs.h"
#include "meta/TutorialController.h"
#include "meta/TutorialProgress.h"
#include "meta/MainMenuManager.h"
#include "meta/WorldCompletionService.h"
#include "meta/WorldSwitchService.h"
#include "meta/WorldUnlockService.h"

namespace vask {

namespace {
using Json = nlohmann::ordered_json;
constexpr double HeadlessFramesPerSecond = 60;

// ---- argument checks ------------------------------------------------------------------------------

bool ParseNumber(const std::string& text, double& out) {
    // from_chars takes no leading blank or plus sign, and p == end refuses trailing text: "1.5"
    // passes, "1.5x" and "+1.5" do not. The isfinite test is needed because "inf" and "nan" parse
    // without an error.
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// The message on a mismatch is built from the verb's own row in the table, so s.verb must be set
// before an argument check runs, as ParseScript does.
bool Count(ScriptStep& s, size_t n, std::string& error) {
    if (s.args.size() == n) return true;
    error = std::string(s.verb->name) + (n == 0 ? " takes no arguments" : std::string(" needs ") + s.verb->arguments);
    return false;
}

// Keeps the verbs without arguments strict: "pause now" stops the whole script from loading
// instead of dropping the extra word.
bool NoArguments(ScriptStep& s, std::string& error) { return Count(s, 0, error); }

// The text is stored as it stands. Whether the file can be written or the settlement exists shows
// only when the verb runs.
bool OneText(ScriptStep& s, std::string& error) {
    if (!Count(s, 1, error)) return false;
    s.text = s.args[0];
    return true;
}

// A UI path, whose object names may hold spaces ("Shop Button"): the words joined by one space.
bool UiPath(ScriptStep& s, std::string& error) {
    // With no words at all this Count is sure to fail, and it writes the usual "needs PATH"
    // message.
    if (s.args.empty()) return Count(s, 1, error);
    s.text = s.args[0];
    // The blanks between unquoted words are already gone, so several in a row become one here. An
    // object name with two blanks together has to be quoted.
    for (size_t i = 1; i < s.args.size(); ++i) s.text += " " + s.args[i];
    return true;
}

// A world id as worlds are named: the id picks a packaged record, so nothing else may pass.
bool WorldIdArgument(ScriptStep& s, std::string& error) {
    if (!Count(s, 1, error)) return false;
    if (!SettlementData::SettlementIds::IsValid(s.args[0])) {
        error = std::string(s.verb->name) + ": \"" + s.args[0] + "\" is not a world id (lower case a-z 0-9 - . _)";
        return false;
    }
    s.text = s.args[0];
    return true;
}

// Only the form of the numbers is checked here. Whether the point lies on the screen depends on
// the window and the camera, so RunTap and RunTapWorld test that when their turn comes.
bool Point(ScriptStep& s, std::string& error) {
    if (!Count(s, 2, error)) return false;
    double x, y;
    if (!ParseNumber(s.args[0], x) || !ParseNumber(s.args[1], y)) {
        error = std::string(s.verb->name) + " needs two numbers, not \"" + s.args[0] + " " + s.args[1] + "\"";
        return false;
    }
    s.point = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// Zero is allowed: RunSeconds is then done on its first call, and the next verb runs in the same
// frame.
bool Seconds(ScriptStep& s, std::string& error) {
    if (!Count(s, 1, error)) return false;
    if (!ParseNumber(s.args[0], s.number) || s.number < 0) {
        error = "seconds needs a number of seconds of 0 or more, not \"" + s.args[0] + "\"";
        return false;
    }
    return true;
}

bool Frames(ScriptStep& s, std::string& error) {
    if (!Count(s, 1, error)) return false;
    long long n = -1;
    const std::string& a = s.args[0];
    // Read as an integer, so "2.5" is refused at its point and a number too large for long long by
    // ec. The count then travels in number, a double, which holds whole numbers exactly up to
    // 2^53.
    auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
    if (ec != std::errc() || p != a.data() + a.size() || n < 0) {
        error = "frames needs a whole number of frames, not \"" + a + "\"";
        return false;
    }
    s.number = static_cast<double>(n);
    return true;
}

// The range 1 to 17 also stands in the message below and in the verb's help text, so the three
// have to change together.
bool TutorialStepNumber(ScriptStep& s, std::string& error) {
    if (!Count(s, 1, error)) return false;
    int n = 0;
    const std::string& a = s.args[0];
    auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
    if (ec != std::errc() || p != a.data() + a.size() || n < 1 || n > 17) {
        error = "tutorial-step needs a step from 1 to 17, not \"" + a + "\"";
        return false;
    }
    s.number = n;
    return true;
}

// The second argument is the value, so the path has to be a single word here: names with blanks
// need quotes, unlike in tap-ui. The value is not compared with the slider's range, which is known
// only at run time.
bool SliderArgs(ScriptStep& s, std::string& error) {
    if (!Count(s, 2, error)) return false;
    s.text = s.args[0];
    if (!ParseNumber(s.args[1], s.number)) {
        error = "slider needs a number for its value, not \"" + s.args[1] + "\"";
        return false;
    }
    return true;
}

// Only the lower bound can be checked while the script loads. RunDropdown compares the index with
// the number of options once the control is found.
bool DropdownArgs(ScriptStep& s, std::string& error) {
    if (!Count(s, 2, error)) return false;
    s.text = s.args[0];
    const std::string& a = s.args[1];
    int index = -1;
    auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), index);
    if (ec != std::errc() || p != a.data() + a.size() || index < 0) {
        error = "dropdown needs an option index of 0 or more, not \"" + a + "\"";
        return false;
    }
    s.number = index;
    return true;
}

// ad: a reason by its member name and a whole amount.
bool AdArgs(ScriptStep& s, std::string& error) {
    if (!Count(s, 2, error)) return false;
    int reason = -1;
    // Walks the enum by value up to UnlockWorld, so a reason added after that one would be refused
    // until this bound moves. The name must match AdReasonName exactly.
    for (int r = 0; r <= static_cast<int>(AdReason::UnlockWorld); ++r)
        if (s.args[0] == AdReasonName(static_cast<AdReason>(r))) reason = r;
    int amount = 0;
    const std::string& a = s.args[1];
    auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), amount);
    if (reason < 0 || ec != std::errc() || p != a.data() + a.size()) {
        error = "ad needs a reason (None, FreeGems, FreeEnergy, BattleTripleReward, BAttleRecoverLossReward, "
                "UnlockWorld) and a whole amount, not \"" + s.args[0] + " " + a + "\"";
        return false;
    }
    // The reason travels in number and the amount in ticks. RunAd casts both back, so the two
    // functions have to agree on this.
    s.number = reason;
    s.ticks = amount;
    return true;
}

bool Clock(ScriptStep& s, std::string& error) {
    if (!Count(s, 1, error)) return false;
    const std::string& a = s.args[0];
    // Three characters make the shortest step: the plus, a digit and the unit. Text that enters
    // this branch with a bad number or unit goes on to the error and is not tried as a date.
    if (a.starts_with("+") && a.size() >= 3) {
        double amount;
        static constexpr std::pair<char, int64_t> units[] = {
            {'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}};
        // substr drops the plus and the unit: "+1.5h" leaves "1.5", and 1.5 times 3600 is 5400
        // seconds, which are then turned into ticks. A negative amount such as "+-1d" is refused,
        // so a step cannot move the clock back.
        for (auto [unit, seconds] : units)
            if (a.back() == unit && ParseNumber(a.substr(1, a.size() - 2), amount) && amount >= 0) {
                s.relative = true;
                s.ticks = std::llround(amount * static_cast<double>(seconds) * WallClock::TicksPerSecond);
                return true;
            }
    } else if (auto t = WallClock::ParseIso8601(a)) {
        s.ticks = *t;
        return true;
    }
    error = "clock needs a UTC time in ISO 8601 ending in Z, or a step such as +5d (s, m, h or d), not \"" + a + "\"";
    return false;
}

// ---- run-time helpers -----------------------------------------------------------------------------

// Every active UI object whose name, and the names of its parents above it, end with the path.
std::vector<GameObject*> FindUiObjects(std::string_view path) {
    // Empty parts are dropped, so "/Map HUD//Close" is the same path as "Map HUD/Close". A path
    // with no names in it finds nothing.
    std::vector<std::string_view> names;
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    std::vector<GameObject*> found;
    if (names.empty()) return found;
    for (GameObject* go : Engine::Objects()) {
        // The last name of the path must be the object's own; the loop below compares the earlier
        // ones with its parents.
        if (!go || go->isDestroying() || !go->activeInHierarchy() || go->name != names.back()) continue;
        // The callers count on this test: UiCentre uses the RectTransform without checking for it.
        if (!go->GetComponent<RectTransform>()) continue;
        Transform* t = go->transform().parent();
        bool match = true;
        // i counts down from the name before the last while t climbs one parent a turn. For "Map
        // HUD/Panel/Close" the parent must be Panel and the parent above it Map HUD; what lies
        // higher is not compared. A path longer than the chain of parents ends at a null t and
        // does not match.
        for (size_t i = names.size() - 1; i-- > 0; t = t->parent())
            if (!t || t->gameObject()->name != names[i]) {
                match = false;
                break;
            }
        if (match) found.push_back(go);
    }
    return found;
}

// Both ends count: a finger can touch the last pixel of the screen.
bool OnScreen(Vector2 p) {
    return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(Screen::width()) &&
           p.y <= static_cast<float>(Screen::height());
}

std::string OffScreen(Vector2 p) {
    return fmt::format("{:g} {:g} is off the screen ({} x {})", p.x, p.y, Screen::width(), Screen::height());
}

// Takes the middle of the line between the opposite corners 0 and 2. The object must have a
// RectTransform. The result is used as a screen point in pixels, with no camera in between.
Vector2 UiCentre(const GameObject& go) {
    auto corners = go.GetComponent<RectTransform>()->GetWorldCorners();
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// Why a player could not tap the object at its centre; empty when one could. A closed popup slides
// off the screen but stays active, so its controls are still found by name.
std::string WhyNotTappable(const GameObject& go, const std::string& path) {
    // The checks run from the most telling reason to the most general one. A control in a closed
    // popup may also lie off the screen, and naming the popup explains more than its position
    // would.
    const std::string named = "\"" + path + "\"";
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (PopupImage* popup = t->gameObject()->GetComponent<PopupImage>(); popup && !popup->IsShown())
            return named + " is in the closed popup \"" + t->gameObject()->name + "\"";
    Vector2 centre = UiCentre(go);
    if (!OnScreen(centre)) return fmt::format("{} is off the screen (its centre at {:g}, {:g})", named, centre.x, centre.y);
    // An object without a Selectable passes this test, so tap-ui can also aim at UI objects that
    // are not controls.
    if (Selectable* control = go.GetComponent<Selectable>(); control && !control->IsInteractable())
        return named + " is not interactable";
    EventSystem* events = EventSystem::current();
    if (!events) return "there is no event system to take a tap on " + named;
    std::vector<RaycastResult> hits;
    events->RaycastAll(centre, hits);
    // Hits are taken as sorted front to back: only the first one decides who would get the tap.
    if (hits.empty() || !hits.front().gameObject) return named + " takes no tap at its centre";
    GameObject* front = hits.front().gameObject;
    // The front hit may be a child of the wanted object, such as the label on a button. Climbing
    // from the hit up to go accepts that case; a hit that does not lie under go covers it.
    for (const Transform* t = &front->transform(); t; t = t->parent())
        if (t->gameObject() == &go) return {};
    return named + " is covered by \"" + front->name + "\" at its centre";
}

// The first of the active UI objects the step's path names that holds the control T and that a
// player could tap. Without one the verb fails, with why the first of them could not be tapped.
template <class T>
T* TappableUi(const ScriptStep& s, ScriptRun& run, const char* missing) {
    Canvas::ForceUpdateCanvases();  // positions as this frame's layout will draw them
    std::string why;
    for (GameObject* go : FindUiObjects(s.text)) {
        T* control = go->GetComponent<T>();
        // An object without the control leaves no reason behind. When no match has a T, why stays
        // empty and the message uses the caller's missing text with the path.
        if (!control) continue;
        std::string reason = WhyNotTappable(*go, s.text);
        if (reason.empty()) return control;
        if (why.empty()) why = std::move(reason);
    }
    run.Fail(std::string(s.verb->name) + ": " + (why.empty() ? missing + (" \"" + s.text + "\"") : why));
    return nullptr;
}

Camera* MainCamera() {
    // The camera controller's own camera comes first. Camera::main stands in when there is no
    // controller or its camera is unset, and the callers still have to check for null.
    if (CameraController* c = CameraController::Instance())
        if (Camera* cam = c->mainCamera.get()) return cam;
    return Camera::main();
}

// Down on the first call, up a frame later, and done once the up has been seen.
VerbResult TapAt(ScriptStep& s, Vector2 screen) {
    // BeforeFrame raises calls ahead of each call, so 1 is the first. A tap begun before frame N
    // goes down then, comes up before frame N+1, and lets the script go on before frame N+2. The
    // engine step in between is what lets the UI and the game see the down and the up as separate
    // events.
    if (s.calls == 1) {
        SyntheticInput::PointerDown(screen);
        return VerbResult::Wait;
    }
    if (s.calls == 2) {
        SyntheticInput::PointerUp(screen);
        return VerbResult::Wait;
    }
    return VerbResult::Done;
}

// ---- the verbs ------------------------------------------------------------------------------------

VerbResult RunSeconds(ScriptStep& s, ScriptRun&) {
    // The start is taken on the first call and not when the script loads, so the wait counts from
    // this step's own turn.
    if (s.calls == 1) s.startTime = Time::unscaledTime();
    // A little slack: 60 frames of 1/60 s add up to a hair under or over 1 s.
    return Time::unscaledTime() - s.startTime + 1e-6 >= s.number ? VerbResult::Done : VerbResult::Wait;
}

VerbResult RunFrames(ScriptStep& s, ScriptRun&) {
    // With N = 2 and a first call at frame 100, the verb waits at 100 and 101 and is done at 102.
    // N = 0 is done at once.
    if (s.calls == 1) s.startFrame = Time::frameCount();
    return Time::frameCount() - s.startFrame >= static_cast<int64_t>(s.number) ? VerbResult::Done : VerbResult::Wait;
}

// Waits for the tutorial to reach a step; its steps wait on battles and typing, whose lengths vary.
VerbResult RunTutorialStep(ScriptStep& s, ScriptRun& run) {
    // Keeps a run from waiting forever on a tutorial that is stuck. The failure message below
    // repeats the number.
    constexpr double Limit = 180;  // seconds of unscaled time
    if (s.calls == 1) s.startTime = Time::unscaledTime();
    TutorialController* c = Engine::FindObjectOfType<TutorialController>(true);
    // A step already passed counts as reached, and this comes before the test for an ended
    // tutorial: when currentStep reads 9, a wait for step 5 succeeds even if the tutorial has
    // closed.
    if (c && c->currentStep() >= static_cast<int>(s.number)) return VerbResult::Done;
    // Without a controller neither this test nor the one above applies, and the verb waits on
    // until the time limit.
    if (c && (c->wasClosed() || std::string_view(c->StateName()) == "aborted")) {
        run.Fail("tutorial-step: the tutorial ended (" + std::string(c->StateName()) + ") before step " + s.args[0]);
        return VerbResult::Failed;
    }
    if (Time::unscaledTime() - s.startTime > Limit) {
        run.Fail("tutorial-step: step " + s.args[0] + " did not come within 180 s");
        return VerbResult::Failed;
    }
    return VerbResult::Wait;
}

// A finger touches only the screen; beyond it lie the popups that slid away.
VerbResult RunTap(ScriptStep& s, ScriptRun& run) {
    // Tested on the first call only. Once the pointer is down, the later calls have to send the
    // matching up.
    if (s.calls == 1 && !OnScreen(s.point)) {
        run.Fail("tap: " + OffScreen(s.point));
        return VerbResult::Failed;
    }
    return TapAt(s, s.point);
}

// The map point is turned into a screen point once, on the first call. Down and up then land on
// the same pixel even if the camera moves between them; a second conversion could turn the tap
// into a drag.
VerbResult RunTapWorld(ScriptStep& s, ScriptRun& run) {
    if (s.calls == 1) {
        Camera* camera = MainCamera();
        if (!camera) {
            run.Fail("tap-world: there is no main camera");
            return VerbResult::Failed;
        }
        // The map lies in the plane z = 0, and the two numbers of the step are its x and y.
        Vector3 screen = camera->WorldToScreenPoint({s.point.x, s.point.y, 0});
        if (!OnScreen({screen.x, screen.y})) {
            run.Fail("tap-world: the map point " + s.args[0] + " " + s.args[1] + " lies at " +
                     OffScreen({screen.x, screen.y}));
            return VerbResult::Failed;
        }
        s.startTime = screen.x;  // the screen point, kept for the up
        s.number = screen.y;
    }
    return TapAt(s, {static_cast<float>(s.startTime), static_cast<float>(s.number)});
}

VerbResult RunTapUi(ScriptStep& s, ScriptRun& run) {
    if (s.calls == 1) {
        // FindUiObjects returns only objects with a RectTransform, so asking for that type accepts
        // each object the path names, not just buttons.
        RectTransform* target = TappableUi<RectTransform>(s, run, "no active UI object");
        if (!target) return VerbResult::Failed;
        // The centre is kept for the up. The object is not looked up again, so it may move, close
        // or be destroyed once the down has been sent.
        s.point = UiCentre(*target->gameObject());
    }
    return TapAt(s, s.point);
}

VerbResult RunSlider(ScriptStep& s, ScriptRun& run) {
    // The value is set in a single call without a pointer, yet TappableUi still demands that the
    // slider can be reached: a covered or disabled one fails the verb, as it would stop a player.
    Slider* slider = TappableUi<Slider>(s, run, "no active slider");
    if (!slider) return VerbResult::Failed;
    // As a drag sets it: clamped, rounded when whole numbers, with its change event.
    slider->SetValue(static_cast<float>(s.number));
    return VerbResult::Done;
}

VerbResult RunDropdown(ScriptStep& s, ScriptRun& run) {
    Dropdown* dropdown = TappableUi<Dropdown>(s, run, "no active drop-down");
    if (!dropdown) return VerbResult::Failed;
    // The options are counted now because the list belongs to the running game. With 3 options the
    // indexes 0 to 2 pass and 3 is refused.
    int index = static_cast<int>(s.number), count = static_cast<int>(dropdown->options().size());
    if (index >= count) {
        run.Fail("dropdown: \"" + s.text + "\" has " + std::to_string(count) + " options, no option " +
                 std::to_string(index));
        return VerbResult::Failed;
    }
    // As a tap on that option of the opened list: picked with its change event, the list closed.
    dropdown->SetValue(index);
    dropdown->Hide();
    return VerbResult::Done;
}

VerbResult RunClock(ScriptStep& s, ScriptRun&) {
    // Both calls set the wall clock at once, so a verb that follows in the same frame already sees
    // the new time.
    if (s.relative)
        ScriptClock::Instance().Advance(s.ticks);
    else
        ScriptClock::Instance().SetUtc(s.ticks);
    return VerbResult::Done;
}

// pause, resume, focus-lost and focus: what the platform tells the app.
template <void (*Send)(bool), bool Value>
VerbResult RunAppEvent(ScriptStep&, ScriptRun&) {
    // Function and value are template arguments, so each pairing in the verb table is a plain
    // function with the signature the table needs.
    Send(Value);
    return VerbResult::Done;
}

VerbResult RunScreenshot(ScriptStep& s, ScriptRun& run) {
    if (run.headless()) {
        run.Fail("screenshot: a headless run draws nothing; run with a window or SDL_VIDEODRIVER=offscreen");
        return VerbResult::Failed;
    }
    // The first call only asks for the picture. The frame has to be stepped and presented first;
    // then AfterPresent writes the file and stores the result that the second call reads. The old
    // result is cleared before that, or the outcome of an earlier screenshot would be taken for
    // this one.
    if (s.calls == 1) {
        run.ClearScreenshotResult();
        run.RequestScreenshot(s.text);
        return VerbResult::Wait;
    }
    auto result = run.screenshotResult();
    if (!result) return VerbResult::Wait;
    if (!*result) {
        run.Fail("screenshot: " + s.text + " could not be written");
        return VerbResult::Failed;
    }
    return VerbResult::Done;
}

// For a script that runs both ways: with a window it shoots, headless it goes on.
VerbResult RunScreenshotIfWindow(ScriptStep& s, ScriptRun& run) {
    // The same step is handed on, with its call count, which RunScreenshot needs to tell the
    // request from the reading of the result.
    return run.headless() ? VerbResult::Done : RunScreenshot(s, run);
}

VerbResult RunState(ScriptStep&, ScriptRun& run) {
    // The line is built before the frame is stepped. It shows the game as the previous frame left
    // it, together with what earlier verbs changed in this same call of BeforeFrame.
    run.PrintLine(ScriptStateLine());
    return VerbResult::Done;
}

VerbResult RunStartWorld(ScriptStep& s, ScriptRun& run) {
    MainMenuManager* menu = SingletonService::TryGet<MainMenuManager>();
    WorldSwitchService* worlds = WorldSwitchService::Current();
    // Both are needed: the menu starts the world, and the switch service shows whether it did.
    if (!menu || !worlds) {
        run.Fail("start-world: there is no main menu");
        return VerbResult::Failed;
    }
    // A switch still running (the start-up's own) ends first; one switch runs at a time.
    if (worlds->IsSwitching()) return VerbResult::Wait;
    // The argument check looked only at the form of the id. Whether such a world is packaged is
    // found out here.
    const WorldDefinitionSO* definition = WorldDefinitionSO::Load(std::string(WorldDefinitionsFolder) + "/" + s.text);
    if (!definition) {
        run.Fail("start-world: no packaged world \"" + std::string(WorldDefinitionsFolder) + "/" + s.text + "\"");
        return VerbResult::Failed;
    }
    // As Play on the world's card: a locked world is refused.
    WorldDefinitionRuntime world = definition->ToRuntime();
    menu->StartWorld(&world);
    // No switch was running before the call, as the wait above made sure, so one that runs now was
    // begun by StartWorld. If none runs, the menu refused.
    if (!worlds->IsSwitching()) {
        run.Fail("start-world: the menu did not start \"" + s.text + "\" (locked, or an unlock is running)");
        return VerbResult::Failed;
    }
    // Done means that the switch has begun, not that the world is loaded. A later verb that needs
    // the world has to wait for it, as open-market does.
    return VerbResult::Done;
}

VerbResult RunMainMenu(ScriptStep&, ScriptRun& run) {
    MainMenuManager* menu = SingletonService::TryGet<MainMenuManager>();
    if (!menu) {
        run.Fail("main-menu: there is no main menu");
        return VerbResult::Failed;
    }
    // Asked again each frame for as long as the switch lasts; this wait has no time limit of its
    // own.
    if (WorldSwitchStatus::IsSwitching()) return VerbResult::Wait;
    if (!menu->ShowMainMenuFromGame()) {
        run.Fail("main-menu: the game stays (a tutorial or a battle runs; see the log)");
        return VerbResult::Failed;
    }
    return VerbResult::Done;
}

VerbResult RunAdCard(ScriptStep&, ScriptRun&) {
    // The callback is empty, so nothing here follows the closing of the card and the script goes
    // straight on.
    AdCard::Show({});
    return VerbResult::Done;
}

VerbResult RunAd(ScriptStep& s, ScriptRun&) {
    // The request is raised and the verb is done in the same call. A script that wants to see the
    // outcome has to wait with seconds or frames and then print the state.
    if (EventBusService::RequestRewardedAd.HasHandlers())
        EventBusService::RequestRewardedAd.Raise(static_cast<AdReason>(s.number), static_cast<int>(s.ticks));
    return VerbResult::Done;
}

// As the settlement panel's Trade does, once the start-up's world has loaded.
VerbResult RunOpenMarket(ScriptStep& s, ScriptRun& run) {
    // Looking earlier could fail the script over a settlement that is still about to appear. Once
    // a world is loaded and no switch runs, a missing id is a real failure.
    if (WorldSwitchStatus::IsSwitching() || !WorldSwitchStatus::HasLoadedWorld()) return VerbResult::Wait;
    for (SettlementController* settlement : Engine::FindObjectsOfType<SettlementController>())
        if (settlement->SettlementId() == s.text) {
            EventBusService::OnCityMarketOpened.Raise(settlement);
            return VerbResult::Done;
        }
    run.Fail("open-market: no settlement \"" + s.text + "\" on the map");
    return VerbResult::Failed;
}

VerbResult RunQuit(ScriptStep&, ScriptRun& run) {
    // Finish also marks the run as finished, and BeforeFrame then leaves without running the steps
    // after this one.
    run.Finish();
    return VerbResult::Done;
}

// ---- state members --------------------------------------------------------------------------------

// Positions and sizes to a tenth of a thousandth, so the lines read as the numbers they are.
double Short(double v) { return std::round(v * 1e4) / 1e4; }

// Short turns 1.23456 into 1.2346. The pair is returned as an object so that callers can add
// members of their own behind x and y, and ordered_json keeps them in that order.
Json Vector(float x, float y) { return Json{{"x", Short(x)}, {"y", Short(y)}}; }

Json PartyState() {
    PlayerController* party = Engine::FindObjectOfType<PlayerController>();
    // Null instead of an empty object tells a reader that there is no party, while the member
    // itself stays on the line. The camera, completion and tutorial members do the same.
    if (!party) return nullptr;
    Vector3 p = party->transform().position();
    Json j = Vector(p.x, p.y);
    j["moving"] = party->IsMoving();
    return j;
}

Json CameraState() {
    Camera* camera = MainCamera();
    if (!camera) return nullptr;
    Vector3 p = camera->transform().position();
    Json j = Vector(p.x, p.y);
    j["size"] = Short(camera->orthographicSize);
    return j;
}

Json Completion() {
    WorldCompletionService* service = WorldCompletionService::Current();
    if (!service) return nullptr;
    const WorldCompletionSave& record = service->ActiveWorldRecord();
    return Json{{"completed", record.completed}, {"completionShown", record.completionShown}};
}

// The tutorial's state, step and flags, the stored "FirstLaunch" (null when unset) and its squad.
Json TutorialState() {
    TutorialController* c = Engine::FindObjectOfType<TutorialController>(true);
    if (!c) return nullptr;
    Json j{{"state", c->StateName()}, {"step", c->currentStep()}};
    // HasKey is asked first, so the default of 1 given to GetInt does not show up as if it were
    // stored.
    j["firstLaunch"] = Prefs::HasKey(TutorialProgress::PrefKey) ? Json(Prefs::GetInt(TutorialProgress::PrefKey, 1)) : Json();
    Json flags = Json::object();
    // The first entry spells out std::pair so that the type of the whole list can be deduced from
    // it. A flag added to the controller appears in the state only once it is listed here too.
    for (auto [name, value] : {std::pair{"firstBattleCompleted", c->firstBattleCompleted},
                               {"settlementStepStarted", c->settlementStepStarted},
                               {"settlementInteractionHandled", c->settlementInteractionHandled},
                               {"unitCardBuyHandled", c->unitCardBuyHandled},
                               {"unitSliderBuyHandled", c->unitSliderBuyHandled},
                               {"suppliesButtonHandled", c->suppliesButtonHandled},
                               {"suppliesBuyHandled", c->suppliesBuyHandled},
                               {"closeButtonHandled", c->closeButtonHandled}, {"attackHandled", c->attackHandled},
                               {"settlementBattleStarted", c->settlementBattleStarted},
                               {"settlementBattleCompleted", c->settlementBattleCompleted}})
        flags[name] = value;
    j["flags"] = flags;
    // The squad may be missing while the tutorial exists, so it gets a null of its own.
    if (GameObject* squad = c->tutorialNPCSquad.get()) {
        Vector3 p = squad->transform().position();
        j["squad"] = Vector(p.x, p.y);
        j["squad"]["active"] = squad->activeInHierarchy();
    } else {
        j["squad"] = nullptr;
    }
    return j;
}

// The player's stacks in army order.
Json Army() {
    Json j = Json::array();
    GameManager* gm = GameManager::Current();
    // Without a game manager or a player garrison the result is an empty array, not null. Empty
    // slots are skipped as well, so an index in the array need not be the slot in the army.
    Garrison* army = gm ? gm->GetGarrison(gm->PlayerGarrisonId()) : nullptr;
    if (army)
        for (const GarrisonUnitPtr& stack : army->GetGarrisonUnits())
            if (stack)
                j.push_back(Json{{"class", std::string(UnitClassName(stack->unitClassEnum))},
                                 {"level", stack->UnitLevel()},
                                 {"count", stack->unitCount},
                                 {"xp", stack->unitExp}});
    return j;
}

Json Balances() {
    Json j = Json::object();
    SingletonService* registry = SingletonService::Current();
    // Without a registry or a game manager the object stays empty.
    if (GameManager* gm = registry ? registry->Get<GameManager>() : nullptr)
        for (const auto& [id, amount] : gm->_balances) j[id] = amount;
    return j;
}
}  // namespace

// Each row joins the check made while the script loads with the function run frame by frame. The
// arguments text serves both the usage and the message of Count. Script steps keep pointers to
// these rows, so the table has to stay a static that is built once and not changed afterwards.
const std::vector<ScriptVerb>& ScriptVerbs() {
    static const std::vector<ScriptVerb> verbs = {
        {"seconds", "S", "wait S seconds of unscaled time (headless: 60 frames a second)", Seconds, RunSeconds},
        {"frames", "N", "wait N frames", Frames, RunFrames},
        {"tutorial-step", "N", "wait until the tutorial has reached step N (1 to 17; fails when it ends first)", TutorialStepNumber,
         RunTutorialStep},
        {"tap", "X Y", "tap the screen pixel X Y (from the bottom left): down, then up a frame later", Point, RunTap},
        {"tap-world", "X Y", "tap the map point X Y, through the main camera", Point, RunTapWorld},
        {"tap-ui", "PATH", "tap the centre of the first UI object named PATH (names joined by /) that a player could tap",
         UiPath, RunTapUi},
        {"slider", "PATH VALUE", "set the slider PATH to VALUE, as a drag would", SliderArgs, RunSlider},
        {"dropdown", "PATH INDEX", "pick option INDEX (from 0) of the drop-down PATH, as a tap would", DropdownArgs,
         RunDropdown},
        {"clock", "UTC|+Nu", "set the wall clock (ISO 8601 ending in Z) or move it on (+5d; s, m, h, d)", Clock,
         RunClock},
        {"pause", "", "the app goes to the background", NoArguments, RunAppEvent<&Engine::SendApplicationPause, true>},
        {"resume", "", "the app comes back", NoArguments, RunAppEvent<&Engine::SendApplicationPause, false>},
        {"focus-lost", "", "the app loses the focus", NoArguments, RunAppEvent<&Engine::SendApplicationFocus, false>},
        {"focus", "", "the app gains the focus", NoArguments, RunAppEvent<&Engine::SendApplicationFocus, true>},
        {"screenshot", "FILE", "write the next frame as a PNG (needs a window)", OneText, RunScreenshot},
        {"screenshot-if-window", "FILE", "as screenshot with a window; a headless run goes on without one", OneText,
         RunScreenshotIfWindow},
        {"state", "", "print one JSON line of the game's state on standard output", NoArguments, RunState},
        {"start-world", "ID",
         "start the packaged world \"worlds/ID\" as Play on its card does (after a running switch ends)",
         WorldIdArgument, RunStartWorld},
        {"main-menu", "", "return to the main menu over the game, as its Main Menu buttons do (after a running switch ends)",
         NoArguments, RunMainMenu},
        {"ad-card", "", "show the advertisement stand-in's card, with no request behind it", NoArguments, RunAdCard},
        {"ad", "REASON AMOUNT", "ask for a rewarded advertisement with its built-in reward (RequestRewardedAd)", AdArgs,
         RunAd},
        {"open-market", "SETTLEMENT_ID", "open that settlement's market, as its Trade does (once a world has loaded)",
         OneText, RunOpenMarket},
        {"quit", "", "quit normally", NoArguments, RunQuit},
    };
    return verbs;
}

// The order here is the order of the members on the state line and in the usage text. The
// functions are called anew for each line and have to cope with a party, camera or menu that is
// not there.
const std::vector<ScriptStateMember>& ScriptStateMembers() {
    static const std::vector<ScriptStateMember> members = {
        {"frame", [] { return Json(Time::frameCount()); }},
        {"time", [] { return Json(std::round(Time::time() * 1e6) / 1e6); }},
        {"utc", [] { return Json(WallClock::FormatIso8601(WallClock::UtcNowTicks())); }},
        {"activeWorld", [] { return Json(WorldSaveContext::ActiveWorldId()); }},
        {"party", PartyState},
        {"camera", CameraState},
        {"playerInput", [] {
             InputActionMap* player = InputManager::PlayerActions();
             return Json(player && player->enabled());
         }},
        {"balances", Balances},
        {"army", Army},
        {"hasLoadedWorld", [] { return Json(WorldSwitchStatus::HasLoadedWorld()); }},
        {"isSwitching", [] { return Json(WorldSwitchStatus::IsSwitching()); }},
        {"completion", Completion},
        {"tutorial", TutorialState},
        {"menuVisible", [] {
             MainMenuManager* menu = SingletonService::TryGet<MainMenuManager>();
             return Json(menu && menu->IsMainMenuVisible());
         }},
        {"unlocks", [] {
             Json j = Json::object();
             for (const auto& [id, unlocked] : WorldUnlockService::EnsureLoaded()) j[id] = unlocked;
             return j;
         }},
        {"adReady", [] {
             AdManager* ads = SingletonService::TryGet<AdManager>();
             return Json(ads && ads->IsRewardedAdReady());
         }},
    };
    return members;
}

std::string ScriptStateLine() {
    // ordered_json keeps the order of the table where the plain json type would sort the names.
    // dump without an indent writes no line breaks, which keeps the state on one line.
    Json line = Json::object();
    for (const ScriptStateMember& m : ScriptStateMembers()) line[m.name] = m.value();
    return line.dump();
}

std::string ScriptUsage() {
    std::string out = "script verbs (one a line; # starts a comment; \"...\" is one argument with its blanks):\n";
    for (const ScriptVerb& v : ScriptVerbs()) {
        std::string head = std::string("  ") + v.name + (*v.arguments ? std::string(" ") + v.arguments : "");
        // Pads the head to 24 columns so the help texts line up. A longer one still gets one
        // blank: "  open-market SETTLEMENT_ID" has 27 characters and becomes 28.
        head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
        out += head + v.help + "\n";
    }
    out += "  state members:";
    for (const ScriptStateMember& m : ScriptStateMembers()) out += std::string(" ") + m.name;
    out += "\n";
    return out;
}

namespace {
// Words split at blanks; blanks between double quotes stay in the word, as in "Map HUD"/Close or
// "Settings Button". The quotes themselves are dropped.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    std::string word;
    // inWord is kept apart from the word's text so that "" gives an empty argument: the quote
    // marks a word as begun although no character is added. A quote in the middle of a word does
    // not end it.
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has no defined content, so it is emptied before the next word is
            // collected.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word of a line has no blank behind it to end it.
    if (inWord) words.push_back(std::move(word));
    return !quoted;
}
}  // namespace

// The whole text parses or nothing does: the first bad line ends it with its number in the
// message. Text without any verb gives a script with no steps, which is not an error.
std::optional<Script> ParseScript(std::string_view text, std::string& error) {
    Script script;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // The last line may have no line break. Its end is then the end of the text, start moves
        // past it and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        // Blank and comment lines count too, so the number in a message is the one an editor
        // shows.
        ++number;
        // The comment is cut off before the words are split, so a # ends the line even between
        // quotes.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::vector<std::string> words;
        if (!SplitWords(line, words)) {
            error = "script line " + std::to_string(number) + ": a quoted argument has no closing \"";
            return std::nullopt;
        }
        if (words.empty()) continue;
        std::string verb = words.front();
        ScriptStep step;
        step.line = number;
        step.args.assign(words.begin() + 1, words.end());
        for (const ScriptVerb& v : ScriptVerbs())
            if (verb == v.name) step.verb = &v;
        std::string message;
        if (!step.verb)
            message = "unknown verb \"" + verb + "\"";
        else
            step.verb->parse(step, message);
        // The message decides, not the value the check returns, so a check that refuses its
        // arguments has to fill it in.
        if (!message.empty()) {
            error = "script line " + std::to_string(number) + ": " + message;
            return std::nullopt;
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

std::optional<Script> LoadScript(const std::string& path, std::string& error) {
    // Binary mode keeps carriage returns in the text. SplitWords takes them for blanks, so files
    // with either kind of line end read the same.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "script " + path + " cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ParseScript(text.str(), error);
}

// ---- clock ----------------------------------------------------------------------------------------

ScriptClock& ScriptClock::Instance() {
    // There is one clock for the whole program, because RunApp sets it for the clock option before
    // any script run exists and the clock verb then goes on with the same one.
    static ScriptClock clock;
    return clock;
}

void ScriptClock::SetUtc(int64_t ticks) {
    Engine::AddSystem(this, Order);
    _active = true;
    // The ticks and the unscaled time are stored as a pair. Apply adds the unscaled seconds gone
    // by since then, so the clock runs on from the time that was set instead of standing still.
    _baseTicks = ticks;
    _baseUnscaled = Time::unscaledTime();
    Apply();
}

void ScriptClock::Advance(int64_t ticks) {
    // When no time was set before, the step starts from the present time, and from here on this
    // class drives the wall clock.
    if (!_active) SetUtc(WallClock::UtcNowTicks());
    // Only the base moves, so the time that has run since it was set is kept: a clock set to
    // 12:00:00 and moved on by an hour 10 seconds later reads 13:00:10.
    _baseTicks += ticks;
    Apply();
}

void ScriptClock::Apply() {
    if (!_active) return;
    // Worked out from the base each time and not added up frame by frame, so rounding errors do
    // not pile up.
    double elapsed = Time::unscaledTime() - _baseUnscaled;
    WallClock::Set(_baseTicks + std::llround(elapsed * WallClock::TicksPerSecond));
}

// ---- runner ---------------------------------------------------------------------------------------

ScriptRun::ScriptRun(Script script, std::function<bool(const std::string&)> writeScreenshot,
                     std::function<void(const std::string&)> printLine)
    : _script(std::move(script)), _writeScreenshot(std::move(writeScreenshot)), _printLine(std::move(printLine)) {
    // The handler holds this pointer. It is registered under the same pointer so that the
    // destructor can take it out again; otherwise a later load would call into a destroyed run.
    EventBusService::GameLoaded.Add(this, [this] { HandleGameLoaded(); });
}

ScriptRun::~ScriptRun() { EventBusService::GameLoaded.Remove(this); }

void ScriptRun::HandleGameLoaded() {
    // A negative _firstFrame means that no game has loaded yet, and only the first load sets it,
    // so a later one does not disturb a running script. The 1 leaves the loading frame alone: an
    // event at frame 5 lets the first verb run at frame 6.
    if (_firstFrame < 0) _firstFrame = Time::currentFrame() + 1;
}

void ScriptRun::Finish() {
    // A quit verb, a failed step and the end of the script all come here; the guard lets only the
    // first of them ask the app to quit.
    if (_finished) return;
    _finished = true;
    AppControl::Quit();
}

void ScriptRun::BeforeFrame() {
    if (_finished || _firstFrame < 0 || Time::frameCount() < _firstFrame) return;
    // Steps run until one has to wait, so several quick verbs can share a frame. A waiting step
    // stays at _next and is called again before the next frame, with the values it stored in
    // itself.
    while (_next < _script.steps.size()) {
        ScriptStep& step = _script.steps[_next];
        ++step.calls;
        VerbResult result = step.verb->run(step, *this);
        if (result == VerbResult::Wait) return;
        if (result == VerbResult::Failed) {
            // _failure is the text the verb gave to Fail, so a verb has to call Fail before it
            // returns Failed. The failure ends the script, and RunApp turns it into the exit code.
            Log::Error("script line {}: {}", step.line, _failure);
            _failed = true;
            Finish();
            return;
        }
        ++_next;
        if (_finished) return;  // quit
    }
    // Reaching the end of the script quits the app, also when the script has no steps.
    Finish();
}

void ScriptRun::AfterPresent() {
    if (_screenshotPath.empty()) return;
    // Without a writer the result is false and not unset, so a step that waits for it still gets
    // an answer.
    _screenshotResult = _writeScreenshot && _writeScreenshot(_screenshotPath);
    if (*_screenshotResult) Log::Info("script: screenshot written to {}", _screenshotPath);
    // Cleared whether or not the writing worked; a path left here would be written again after
    // each later frame.
    _screenshotPath.clear();
}

}  // namespace vask
