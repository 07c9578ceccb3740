// The input owner.
#include "core/InputManager.h"

#include "core/ui/PopupImage.h"
#include "engine/input/Input.h"
#include "engine/input/InputActions.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace vask {

// Decides who gets a press, the interface or the game behind it, and switches the input action
// maps. Initialize makes the object current, and the static methods work through that instance,
// mostly doing nothing without one. Update passes each new press to TakesPress, which remembers
// the last one, so later questions in that frame and quick follow-up clicks are judged against it.
InputManager::InputManager() = default;
// Defined here because destroying the owned action asset needs its complete type, which the header
// only declares.
InputManager::~InputManager() = default;

void InputManager::Initialize() {
    _current = this;
    _uiHits.reserve(16);
    _inputSystemActions = InputActionAsset::Load();
    if (!_inputSystemActions) {
        Log::Error("[InputManager] The input actions could not be loaded; map input stays off.");
        // The maps belong to the asset, so no pointer into an earlier one may remain. With null
        // maps TogglePlayerActions logs and returns.
        _uiActions = _playerActions = nullptr;
        return;
    }
    _inputSystemActions->Enable();
    _uiActions = _inputSystemActions->FindActionMap("UI");
    _playerActions = _inputSystemActions->FindActionMap("Player");
}

InputActionMap* InputManager::UIActions() { return Current() ? Current()->_uiActions : nullptr; }
InputActionMap* InputManager::PlayerActions() { return Current() ? Current()->_playerActions : nullptr; }

void InputManager::TogglePlayerActions(bool enable) {
    Log::Info("PlayerActions {}", enable ? "enabled" : "disabled");
    InputActionMap* player = PlayerActions();
    if (!player) return;
    if (enable) player->Enable();
    else player->Disable();
}

void InputManager::Enable() {
    if (Current() && Current()->_inputSystemActions) Current()->_inputSystemActions->Enable();
}

void InputManager::Disable() {
    if (Current() && Current()->_inputSystemActions) Current()->_inputSystemActions->Disable();
}

bool InputManager::IsInterfaceInTransition() { return PopupImage::IsAnySliding(); }

bool InputManager::TakesPress(Vector2 screenPos) {
    InputManager* self = Current();
    if (!self) return IsPointerTakenByInterface(screenPos);
    NotedPress& last = self->_lastPress;
    int64_t frame = Time::frameCount();
    // Repeats the noted answer even if the interface has changed since, for instance when the
    // press itself closed a panel. Half a pixel allows for rounding.
    if (last.valid && last.frame == frame && Vector2::Distance(last.position, screenPos) < 0.5f) return last.taken;
    double now = Time::unscaledTime();
    // Each taken press renews the window. After one taken at 10.0 s, a press at 10.2 s and 40
    // pixels away is taken, and so is one at 10.45 s close to the second. A press that was not
    // taken starts no series.
    bool continuesSeries = last.valid && last.taken && now - last.time <= FastClickSeconds &&
                           Vector2::Distance(last.position, screenPos) <= FastClickPixels;
    bool taken = continuesSeries || IsPointerTakenByInterface(screenPos);
    last = {true, taken, now, frame, screenPos};
    return taken;
}

void InputManager::Update() {
    if (Current() != this) return;
    for (const Touch& touch : Input::touches())
        if (touch.phase == TouchPhase::Began) TakesPress(touch.position);
    if (Input::mousePresent() && Input::GetMouseButtonDown(MouseButton::Left)) TakesPress(Input::mousePosition());
}

bool InputManager::IsPointerOverUI(Vector2 screenPos) {
    EventSystem* events = EventSystem::current();
    InputManager* self = Current();
    if (!events || !self) return false;
    self->_uiHits.clear();
    events->RaycastInterface(screenPos, self->_uiHits);  // world objects under the point do not count
    for (const RaycastResult& hit : self->_uiHits) {
        GameObject* go = hit.gameObject;
        if (go && !go->isDestroying() && go->GetComponentInParent<Graphic>()) return true;
    }
    return false;
}

void InputManager::OnDestroy() {
    // A later instance may have become current, and destroying this one must not clear it.
    if (_current.get() == this) _current.Reset();
}

}  // namespace vask
