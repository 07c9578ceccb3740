// The owner of the game's input actions ("InputSystem_Actions"): switches the player's map input
// on and off (the map must ignore taps while a battle, a panel or the tutorial is in charge) and
// tells whether a screen point lies over the UI.
#pragma once

#include <cstdint>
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
    VASK_EXECUTION_ORDER(-100);  // notes the frame's presses before the map and the battlefield read them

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
    // Whether a panel slides in or out now: a panel button's action hides its panel, and the taps
    // that follow belong to the interface until the panels have settled, not to the map or the
    // battlefield behind them.
    static bool IsInterfaceInTransition();
    // Whether the interface takes a pointer at this point now: over the UI or while panels move.
    static bool IsPointerTakenByInterface(Vector2 screenPos) {
        return IsInterfaceInTransition() || IsPointerOverUI(screenPos);
    }

    // A quick click that follows one the interface took, this close in time and place, belongs to
    // the interface too: a double or triple click on a button stays on the button after its panel
    // has gone, instead of falling through to the map or the battlefield behind it.
    static constexpr double FastClickSeconds = 0.3;
    static constexpr float FastClickPixels = 60;
    // Whether the interface takes the press that begins at this point in this frame. The map and
    // the battlefield ask when a press begins and leave that whole gesture alone when it does.
    // Asking again in the same frame gives the same answer; every press is noted each frame, so a
    // series of clicks is followed even when no one else asks.
    static bool TakesPress(Vector2 screenPos);

    void Update() override;
    void OnDestroy() override;

private:
    struct NotedPress {
        bool valid = false, taken = false;
        double time = 0;
        int64_t frame = -1;
        Vector2 position;
    };
    NotedPress _lastPress;
    std::unique_ptr<InputActionAsset> _inputSystemActions;
    InputActionMap* _uiActions = nullptr;
    InputActionMap* _playerActions = nullptr;
    std::vector<RaycastResult> _uiHits;  // reused by every IsPointerOverUI call
    static inline Ref<InputManager> _current;
};

}  // namespace vask
