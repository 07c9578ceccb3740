// The party: the player's army token on the campaign map. A tap walks it in a straight line to the
// tapped point at its walking speed times the terrain's speed factor, a tap on a hostile campaign
// army or roaming squad makes it chase that target, and the developer key turns the next tap into
// a teleport. A press the interface takes (over a panel, or while panels slide) walks nowhere,
// wherever it is released. It moves in the update loop's fixed steps. A walk that would leave the loaded world's
// cells ends at the last point inside them. While a menu covers the map the party holds where it is
// (see HeldByMenu).
#pragma once

#include <functional>

#include "core/UpdateManagerSCRIPT.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Collider2D;
class Transform;
struct InputActionContext;

// How a tap finds the strategic layer's chase targets, which sit above the map. The game fills
// these in when it is assembled; an empty slot finds nothing.
struct PartyChaseLinks {
    // The campaign army marker on the collider's object or its nearest ancestor, when the player
    // may interact with it; null otherwise.
    std::function<Transform*(Collider2D&)> interactableCampaignArmyOf;
    // The roaming squad on the collider's object or its nearest ancestor, when it may be engaged on
    // the map; null otherwise.
    std::function<Transform*(Collider2D&)> engageableSquadOf;

    static PartyChaseLinks& Current() {
        static PartyChaseLinks links;
        return links;
    }
};

class PlayerController : public Component, public IFixedUpdatable {
public:
    // --- Scene settings ---
    bool IsDebugMode = false;
    float moveSpeed = 5.5f;        // world units per second before the terrain factor
    float arrivalEpsilon = 0.08f;  // a plain walk ends this close to its target
    float _squadTapPickRadius = 0.35f;
    float _campaignArmyTapPickRadius = 0.75f;
    float DISTANCE_THRESHOLD_TO_TRIGGER_PRESS = 10;  // screen pixels between press and release

    // Walking now: a walk or chase under way that no menu holds. The day clock, the camera and the
    // map's squads and armies keep pace with this.
    bool IsMoving() const { return _isMoving && !HeldByMenu(); }
    // A menu (a Main popup) is open over the map, outside the tutorial: the walk under way waits,
    // and goes on where it was once the menu closes, so no contact and no battle happens behind a
    // menu. The tutorial's scripted walks go on under its panels, as its contacts do.
    static bool HeldByMenu();
    Transform* FollowEngagementTarget() const;
    Vector3 moveTargetPosition() const { return _moveTargetPos; }
    bool teleportArmed() const { return _teleportOnNextMoveTo; }

    void ClearFollowEngagementTarget() { _followEngagementTarget.Reset(); }
    // Chases the object as a tap on it would.
    void SetFollowEngagementTarget(GameObject* target) { _followEngagementTarget = target; }
    void StartMovingTo(Vector3 worldPos);
    void TeleportTo(Vector3 worldPos);

    bool TryGetMoveWorldPositionFromPointer(Vector2 screenPos, Vector3& worldPos) const;
    bool TryPickCampaignArmyAtWorld(Vector3 worldPos, Transform*& markerRoot) const;
    bool TryPickEngagementSquadAtWorld(Vector3 worldPos, Transform*& squadRoot) const;

    void OnMoveToInputAction(const InputActionContext& context) { HandleMoveToPointerInput(context); }
    void OnDevMoveToInputAction(const InputActionContext& context);
    void HandleMoveToPointerInput(const InputActionContext& context);
    // A tap on the map at that point: a chase of a marker or squad there, else a walk to it.
    void HandleMoveToWorldTap(Vector3 world);

    void ManagedFixedUpdate() override;

    void Start() override;
    void OnDestroy() override;
    void OnCollisionEnter2D(const Collision2D& collision) override;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    // Nearest candidate to the tap among the colliders in the circle; the first reported wins a tie.
    bool PickNearest(Vector3 worldPos, float radius, const std::function<Transform*(Collider2D&)>& candidateOf,
                     bool skipPlayerTagged, Transform*& picked) const;
    void Unsubscribe();

    bool _isMoving = false;
    Vector3 _moveTargetPos{0, 0, 0};
    Ref<GameObject> _followEngagementTarget;
    Vector2 _pointerStartPos{0, 0};
    bool _pressTracked = false;  // the last press began on the map, not on the interface
    bool _teleportOnNextMoveTo = false;
    int _moveToHandler = -1, _devPerformedHandler = -1, _devCancelledHandler = -1;
    bool _fixedRegistered = false;
};

}  // namespace vask
