// The owner of the game's input actions ("InputSystem_Actions"): switches the player's map input
// on and off (the map must ignore taps while a battle, a panel or the tutorial is in charge) and
// tells whether a screen point lies over the UI.
#pragma once

#include <memory>
#include <vector>

#include "core/IService.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vask {

class InputActionAsset;
class InputActionMap;
struct RaycastResult;

class InputManager : public Component, public IService {
public:
    InputManager();
    ~InputManager() override;
    // Makes this the current input owner, creates the input actions, enables all of their maps and
    // caches the "UI" and "Player" maps (the bootstrap's creation step calls it).
    void Initialize();
    static InputManager* Current() { return _current.get(); }

    static InputActionMap* UIActions();
    static InputActionMap* PlayerActions();
    InputActionAsset* inputSystemActions() const { return _inputSystemActions.get(); }

    // Logs "PlayerActions enabled" or "PlayerActions disabled", then switches the "Player" map.
    // The UI map is untouched.
    static void TogglePlayerActions(bool enable);
    // Every map of the input actions.
    static void Enable();
    static void Disable();
    // True when a UI element with a graphic, on itself or a parent, lies under the point. False
    // without a UI event system.
    static bool IsPointerOverUI(Vector2 screenPos);

    void OnDestroy() override;

private:
    std::unique_ptr<InputActionAsset> _inputSystemActions;
    InputActionMap* _uiActions = nullptr;
    InputActionMap* _playerActions = nullptr;
    std::vector<RaycastResult> _uiHits;  // reused by every IsPointerOverUI call
    static inline Ref<InputManager> _current;
};

}  // namespace vask
