// A roaming squad on the campaign map: it walks towards its destination while the party walks,
// a weaker enemy squad bends away from the party, and a contact with the party (or a tap-chase of a
// neutral squad) opens the battle against its garrison. It is removed when it arrives, after its
// battle, or by the world teardown unless preserved; its spawner hears of every removal.
#pragma once

#include <optional>
#include <vector>

#include "campaign/GarrisonUnit.h"
#include "campaign/OwnerType.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace vask {

class AmbientSettlementSpawner;
class Collider2D;
class Garrison;
class GameObject;
struct BattleResult;

class AmbientSquadController : public Component {
    VASK_EXECUTION_ORDER(100);  // after the garrison, which it fills when it starts

public:
    // --- Template settings ---
    ObjectTemplate battlePointTemplate;  // the marker placed where an engagement starts
    float _moveSpeed = 4.25f;            // world units a second before the terrain factor
    float _arrivalEpsilon = 0.2f;
    float _avoidPlayerRadius = 3.5f;  // a weaker enemy squad bends away inside this distance
    float _avoidStrength = 1.25f;     // weight of the away direction against the way on

    // Every squad object, inactive ones too, that the world teardown removes: all but the preserved.
    static std::vector<GameObject*> SquadsToClearOnWorldTeardown();
    // The components the squad object must carry besides this one; the names of the missing ones.
    static std::vector<const char*> MissingRequiredComponents(const GameObject& squad);

    // Set by the spawner right after it copied the squad.
    void Initialize(AmbientSettlementSpawner* origin, Vector3 destination, bool canPlayerAttack, float moveSpeed,
                    float arrivalEpsilon, Relationships::OwnerType originFaction,
                    Relationships::RelationshipType relationshipAtSpawn);
    // Put into the garrison, unsaved, once the garrison has started.
    void SetPendingRoster(std::vector<GarrisonUnitPtr> roster) { _pendingRoster = std::move(roster); }
    // Re-arms a squad that lives in the scene (the tutorial's): no origin, the given values, the
    // given start point, and the garrison registered again (with its scene stacks when asked).
    void ResetRuntimeForReuse(Vector3 startPosition, Vector3 destination, bool canPlayerAttack, float moveSpeed,
                              float arrivalEpsilon, Relationships::OwnerType originFaction,
                              Relationships::RelationshipType relationshipAtSpawn, bool restoreSceneDefaultGarrison);

    // While set, the world teardown spares the squad, and its battle's end deactivates it.
    bool PreserveDuringWorldSwitch() const { return _preserveDuringWorldSwitch; }
    void SetPreserveDuringWorldSwitch(bool preserve) { _preserveDuringWorldSwitch = preserve; }
    Relationships::OwnerType OriginFaction() const { return _originFaction; }
    Relationships::RelationshipType RelationshipAtSpawn() const { return _relationshipAtSpawn; }
    bool CanPlayerEngageInMap() const { return _canPlayerAttack; }
    Vector3 Destination() const { return _destination; }
    AmbientSettlementSpawner* Origin() const { return _origin.get(); }
    Garrison* SquadGarrison() const { return _garrison.get(); }
    GameObject* ActiveBattlePoint() const { return _activeBattlePoint.get(); }
    bool ListenersArmed() const { return _listenersArmed; }
    bool SuppressedUntilPlayerExits() const { return _suppressEngageUntilPlayerExitsTrigger; }
    bool HasPendingRoster() const { return _pendingRoster.has_value(); }
    // The garrison's units, or the roster's while it waits for the garrison to start.
    int UnitCount() const;

    // One step of the walk: towards the destination by at most `step`, bending away from the party
    // when `avoid` (and the party is close); the z stays. Pure, for the fixed step and the tests.
    static Vector3 StepPosition(Vector3 position, Vector3 destination, Vector3 party, float step, bool avoid,
                                float avoidRadius, float avoidStrength);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(Collider2D& other) override { TryEngageOverlappingPlayer(&other); }
    void OnTriggerStay2D(Collider2D& other) override { TryEngageOverlappingPlayer(&other); }
    void OnTriggerExit2D(Collider2D& other) override;

    // The contact gates in order, then the engagement (public for the contact callbacks and tests).
    void TryEngageOverlappingPlayer(Collider2D* other);
    void OnBattleFlowFinished(const BattleResult& result);
    void OnRetreatFromBattleUi();

private:
    // Steering away applies: attackable, an enemy at spawn, weaker than a party that has units.
    bool ShouldAvoidParty() const;
    void ArmListeners();
    void DisarmListeners();
    void PlaceBattlePoint();
    void RemoveBattlePoint();

    Ref<GameObject> _activeBattlePoint;
    Ref<AmbientSettlementSpawner> _origin;
    Vector3 _destination{};
    bool _canPlayerAttack = false;
    Relationships::OwnerType _originFaction = static_cast<Relationships::OwnerType>(0);
    Relationships::RelationshipType _relationshipAtSpawn = Relationships::RelationshipType::Neutral;
    Ref<Garrison> _garrison;
    bool _listenersArmed = false;
    bool _suppressEngageUntilPlayerExitsTrigger = false;
    std::optional<std::vector<GarrisonUnitPtr>> _pendingRoster;
    bool _arrivalDespawn = false;
    bool _preserveDuringWorldSwitch = false;
};

}  // namespace vask
