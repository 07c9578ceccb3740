// The party's taps, chases and fixed-step walk.
#include "map/PlayerController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "campaign/GameManager.h"
#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/MainMenuStatus.h"
#include "core/SingletonService.h"
#include "engine/input/Input.h"
#include "engine/input/InputActions.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "map/MapManager.h"

namespace vask {

namespace {
// The pointer as the move action reads it: a finger on a touch screen, else the mouse.
bool TryReadPointerPosition(Vector2& screen) {
    // A held left button wins over any finger; otherwise the first touch is read before the mouse.
    if (!Input::GetMouseButton(MouseButton::Left) && Input::touchCount() > 0) {
        screen = Input::GetTouch(0).position;
        return true;
    }
    // With neither a mouse nor a touch there is no position: `screen` stays as it was and the
    // caller drops the event.
    if (!Input::mousePresent() && Input::touchCount() == 0) return false;
    screen = Input::mousePosition();
    return true;
}

// Squared, so nearest-of and arrival tests need no square root; a limit compared with it must be
// squared too.
float SqrDistance(Vector3 a, Vector3 b) {
    Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// A straight step along the line; within one step (or already there) it lands exactly on the target.
Vector3 StepTowards(Vector3 current, Vector3 target, float step) {
    Vector3 gap = target - current;
    float remaining = gap.Magnitude();
    // The zero test also guards the division below. With a gap of 0.05 and a step of 0.11 the walk
    // lands on the target instead of overshooting it.
    if (remaining == 0 || (step >= 0 && remaining <= step)) return target;
    return current + gap / remaining * step;
}

// The last point of the step from `from` (inside `area`) to `to` that is still inside it: where the
// step crosses the area's edge, pulled back to the nearest float that belongs to the area.
Vector3 LastPointInside(Vector3 from, Vector3 to, const Rect& area) {
    // `t` is the share of the step that may be walked, and each axis can only lower it. From x = 9
    // to x = 11 with xMax = 10, t becomes (10 - 9) / 2 = 0.5. An axis without movement sets no
    // limit, which also avoids dividing by zero.
    float t = 1;
    auto limit = [&t](float start, float delta, float low, float high) {
        if (delta > 0) t = std::min(t, (high - start) / delta);
        else if (delta < 0) t = std::min(t, (low - start) / delta);
    };
    limit(from.x, to.x - from.x, area.xMin(), area.xMax());
    limit(from.y, to.y - from.y, area.yMin(), area.yMax());
    t = std::max(t, 0.0f);
    float x = from.x + (to.x - from.x) * t, y = from.y + (to.y - from.y) * t;
    // The low edge belongs to the area and the high edge does not, so the upper bound is one float
    // below it. Ending outside would make the next fixed step skip its edge test, which applies
    // only to a party that starts inside.
    x = Mathf::Clamp(x, area.xMin(), std::nextafter(area.xMax(), area.xMin()));
    y = Mathf::Clamp(y, area.yMin(), std::nextafter(area.yMax(), area.yMin()));
    return {x, y, to.z};
}

// Without a game manager the army counts as unable to fight, so taps give plain walks.
bool PlayerArmyCanFight() {
    GameManager* gm = GameManager::Current();
    return gm && gm->PlayerArmyHasUnitsForBattle();
}
}  // namespace

bool PlayerController::HeldByMenu() {
    // The main menu, shown over a loaded world, holds it too: nothing walks into a battle behind it.
    if (MainMenuStatus::IsMainMenuVisible()) return true;
    // Reached only when the main menu is hidden; that menu holds the party even in the tutorial or
    // without a game manager.
    GameManager* gm = GameManager::Current();
    return gm && gm->openMenuCount > 0 && !gm->isTutorial;
}

// An object already being destroyed counts as no target, so this can return null while the
// reference is still set.
Transform* PlayerController::FollowEngagementTarget() const {
    GameObject* go = _followEngagementTarget.get();
    return go && !go->isDestroying() ? &go->transform() : nullptr;
}

// ---- Lifecycle ----

void PlayerController::Start() {
    // The handler ids are kept for Unsubscribe. A missing map or action leaves its id at -1, and
    // the rest of the setup still runs.
    if (InputActionMap* player = InputManager::PlayerActions()) {
        if (InputAction* moveTo = player->FindAction("MoveTo"))
            _moveToHandler = moveTo->performed.Add([this](const InputActionContext& c) { OnMoveToInputAction(c); });
        if (InputAction* dev = player->FindAction("DevMoveTo")) {
            _devPerformedHandler = dev->performed.Add([this](const InputActionContext& c) { OnDevMoveToInputAction(c); });
            _devCancelledHandler = dev->canceled.Add([this](const InputActionContext& c) { OnDevMoveToInputAction(c); });
        }
    }
    UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(this);
    _fixedRegistered = true;
    GameManager::RegisterAsPlayerController(this);
}

void PlayerController::OnDestroy() {
    Unsubscribe();
    if (_fixedRegistered) UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(this);
    _fixedRegistered = false;
}

void PlayerController::Unsubscribe() {
    // The manager is checked first because it may already be gone at teardown. The ids are reset
    // in either case, so a second call removes nothing.
    InputActionMap* player = InputManager::Current() ? InputManager::PlayerActions() : nullptr;
    if (player) {
        if (InputAction* moveTo = player->FindAction("MoveTo"); moveTo && _moveToHandler >= 0)
            moveTo->performed.Remove(_moveToHandler);
        if (InputAction* dev = player->FindAction("DevMoveTo")) {
            if (_devPerformedHandler >= 0) dev->performed.Remove(_devPerformedHandler);
            if (_devCancelledHandler >= 0) dev->canceled.Remove(_devCancelledHandler);
        }
    }
    _moveToHandler = _devPerformedHandler = _devCancelledHandler = -1;
}

// ---- Walks ----

void PlayerController::StartMovingTo(Vector3 worldPos) {
    // This leaves a chase target in place, and the next fixed step would overwrite the point with
    // that target's position. Clear the target first, as HandleMoveToWorldTap does, when a plain
    // walk is meant.
    _moveTargetPos = worldPos;
    _isMoving = true;
    EventBusService::PlayerStartedMoving.Raise();
}

void PlayerController::TeleportTo(Vector3 worldPos) {
    // Only the walk ends here; a chase target still set would start it again on the next fixed
    // step.
    _isMoving = false;
    Vector3 p = transform().position();
    transform().SetPosition({worldPos.x, worldPos.y, p.z});
    // Raised for a jump as well, although IsMoving() is false afterwards.
    EventBusService::PlayerStartedMoving.Raise();
}

bool PlayerController::TryGetMoveWorldPositionFromPointer(Vector2 screenPos, Vector3& worldPos) const {
    Camera* camera = Camera::main();
    if (!camera) {
        worldPos = {0, 0, 0};
        return false;
    }
    Vector3 w = camera->ScreenToWorldPoint({screenPos.x, screenPos.y, 0});
    // The party's own z replaces the camera's, so the point lies in the plane the party walks in.
    worldPos = {w.x, w.y, transform().position().z};
    return true;
}

// ---- Taps ----

void PlayerController::OnDevMoveToInputAction(const InputActionContext& context) {
    Log::Info("DevMoveTo performed");
    // Performing the action arms the teleport and cancelling it disarms it. The next map tap also
    // uses it up, so a second tap walks unless the action is performed again.
    if (context.phase == InputActionPhase::Performed) _teleportOnNextMoveTo = true;
    else if (context.phase == InputActionPhase::Canceled) _teleportOnNextMoveTo = false;
}

void PlayerController::HandleMoveToPointerInput(const InputActionContext& context) {
    Vector2 position;
    if (!TryReadPointerPosition(position)) return;
    // Press and release both arrive through this handler, and the button value tells them apart.
    if (context.ReadButton()) {
        // A press the interface takes stays the interface's until it is released.
        _pressTracked = !InputManager::TakesPress(position);
        _pointerStartPos = position;
        return;
    }
    // The flag is read and cleared before any return, so one press can give at most one tap.
    bool tracked = _pressTracked;
    _pressTracked = false;
    if (!tracked || InputManager::IsPointerTakenByInterface(position)) return;
    // With the threshold at 10, a release 5 pixels from the press is a tap, while one exactly 10
    // pixels away is already a drag.
    if (Vector2::Distance(_pointerStartPos, position) >= DISTANCE_THRESHOLD_TO_TRIGGER_PRESS) return;  // a drag pans
    Vector3 world;
    if (!TryGetMoveWorldPositionFromPointer(position, world)) return;
    HandleMoveToWorldTap(world);
}

void PlayerController::HandleMoveToWorldTap(Vector3 world) {
    if (_teleportOnNextMoveTo) {
        _teleportOnNextMoveTo = false;
        ClearFollowEngagementTarget();
        TeleportTo(world);
        return;
    }
    // An army that cannot fight starts no chase: a tap on an enemy just walks to the tapped point.
    if (PlayerArmyCanFight()) {
        Transform* picked = nullptr;
        // Campaign armies come first and squads are searched only if none is found. With the
        // default radii, an army marker 0.7 units away beats a squad right under the tap.
        if (TryPickCampaignArmyAtWorld(world, picked) || TryPickEngagementSquadAtWorld(world, picked)) {
            _followEngagementTarget = picked->gameObject();
            Vector3 p = picked->position();
            _moveTargetPos = {p.x, p.y, transform().position().z};
            _isMoving = true;
            EventBusService::PlayerStartedMoving.Raise();
            return;
        }
    }
    ClearFollowEngagementTarget();
    StartMovingTo(world);
}

// ---- Chase pickers ----

bool PlayerController::PickNearest(Vector3 worldPos, float radius,
                                   const std::function<Transform*(Collider2D&)>& candidateOf, bool skipPlayerTagged,
                                   Transform*& picked) const {
    picked = nullptr;
    // Calling an empty std::function would throw, so an unfilled link ends here with `picked`
    // null.
    if (!candidateOf) return false;
    // The buffer is reused between calls on a thread to save allocations. `candidateOf` must
    // therefore not lead back into PickNearest, which would change the list during the loop.
    static thread_local std::vector<Collider2D*> hits;
    hits.clear();
    Physics2D::OverlapCircle({worldPos.x, worldPos.y}, radius, hits);
    float best = 0;
    for (Collider2D* collider : hits) {
        if (!collider) continue;
        if (skipPlayerTagged && collider->gameObject()->CompareTag("Player")) continue;
        Transform* candidate = candidateOf(*collider);
        if (!candidate) continue;
        // Distance is measured to the candidate's transform, not to the collider that was hit, so
        // a root farther away than the radius can still be picked.
        float d = SqrDistance(candidate->position(), worldPos);
        if (!picked || d < best) {
            picked = candidate;
            best = d;
        }
    }
    return picked != nullptr;
}

bool PlayerController::TryPickCampaignArmyAtWorld(Vector3 worldPos, Transform*& markerRoot) const {
    return PickNearest(worldPos, _campaignArmyTapPickRadius, PartyChaseLinks::Current().interactableCampaignArmyOf,
                       false, markerRoot);
}

bool PlayerController::TryPickEngagementSquadAtWorld(Vector3 worldPos, Transform*& squadRoot) const {
    return PickNearest(worldPos, _squadTapPickRadius, PartyChaseLinks::Current().engageableSquadOf, true, squadRoot);
}

// ---- Fixed step ----

void PlayerController::ManagedFixedUpdate() {
    if (HeldByMenu()) return;  // the chase and the walk stand as they are until the menu closes
    // The aim is refreshed on every step to follow a moving target, and the walk is switched on
    // again even if the last step ended it.
    if (Transform* chased = FollowEngagementTarget()) {
        if (!GameManager::Current()) {
            ClearFollowEngagementTarget();
        } else if (PlayerArmyCanFight()) {
            Vector3 p = chased->position();
            _moveTargetPos = {p.x, p.y, transform().position().z};
            _isMoving = true;
        } else {
            ClearFollowEngagementTarget();  // walks on to the last chased point
        }
    } else {
        _followEngagementTarget.Reset();  // a destroyed target counts as none
    }
    if (!_isMoving) return;

    Vector3 current = transform().position();
    float multiplier = 1;
    MapManager* map = SingletonService::TryGet<MapManager>();
    // The factor comes from the ground under the step's start and holds for the whole step. With a
    // factor of 0.5, speed 5.5 and a 0.02 second step, the party moves 0.055 units.
    if (map) multiplier = map->GetTerrainMovementMultiplier(current);
    float step = multiplier * moveSpeed * Time::fixedDeltaTime();

    // Taking the current z keeps the step flat and keeps height out of the arrival distance.
    Vector3 target{_moveTargetPos.x, _moveTargetPos.y, current.z};
    Vector3 stepped = StepTowards(current, target, step);
    // A walk never leaves the loaded world: past its last cells there is only empty sea.
    Rect world;
    // The limit applies only when the step starts inside the world, as LastPointInside requires; a
    // party standing outside can still walk back in.
    if (map && map->TryGetCurrentWorldArea(world) && world.Contains({current.x, current.y}) &&
        !world.Contains({stepped.x, stepped.y})) {
        transform().SetPosition(LastPointInside(current, stepped, world));
        // The chase target is kept, so the next step tries again and the party can follow once the
        // target comes back within reach.
        _isMoving = false;
        return;
    }
    transform().SetPosition(stepped);
    Vector3 next = transform().position();

    // A chase does not end by distance, only a plain walk does. With the default epsilon, a gap of
    // 0.05 gives 0.0025 against 0.0064 and ends the walk.
    if (!FollowEngagementTarget() && SqrDistance(next, target) <= arrivalEpsilon * arrivalEpsilon)
        _isMoving = false;
}

void PlayerController::OnCollisionEnter2D(const Collision2D& collision) {
    if (IsDebugMode && collision.gameObject) Log::Info("Collided with {}", collision.gameObject->name);
}

// Settlements, squads and markers meet the party through trigger colliders: those contacts count too.
void PlayerController::OnTriggerEnter2D(Collider2D& other) {
    if (IsDebugMode) Log::Info("Collided with {}", other.gameObject()->name);
}

}  // namespace vask
