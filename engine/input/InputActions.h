// Named input actions in action maps, bound to controls by a packaged bindings record.
//
//   auto actions = InputActionAsset::Load();             // data/input/InputSystem_Actions.json
//   actions->Enable();
//   InputAction* moveTo = actions->FindAction("Player/MoveTo");
//   int id = moveTo->performed.Add([](const InputActionContext& c) { ... c.ReadButton() ... });
//   actions->FindActionMap("Player")->Disable();          // taps no longer perform MoveTo
//
// Actions are evaluated once per frame, at its start, after the input state is updated; callbacks
// run then. Button actions: started and performed on press, cancelled on release; with
// "Press(behavior=1)" performed on release only; with "Press(behavior=2)" performed on press and
// again on release. Value actions: started and performed when they leave zero, performed on each
// change, cancelled back at zero. Pass-through actions: performed on every change.
// Disabling a map cancels its actions that are in progress. Controls this build cannot read
// (gamepads, XR) are kept in the record and read as zero.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/Record.h"
#include "engine/math/Math.h"

namespace vask {

// ---- the bindings record ----------------------------------------------------------------------

struct InputBindingRecord {
    std::string path;          // "<Pointer>/press", "<Keyboard>/leftCtrl"
    std::string groups;        // control schemes, ';'-separated
    std::string interactions;  // "Press(behavior=2)"
    std::string composite;     // "2DVector" with parts up/down/left/right
    std::map<std::string, std::string> parts;
};
VASK_RECORD(InputBindingRecord, path, groups, interactions, composite, parts)

struct InputActionRecord {
    std::string name;
    std::string type = "Button";  // "Button", "Value" or "PassThrough"
    std::vector<InputBindingRecord> bindings;
};
VASK_RECORD(InputActionRecord, name, type, bindings)

struct InputActionMapRecord {
    std::string name;
    std::vector<InputActionRecord> actions;
};
VASK_RECORD(InputActionMapRecord, name, actions)

struct InputActionsRecord {
    std::string name;
    std::vector<std::string> controlSchemes;
    std::vector<InputActionMapRecord> maps;
};
VASK_RECORD(InputActionsRecord, name, controlSchemes, maps)

// ---- actions ------------------------------------------------------------------------------------

enum class InputActionType { Button, Value, PassThrough };
enum class InputActionPhase { Disabled, Waiting, Started, Performed, Canceled };

class InputAction;
class InputActionAsset;

struct InputActionContext {
    InputAction* action = nullptr;
    InputActionPhase phase = InputActionPhase::Waiting;
    float value = 0;  // a button's actuation, or a vector's length
    Vector2 vector;
    bool ReadButton() const { return value >= 0.5f; }
    float ReadFloat() const { return value; }
    Vector2 ReadVector2() const { return vector; }
};

// A list of callbacks for one phase. Handlers may add or remove handlers while called.
class InputActionEvent {
public:
    using Handler = std::function<void(const InputActionContext&)>;
    int Add(Handler handler);
    void Remove(int id);
    int count() const;

private:
    friend class InputAction;
    void Fire(const InputActionContext& context, const std::shared_ptr<bool>& alive);
    std::vector<std::pair<int, Handler>> _handlers;  // id 0: removed, dropped once no fire is running
    std::vector<std::pair<int, Handler>> _added;     // added during a fire, joined when it ends
    int _nextId = 0;
    int _firing = 0;
};

class InputActionMap;

class InputAction {
public:
    const std::string& name() const { return _name; }
    InputActionMap& map() const { return *_map; }
    InputActionType type() const { return _type; }
    bool enabled() const;
    InputActionPhase phase() const { return _phase; }

    bool IsPressed() const { return _enabledState && _pressed; }
    bool WasPressedThisFrame() const { return _pressedThisFrame; }
    bool WasReleasedThisFrame() const { return _releasedThisFrame; }
    bool WasPerformedThisFrame() const { return _performedThisFrame; }
    float ReadFloat() const { return _value; }
    Vector2 ReadVector2() const { return _vector; }

    InputActionEvent started, performed, canceled;

    struct Control;  // a parsed binding
    InputAction(InputActionMap* map, const InputActionRecord& record, int& unsupported);
    ~InputAction();

private:
    friend class InputActionMap;
    friend class InputActionAsset;
    enum class Press { Default, PressOnly, ReleaseOnly, PressAndRelease };
    void Update(const std::shared_ptr<bool>& alive);
    void OnEnable();
    void OnDisable(const std::shared_ptr<bool>& alive);
    void Read(float& value, Vector2& vector) const;
    void Fire(InputActionEvent& e, InputActionPhase phase, const std::shared_ptr<bool>& alive);

    InputActionMap* _map;
    std::string _name;
    InputActionType _type = InputActionType::Button;
    Press _press = Press::Default;
    std::vector<Control> _controls;
    InputActionPhase _phase = InputActionPhase::Disabled;
    bool _enabledState = false, _pressed = false;
    bool _heldAtEnable = false;  // a button held when enabled: ignored until let go
    bool _pressedThisFrame = false, _releasedThisFrame = false, _performedThisFrame = false;
    float _value = 0;
    Vector2 _vector;
};

class InputActionMap {
public:
    const std::string& name() const { return _name; }
    bool enabled() const { return _enabled; }
    void Enable();
    void Disable();
    InputAction* FindAction(std::string_view name) const;
    const std::vector<std::unique_ptr<InputAction>>& actions() const { return _actions; }

    InputActionMap(InputActionAsset* asset, const InputActionMapRecord& record, int& unsupported);

private:
    friend class InputActionAsset;
    InputActionAsset* _asset;
    std::string _name;
    bool _enabled = false;
    std::vector<std::unique_ptr<InputAction>> _actions;
};

class InputActionAsset {
public:
    static constexpr const char* DefaultRecord = "input/InputSystem_Actions";

    // From a packaged record; nullptr (and a log line) when it is missing or unreadable.
    static std::unique_ptr<InputActionAsset> Load(const std::string& recordName = DefaultRecord);
    explicit InputActionAsset(const InputActionsRecord& record);
    ~InputActionAsset();
    InputActionAsset(const InputActionAsset&) = delete;
    InputActionAsset& operator=(const InputActionAsset&) = delete;

    const std::string& name() const { return _name; }
    const std::vector<std::string>& controlSchemes() const { return _controlSchemes; }
    const std::vector<std::unique_ptr<InputActionMap>>& maps() const { return _maps; }
    InputActionMap* FindActionMap(std::string_view name) const;
    // "Map/Action", or an action name searched in every map.
    InputAction* FindAction(std::string_view path) const;
    void Enable();
    void Disable();

    // Runs every live asset's actions for this frame (the input system calls it).
    static void UpdateAll();

private:
    friend class InputActionMap;
    std::string _name;
    std::vector<std::string> _controlSchemes;
    std::vector<std::unique_ptr<InputActionMap>> _maps;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace vask
