// One soldier on the battlefield: a pooled object made from its class's template. It carries one
// roster entry, resolves its combat profile at each spawn and, each fixed step of combat, finds a
// target, turns to it, walks to it and strikes it on a timer. Its colour fades to grey as it loses
// hit points; on death it hands itself back to the battle controller.
#pragma once

#include "battle/BattleNPCData.h"
#include "battle/BattleRosterSnapshot.h"
#include "battle/BattleWarriorStats.h"
#include "campaign/OwnerType.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventData.h"

namespace vask {

class BattleManager;
class Rigidbody2D;
class SpriteRenderer;

class BattleWarrior : public Component, public IFixedUpdatable, public IPointerClickHandler {
public:
    using RelationshipType = Relationships::RelationshipType;

    // The physics layer every soldier's body is on.
    static constexpr int SoldierLayer = 6;
    // A contact switches targets only when the candidate is this much closer (squared distances).
    static constexpr float ContactSwitchRatio = 0.7f;

    // --- Template fields ---
    UnitClass _npcType = UnitClass::None;
    SpriteRenderer* _spriteRenderer = nullptr;
    Rigidbody2D* _rigidbody = nullptr;
    Color _damagedGrey{0.55f, 0.58f, 0.52f, 1};
    int _playerSuperClickDamage = 13;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void OnCollisionEnter2D(const Collision2D& collision) override;

    void ConfigureForRosterEntry(GarrisonUnitPtr unit, const BattleUnitOrigin& origin);
    // Takes the picture of the unit's class and upgrades, unless it already shows it.
    void MatchSpriteTo(const GarrisonUnit& unit);
    void PrepareForSpawn(RelationshipType relationType, Vector3 spawnPosition);
    void ResetToPool();
    void GetAttacked(int hitAmount);
    // The player's tap on this soldier (the world raycaster delivers it).
    void OnPointerClick();
    void OnPointerClick(PointerEventData&) override { OnPointerClick(); }

    void SetEnemyGO(BattleWarrior* enemy);
    bool HasEnemy() const { return IsCurrentEnemyTargetValid(); }
    bool IsCurrentEnemyTargetValid() const;
    bool IsValidEnemyTarget(const BattleWarrior* candidate) const;
    void ClearEnemyTarget();
    void ClearEnemyIf(const BattleWarrior* deadEnemy);
    void InvalidateLockedTarget();
    BattleWarrior* CurrentEnemy() const { return IsCurrentEnemyTargetValid() ? _enemyGO.get() : nullptr; }

    bool TryGetBattleOrigin(BattleUnitOrigin& origin) const;
    RelationshipType GetRelationType() const { return _ownRelationshipType; }
    RelationshipType EnemyRelationType() const { return _enemyRelationType; }
    UnitClass GetUnitClass() const { return _npcType; }
    Vector3 Position() const;
    bool IsSpawned() const { return _isSpawned; }
    int CurrentHitPoints() const { return _curHitPoints; }
    int SpawnVersion() const { return _spawnVersion; }
    const BattleWarriorStats::Resolved& Combat() const { return _combat; }
    const NPCData::BattleNPCDataStructure& NpcData() const { return _npcData; }
    const GarrisonUnitPtr& RosterUnit() const { return _rosterUnit; }
    float CurrentMoveSpeed() const { return _CONST_SPEED_OF_MOVE; }
    bool IsGhost() const { return _isGhost; }

    void SetRelationTypeTo(RelationshipType relation);
    void InitializeRelationships();
    void SwitchBodyColorToRelationType(RelationshipType relation);
    void RefreshBodyColor();
    Color GetBattleBodyBaseColor() const;
    void ApplyCorpseVisualsTo(GameObject* corpseRoot, SpriteRenderer* corpseRenderer, int sortOrderDelta) const;

    static void SetBattleManager(BattleManager* manager);
    static BattleManager* battleManager() { return _battleManager; }

    void ManagedFixedUpdate() override;

    static bool IsWithinDistance(float sqrDistance, float distance) {
        return distance >= 0 && sqrDistance <= distance * distance;
    }
    static bool IsBeyondDistance(float sqrDistance, float distance) {
        return distance < 0 || sqrDistance > distance * distance;
    }

    // For tests: the timers as they stand.
    float nextTimeToAttack() const { return _nextTimeToAttack; }
    void SetNextTimeToAttack(float t) { _nextTimeToAttack = t; }
    void SetMoveSpeed(float speed) { _CONST_SPEED_OF_MOVE = speed; }

private:
    void FindNextEnemy();
    void GoToEnemy();
    void AttackEnemy();
    static RelationshipType EnemyOf(RelationshipType own);

    RelationshipType _ownRelationshipType = RelationshipType::Neutral;
    RelationshipType _enemyRelationType = RelationshipType::None;
    Ref<BattleWarrior> _enemyGO;  // a handle: a soldier destroyed from its pool reads as null
    bool _isFoundEnemy = false;
    int _curHitPoints = 10;
    float _nextTimeToTryFindEnemy = 1;
    float _nextTimeToAttack = 1;
    float _CONST_SPEED_OF_MOVE = 1;
    float _curLastGhostTime = 0;
    NPCData::BattleNPCDataStructure _npcData;
    GarrisonUnitPtr _rosterUnit;
    BattleWarriorStats::Resolved _combat;
    BattleUnitOrigin _battleOrigin;
    bool _hasBattleOrigin = false;
    int _spawnVersion = 0;
    int _enemySpawnVersion = 0;
    bool _isSpawned = false;
    bool _registered = false;
    bool _isGhost = false;
    const UnitClassSO* _spriteClass = nullptr;  // the kind whose picture the sprite shows
    std::vector<int> _spriteUpgrades;

    static inline BattleManager* _battleManager = nullptr;
};

}  // namespace vask
