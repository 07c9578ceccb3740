// A settlement's roaming squads: the after-frame check, the squad's size, roster and destination.
#include "strategy/AmbientSettlementSpawner.h"

#include <algorithm>
#include <vector>

#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "core/SingletonService.h"
#include "engine/math/Random.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "map/MapManager.h"
#include "map/PartyMapLabel.h"
#include "strategy/AmbientRosterBuilder.h"
#include "strategy/AmbientSquadController.h"
#include "strategy/AmbientSquadSpawnContext.h"

namespace vask {

// Keeps a settlement's single roaming squad going through a check after every frame. TrySpawn
// tests its conditions, picks a destination, sizes and builds the roster, queues a garrison id,
// then creates the squad, gives it its orders and activates it. The squad holds the slot until its
// destruction comes back through OnSquadReleased, which frees the slot and sets when the next one
// may leave. The random choices of destination and size both go through Draw, so a test can fix
// them.
int AmbientSettlementSpawner::RoamingSquadSize(int cityUnits, float share, float variance, int maxUnits, float draw) {
    // At a variance of 0.2, draws of 0, 0.5 and 1 give factors of 0.8, 1 and 1.2. A city of 200
    // units at a share of 0.15 then sends 24, 30 or 36.
    const float factor = (1.0f - variance) + 2.0f * variance * std::clamp(draw, 0.0f, 1.0f);
    const float raw = factor * std::clamp(share, 0.0f, 1.0f) * static_cast<float>(cityUnits);
    const int rounded = Mathf::RoundToInt(raw);
    if (rounded < 1) return 1;
    return std::min(rounded, std::max(maxUnits, 1));
}

float AmbientSettlementSpawner::Draw() { return randomValue ? randomValue() : Random::SharedValue(); }

// ---- Lifecycle ----

void AmbientSettlementSpawner::Awake() { _settlement = GetComponent<SettlementController>(); }

void AmbientSettlementSpawner::OnEnable() { StartRoutine(CheckAfterEveryFrame()); }

Routine AmbientSettlementSpawner::CheckAfterEveryFrame() {
    for (;;) {
        co_await WaitForEndOfFrame();
        TrySpawn();
    }
}

// ---- Spawning ----

SettlementController* AmbientSettlementSpawner::PickRandomDestination() {
    MapManager* map = SingletonService::TryGet<MapManager>();
    if (!map) return nullptr;
    const std::vector<Ref<SettlementController>>& all = map->RegisteredSettlements();
    if (all.size() <= 1) return nullptr;
    SettlementController* home = _settlement.get();
    // Counted, then picked by index: the walk is the same both times and needs no list.
    int candidates = 0;
    for (const Ref<SettlementController>& s : all)
        if (s && s.get() != home) ++candidates;
    if (candidates == 0) return nullptr;
    // A draw of exactly 1 would give an index one past the last candidate, hence the cap. With 4
    // candidates a draw of 0.6 gives 2.4, so index 2, the third one.
    const int pick = std::min(static_cast<int>(Draw() * static_cast<float>(candidates)), candidates - 1);
    int index = 0;
    for (const Ref<SettlementController>& s : all)
        if (s && s.get() != home && index++ == pick) return s.get();
    return nullptr;
}

void AmbientSettlementSpawner::TrySpawn() {
    SettlementController* home = _settlement.get();
    if (_activeSquad || !squadTemplate || !home) return;
    if (Time::time() < _nextSpawnTime) return;
    const Garrison* city = home->CityGarrison();
    const int cityUnits = city ? city->GetTotalUnitCount() : 0;
    if (cityUnits < 1) return;
    const SettlementData::SettlementState* state = home->State();
    if (!state) return;
    SettlementController* destination = PickRandomDestination();
    if (!destination) return;

    const int size = RoamingSquadSize(cityUnits, _roamingShareOfCityGarrison, _roamingSquadSizeVariance,
                                      _maxRoamingSquadUnits, Draw());
    std::vector<GarrisonUnitPtr> roster = AmbientRosterBuilder::BuildFromCityGarrison(city, size);
    const bool canPlayerAttack = state->ownerType != Relationships::OwnerType::Player &&
                                 static_cast<int>(state->relationshipType) < 2;  // Neutral or Enemy
    // The conditions that end the attempt early are tested above, so they leave no id in the
    // queue. From here on, only the failed copy below has to take it out again.
    AmbientSquadSpawnContext::EnqueueNextGarrisonId(NewGuid());

    // The copy wakes only once it stands at home and knows its orders.
    const Vector3 at = home->transform().position();
    GameObject* copy = Instantiate(squadTemplate, nullptr);
    if (copy) {
        if (copy->activeSelf()) copy->SetActive(false);
        copy->transform().SetPosition(at);
        copy->transform().SetRotation(0.0f);
    }
    auto* squad = copy ? copy->GetComponent<AmbientSquadController>() : nullptr;
    if (!squad) {
        Log::Warning("AmbientSettlementSpawner: The squad template of '{}' must have an AmbientSquadController.",
                     gameObject()->name);
        // The queued id was for this copy; left waiting, the next object to wake with a bootstrap
        // (another squad, or a scene squad with an id of its own) would take it.
        std::string unused;
        AmbientSquadSpawnContext::TryDequeueNextGarrisonId(unused);
        if (copy) Object::Destroy(copy);
        return;
    }
    // Stored before the copy is activated, because OnSquadReleased accepts only the squad held
    // here.
    _activeSquad = copy;
    if (auto* label = copy->GetComponent<PartyMapLabel>())
        label->SetRuntimeOwnerAndRelationship(state->ownerType, state->relationshipType);
    // Roster and orders go in before activation, since the squad's Start moves the pending roster
    // into its garrison.
    squad->SetPendingRoster(std::move(roster));
    const Vector3 target = destination->transform().position();
    // The target takes the z of the start. The walk never changes z but arrival is measured in
    // three dimensions, so a different height could keep the squad from ever arriving.
    squad->Initialize(this, {target.x, target.y, at.z}, canPlayerAttack, _moveSpeed, _arrivalEpsilon, state->ownerType,
                      state->relationshipType);
    copy->SetActive(true);
}

void AmbientSettlementSpawner::OnSquadReleased(AmbientSquadController* squad, bool applyCooldown) {
    if (!squad || _activeSquad.get() != squad->gameObject()) return;
    _activeSquad.Reset();
    // Zero lets the next check pass at once, as after an arrival. With a cooldown of 60, a squad
    // lost at time 100 blocks the next until 160.
    _nextSpawnTime = applyCooldown ? Time::time() + _spawnCooldownSeconds : 0.0;
}

}  // namespace vask
