// The battle controller: one component of the battlefield that runs one battle at a time. It takes
// the two armies as roster snapshots, sizes how many soldiers of each side stand on the field at
// once, lays out the formations, runs planning (the enemy enters in formation) and combat (targets,
// reserves in timed batches and after every death), counts casualties against their stacks, builds
// the result and resets the battlefield.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/BattleFormation.h"
#include "battle/BattleLinks.h"
#include "battle/BattleRosterSnapshot.h"
#include "campaign/BattleResult.h"
#include "campaign/OwnerType.h"
#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "map/BattleTerrainColorSource.h"

namespace vask {

class BattleWarrior;
class BattlePlanningUIBinder;
class SpriteRenderer;
class BattlefieldTerrainGenerator;
class TilemapToSpriteShapeGenerator;
class SpriteShapeSmoother;
class Toggle;

// A first-in first-out list of pooled objects that keeps its storage: taking from the front moves
// a start index, and the taken places are reclaimed once the storage is full, so a pool that only
// cycles (a soldier falls, another enters) allocates nothing.
template <class T>
class PoolQueue {
public:
    bool empty() const { return _head == _items.size(); }
    size_t size() const { return _items.size() - _head; }
    T front() const { return _items[_head]; }
    void pop_front() {
        if (++_head == _items.size()) {
            _items.clear();
            _head = 0;
        }
    }
    void push_back(T item) {
        if (_head > 0 && _items.size() == _items.capacity()) {
            _items.erase(_items.begin(), _items.begin() + static_cast<std::ptrdiff_t>(_head));
            _head = 0;
        }
        _items.push_back(item);
    }

private:
    std::vector<T> _items;
    size_t _head = 0;
};

enum class PlayerUnitPlacementMode : int { TapPlace = 0, SwipePlace = 1, SwipeRemove = 2 };

class BattleManager : public Component, public BattleFormationSettings, public IBattleTerrainColorSource {
public:
    using RelationshipType = Relationships::RelationshipType;
    // Makes one inactive soldier object under the given parent (a template is a factory).
    using WarriorTemplate = std::function<GameObject*(Transform* parent)>;

    struct BattleWarriorTemplateBinding {
        UnitClass unitClass = UnitClass::None;
        WarriorTemplate warriorTemplate;
    };

    static inline const Color NeutralTerrainColorFallback{0.35f, 0.42f, 0.48f, 1};
    // The physics layer of the ground's shapes ("BattleTerrain"). The project's collision matrix
    // keeps it apart from the soldiers': nothing in a battle listens to the shapes' colliders, and
    // a sensor contact for every soldier near a shape would cost more than the soldiers' own.
    static constexpr int TerrainLayer = 7;

    // --- Scene fields ---
    Ref<GameObject> _battleMap;                 // battlefield root; inactive outside battles
    std::vector<Ref<GameObject>> SpawnPoses;    // 1 the enemy's anchor, 2 the player's, 0 any other
    std::vector<BattleWarriorTemplateBinding> battleWarriorTemplates;
    const BattleMapTile* battleTile = nullptr;  // tints the field when no tile lies under the party
    Ref<SpriteRenderer> battleMapRenderer;
    Ref<SpriteRenderer> backgroundRenderer;
    Ref<BattlefieldTerrainGenerator> terrainGen;       // the ground's bands, painted before each battle
    Ref<TilemapToSpriteShapeGenerator> spriteShapeGen; // the painted bands' shapes
    Ref<SpriteShapeSmoother> spriteShapeSmoother;
    float terrainColorMod = 0;
    bool regenerateBattleVisualsOnBattleStart = true;
    Ref<GameObject> battleConfiner;             // its box is the base of the deploy zone
    Ref<GameObject> restrictedZoneIndicator;
    Ref<GameObject> _corpseParent;              // without it no corpses are left
    Color _corpseTint{0.55f, 0.58f, 0.52f, 1};
    int _corpseSortOrderDelta = -1;
    std::shared_ptr<Material> _corpseSpriteSharedMaterial;
    int CONST_BATCH_SPAWN_SIZE = 30;
    float CONST_TIME_BETWEEN_BATCH_SPAWN = 1.0f;
    int CONST_COUNT_OF_ATTEMPTS_TO_FIND_CLOSEST_ENEMY = 3;
    int targetSearchCandidateCount = 12;
    float cavalryLateralTargetPenalty = 3;
    float archerLateralTargetPenalty = 0.5f;
    int maxBattleUnits = 300;
    int minimumAllyActiveCap = 20;
    float planningBatchInterval = 0.05f;
    float planningZoneEdgePadding = 0.5f;
    BattleFormationPickMode battleFormationPickMode = BattleFormationPickMode::RandomEachSide;
    BattleFormationLayout enemyFormationLayout = BattleFormationLayout::StandardLine;
    BattleFormationLayout allyFormationLayout = BattleFormationLayout::StandardLine;
    std::map<RelationshipType, std::vector<BattleWarrior*>> AllNPCs;
    int64_t winGemReward = 0;
    bool applyEnemyCasualtiesToGarrison = true;
    float winCoinRewardFromEnemyUpkeepMultiplier = 0.35f;
    Ref<BattlePlanningUIBinder> planningPhaseUi;
    PlayerUnitPlacementMode playerUnitPlacementMode = PlayerUnitPlacementMode::TapPlace;
    Ref<Toggle> tapToggle, swipeToggle, removeToggle;  // the planning HUD's mode toggles
    Ref<GameObject> _poolParent;                // the controller's own object when unset

    // The controller of the running scene (set when it starts).
    static BattleManager* Current() { return _current.get(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // --- Queries ---
    bool IsCombatActive() const { return _combatStarted; }
    bool IsInPlanningPhase() const;
    bool IsBattleEnded() const { return _isBattleEnd; }
    bool PlayerWon() const { return _playerWon; }
    // Soldiers a side may have on the field. Fixed for a battle at its start, so a quality preset
    // lowered mid-battle cannot leave more on the field than the cap and stop the reserves coming.
    int MaxBattleUnits() const;
    int EffectiveMaxBattleUnits() const { return MaxBattleUnits(); }
    int TotalActiveBattleCap() const { return 2 * MaxBattleUnits(); }
    int InitialAllyRosterCount() const { return _initialAllies; }
    int InitialEnemyRosterCount() const { return _initialEnemies; }
    int ActiveAllyCap() const { return _allyActiveCap; }
    int ActiveEnemyCap() const { return _enemyActiveCap; }
    int RemainingEnemyReserveCount() const { return _remainingEnemiesToSpawn; }
    int RemainingAlliesToDeploy() const { return _remainingAlliesToSpawn; }
    int ActiveAllyCount() const { return GetActiveCountFor(RelationshipType::Ally); }
    int ActiveEnemyCount() const { return GetActiveCountFor(RelationshipType::Enemy); }
    int GetActiveCountFor(RelationshipType relation) const;
    int GetCurrentActiveCount() const { return ActiveAllyCount() + ActiveEnemyCount(); }
    int GetTargetActiveCap(RelationshipType relation) const;
    int GetFreeActiveSlotsFor(RelationshipType relation) const;
    std::optional<Color> BattleTileTerrainColor() const override;
    static bool IsUsableTerrainColor(Color c);
    int battleSeed() const { return _battleSeed; }
    const std::map<int, int>& allyStackCasualties() const { return _allyStackCasualties; }
    const std::map<int, int>& enemyStackCasualties() const { return _enemyStackCasualties; }
    const BattleRosterSnapshotPtr& allySnapshot() const { return _allySnapshot; }
    const BattleRosterSnapshotPtr& enemySnapshot() const { return _enemySnapshot; }
    BattleFormationLayout enemyLayoutInUse() const { return _enemyLayout; }
    BattleFormationLayout allyLayoutInUse() const { return _allyLayout; }
    const std::vector<Vector3>& enemyFormationOffsets() const { return _enemyClassFormationOffsets; }
    const std::vector<Vector3>& allyFormationOffsets() const { return _allyClassFormationOffsets; }
    const BattleResult& lastResult() const { return _lastResult; }

    // --- Battle ---
    // mapId has no effect.
    bool StartBattle(BattleRosterSnapshotPtr allies, BattleRosterSnapshotPtr enemies, const std::string& playerGarrisonId,
                     const std::string& enemyGarrisonId, int mapId);
    void BeginCombat();
    bool CancelActiveBattleWithoutResult();
    void RemoveNPC(RelationshipType relation, BattleWarrior* warrior);
    void TrySpawnNextBatch();
    int SpawnSomeNPC(int countNPCToSpawn, RelationshipType relation);
    void ResolveActiveBattleCaps();
    int GenerateBattleSeed() const;
    void ResetBattleRuntimeState();

    // The system's millisecond tick count the seed mixes in (it follows a pinned wall clock).
    static uint32_t TickCount();

    // --- Pools ---
    bool TryGetWarriorTemplate(UnitClass unitClass, WarriorTemplate* out = nullptr) const;
    BattleWarrior* GetFromPool(UnitClass unitClass);
    BattleWarrior* CreateNewWarrior(UnitClass unitClass);
    PoolQueue<BattleWarrior*>& GetOrCreateNpcPool(UnitClass unitClass);
    // Makes, before the battle runs, every soldier that can stand on the field at once and a
    // corpse for every soldier that can fall, so that no entry or death makes an object.
    void FillPoolsForBattle();
    void FillCorpsePool();
    void ReturnToPool(BattleWarrior* warrior);
    void RebuildTemplateLookup();
    void DeleteAllNPC();
    int PooledCount(UnitClass unitClass) const;

    // --- Corpses ---
    void SpawnCorpseFrom(BattleWarrior* warrior);
    GameObject* CreateCorpseObject();
    void ConfigureCorpseSpriteRenderer(SpriteRenderer* renderer);
    void ClearCorpses();
    int CorpseCount() const;

    // --- Battlefield look ---
    void ApplyTileStyle(const BattleMapTile* tile);
    void ApplyTerrainColorModToBattleMapRenderer();
    Routine GenerateBattlefieldVisuals();

    // --- Targeting ---
    float ScoreTargetForWarrior(const BattleWarrior* seeker, const BattleWarrior* candidate) const;
    BattleWarrior* GetBestNPC(RelationshipType relation, const BattleWarrior* seeker) const;
    void GetRandomNPC(RelationshipType relation, BattleWarrior* seeker);
    void ReassignAllBattleTargets();
    void SetEnemiesToAllNPC();

    // --- Formations ---
    std::vector<Vector3> BuildClassFormationOffsets(const BattleRosterSnapshot* snap, bool mirrorX,
                                                    BattleFormationLayout layout) const;
    Vector3 CalculateEnemyFormationWorldShift() const;
    Vector3 GetSpawnWorldPositionForBatch(RelationshipType relation, int formationIndex) const;
    int MaxFormationColumnsFromDeployWidth() const;

    // --- Deploy zone ---
    bool TryGetPlayerDeployBounds(Bounds& bounds) const;
    Vector3 ClampToPlanningZone(Vector3 worldPosition, RelationshipType relation) const;
    bool IsInPlanningZone(Vector3 worldPosition, RelationshipType relation) const;

    // --- Planning: placement by the player ---
    PlayerUnitPlacementMode PlacementMode() const { return playerUnitPlacementMode; }
    int AvailablePlanningAllySlots() const;
    const BattleRosterSnapshotPtr& GetPlanningAllySnapshot() const { return _allySnapshot; }
    BattleRosterSnapshotPtr GetPlanningDeployableAllySnapshot() const;
    BattleRosterSnapshotPtr GetPlanningRemainingAllySnapshot() const;
    void OnPlacementModeToggleChanged(Toggle* changedToggle);
    void SyncPlacementModeToggles();
    bool TryGetPlanningWorldPositionFromScreenPoint(Vector2 screenPosition, Vector3& world) const;
    bool TryDeployPlanningAllyAtScreenPoint(Vector2 screenPosition);
    bool TryDeployPlanningAllyAtWorldPosition(Vector3 worldPosition);
    bool TryDeployPlanningAllyAtWorldPoint(Vector3 worldPosition) { return TryDeployPlanningAllyAtWorldPosition(worldPosition); }
    int TryDeployPlanningAlliesAlongWorldPath(Vector3 fromWorld, Vector3 toWorld, float spacing);
    bool TryDequeuePlanningAllyEntry(const GarrisonUnitPtr& selectedUnit, BattleRosterSpawnEntry& entry);
    static bool AreSamePlanningUnit(const GarrisonUnit* a, const GarrisonUnit* b);
    bool TryRemovePlanningAllyAtScreenPoint(Vector2 screenPosition);
    bool TryRemovePlanningAllyAtWorldPoint(Vector3 worldPosition);
    bool TryGetPlanningAllyAtWorldPoint(Vector3 worldPosition, BattleWarrior*& warrior) const;
    bool TryRemovePlanningAlly(BattleWarrior* warrior);
    GarrisonUnitPtr BuildPlanningUnitFromWarrior(BattleWarrior* warrior) const;
    void RestorePlanningEntry(BattleRosterSpawnEntry entry);

    // --- Result ---
    void RegisterWarriorCasualty(BattleWarrior* warrior);
    void CheckForWin();
    void EndBattle();
    BattleResult BuildBattleResult() const;
    void ApplyCasualtiesToLiveGarrisons();
    static void ApplyStackCasualties(const std::string& garrisonId, const std::map<int, int>& stackDeaths);
    int64_t CalculateEnemyCoinRewardFromCasualties() const;
    int64_t CalculateWinCoinReward() const;
    // Whether a victory over that garrison costs energy; the battle flow decides (false until it exists).
    static inline std::function<bool(const std::string& enemyGarrisonId)> battleAgainstEnemyRequiresEnergy;
    // The campaign manager's picture of a unit-loss line.
    static inline std::string defaultUnitSprite = "Sprites/Units/Warrior";

private:
    std::optional<Vector3> AnchorPosition(size_t index) const;
    std::optional<Bounds> DeployZone() const;
    // Refuses a roster whose soldiers could never fight: no usable template, no behaviour row that
    // lets them find and reach each other, no class record that gives them hit points and damage.
    bool CheckRosterCanFight(const BattleRosterSnapshot& roster, const char* side);

    GameObject* _curSpawnedWarriorObj = nullptr;
    BattleWarrior* _curWarriorScript = nullptr;
    bool _isBattleEnd = false;
    bool _playerWon = false;
    int _initialEnemies = 0, _initialAllies = 0;
    int _remainingEnemiesToSpawn = 0, _remainingAlliesToSpawn = 0;
    int _allyActiveCap = 0, _enemyActiveCap = 0;
    int _battleUnitsPerSide = 0;  // fixed at a battle's start; 0 between battles
    float _nextTimeToSpawnBatch = 0;
    std::map<UnitClass, WarriorTemplate> _templateByClass;
    std::map<UnitClass, PoolQueue<BattleWarrior*>> _npcPoolsByClass;
    PoolQueue<GameObject*> _corpsePool;
    bool _poolsBuiltByBattle = false;  // a battle has made soldiers for the pools
    BattleRosterSnapshotPtr _allySnapshot, _enemySnapshot;
    std::string _battlePlayerGarrisonId, _battleEnemyGarrisonId;
    std::string _battleWorldId;
    const BattleMapTile* _activeBattleTile = nullptr;
    std::map<int, int> _allyStackCasualties, _enemyStackCasualties;
    // Nodes of cleared casualty counts, reused so that a battle's first death in a stack allocates nothing.
    std::vector<std::map<int, int>::node_type> _spareCasualtyNodes;
    void CountStackCasualty(std::map<int, int>& deaths, int stack);
    void ClearStackCasualties();
    bool _combatStarted = false;
    std::vector<Vector3> _enemyClassFormationOffsets, _allyClassFormationOffsets;
    Vector3 _enemyFormationWorldShift;
    int _battleSeed = 0;
    BattleFormationLayout _enemyLayout = BattleFormationLayout::StandardLine;
    BattleFormationLayout _allyLayout = BattleFormationLayout::StandardLine;
    BattleResult _lastResult;
    std::vector<BattleWarrior*> _scratch;
    bool _suppressPlacementToggleCallback = false;

    static inline Ref<BattleManager> _current;
};

}  // namespace vask
