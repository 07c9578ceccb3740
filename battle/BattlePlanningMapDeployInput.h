// Turns touches and left-button clicks on the battlefield into the planning placements of the
// battle controller: a tap places one soldier, a swipe lays a line of them at a fixed spacing or
// takes them back, depending on the placement mode. Touches that begin over the interface or while
// its panels slide, and any gesture while a second finger rests on the screen, are left alone.
#pragma once

#include <map>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventData.h"

namespace vask {

class BattleManager;

class BattlePlanningMapDeployInput : public Component {
    VASK_EXECUTION_ORDER(120)

public:
    Ref<BattleManager> battleManager;    // the first one of the scene when unset
    float maxTapDistancePixels = 40;     // a longer movement is a swipe
    float swipePlacementSpacingWorld = 1.2f;

    void Awake() override;
    void Update() override;

    void ResetTrackedPointers();
    void ClearTouchTracking(int touchId);
    // Whether the interface takes the point: a canvas element lies under it (world objects do not
    // count), or panels are sliding in or out.
    static bool IsScreenPositionOverUi(Vector2 screenPosition);

    void TryHandleSwipePlacementTouch(const Touch& touch, float maxTapDistanceSqr);
    void TryHandleSwipeRemoveTouch(const Touch& touch, float maxTapDistanceSqr);
    void TryHandleSwipePlacementMouse(Vector2 screenPosition, float maxTapDistanceSqr);
    void TryHandleSwipeRemoveMouse(Vector2 screenPosition, float maxTapDistanceSqr);

    int trackedTouchCount() const { return static_cast<int>(_touchBeganOverUi.size()); }

private:
    std::map<int, bool> _touchBeganOverUi;
    std::map<int, bool> _touchSwipePlacementActive, _touchSwipeRemoveActive;
    std::map<int, Vector3> _touchLastPlacedWorld;
    Vector2 _mouseDownPos;
    bool _mouseDownTracked = false;
    bool _mouseSwipePlacementActive = false, _mouseSwipeRemoveActive = false;
    Vector3 _lastMousePlacedWorld;
    bool _hasLastMousePlacedWorld = false;
    int _activeTouchCount = 0;

    static inline std::vector<RaycastResult> RaycastScratch = [] {
        std::vector<RaycastResult> v;
        v.reserve(16);
        return v;
    }();
};

}  // namespace vask
