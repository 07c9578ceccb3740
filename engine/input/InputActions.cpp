// Action maps: parsing bindings into controls, and the per-frame phase logic with its callbacks.
#include "engine/input/InputActions.h"

#include <SDL_scancode.h>

#include <algorithm>
#include <cctype>

#include "engine/assets/Assets.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"

namespace vask {

// ---- controls -----------------------------------------------------------------------------------

enum class ControlKind { None, PointerPress, MouseButton, Key, PointerPosition, PointerDelta, Scroll, Vector2D };

// One parsed binding. Button() and Vector() read the live input state each time they are called,
// so a Control holds no state of its own between frames.
struct InputAction::Control {
    ControlKind kind = ControlKind::None;
    int index = 0;                 // mouse button or scancode
    // A zero entry means the part is missing or could not be parsed. It works as a mark because
    // SDL_SCANCODE_UNKNOWN is 0.
    int parts[4] = {0, 0, 0, 0};   // up, down, left, right scancodes of a 2D vector
    float Button() const;
    Vector2 Vector() const;
};

namespace {

// Assets that UpdateAll visits, in order of construction. An entry turns null when its asset is
// destroyed and stays until the next UpdateAll removes it, so code walking the list must skip
// nulls.
std::vector<InputActionAsset*>& Live() {
    static std::vector<InputActionAsset*> live;
    return live;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts to unsigned char matter: std::tolower is undefined for negative values, which a
    // plain char can hold.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Keyboard control names as the bindings record writes them.
SDL_Scancode KeyByName(std::string_view name) {
    struct Named { const char* name; SDL_Scancode code; };
    static const Named named[] = {
        {"leftCtrl", SDL_SCANCODE_LCTRL},   {"rightCtrl", SDL_SCANCODE_RCTRL},   {"leftShift", SDL_SCANCODE_LSHIFT},
        {"rightShift", SDL_SCANCODE_RSHIFT}, {"leftAlt", SDL_SCANCODE_LALT},     {"rightAlt", SDL_SCANCODE_RALT},
        {"space", SDL_SCANCODE_SPACE},      {"enter", SDL_SCANCODE_RETURN},      {"escape", SDL_SCANCODE_ESCAPE},
        {"tab", SDL_SCANCODE_TAB},          {"backspace", SDL_SCANCODE_BACKSPACE}, {"delete", SDL_SCANCODE_DELETE},
        {"upArrow", SDL_SCANCODE_UP},       {"downArrow", SDL_SCANCODE_DOWN},    {"leftArrow", SDL_SCANCODE_LEFT},
        {"rightArrow", SDL_SCANCODE_RIGHT}, {"home", SDL_SCANCODE_HOME},         {"end", SDL_SCANCODE_END},
        {"pageUp", SDL_SCANCODE_PAGEUP},    {"pageDown", SDL_SCANCODE_PAGEDOWN}, {"minus", SDL_SCANCODE_MINUS},
        {"equals", SDL_SCANCODE_EQUALS},    {"backquote", SDL_SCANCODE_GRAVE},   {"numpadEnter", SDL_SCANCODE_KP_ENTER},
    };
    for (const Named& n : named)
        if (EqualsIgnoreCase(name, n.name)) return n.code;
    // Letters and digits are computed from their offset, since SDL numbers A to Z and 1 to 9 in
    // sequence: "3" gives SDL_SCANCODE_1 + 2. SDL places 0 after 9, so it needs its own case. This
    // test comes before the function keys, so a lone "f" is the letter.
    if (name.size() == 1) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
        if (c >= 'a' && c <= 'z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
        if (c >= '1' && c <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
        if (c == '0') return SDL_SCANCODE_0;
    }
    // "f12" gives 12 and so SDL_SCANCODE_F1 + 11. Numbers outside 1 to 12 fall through to unknown,
    // as does a name whose tail is not a number, because atoi then returns 0.
    if (!name.empty() && (name[0] == 'f' || name[0] == 'F') && name.size() <= 3) {
        int n = std::atoi(std::string(name.substr(1)).c_str());
        if (n >= 1 && n <= 12) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + n - 1);
    }
    return SDL_SCANCODE_UNKNOWN;
}

// Splits "<Keyboard>/leftCtrl" into the device "Keyboard" and the control "leftCtrl". A path it
// cannot match comes back with kind None, which the caller counts as unsupported. Device names are
// matched by exact case, unlike key names.
InputAction::Control ParseControl(std::string_view path) {
    InputAction::Control c;
    auto slash = path.find('/');
    if (path.size() < 3 || path.front() != '<' || slash == std::string_view::npos) return c;
    std::string_view device = path.substr(1, path.find('>') - 1);
    // The cut is at the first slash, so "<Touchscreen>/primaryTouch/press" keeps
    // "primaryTouch/press" as its control.
    std::string_view control = path.substr(slash + 1);
    if (device == "Pointer" || device == "Mouse" || device == "Touchscreen") {
        if (control == "press" || control == "primaryTouch/press" || control == "touch*/press" ||
            (device == "Mouse" && control == "leftButton")) {
            // A press on "Mouse" follows the left button alone, while "Pointer" and "Touchscreen"
            // become PointerPress, which the left button or a finger can satisfy.
            c.kind = device == "Mouse" ? ControlKind::MouseButton : ControlKind::PointerPress;
            c.index = MouseButton::Left;
        } else if (device == "Mouse" && (control == "rightButton" || control == "middleButton")) {
            c.kind = ControlKind::MouseButton;
            c.index = control == "rightButton" ? MouseButton::Right : MouseButton::Middle;
        } else if (control == "position" || control == "primaryTouch/position" || control == "touch*/position") {
            c.kind = ControlKind::PointerPosition;
        } else if (control == "delta" || control == "primaryTouch/delta") {
            c.kind = ControlKind::PointerDelta;
        } else if (device == "Mouse" && control == "scroll") {
            c.kind = ControlKind::Scroll;
        }
    } else if (device == "Keyboard") {
        SDL_Scancode key = KeyByName(control);
        if (key != SDL_SCANCODE_UNKNOWN) {
            c.kind = ControlKind::Key;
            c.index = key;
        }
    }
    return c;
}

}  // namespace

// Button() and Vector() fall back on each other in their default cases. This ends because each
// kind is handled directly by at least one of them; a new ControlKind must be too, or the two
// would call each other without end.
float InputAction::Control::Button() const {
    switch (kind) {
        case ControlKind::PointerPress: {
            if (Input::GetMouseButton(MouseButton::Left)) return 1;
            // Touches stay listed during the frame in which they end, so those phases are skipped;
            // otherwise the press would last a frame too long.
            for (const Touch& t : Input::touches())
                if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return 1;
            return 0;
        }
        case ControlKind::MouseButton: return Input::GetMouseButton(index) ? 1.0f : 0.0f;
        case ControlKind::Key: return Input::GetKey(static_cast<SDL_Scancode>(index)) ? 1.0f : 0.0f;
        default: return Vector().Magnitude();
    }
}

Vector2 InputAction::Control::Vector() const {
    switch (kind) {
        // While the left button is held the mouse decides the position; otherwise the first touch
        // does if there is one, and the mouse again if there is none.
        case ControlKind::PointerPosition:
            if (!Input::GetMouseButton(MouseButton::Left) && Input::touchCount() > 0) return Input::GetTouch(0).position;
            return Input::mousePosition();
        case ControlKind::PointerDelta:
            // An emulated touch is driven by the mouse, so the mouse's own delta is used for it.
            if (Input::touchCount() > 0 && !Input::GetTouch(0).emulated) return Input::GetTouch(0).deltaPosition;
            return Input::mouseDelta();
        case ControlKind::Scroll: return Input::mouseScrollDelta();
        case ControlKind::Vector2D: {
            // Checks the code first so that a missing part reads as 0 and never reaches GetKey.
            auto key = [](int code) { return code && Input::GetKey(static_cast<SDL_Scancode>(code)) ? 1.0f : 0.0f; };
            // Opposite keys cancel out. Up and right together give (1, 1) with squared length 2,
            // which is normalized to about (0.71, 0.71) so that diagonals are no stronger than a
            // single direction.
            Vector2 v{key(parts[3]) - key(parts[2]), key(parts[0]) - key(parts[1])};
            return v.SqrMagnitude() > 1 ? v.Normalized() : v;
        }
        case ControlKind::None: return {};
        default: return {Button(), 0};
    }
}

// ---- events ---------------------------------------------------------------------------------------

int InputActionEvent::Add(Handler handler) {
    // While firing, the list being walked must not grow (a reallocation would move the running handler).
    (_firing > 0 ? _added : _handlers).emplace_back(++_nextId, std::move(handler));
    // The counter is raised before use, so the first id is 1 and 0 stays free to mark removed
    // handlers.
    return _nextId;
}

void InputActionEvent::Remove(int id) {
    if (id <= 0) return;
    // While firing, a removed handler is only marked: it may be the one running.
    for (auto* list : {&_handlers, &_added})
        for (auto& h : *list)
            if (h.first == id) h.first = 0;
    // Only _handlers needs pruning here, as _added is empty whenever no fire is running.
    if (_firing == 0) std::erase_if(_handlers, [](const auto& h) { return h.first == 0; });
}

// Leaves out handlers marked as removed and includes those still waiting to join.
int InputActionEvent::count() const {
    auto live = [](const auto& h) { return h.first != 0; };
    return static_cast<int>(std::count_if(_handlers.begin(), _handlers.end(), live) +
                            std::count_if(_added.begin(), _added.end(), live));
}

void InputActionEvent::Fire(const InputActionContext& context, const std::shared_ptr<bool>& alive) {
    // A depth rather than a flag: a handler can cause the same event to fire again, and only the
    // outermost call may tidy the lists that the outer loops are still walking.
    ++_firing;
    for (size_t i = 0; i < _handlers.size(); ++i) {
        // The id is tested at each step, so a handler removed by an earlier one in the same fire
        // is not called.
        if (_handlers[i].first != 0 && _handlers[i].second) _handlers[i].second(context);
        if (!*alive) return;  // the asset went away inside the handler
    }
    if (--_firing == 0) {
        // Handlers added while firing wait for the next time.
        std::erase_if(_handlers, [](const auto& h) { return h.first == 0; });
        for (auto& h : _added)
            if (h.first != 0) _handlers.push_back(std::move(h));
        _added.clear();
    }
}

// ---- actions --------------------------------------------------------------------------------------

InputAction::InputAction(InputActionMap* map, const InputActionRecord& record, int& unsupported)
    : _map(map), _name(record.name) {
    if (record.type == "Value") _type = InputActionType::Value;
    else if (record.type == "PassThrough") _type = InputActionType::PassThrough;
    else if (record.type != "Button") Log::Warning("Input: action \"{}\" has unknown type \"{}\"; read as a button", _name, record.type);

    // Bindings without a readable control are dropped and added to the total shared by the whole
    // asset. An action left with no controls still exists and reads as zero.
    for (const InputBindingRecord& b : record.bindings) {
        Control c;
        if (!b.composite.empty()) {
            if (b.composite == "2DVector") {
                // The kind is set before the parts are parsed, so the composite is kept even when
                // some parts are missing or unreadable. Only keyboard keys can serve as parts.
                c.kind = ControlKind::Vector2D;
                const char* names[4] = {"up", "down", "left", "right"};
                for (int i = 0; i < 4; ++i) {
                    auto it = b.parts.find(names[i]);
                    if (it == b.parts.end()) continue;
                    Control part = ParseControl(it->second);
                    if (part.kind == ControlKind::Key) c.parts[i] = part.index;
                    else ++unsupported;
                }
            }
        } else {
            c = ParseControl(b.path);
        }
        if (c.kind == ControlKind::None) {
            ++unsupported;
            continue;
        }
        _controls.push_back(c);
        // Interactions: only Press(behavior=N) changes how a button reports.
        if (auto at = b.interactions.find("Press"); at != std::string::npos) {
            // The setting belongs to the action, not the binding: if several readable bindings
            // name Press, the last one decides for all. In "Press(behavior=2)" the text
            // "behavior=" starts at 6 and is 9 long, so the digit is at 15 and gives
            // PressAndRelease. Without a behavior the value is 0, meaning PressOnly.
            auto eq = b.interactions.find("behavior=", at);
            int behavior = eq == std::string::npos ? 0 : b.interactions[eq + 9] - '0';
            _press = behavior == 1 ? Press::ReleaseOnly : behavior == 2 ? Press::PressAndRelease : Press::PressOnly;
        }
    }
}

// Defined here because the vector of Control can only be destroyed where Control is a complete
// type.
InputAction::~InputAction() = default;

// Asks the map, whose flag changes before its actions are told. While a map is being enabled or
// disabled this can differ from _enabledState.
bool InputAction::enabled() const { return _map->enabled(); }

// Combines the controls without changing the action. A button takes the strongest actuation; other
// types take the longest vector, with the earlier binding winning a tie. Vectors are not added
// together, so two bound sticks of keys do not double the result.
void InputAction::Read(float& value, Vector2& vector) const {
    value = 0;
    vector = {};
    for (const Control& c : _controls) {
        if (_type == InputActionType::Button) {
            value = std::max(value, c.Button());
        } else {
            Vector2 v = c.Vector();
            if (v.SqrMagnitude() > vector.SqrMagnitude() || (c.kind == ControlKind::PointerPosition && vector == Vector2{}))
                vector = v;
        }
    }
    if (_type != InputActionType::Button) value = vector.Magnitude();
    else vector = {value, 0};
}

// The phase is set before the handlers run so they can read it from the action too. The context
// copies _value and _vector, so callers must store the new values first.
void InputAction::Fire(InputActionEvent& e, InputActionPhase phase, const std::shared_ptr<bool>& alive) {
    _phase = phase;
    InputActionContext context{this, phase, _value, _vector};
    e.Fire(context, alive);
}

// Runs no handlers. The current reading becomes the baseline, so a value already away from zero
// reports nothing until it changes.
void InputAction::OnEnable() {
    _enabledState = true;
    _phase = InputActionPhase::Waiting;
    // A button already held when enabled waits for its next press.
    Read(_value, _vector);
    _pressed = false;
    _heldAtEnable = _type == InputActionType::Button && _value >= 0.5f;
    _pressedThisFrame = _releasedThisFrame = _performedThisFrame = false;
}

// Called by the map for each of its actions. Handlers of canceled may destroy the asset, hence the
// alive flag, which the caller must hold by its own copy.
void InputAction::OnDisable(const std::shared_ptr<bool>& alive) {
    bool inProgress = _phase == InputActionPhase::Started || _phase == InputActionPhase::Performed;
    _enabledState = false;
    _pressed = _heldAtEnable = false;
    if (inProgress) {
        // Cleared before firing so that the canceled handlers read zero, not the last value.
        _value = 0;
        _vector = {};
        Fire(canceled, InputActionPhase::Canceled, alive);
        if (!*alive) return;
    }
    _phase = InputActionPhase::Disabled;
}

// Compares this frame's reading with the stored one and fires on the difference. After each Fire
// the action may be gone or disabled, so *alive must be tested before any member is touched again,
// and _enabledState before going on as if still active.
void InputAction::Update(const std::shared_ptr<bool>& alive) {
    // Cleared even when the action is disabled, so the flags do not outlast their frame.
    _pressedThisFrame = _releasedThisFrame = _performedThisFrame = false;
    if (!_enabledState) return;
    float value;
    Vector2 vector;
    Read(value, vector);

    if (_type == InputActionType::Button) {
        // The same threshold as InputActionContext::ReadButton, so handlers see true on a press
        // and false on a release.
        bool pressed = value >= 0.5f;
        // Skips everything until the button is let go. The frame of the release only clears the
        // flag and fires nothing; the press after it is the first one reported.
        if (_heldAtEnable) {
            _heldAtEnable = pressed;
            return;
        }
        bool was = _pressed;
        _pressed = pressed;
        _value = value;
        _vector = vector;
        if (pressed && !was) {
            _pressedThisFrame = true;
            Fire(started, InputActionPhase::Started, alive);
            // If a started handler disabled the map, OnDisable has already fired canceled, and
            // firing performed now would come after the end.
            if (!*alive || !_enabledState) return;
            if (_press != Press::ReleaseOnly) {
                _performedThisFrame = true;
                Fire(performed, InputActionPhase::Performed, alive);
            }
        } else if (!pressed && was) {
            _releasedThisFrame = true;
            // These two modes finish with performed in place of canceled, then wait for the next
            // press.
            if (_press == Press::ReleaseOnly || _press == Press::PressAndRelease) {
                _performedThisFrame = true;
                Fire(performed, InputActionPhase::Performed, alive);
                if (!*alive) return;
                if (_enabledState) _phase = InputActionPhase::Waiting;
            } else {
                Fire(canceled, InputActionPhase::Canceled, alive);
                if (!*alive) return;
                if (_enabledState) _phase = InputActionPhase::Waiting;
            }
        }
        return;
    }

    // Both comparisons need the previous vector, so they come before it is overwritten.
    bool changed = vector != _vector;
    bool wasActive = _vector != Vector2{};
    _value = value;
    _vector = vector;
    if (!changed) return;
    // Pass-through actions have no start or end: a change back to zero is performed as well.
    if (_type == InputActionType::PassThrough) {
        _performedThisFrame = true;
        Fire(performed, InputActionPhase::Performed, alive);
        return;
    }
    bool active = vector != Vector2{};
    // For example (0,0) to (1,0) fires started and performed, on to (0,1) fires performed only,
    // and back to (0,0) fires canceled and returns to Waiting.
    if (active && !wasActive) {
        Fire(started, InputActionPhase::Started, alive);
        if (!*alive || !_enabledState) return;
    }
    if (active) {
        _performedThisFrame = true;
        Fire(performed, InputActionPhase::Performed, alive);
    } else {
        Fire(canceled, InputActionPhase::Canceled, alive);
        if (*alive && _enabledState) _phase = InputActionPhase::Waiting;
    }
}

// ---- maps and assets ------------------------------------------------------------------------------

InputActionMap::InputActionMap(InputActionAsset* asset, const InputActionMapRecord& record, int& unsupported)
    : _asset(asset), _name(record.name) {
    for (const InputActionRecord& a : record.actions) {
        if (FindAction(a.name)) {
            Log::Warning("Input: map \"{}\" has action \"{}\" twice; the first is kept", _name, a.name);
            continue;
        }
        // Each action is allocated on its own, so pointers given out by FindAction stay valid
        // while the asset lives.
        _actions.push_back(std::make_unique<InputAction>(this, a, unsupported));
    }
}

void InputActionMap::Enable() {
    Input::Install();
    // Enabling twice must not run OnEnable again, which would drop a press in progress without
    // firing canceled.
    if (_enabled) return;
    _enabled = true;
    for (auto& a : _actions) a->OnEnable();
}

void InputActionMap::Disable() {
    if (!_enabled) return;
    _enabled = false;
    // A copy, because a handler may destroy the asset and with it this map and the original
    // pointer.
    auto alive = _asset->_alive;
    for (auto& a : _actions) {
        a->OnDisable(alive);
        if (!*alive || _enabled) return;  // gone, or enabled again by a handler
    }
}

InputAction* InputActionMap::FindAction(std::string_view name) const {
    for (auto& a : _actions)
        if (a->name() == name) return a.get();
    return nullptr;
}

std::unique_ptr<InputActionAsset> InputActionAsset::Load(const std::string& recordName) {
    auto record = Assets::LoadRecord<InputActionsRecord>(recordName);
    if (!record) return nullptr;
    return std::make_unique<InputActionAsset>(*record);
}

InputActionAsset::InputActionAsset(const InputActionsRecord& record)
    : _name(record.name), _controlSchemes(record.controlSchemes) {
    int unsupported = 0;
    for (const InputActionMapRecord& m : record.maps) {
        if (FindActionMap(m.name)) {
            Log::Warning("Input: action map \"{}\" appears twice; the first is kept", m.name);
            continue;
        }
        _maps.push_back(std::make_unique<InputActionMap>(this, m, unsupported));
    }
    if (unsupported > 0) Log::Info("Input: {} bindings of \"{}\" name controls this build does not read", unsupported, _name);
    // Registered once all maps are built. From here UpdateAll reaches the asset, though its
    // actions do nothing until enabled.
    Live().push_back(this);
}

InputActionAsset::~InputActionAsset() {
    *_alive = false;
    auto& live = Live();
    // Replaced by null, not erased: the destructor may run inside a handler called from UpdateAll,
    // and erasing would shift the entries it is indexing.
    std::replace(live.begin(), live.end(), this, static_cast<InputActionAsset*>(nullptr));
}

InputActionMap* InputActionAsset::FindActionMap(std::string_view name) const {
    for (auto& m : _maps)
        if (m->name() == name) return m.get();
    return nullptr;
}

InputAction* InputActionAsset::FindAction(std::string_view path) const {
    // "Player/MoveTo" looks for MoveTo in Player alone. Without a slash the first map that has the
    // name wins, in record order.
    if (auto slash = path.find('/'); slash != std::string_view::npos) {
        InputActionMap* map = FindActionMap(path.substr(0, slash));
        return map ? map->FindAction(path.substr(slash + 1)) : nullptr;
    }
    for (auto& m : _maps)
        if (InputAction* a = m->FindAction(path)) return a;
    return nullptr;
}

void InputActionAsset::Enable() {
    for (auto& m : _maps) m->Enable();
}

void InputActionAsset::Disable() {
    // Keeps the flag readable if a canceled handler destroys this asset partway through the loop.
    auto alive = _alive;
    for (auto& m : _maps) {
        m->Disable();
        if (!*alive) return;
    }
}

void InputActionAsset::UpdateAll() {
    auto& live = Live();
    // The count is fixed up front, so assets created by handlers wait for the next frame. Indexing
    // is used because such an addition may reallocate the list.
    size_t n = live.size();
    for (size_t i = 0; i < n; ++i) {
        InputActionAsset* asset = live[i];
        if (!asset) continue;
        // This copy outlives the asset, so the loops below can still test the flag after a handler
        // has freed it.
        auto alive = asset->_alive;
        // Test alive first: a handler may have freed the asset, its maps and their actions.
        for (size_t m = 0; *alive && m < asset->_maps.size(); ++m) {
            InputActionMap& map = *asset->_maps[m];
            for (size_t a = 0; *alive && a < map._actions.size(); ++a) map._actions[a]->Update(alive);
        }
    }
    // Nulls are removed only now that no index into the list is in use.
    std::erase(live, nullptr);
}

}  // namespace vask
