// The input owner.
#include "core/InputManager.h"

#include "engine/input/InputActions.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace vask {

InputManager::InputManager() = default;
InputManager::~InputManager() = default;

void InputManager::Initialize() {
    _current = this;
    _uiHits.reserve(16);
    _inputSystemActions = InputActionAsset::Load();
    if (!_inputSystemActions) {
        Log::Error("[InputManager] The input actions could not be loaded; map input stays off.");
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
    if (_current.get() == this) _current.Reset();
}

}  // namespace vask
