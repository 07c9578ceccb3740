// Touch and mouse handling of the planning phase.
#include "battle/BattlePlanningMapDeployInput.h"

#include "battle/BattleManager.h"
#include "core/InputManager.h"
#include "engine/scene/Engine.h"
#include "engine/ui/EventSystem.h"

namespace vask {

namespace {

// Reads the touches of each frame, or the mouse when there are none, and turns them into placement
// calls on the battle manager. A press is first recorded together with whether the interface owns
// it, and the later phases depend on that record. Taps are decided on release, swipes during
// movement by the four helpers, which remember for each pointer whether its swipe has started and
// where it last placed a soldier. Outside the planning phase all of this is dropped. Distances are
// compared squared, which spares the square root.
float SqrDistance(Vector2 a, Vector2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

bool IsLive(TouchPhase phase) { return phase != TouchPhase::Ended && phase != TouchPhase::Canceled; }

}  // namespace

void BattlePlanningMapDeployInput::Awake() {
    if (!battleManager) battleManager = Engine::FindObjectOfType<BattleManager>(true);
}

bool BattlePlanningMapDeployInput::IsScreenPositionOverUi(Vector2 screenPosition) {
    // While panels slide (the start panel leaving after Start) the taps are the interface's too.
    if (InputManager::IsInterfaceInTransition()) return true;
    EventSystem* events = EventSystem::current();
    // Without an event system no element can be hit, so the point belongs to the battlefield.
    if (!events) return false;
    // The list is static and shared by all callers, so its contents hold only until the next call;
    // clearing it first keeps old hits from counting.
    RaycastScratch.clear();
    events->RaycastInterface(screenPosition, RaycastScratch);
    return !RaycastScratch.empty();
}

// Runs on every frame outside planning. A finger already down when planning starts therefore has
// no record, and it is ignored until it lifts and presses again.
void BattlePlanningMapDeployInput::ResetTrackedPointers() {
    _touchBeganOverUi.clear();
    _touchSwipePlacementActive.clear();
    _touchSwipeRemoveActive.clear();
    _touchLastPlacedWorld.clear();
    _mouseDownPos = {};
    _mouseDownTracked = false;
    _mouseSwipePlacementActive = _mouseSwipeRemoveActive = false;
    _lastMousePlacedWorld = {};
    _hasLastMousePlacedWorld = false;
}

void BattlePlanningMapDeployInput::ClearTouchTracking(int id) {
    _touchBeganOverUi.erase(id);
    _touchSwipePlacementActive.erase(id);
    _touchSwipeRemoveActive.erase(id);
    _touchLastPlacedWorld.erase(id);
}

void BattlePlanningMapDeployInput::Update() {
    BattleManager* bm = battleManager.get();
    if (!bm || !bm->IsInPlanningPhase()) {
        ResetTrackedPointers();
        return;
    }
    PlayerUnitPlacementMode mode = bm->PlacementMode();
    bool swipeMode = mode != PlayerUnitPlacementMode::TapPlace;
    // With the default 40 pixels the limit is 1600: a movement of (30, 20) gives 1300 and is still
    // a tap, (30, 30) gives 1800 and is a swipe.
    float tapSqr = maxTapDistancePixels * maxTapDistancePixels;

    const std::vector<Touch>& touches = Input::touches();
    _activeTouchCount = static_cast<int>(touches.size());
    for (const Touch& touch : touches) {
        int id = touch.fingerId;
        if (touch.phase == TouchPhase::Began) {
            bool taken = InputManager::TakesPress(touch.position);
            // Decided once for the whole gesture: a finger that lands on a card and slides onto
            // the battlefield still belongs to the interface.
            _touchBeganOverUi[id] = taken || IsScreenPositionOverUi(touch.position);
            _touchSwipePlacementActive[id] = false;
            _touchSwipeRemoveActive[id] = false;
            // Finger ids are used again, and a leftover position would make the new swipe draw its
            // line from where the old one ended.
            _touchLastPlacedWorld.erase(id);
        }
        // Both presses were recorded above before this skip, so the finger that remains can go on
        // swiping once the count is back to one.
        if (swipeMode && _activeTouchCount >= 2) continue;
        if (touch.phase == TouchPhase::Moved) {
            if (mode == PlayerUnitPlacementMode::SwipePlace) TryHandleSwipePlacementTouch(touch, tapSqr);
            else if (mode == PlayerUnitPlacementMode::SwipeRemove) TryHandleSwipeRemoveTouch(touch, tapSqr);
        } else if (!IsLive(touch.phase)) {
            auto began = _touchBeganOverUi.find(id);
            if (began == _touchBeganOverUi.end()) {
                ClearTouchTracking(id);
                continue;
            }
            // Copied out first, because clearing the tracking erases the entry the iterator points
            // to.
            bool beganOverUi = began->second;
            ClearTouchTracking(id);
            bool otherLive = false;
            // Only fingers still down block the tap; one that lifts in the same frame does not.
            for (const Touch& other : touches)
                if (other.fingerId != id && IsLive(other.phase)) otherLive = true;
            // The release point is tested as well as the press, so a tap that ends over the
            // interface places nothing.
            if (!beganOverUi && mode == PlayerUnitPlacementMode::TapPlace && !IsScreenPositionOverUi(touch.position) &&
                SqrDistance(touch.position, touch.startPosition) <= tapSqr && !otherLive)
                bm->TryDeployPlanningAllyAtScreenPoint(touch.position);
        }
    }

    // Touches take precedence, since a platform may report a finger as a mouse too and the tap
    // would then count twice.
    if (!Input::mousePresent() || !touches.empty()) return;
    Vector2 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(MouseButton::Left)) {
        bool taken = InputManager::TakesPress(pointer);
        _mouseDownTracked = !taken && !IsScreenPositionOverUi(pointer);
        _mouseDownPos = pointer;
        _mouseSwipePlacementActive = _mouseSwipeRemoveActive = false;
        _hasLastMousePlacedWorld = false;
    } else if (Input::GetMouseButtonUp(MouseButton::Left)) {
        if (_mouseDownTracked) {
            _mouseDownTracked = false;
            if (mode == PlayerUnitPlacementMode::TapPlace && !IsScreenPositionOverUi(pointer) &&
                SqrDistance(pointer, _mouseDownPos) <= tapSqr)
                bm->TryDeployPlanningAllyAtScreenPoint(pointer);
        }
        _mouseSwipePlacementActive = _mouseSwipeRemoveActive = false;
    } else if (_mouseDownTracked && Input::GetMouseButton(MouseButton::Left)) {
        // A held button swipes as a finger does.
        if (mode == PlayerUnitPlacementMode::SwipePlace) TryHandleSwipePlacementMouse(pointer, tapSqr);
        else if (mode == PlayerUnitPlacementMode::SwipeRemove) TryHandleSwipeRemoveMouse(pointer, tapSqr);
    }
}

void BattlePlanningMapDeployInput::TryHandleSwipePlacementTouch(const Touch& touch, float tapSqr) {
    auto began = _touchBeganOverUi.find(touch.fingerId);
    if (began == _touchBeganOverUi.end() || began->second || _activeTouchCount != 1) return;
    BattleManager* bm = battleManager.get();
    Vector3 q;
    if (!bm || IsScreenPositionOverUi(touch.position) || !bm->TryGetPlanningWorldPositionFromScreenPoint(touch.position, q))
        return;
    int id = touch.fingerId;
    if (_touchSwipePlacementActive[id]) {
        auto last = _touchLastPlacedWorld.find(id);
        Vector3 from = last != _touchLastPlacedWorld.end() ? last->second : q;
        // When nothing was placed, the last position stays where it is, so several short moves add
        // up until the path is long enough for the next soldier.
        if (bm->TryDeployPlanningAlliesAlongWorldPath(from, q, swipePlacementSpacingWorld) <= 0) return;
    } else {
        if (SqrDistance(touch.position, touch.startPosition) <= tapSqr) return;
        // A refused first placement leaves the swipe inactive, and the next movement tries again
        // from its own position.
        if (!bm->TryDeployPlanningAllyAtWorldPosition(q)) return;
        _touchSwipePlacementActive[id] = true;
    }
    _touchLastPlacedWorld[id] = q;
}

void BattlePlanningMapDeployInput::TryHandleSwipeRemoveTouch(const Touch& touch, float tapSqr) {
    auto began = _touchBeganOverUi.find(touch.fingerId);
    if (began == _touchBeganOverUi.end() || began->second || _activeTouchCount != 1) return;
    BattleManager* bm = battleManager.get();
    if (!bm || IsScreenPositionOverUi(touch.position)) return;
    int id = touch.fingerId;
    // Once a removal has succeeded the distance no longer matters, so the finger may return to its
    // starting point and remove there too.
    if (_touchSwipeRemoveActive[id]) {
        bm->TryRemovePlanningAllyAtScreenPoint(touch.position);
        return;
    }
    if (SqrDistance(touch.position, touch.startPosition) <= tapSqr) return;
    if (bm->TryRemovePlanningAllyAtScreenPoint(touch.position)) _touchSwipeRemoveActive[id] = true;
}

// Update calls this only for a press that began on the battlefield, so there is no check of the
// start here. It runs on each frame the button is held, even if the pointer rests, whereas a
// finger is handled only when it moves.
void BattlePlanningMapDeployInput::TryHandleSwipePlacementMouse(Vector2 pointer, float tapSqr) {
    BattleManager* bm = battleManager.get();
    Vector3 q;
    if (!bm || IsScreenPositionOverUi(pointer) || !bm->TryGetPlanningWorldPositionFromScreenPoint(pointer, q)) return;
    if (_mouseSwipePlacementActive) {
        // The flag stands in for the map lookup of the touch version; without a previous position
        // the path has no length.
        Vector3 from = _hasLastMousePlacedWorld ? _lastMousePlacedWorld : q;
        if (bm->TryDeployPlanningAlliesAlongWorldPath(from, q, swipePlacementSpacingWorld) <= 0) return;
    } else {
        if (SqrDistance(pointer, _mouseDownPos) <= tapSqr) return;
        if (!bm->TryDeployPlanningAllyAtWorldPosition(q)) return;
        _mouseSwipePlacementActive = true;
    }
    _lastMousePlacedWorld = q;
    _hasLastMousePlacedWorld = true;
}

// Follows the touch version, with one flag instead of an entry for each finger.
void BattlePlanningMapDeployInput::TryHandleSwipeRemoveMouse(Vector2 pointer, float tapSqr) {
    BattleManager* bm = battleManager.get();
    if (!bm || IsScreenPositionOverUi(pointer)) return;
    if (_mouseSwipeRemoveActive) {
        bm->TryRemovePlanningAllyAtScreenPoint(pointer);
        return;
    }
    if (SqrDistance(pointer, _mouseDownPos) <= tapSqr) return;
    if (bm->TryRemovePlanningAllyAtScreenPoint(pointer)) _mouseSwipeRemoveActive = true;
}

}  // namespace vask
