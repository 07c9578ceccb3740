// The input state: events queued as they arrive and applied at the start of each frame.
#include "engine/platform/Device.h"
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "engine/input/InputActions.h"
#include "engine/platform/PlatformEvents.h"
#include "engine/scene/Engine.h"

namespace vask {

namespace {

// SDL events are turned into per-frame input state in two stages. HandleEvent, fed by the platform
// listener, only queues them; at the start of a frame BeginFrame clears the last frame's edges,
// applies the queue in order and then updates the input actions. The getters read the result, so
// it stays steady while a frame runs. One static InputSystem holds the state, and Install must
// register it before frames can feed it, which the accessors see to through Installed.
constexpr int ButtonCount = 5;
// Either Shift key, held as the left button goes down, adds a mirrored second finger for pinching
// with a mouse.
constexpr SDL_Keymod PinchModifier = KMOD_SHIFT;

// Ties a Touch to whatever drives it. A mouse finger leaves device and finger at 0 and is told
// apart by fromMouse.
struct Finger {
    SDL_TouchID device = 0;
    SDL_FingerID finger = 0;
    bool fromMouse = false, mirrored = false;
    // Set by Begin and cleared by the next StartFrame; while it is set, a finger-up is held back.
    bool beganThisFrame = false;
};

class InputSystem final : public EngineSystem {
public:
    bool installed = false;
    // pending collects events for the next frame; carried holds the ones being applied and is
    // empty between frames.
    std::vector<SDL_Event> pending, carried;
    std::vector<Touch> touches;
    std::vector<Finger> fingers;  // parallel to touches
    // held lasts from press to release, while down and up are edges that StartFrame clears.
    std::array<bool, ButtonCount> held{}, down{}, up{};
    std::array<bool, SDL_NUM_SCANCODES> keys{}, keysDown{}, keysUp{};
    // Positions are in drawable pixels with y pointing up from the bottom edge.
    Vector2 mouse, mouseDelta, scroll;
    Vector2 screen{1280, 720};
    float pixelScale = 1;  // drawable pixels per window point
    // The window whose size was last read; 0 makes LearnWindow read it again.
    uint32_t windowId = 0;
    bool mouseTouch = true;
    bool mousePresent = Device::PlatformHasMouse;  // and from the first real mouse event on

    // The order matters: old edges must go before new ones are set, and the actions come last so
    // that they see this frame's state.
    void BeginFrame() override {
        StartFrame();
        ApplyPending();
        InputActionAsset::UpdateAll();
    }

    void OnEngineReset() override {
        pending.clear();
        carried.clear();
        ResetAll();
    }

    // Drops touches and held buttons without reporting Ended or up edges. The mouse position,
    // screen size and mouse settings survive.
    void ResetAll() {
        touches.clear();
        fingers.clear();
        held = down = up = {};
        keys = keysDown = keysUp = {};
        mouseDelta = scroll = {};
    }

    // Ended and Canceled touches stay listed for the frame in which they finished and are removed
    // here. Both vectors must lose the same index, and i stays put because the next touch slides
    // into its place.
    void StartFrame() {
        for (size_t i = 0; i < touches.size();) {
            if (touches[i].phase == TouchPhase::Ended || touches[i].phase == TouchPhase::Canceled) {
                touches.erase(touches.begin() + static_cast<long>(i));
                fingers.erase(fingers.begin() + static_cast<long>(i));
                continue;
            }
            touches[i].phase = TouchPhase::Stationary;
            touches[i].deltaPosition = {};
            fingers[i].beganThisFrame = false;
            ++i;
        }
        down = up = {};
        keysDown = keysUp = {};
        mouseDelta = scroll = {};
    }

    // Applies the queued events in order. One that would end something begun this same frame
    // waits for the next frame, and so do the later events of the same finger, button or key.
    void ApplyPending() {
        // Swapping lets held-back events go into pending while carried is being walked. For
        // example, down, up, down of one finger in a single queue applies the first down now; the
        // up and the second down wait. Next frame the old touch ends and a new one begins.
        std::swap(pending, carried);  // carried now holds this frame's events
        deferred.clear();
        for (const SDL_Event& e : carried) {
            Source source = SourceOf(e);
            bool wait = source.kind != 0 && std::find(deferred.begin(), deferred.end(), source) != deferred.end();
            // Apply answers false without changing state, so the event can be applied afresh next
            // frame.
            if (!wait && Apply(e)) continue;
            if (!wait) deferred.push_back(source);
            pending.push_back(e);
        }
        carried.clear();
    }

    // Queues an event for the next frame. A move merges into the same pointer's queued move when
    // only other pointers' moves came between, so a flood of moves while no frame runs (a
    // stalled or minimised app) cannot grow the queue; positions land the same, as deltas add up.
    void Queue(const SDL_Event& e) {
        // Events the state never reads are not kept (key repeats, window moves and the like).
        if (e.type == SDL_KEYDOWN && e.key.repeat) return;
        if (e.type == SDL_WINDOWEVENT && e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED &&
            e.window.event != SDL_WINDOWEVENT_FOCUS_LOST)
            return;
        if (e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION) {
            Source source = SourceOf(e);
            // Searches from the newest event back. With moves A, B queued, another A steps over B
            // and merges into the first A; a press or release in between stops the search, since
            // merging across it would change the order.
            for (size_t i = pending.size(); i-- > 0;) {
                SDL_Event& q = pending[i];
                bool isMove = q.type == SDL_MOUSEMOTION || q.type == SDL_FINGERMOTION;
                if (!isMove) break;  // only moves of other pointers may be stepped over
                if (SourceOf(q) != source) continue;
                // Real mouse moves and those SDL makes from touches stay separate, because Apply
                // lets only the real ones drag the emulated finger.
                if (q.type == e.type && (e.type == SDL_FINGERMOTION || q.motion.which == e.motion.which)) {
                    if (e.type == SDL_MOUSEMOTION) {
                        // The sums are taken before q is overwritten: xrel 3 and then 4 leaves 7,
                        // along with the newest position.
                        int xrel = q.motion.xrel + e.motion.xrel, yrel = q.motion.yrel + e.motion.yrel;
                        q = e;
                        q.motion.xrel = xrel;
                        q.motion.yrel = yrel;
                    } else {
                        float dx = q.tfinger.dx + e.tfinger.dx, dy = q.tfinger.dy + e.tfinger.dy;
                        q = e;
                        q.tfinger.dx = dx;
                        q.tfinger.dy = dy;
                    }
                    return;
                }
                break;
            }
        }
        pending.push_back(e);
    }

    // Names the finger, button or key whose events must stay in order: kind 1 is a finger, 2 a
    // mouse button and 3 a key.
    struct Source {
        int kind = 0;  // 0: never waits
        int64_t id = 0;
        bool operator==(const Source&) const = default;
    };
    std::vector<Source> deferred;

    static Source SourceOf(const SDL_Event& e) {
        switch (e.type) {
            case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP:
                // Folds both ids into one number: touch device 2 with finger 5 gives 2000011.
                return {1, static_cast<int64_t>(e.tfinger.touchId) * 1000003 + static_cast<int64_t>(e.tfinger.fingerId)};
            case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return {2, e.button.button};
            // A move queued after a held-back left release therefore waits behind it.
            case SDL_MOUSEMOTION: return {2, SDL_BUTTON_LEFT};  // it moves the mouse's finger
            case SDL_KEYDOWN: case SDL_KEYUP: return {3, e.key.keysym.scancode};
            default: return {};
        }
    }

    // ---- touches ----

    int FreeFingerId() const {
        // Takes the lowest id not listed: with 0 and 2 in use it gives 1. A finished touch keeps
        // its id until the next StartFrame, so a new touch cannot share it within the frame.
        for (int id = 0;; ++id) {
            bool used = std::any_of(touches.begin(), touches.end(), [id](const Touch& t) { return t.fingerId == id; });
            if (!used) return id;
        }
    }

    void Begin(Finger f, Vector2 at) {
        Touch t;
        t.fingerId = FreeFingerId();
        t.phase = TouchPhase::Began;
        t.position = t.startPosition = at;
        t.emulated = f.fromMouse;
        f.beganThisFrame = true;
        touches.push_back(t);
        fingers.push_back(f);
    }

    // Finished touches are skipped because they stay listed for the rest of the frame, when the
    // same SDL finger may already be down again.
    int Find(SDL_TouchID device, SDL_FingerID finger) const {
        for (size_t i = 0; i < fingers.size(); ++i)
            if (!fingers[i].fromMouse && fingers[i].device == device && fingers[i].finger == finger &&
                touches[i].phase != TouchPhase::Ended && touches[i].phase != TouchPhase::Canceled)
                return static_cast<int>(i);
        return -1;
    }

    // Steps within a frame add up: x going 10, 13, 11 leaves a delta of 1. Began is kept so that
    // readers still see the touch start.
    void MoveTouch(size_t i, Vector2 at) {
        Touch& t = touches[i];
        if (at == t.position) return;
        t.deltaPosition += at - t.position;
        t.position = at;
        if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
    }

    // Reflects through the screen centre: on 1280x720, (400, 300) becomes (880, 420). The midpoint
    // of the two fingers therefore stays fixed.
    Vector2 Mirror(Vector2 p) const { return screen - p; }

    // ---- positions ----

    void LearnWindow(uint32_t id) {
        // Mouse events call this constantly, so a window already known returns at once.
        if (id == 0 || id == windowId) return;
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (!w) return;
        windowId = id;
        int pw = 0, ph = 0, ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
#if SDL_VERSION_ATLEAST(2, 26, 0)
        SDL_GetWindowSizeInPixels(w, &pw, &ph);
#else
        pw = ww;
        ph = wh;
#endif
        // A zero size keeps the earlier values and avoids dividing by zero. A window 640 points
        // wide with 1280 pixels gives a scale of 2.
        if (ww > 0 && wh > 0 && pw > 0 && ph > 0) {
            pixelScale = static_cast<float>(pw) / static_cast<float>(ww);
            screen = {static_cast<float>(pw), static_cast<float>(ph)};
        }
    }

    // SDL counts y down from the top, so it is flipped: at scale 2 and screen height 1440, y 100
    // becomes 1240.
    Vector2 FromWindowPoint(int x, int y) const {
        return {static_cast<float>(x) * pixelScale, screen.y - static_cast<float>(y) * pixelScale};
    }
    // Finger coordinates run 0..1 from the top left: (0.25, 0.25) on 1280x720 becomes (320, 540).
    Vector2 FromNormalized(float x, float y) const { return {x * screen.x, (1 - y) * screen.y}; }

    // ---- events ----

    bool Apply(const SDL_Event& e) {
        // False means "keep this for the next frame" and is returned only for releasing something
        // pressed this frame. Otherwise a quick tap would start and finish before a reader saw it
        // held. Ignored events return true so that they leave the queue.
        switch (e.type) {
            case SDL_FINGERDOWN: {
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;  // we emulate the mouse ourselves
                Finger f;
                f.device = e.tfinger.touchId;
                f.finger = e.tfinger.fingerId;
                Begin(f, FromNormalized(e.tfinger.x, e.tfinger.y));
                return true;
            }
            case SDL_FINGERMOTION: {
                int i = Find(e.tfinger.touchId, e.tfinger.fingerId);
                if (i >= 0) MoveTouch(static_cast<size_t>(i), FromNormalized(e.tfinger.x, e.tfinger.y));
                return true;
            }
            case SDL_FINGERUP: {
                int i = Find(e.tfinger.touchId, e.tfinger.fingerId);
                if (i < 0) return true;
                if (fingers[static_cast<size_t>(i)].beganThisFrame) return false;
                // The last step counts towards the delta; the phase is set afterwards because
                // MoveTouch may set Moved.
                MoveTouch(static_cast<size_t>(i), FromNormalized(e.tfinger.x, e.tfinger.y));
                touches[static_cast<size_t>(i)].phase = TouchPhase::Ended;
                return true;
            }
            case SDL_MOUSEMOTION: {
                // Mouse events SDL makes from touches carry SDL_TOUCH_MOUSEID and do not show that
                // a mouse exists.
                if (e.motion.which != SDL_TOUCH_MOUSEID) mousePresent = true;
                LearnWindow(e.motion.windowID);
                Vector2 at = FromWindowPoint(e.motion.x, e.motion.y);
                // Measured between converted positions, so it is in drawable pixels with y up,
                // unlike xrel and yrel.
                mouseDelta += at - mouse;
                mouse = at;
                if (e.motion.which != SDL_TOUCH_MOUSEID) MoveMouseFingers();
                return true;
            }
            case SDL_MOUSEBUTTONDOWN: {
                if (e.button.which != SDL_TOUCH_MOUSEID) mousePresent = true;
                LearnWindow(e.button.windowID);
                int b = ButtonIndex(e.button.button);
                mouse = FromWindowPoint(e.button.x, e.button.y);
                if (b < 0) return true;
                held[b] = true;
                down[b] = true;
                // A touch-made press sets the button but begins no finger here, as the real finger
                // already has its own touch.
                if (b == MouseButton::Left && mouseTouch && e.button.which != SDL_TOUCH_MOUSEID && !HasMouseFinger()) {
                    Finger f;
                    f.fromMouse = true;
                    Begin(f, mouse);
                    if (SDL_GetModState() & PinchModifier) {
                        f.mirrored = true;
                        Begin(f, Mirror(mouse));
                    }
                }
                return true;
            }
            case SDL_MOUSEBUTTONUP: {
                int b = ButtonIndex(e.button.button);
                if (b < 0) return true;
                if (down[b]) return false;
                if (!held[b]) return true;  // already let go (focus loss): one release only
                held[b] = false;
                up[b] = true;
                mouse = FromWindowPoint(e.button.x, e.button.y);
                // Does not check mouseTouch, so a drag still ends properly if emulation was
                // switched off midway. A mirrored finger ends with it.
                if (b == MouseButton::Left) {
                    MoveMouseFingers();
                    for (size_t i = 0; i < touches.size(); ++i)
                        if (LiveMouseFinger(i)) touches[i].phase = TouchPhase::Ended;
                }
                return true;
            }
            case SDL_MOUSEWHEEL: {
#if SDL_VERSION_ATLEAST(2, 0, 18)
                Vector2 d{e.wheel.preciseX, e.wheel.preciseY};
#else
                Vector2 d{static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
#endif
                // Flipped devices report the opposite sign, so negating gives scroll one meaning.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) d = -d;
                scroll += d;
                return true;
            }
            case SDL_KEYDOWN: {
                int k = e.key.keysym.scancode;
                if (k <= 0 || k >= SDL_NUM_SCANCODES || e.key.repeat) return true;
                keys[static_cast<size_t>(k)] = true;
                keysDown[static_cast<size_t>(k)] = true;
                return true;
            }
            case SDL_KEYUP: {
                int k = e.key.keysym.scancode;
                if (k <= 0 || k >= SDL_NUM_SCANCODES) return true;
                if (keysDown[static_cast<size_t>(k)]) return false;
                if (!keys[static_cast<size_t>(k)]) return true;  // already let go (focus loss)
                keys[static_cast<size_t>(k)] = false;
                keysUp[static_cast<size_t>(k)] = true;
                return true;
            }
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    // Without this, LearnWindow would return early for the window it already
                    // knows.
                    windowId = 0;  // read the new size (and pixel scale) again
                    LearnWindow(e.window.windowID);
                    // When the window cannot be looked up, the size carried by the event is used
                    // and pixelScale stays as it was.
                    if (windowId == 0 && e.window.data1 > 0 && e.window.data2 > 0)
                        screen = {static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)};
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    CancelAll();
                }
                return true;
            default: return true;
        }
    }

    // Maps SDL's numbering to an index below ButtonCount, or -1 for buttons that are not tracked.
    static int ButtonIndex(uint8_t sdlButton) {
        switch (sdlButton) {
            case SDL_BUTTON_LEFT: return MouseButton::Left;
            case SDL_BUTTON_RIGHT: return MouseButton::Right;
            case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
            case SDL_BUTTON_X1: return 3;
            case SDL_BUTTON_X2: return 4;
            default: return -1;
        }
    }

    // A mouse finger that has not ended or been cancelled.
    bool LiveMouseFinger(size_t i) const {
        return fingers[i].fromMouse && touches[i].phase != TouchPhase::Ended && touches[i].phase != TouchPhase::Canceled;
    }

    bool HasMouseFinger() const {
        for (size_t i = 0; i < touches.size(); ++i)
            if (LiveMouseFinger(i)) return true;
        return false;
    }

    // Reads mouse, so callers update that first.
    void MoveMouseFingers() {
        for (size_t i = 0; i < touches.size(); ++i)
            if (LiveMouseFinger(i)) MoveTouch(i, fingers[i].mirrored ? Mirror(mouse) : mouse);
    }

    // Focus loss: fingers are cancelled and everything held is let go.
    void CancelAll() {
        // A touch that ended this frame keeps Ended; the others are removed as Canceled by the
        // next StartFrame.
        for (Touch& t : touches)
            if (t.phase != TouchPhase::Ended) t.phase = TouchPhase::Canceled;
        // Clearing held as well as setting up means that a real release arriving later is ignored,
        // so only one is reported.
        for (int b = 0; b < ButtonCount; ++b)
            if (held[static_cast<size_t>(b)]) {
                held[static_cast<size_t>(b)] = false;
                up[static_cast<size_t>(b)] = true;
            }
        for (size_t k = 0; k < keys.size(); ++k)
            if (keys[k]) {
                keys[k] = false;
                keysUp[k] = true;
            }
    }
};

// Built on first call, so it is ready even if used during static initialisation elsewhere.
InputSystem& S() {
    static InputSystem system;
    return system;
}

InputSystem& Installed() {
    Input::Install();
    return S();
}

}  // namespace

void Input::Install() {
    auto& s = S();
    if (s.installed) return;
    // Set before registering, so a call back into Input from there cannot register a second time.
    s.installed = true;
    // Starting capacities to avoid early reallocations, not limits.
    s.pending.reserve(64);
    s.carried.reserve(64);
    s.deferred.reserve(16);
    s.touches.reserve(10);
    s.fingers.reserve(10);
    Engine::AddSystem(&s, -100);
    PlatformEvents::AddListener([](const SDL_Event& e) { Input::HandleEvent(e); });
}

void Input::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP: case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL: case SDL_KEYDOWN: case SDL_KEYUP:
        case SDL_WINDOWEVENT:
            Installed().Queue(event);
            break;
        default: break;
    }
}

// Just after a frame's BeginFrame this counts the events it held back.
int Input::pendingEventCount() { return static_cast<int>(Installed().pending.size()); }

int Input::touchCount() { return static_cast<int>(Installed().touches.size()); }
// An index out of range throws std::out_of_range. The reference holds only until the touch list
// next changes.
const Touch& Input::GetTouch(int index) { return Installed().touches.at(static_cast<size_t>(index)); }
const std::vector<Touch>& Input::touches() { return Installed().touches; }
// Also finds a touch that finished this frame; nullptr when the id is not listed.
const Touch* Input::FindTouch(int fingerId) {
    for (const Touch& t : Installed().touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

namespace {
bool ValidButton(int b) { return b >= 0 && b < ButtonCount; }
bool ValidKey(SDL_Scancode k) { return k > 0 && k < SDL_NUM_SCANCODES; }
}  // namespace

// The range check comes first, so an invalid button or key reads as false and never indexes the
// array.
bool Input::GetMouseButton(int b) { return ValidButton(b) && Installed().held[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && Installed().down[static_cast<size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && Installed().up[static_cast<size_t>(b)]; }
Vector2 Input::mousePosition() { return Installed().mouse; }
Vector2 Input::mouseDelta() { return Installed().mouseDelta; }
Vector2 Input::mouseScrollDelta() { return Installed().scroll; }
bool Input::GetKey(SDL_Scancode k) { return ValidKey(k) && Installed().keys[k]; }
bool Input::GetKeyDown(SDL_Scancode k) { return ValidKey(k) && Installed().keysDown[k]; }
bool Input::GetKeyUp(SDL_Scancode k) { return ValidKey(k) && Installed().keysUp[k]; }
Vector2 Input::screenSize() { return Installed().screen; }

// Sizes of 0 or less are ignored. The new size lasts until another window is learned or a size
// change arrives.
void Input::SetScreenSize(int width, int height) {
    auto& s = Installed();
    if (width <= 0 || height <= 0) return;
    s.screen = {static_cast<float>(width), static_cast<float>(height)};
    s.pixelScale = 1;
}

void Input::SetMouseEmulatesTouch(bool on) { Installed().mouseTouch = on; }

bool Input::mousePresent() { return Installed().mousePresent; }
void Input::SetMousePresent(bool present) { Installed().mousePresent = present; }

// Drops queued events too, so nothing from before the reset is applied afterwards.
void Input::ResetState() {
    auto& s = Installed();
    s.pending.clear();
    s.carried.clear();
    s.ResetAll();
}

}  // namespace vask
