// On a settlement: keeps at most one roaming squad of its own on the map. After every frame it
// checks whether a squad may leave; the squad is a share of the city garrison's units, copied (the
// city loses nothing), and walks to another settlement picked at random.
#pragma once

#include <functional>

#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace vask {

class AmbientSquadController;
class GameObject;
class SettlementController;

class AmbientSettlementSpawner : public Component {
public:
    // --- Template settings ---
    ObjectTemplate squadTemplate;  // must carry an AmbientSquadController
    float _spawnCooldownSeconds = 60;  // wait after a squad was lost other than by arriving
    float _moveSpeed = 4.25f;
    float _arrivalEpsilon = 0.2f;
    float _roamingShareOfCityGarrison = 0.15f;  // clamped to 0..1 when used
    float _roamingSquadSizeVariance = 0.2f;     // spread of the size factor around 1
    int _maxRoamingSquadUnits = 100;            // values below 1 count as 1
    // A uniform draw in [0, 1]; empty: the shared random source. Tests put their own here.
    std::function<float()> randomValue;

    // The squad's unit count for a city garrison of `cityUnits`, with `draw` in [0, 1] picking the
    // size factor between 1 - variance and 1 + variance.
    static int RoamingSquadSize(int cityUnits, float share, float variance, int maxUnits, float draw);

    // Another registered settlement, picked uniformly; null without a map, with one settlement or
    // none, or when no other is left.
    SettlementController* PickRandomDestination();
    // A squad being destroyed reports here; only the spawner's own active squad frees it.
    void OnSquadReleased(AmbientSquadController* squad, bool applyCooldown);
    // The after-frame check: creates the squad when every condition holds (public for benchmarks).
    void TrySpawn();

    GameObject* ActiveSquad() const { return _activeSquad.get(); }
    double NextSpawnTime() const { return _nextSpawnTime; }
    SettlementController* Settlement() const { return _settlement.get(); }

    void Awake() override;
    void OnEnable() override;

private:
    Routine CheckAfterEveryFrame();
    float Draw();

    Ref<SettlementController> _settlement;
    Ref<GameObject> _activeSquad;
    double _nextSpawnTime = 0;
};

}  // namespace vask
