// A roaming squad: its walk and steering, the contact gates, the engagement's end, removal and reuse.
#include "strategy/AmbientSquadController.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleFlow.h"
#include "campaign/BattleResult.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "core/EventBusService.h"
#include "core/PersistentId.h"
#include "core/SingletonService.h"
#include "engine/physics/Collider2D.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "map/MapManager.h"
#include "map/PlayerController.h"
#include "strategy/AmbientSettlementSpawner.h"
#include "strategy/AmbientSquadSpawnContext.h"

namespace vask {

namespace {
// Below this squared length a direction counts as none; a steering sum no longer than this is none.
constexpr float TinySquared = 0.00001f;
constexpr float TinyLength = 0.00001f;

// Null without a manager, without a controller, or when the controller is not a PlayerController;
// callers test for it.
PlayerController* Party(const GameManager* gm) {
    return gm ? dynamic_cast<PlayerController*>(gm->playerController.get()) : nullptr;
}
}  // namespace

// Squads marked _preserveDuringWorldSwitch are left out. The same mark makes OnBattleFlowFinished
// switch a squad off instead of destroying it, which leaves it available to ResetRuntimeForReuse.
std::vector<GameObject*> AmbientSquadController::SquadsToClearOnWorldTeardown() {
    std::vector<GameObject*> squads;
    for (AmbientSquadController* squad : Engine::FindObjectsOfType<AmbientSquadController>(true))
        if (!squad->_preserveDuringWorldSwitch) squads.push_back(squad->gameObject());
    return squads;
}

// Only reports. Awake logs the names and carries on, so the other methods must still cope with a
// squad that has no garrison.
std::vector<const char*> AmbientSquadController::MissingRequiredComponents(const GameObject& squad) {
    std::vector<const char*> missing;
    if (!squad.GetComponent<Garrison>()) missing.push_back("Garrison");
    if (!squad.GetComponent<PersistentId>()) missing.push_back("PersistentId");
    if (!squad.GetComponent<AmbientSquadGarrisonIdBootstrap>()) missing.push_back("AmbientSquadGarrisonIdBootstrap");
    return missing;
}

// ---- Set-up ----

void AmbientSquadController::Initialize(AmbientSettlementSpawner* origin, Vector3 destination, bool canPlayerAttack,
                                        float moveSpeed, float arrivalEpsilon, Relationships::OwnerType originFaction,
                                        Relationships::RelationshipType relationshipAtSpawn) {
    // A null origin is allowed: OnDestroy then has no spawner to report to.
    _origin = origin;
    _destination = destination;
    _canPlayerAttack = canPlayerAttack;
    _moveSpeed = moveSpeed;
    _arrivalEpsilon = arrivalEpsilon;
    _originFaction = originFaction;
    _relationshipAtSpawn = relationshipAtSpawn;
}

void AmbientSquadController::Awake() {
    _garrison = GetComponent<Garrison>();
    std::vector<const char*> missing = MissingRequiredComponents(*gameObject());
    if (!missing.empty()) {
        std::string names;
        for (const char* name : missing) names += (names.empty() ? "" : ", ") + std::string(name);
        Log::Error("AmbientSquadController: '{}' is missing {}. Fix the squad template.", gameObject()->name, names);
    }
    // A squad's army is copied from its home once and dies with it: it never enters the saves, so
    // a battle's casualties recorded under its one-off id leave no entry behind in the save file.
    if (Garrison* garrison = _garrison.get()) garrison->excludedFromSaves = true;
}

// Moves the pending roster into the garrison. This waits for Start because Awake must first have
// found the garrison and excluded it from the saves. Without a pending roster the garrison keeps
// the units it has.
void AmbientSquadController::Start() {
    if (!_pendingRoster) return;
    if (Garrison* garrison = _garrison.get()) garrison->SetAmbientUnitsNoSave(&*_pendingRoster);
    // From here on UnitCount reads the garrison instead of the roster.
    _pendingRoster.reset();
}

// Until Start has run, the garrison does not hold the roster yet, so the pending stacks are
// counted instead. Null stacks and negative counts add nothing.
int AmbientSquadController::UnitCount() const {
    if (_pendingRoster) {
        int total = 0;
        for (const GarrisonUnitPtr& unit : *_pendingRoster)
            if (unit) total += std::max(unit->unitCount, 0);
        return total;
    }
    const Garrison* garrison = _garrison.get();
    return garrison ? garrison->GetTotalUnitCount() : 0;
}

// ---- Walking ----

Vector3 AmbientSquadController::StepPosition(Vector3 position, Vector3 destination, Vector3 party, float step,
                                             bool avoid, float avoidRadius, float avoidStrength) {
    const Vector2 here{position.x, position.y};
    if (avoid && avoidRadius > 0 && avoidStrength > 0) {
        const Vector2 away = here - Vector2{party.x, party.y};
        const float q = away.SqrMagnitude();
        // Both sides are squared lengths, which saves the root for a party out of range. A party
        // at practically the same spot gives no direction to flee in, so the squad then takes the
        // plain walk below.
        if (q > TinySquared && q < avoidRadius * avoidRadius) {
            const Vector2 a = away / std::sqrt(q);
            Vector2 t = Vector2{destination.x, destination.y} - here;
            const float tq = t.SqrMagnitude();
            // Too close to the destination there is no direction to normalise, so the x axis is
            // used rather than dividing by almost zero.
            t = tq < TinySquared ? Vector2{1, 0} : t / std::sqrt(tq);
            // Two unit vectors are blended, the strength weighing the push away from the party.
            // With destination and party both straight to the right, a strength of 1 cancels the
            // two and the squad stands still, while 2 sends it left.
            const Vector2 sum = t + a * avoidStrength;
            const float length = sum.Magnitude();
            // Normalising keeps the pace at one step however strong the push is; a sum of almost
            // zero means no move.
            const Vector2 u = length <= TinyLength ? Vector2{} : sum / length;
            return {here.x + u.x * step, here.y + u.y * step, position.z};
        }
    }
    const Vector2 next = Vector2::MoveTowards(here, {destination.x, destination.y}, step);
    return {next.x, next.y, position.z};
}

// True only for an enemy squad open to attack that has fewer units than the party. Missing
// garrisons on either side mean no avoidance.
bool AmbientSquadController::ShouldAvoidParty() const {
    if (!_canPlayerAttack || _relationshipAtSpawn != Relationships::RelationshipType::Enemy) return false;
    GameManager* gm = GameManager::Current();
    const Garrison* party = gm ? gm->GetGarrison(gm->PlayerGarrisonId()) : nullptr;
    const Garrison* own = _garrison.get();
    if (!party || !own) return false;
    const int partyUnits = party->GetTotalUnitCount();
    // Strictly fewer: 19 against 20 avoids, 20 against 20 walks on. A party without units is not
    // avoided.
    return partyUnits > 0 && own->GetTotalUnitCount() < partyUnits;
}

void AmbientSquadController::FixedUpdate() {
    GameManager* gm = GameManager::Current();
    PlayerController* party = Party(gm);
    // Squads keep pace with the party's walk: the map stands still while the party does.
    if (!party || !party->IsMoving()) return;
    const Vector3 position = transform().position();
    MapManager* map = SingletonService::TryGet<MapManager>();
    const float terrain = map ? map->GetTerrainMovementMultiplier(position) : 1.0f;
    // Distance for one physics step: a speed of 4 on terrain of 0.5 with a step time of 0.02 gives
    // 0.04.
    const float step = _moveSpeed * terrain * Time::fixedDeltaTime();
    const bool avoid = ShouldAvoidParty();
    const Vector3 next = StepPosition(position, _destination, party->transform().position(), step, avoid,
                                      _avoidPlayerRadius, _avoidStrength);
    transform().SetPosition(next);
    if (Vector3::Distance(next, _destination) <= _arrivalEpsilon) {
        // Must be set before the destruction, because OnDestroy reads it to tell the spawner that
        // no cooldown is due.
        _arrivalDespawn = true;
        Object::Destroy(gameObject());
    }
}

// ---- Engagement ----

void AmbientSquadController::TryEngageOverlappingPlayer(Collider2D* other) {
    // Armed listeners mean an engagement is already open, so further contact with the party cannot
    // open a second one.
    if (!_canPlayerAttack || _listenersArmed) return;
    if (!other || !other->gameObject()->CompareTag("Player")) return;
    Garrison* garrison = _garrison.get();
    // The id is needed twice: to open the battle panel and to recognise this squad's result in
    // OnBattleFlowFinished.
    if (!garrison || garrison->garrisonId.empty()) return;
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    if (BattleFlow* flow = BattleFlow::Current(); flow && flow->IsBattleFlowBusy()) return;
    // An open menu holds off contact, except in the tutorial.
    if (gm->openMenuCount > 0 && !gm->isTutorial) return;
    PlayerController* party = Party(gm);
    if (!party) return;
    // Read before the follow target is cleared further down; both the quiet period after a retreat
    // and the rule for neutral squads depend on it.
    const bool chased = party->FollowEngagementTarget() == &transform();
    if (_suppressEngageUntilPlayerExitsTrigger) {
        // After a retreat the squad stays quiet until the party leaves it or chases it again.
        if (!chased) return;
        _suppressEngageUntilPlayerExitsTrigger = false;
    }
    if (!gm->PlayerArmyHasUnitsForBattle()) {
        Log::Warning("AmbientSquadController: Cannot engage — player army has no units.");
        return;
    }
    // A neutral squad fights only when the player went after it; an enemy one on any contact.
    if (_relationshipAtSpawn == Relationships::RelationshipType::Neutral && !chased) return;
    // Listening starts before the panel is opened, so an end or a retreat raised during that call
    // is already heard.
    ArmListeners();
    PlaceBattlePoint();
    party->ClearFollowEngagementTarget();
    // The battle flow may refuse (and says why); the squad stays armed until its battle ends,
    // the player retreats or the squad goes.
    gm->PopUpBattlePanel(garrison->garrisonId);
}

// Leaving the trigger ends the quiet period after a retreat, so the next contact can engage again.
void AmbientSquadController::OnTriggerExit2D(Collider2D& other) {
    if (other.gameObject()->CompareTag("Player")) _suppressEngageUntilPlayerExitsTrigger = false;
}

// The flag keeps each handler registered once and also serves as the sign that an engagement is
// open.
void AmbientSquadController::ArmListeners() {
    if (_listenersArmed) return;
    EventBusService::BattleEnd.Add(this, &AmbientSquadController::OnBattleFlowFinished);
    EventBusService::PlayerChooseToRetreatFromBattle.Add(this, &AmbientSquadController::OnRetreatFromBattleUi);
    _listenersArmed = true;
}

// Battle end, retreat, destruction and reuse all come through here; the flag makes a repeated call
// do nothing.
void AmbientSquadController::DisarmListeners() {
    if (!_listenersArmed) return;
    EventBusService::BattleEnd.Remove(this, &AmbientSquadController::OnBattleFlowFinished);
    EventBusService::PlayerChooseToRetreatFromBattle.Remove(this, &AmbientSquadController::OnRetreatFromBattleUi);
    _listenersArmed = false;
}

void AmbientSquadController::PlaceBattlePoint() {
    if (!battlePointTemplate) return;
    // Clears an earlier marker first, since only one reference is kept and a second marker would
    // leave the first without an owner.
    RemoveBattlePoint();
    GameObject* marker = Instantiate(battlePointTemplate, nullptr);
    if (!marker) return;
    marker->transform().SetPosition(transform().position());
    marker->transform().SetRotation(0.0f);
    // The marker only shows the place: a battle trigger on it would open a test battle.
    BattlePoint::RemoveAllFrom(marker);
    _activeBattlePoint = marker;
}

void AmbientSquadController::RemoveBattlePoint() {
    if (GameObject* marker = _activeBattlePoint.get()) Object::Destroy(marker);
    _activeBattlePoint.Reset();
}

void AmbientSquadController::OnBattleFlowFinished(const BattleResult& result) {
    Garrison* garrison = _garrison.get();
    // The event is shared by all listeners, so the id decides whether the finished battle was this
    // squad's. Other results leave it armed.
    if (!garrison || result.EnemyGarrisonId != garrison->garrisonId) return;
    DisarmListeners();
    RemoveBattlePoint();
    // Whatever the outcome, the squad is done; its losses go with it.
    if (_preserveDuringWorldSwitch) gameObject()->SetActive(false);
    else Object::Destroy(gameObject());
}

void AmbientSquadController::OnRetreatFromBattleUi() {
    // The party may still be touching the squad at this moment; without the flag the next contact
    // could reopen the battle straight away.
    _suppressEngageUntilPlayerExitsTrigger = true;
    DisarmListeners();
    RemoveBattlePoint();
}

// ---- Removal and reuse ----

void AmbientSquadController::OnDestroy() {
    RemoveBattlePoint();
    // The bus was given this object's address, so the handlers must go before the object does.
    DisarmListeners();
    if (Garrison* garrison = _garrison.get(); garrison && !garrison->garrisonId.empty())
        if (GameManager* gm = GameManager::Current()) gm->UnregisterGarrison(garrison->garrisonId);
    // The arrival flag is inverted into the cooldown argument: a squad that arrived frees its
    // spawner at once, while one lost in any other way starts the wait.
    if (AmbientSettlementSpawner* origin = _origin.get()) origin->OnSquadReleased(this, !_arrivalDespawn);
}

void AmbientSquadController::ResetRuntimeForReuse(Vector3 startPosition, Vector3 destination, bool canPlayerAttack,
                                                  float moveSpeed, float arrivalEpsilon,
                                                  Relationships::OwnerType originFaction,
                                                  Relationships::RelationshipType relationshipAtSpawn,
                                                  bool restoreSceneDefaultGarrison) {
    // Closes whatever engagement the former use left open before the new orders are stored.
    // Nothing here activates the object, so a squad switched off after a battle stays off until
    // the caller turns it on.
    DisarmListeners();
    RemoveBattlePoint();
    // A reused squad belongs to no spawner.
    Initialize(nullptr, destination, canPlayerAttack, moveSpeed, arrivalEpsilon, originFaction, relationshipAtSpawn);
    _suppressEngageUntilPlayerExitsTrigger = false;
    // A roster left from the former use would otherwise still be counted by UnitCount, and Start
    // could put it into the garrison.
    _pendingRoster.reset();
    _arrivalDespawn = false;
    transform().SetPosition(startPosition);
    // Awake may not have run yet on an object that was never active, so the garrison is looked up
    // here if needed.
    if (!_garrison) _garrison = GetComponent<Garrison>();
    Garrison* garrison = _garrison.get();
    if (!garrison) return;
    // Without this request the garrison keeps the units it has, including any losses.
    if (restoreSceneDefaultGarrison) garrison->LoadSceneDefaultNoSave();
    if (GameManager* gm = GameManager::Current()) gm->RegisterGarrison(garrison);
}

}  // namespace vask
