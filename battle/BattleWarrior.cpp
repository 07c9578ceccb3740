// The soldier's life cycle, fixed-step behaviour, damage and look.
#include "battle/BattleWarrior.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleManager.h"
#include "campaign/CampaignManagerLink.h"
#include "campaign/RelationShipData.h"
#include "core/VaskGameAudio.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::RelationShipData;

namespace {
// Carries one pooled soldier from spawn through combat and back to the pool.
// ConfigureForRosterEntry stores the unit, class row and origin first, because PrepareForSpawn
// resolves the combat profile from them. During combat ManagedFixedUpdate keeps or seeks a target,
// GoToEnemy turns and walks, and AttackEnemy calls GetAttacked on the victim, which reports its
// own death to the battle manager shared by all soldiers. A spawn version tells one life of a
// reused object from the next, so a lock on an earlier life no longer holds.
float Now() { return static_cast<float>(Time::time()); }
}  // namespace

// Only Ally and Enemy oppose each other. A Neutral soldier gets None as its enemy side, which no
// Neutral soldier matches, so neutrals do not target one another.
BattleWarrior::RelationshipType BattleWarrior::EnemyOf(RelationshipType own) {
    if (own == RelationshipType::Ally) return RelationshipType::Enemy;
    if (own == RelationshipType::Enemy) return RelationshipType::Ally;
    return RelationshipType::None;
}

void BattleWarrior::Awake() {
    if (!_spriteRenderer) _spriteRenderer = GetComponentInChildren<SpriteRenderer>(true);
    if (!_rigidbody) _rigidbody = GetComponent<Rigidbody2D>();
    // An early row for the template's class; ConfigureForRosterEntry looks it up again because the
    // roster unit may bring another class.
    if (NPCData::BattleNPCData::Current() && _npcType != UnitClass::None)
        _npcData = NPCData::BattleNPCData::Current()->GetDataFor(_npcType);
    SetRelationTypeTo(RelationshipType::Neutral);
}

void BattleWarrior::OnEnable() {
    // The flag keeps repeated enabling from registering twice. Without an update manager it stays
    // false, so a later enable tries again.
    if (!_registered && UpdateManagerSCRIPT::Current()) {
        UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(this);
        _registered = true;
    }
}

void BattleWarrior::OnDisable() {
    if (_registered) {
        UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(this);
        _registered = false;
    }
}

void BattleWarrior::OnDestroy() { OnDisable(); }

void BattleWarrior::SetBattleManager(BattleManager* manager) { _battleManager = manager; }

// ---- Roster entry and spawning ----

void BattleWarrior::ConfigureForRosterEntry(GarrisonUnitPtr unit, const BattleUnitOrigin& origin) {
    _rosterUnit = std::move(unit);
    if (_rosterUnit) {
        _rosterUnit->CheckForErrors();
        // The unit's class replaces the template's, so the row lookup below has to come after
        // this.
        _npcType = _rosterUnit->unitClassEnum;
        MatchSpriteTo(*_rosterUnit);
    }
    if (NPCData::BattleNPCData::Current()) _npcData = NPCData::BattleNPCData::Current()->GetDataFor(_npcType);
    _battleOrigin = origin;
    // Set even for a null unit. GetAttacked reports a casualty only while this flag is up, and
    // ResetToPool lowers it.
    _hasBattleOrigin = true;
}

void BattleWarrior::MatchSpriteTo(const GarrisonUnit& unit) {
    // The picture depends on the class and the upgrades only; a pooled soldier that comes back as
    // the same kind keeps the one it has, so a spawn looks nothing up.
    const auto& upgrades = unit.unitUpgrades;
    // A unit with no upgrade list never counts as the same kind, so its picture is looked up at
    // each spawn.
    bool sameKind = _spriteClass == unit.unitClass && upgrades && _spriteUpgrades == *upgrades;
    if (!_spriteRenderer || sameKind) return;
    _spriteClass = unit.unitClass;
    if (upgrades) _spriteUpgrades.assign(upgrades->begin(), upgrades->end());
    // A picture that is not drawn yet keeps the template's own sprite.
    if (auto sprite = SpriteRegistry::Find(unit.UnitSprite())) _spriteRenderer->sprite = sprite;
}

void BattleWarrior::PrepareForSpawn(RelationshipType relationType, Vector3 spawnPosition) {
    _isSpawned = true;
    // Starts a new life: soldiers still locked on the previous one fail the version check. Zero is
    // skipped because ClearEnemyTarget uses it for no target.
    ++_spawnVersion;
    if (_spawnVersion == 0) _spawnVersion = 1;
    transform().SetPosition(spawnPosition);
    // The body is placed as well as the transform, because GoToEnemy steps from the body's
    // position and could otherwise start from the old place.
    if (_rigidbody) {
        _rigidbody->SetPosition({spawnPosition.x, spawnPosition.y});
        _rigidbody->SetRotation(0);
    }
    SetRelationTypeTo(relationType);
    ClearEnemyTarget();

    ICampaignManagerLink* gm = ICampaignManagerLink::Current();
    const UnitClassSO* unitClass = nullptr;
    // The roster unit's own class record wins; the campaign manager's record for the class is the
    // fallback.
    if (_rosterUnit && _rosterUnit->unitClass) unitClass = _rosterUnit->unitClass;
    else if (gm) unitClass = gm->GetUnitClassSO(_npcType);
    _combat = BattleWarriorStats::Resolve(_npcData, unitClass, _rosterUnit.get(), gm);
    _curHitPoints = _combat.MaxHitPoints;
    _CONST_SPEED_OF_MOVE = _combat.MoveSpeed;
    // The first blow waits a full period plus a random extra, which staggers a block spawned
    // together. With a period of 1 s and a dispersion of 0.5 s it comes 1 to 1.5 s after the
    // spawn.
    _nextTimeToAttack = Now() + _combat.NextAttackPeriod + Random::SharedRange(0.0f, _combat.NextAttackPeriodDispersion);
    // SetRelationTypeTo coloured the body from the previous profile, so the colour is taken again
    // now that the hit points are full.
    RefreshBodyColor();

    _curLastGhostTime = _npcData.CONST_SPAWN_GHOST_TIME;
    if (_rigidbody) {
        _rigidbody->SetLinearVelocity({0, 0});
        _rigidbody->SetAngularVelocity(0);
    }
    StopAllRoutines();
    // A ghost is kinematic, so contacts do not push it while soldiers spawn close together. It
    // still turns, walks and strikes, since ManagedFixedUpdate does not look at this flag. A time
    // of zero makes the body dynamic at once.
    _isGhost = _curLastGhostTime > 0;
    if (_rigidbody) _rigidbody->SetBodyType(_isGhost ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}

// The ghost countdown, once per frame (a plain per-frame check rather than a routine, so a spawn
// allocates nothing).
void BattleWarrior::Update() {
    if (!_isGhost) return;
    // The body turns dynamic on the frame after the time runs out. From 0.5 s at 0.2 s a frame,
    // three frames leave 0.3, 0.1 and -0.1, and the fourth ends the ghost state.
    if (_curLastGhostTime > 0) {
        _curLastGhostTime -= Time::deltaTime();
        return;
    }
    _isGhost = false;
    if (_rigidbody) _rigidbody->SetBodyType(RigidbodyType2D::Dynamic);
}

void BattleWarrior::ResetToPool() {
    StopAllRoutines();
    _isGhost = false;
    _isSpawned = false;
    ClearEnemyTarget();
    _enemyRelationType = RelationshipType::None;
    _ownRelationshipType = RelationshipType::Neutral;
    // The profile is emptied before the colour refresh, so RefreshBodyColor sees no maximum and
    // shows the plain base colour instead of the grey of a dead soldier.
    _combat = {};
    _curHitPoints = 0;
    RefreshBodyColor();
    if (_rigidbody) {
        _rigidbody->SetLinearVelocity({0, 0});
        _rigidbody->SetAngularVelocity(0);
        _rigidbody->SetBodyType(RigidbodyType2D::Kinematic);
    }
    _rosterUnit = nullptr;
    _hasBattleOrigin = false;
}

// ---- Targets ----

bool BattleWarrior::IsValidEnemyTarget(const BattleWarrior* c) const {
    // A target must be spawned, alive and on the opposing side; null fails. Each lock and each
    // later check goes through this test.
    return c && c->_isSpawned && c->_curHitPoints > 0 && c->_ownRelationshipType == _enemyRelationType;
}

bool BattleWarrior::IsCurrentEnemyTargetValid() const {
    if (!_isFoundEnemy) return false;
    BattleWarrior* target = _enemyGO.get();
    // Guards against reuse from the pool: a target locked at version 3 that dies and returns as
    // version 4 is alive and may be on the same side, yet the lock fails.
    return IsValidEnemyTarget(target) && target->_spawnVersion == _enemySpawnVersion;
}

void BattleWarrior::SetEnemyGO(BattleWarrior* enemy) {
    // An unfit candidate also drops the target held so far, so callers that want to keep it must
    // check first, as OnCollisionEnter2D does.
    if (!IsValidEnemyTarget(enemy)) {
        ClearEnemyTarget();
        return;
    }
    _enemyGO = enemy;
    _enemySpawnVersion = enemy->_spawnVersion;
    _isFoundEnemy = true;
}

void BattleWarrior::ClearEnemyTarget() {
    _enemyGO.Reset();
    _enemySpawnVersion = 0;
    _isFoundEnemy = false;
}

void BattleWarrior::ClearEnemyIf(const BattleWarrior* deadEnemy) {
    if (deadEnemy && _enemyGO.get() == deadEnemy) ClearEnemyTarget();
}

void BattleWarrior::InvalidateLockedTarget() {
    ClearEnemyTarget();
    // Ends the remaining retry wait. The search needs a strictly later time, so it runs once the
    // clock has moved on.
    _nextTimeToTryFindEnemy = Now();
}

bool BattleWarrior::TryGetBattleOrigin(BattleUnitOrigin& origin) const {
    // The origin is written even when the result is false and may then belong to an earlier life,
    // so callers must heed the result.
    origin = _battleOrigin;
    return _hasBattleOrigin;
}

Vector3 BattleWarrior::Position() const { return transform().position(); }

// ---- Each fixed step ----

void BattleWarrior::ManagedFixedUpdate() {
    if (_battleManager && !_battleManager->IsCombatActive()) return;
    if (!_isSpawned) return;
    if (!IsCurrentEnemyTargetValid()) {
        ClearEnemyTarget();
        // Without automatic search the soldier stands until a contact or a SetEnemyGO call gives
        // it a target. A target found here is acted on in this same step.
        if (_npcData.IS_AUTO_FINDING_NEW_ENEMIES) FindNextEnemy();
    }
    GoToEnemy();
}

void BattleWarrior::FindNextEnemy() {
    float now = Now();
    if (!(now > _nextTimeToTryFindEnemy)) return;
    // Nothing is returned here: a target counts only once SetEnemyGO has stored it on this
    // soldier. The retry wait below starts whether or not one was found.
    if (_battleManager) _battleManager->GetRandomNPC(_enemyRelationType, this);
    _nextTimeToTryFindEnemy = now + _npcData.CONST_TRY_FIND_NEW_ENEMY_IN_SEC;
}

void BattleWarrior::GoToEnemy() {
    if (!IsCurrentEnemyTargetValid()) {
        ClearEnemyTarget();
        return;
    }
    Vector3 own = Position();
    Vector3 target = _enemyGO.get()->Position();
    float dx = target.x - own.x, dy = target.y - own.y;
    float dist2 = dx * dx + dy * dy;
    // Turn so that the soldier's up axis points at the target.
    float angle = Mathf::Atan2(dy, dx) * 57.29578f - 90.0f;
    // Atan2 measures from the x axis, hence the 90 degrees taken off: a target straight above
    // gives 0, one to the right gives -90.
    if (_rigidbody) _rigidbody->MoveRotation(angle);
    else transform().SetRotation(angle);

    // Within striking range the soldier stands still, even while its attack timer is still
    // running.
    if (IsWithinDistance(dist2, _npcData.CONST_DISTANCE_TO_START_ATTACKING)) {
        AttackEnemy();
        return;
    }
    // Archers also halt at a second distance. With 5 to attack and 6 to stop, an archer 5.5 away
    // holds and keeps turning, while other classes walk on.
    if (_npcType == UnitClass::Archer && IsWithinDistance(dist2, _npcData.CONST_DISTANCE_TO_STOP_MOVING_TOWARDS_ENEMY))
        return;
    // The up axis just turned to: the unit vector towards the target (the angle's own sine and
    // cosine where there is no direction to take).
    Vector2 up{1, 0};
    if (dist2 > 0 && std::isfinite(dist2)) {
        float inverse = 1.0f / std::sqrt(dist2);
        up = {dx * inverse, dy * inverse};
    } else {
        float radians = (angle + 90.0f) / 57.29578f;
        up = {std::cos(radians), std::sin(radians)};
    }
    // Uses the current speed, which SetMoveSpeed can change after the spawn. A speed of 2 with a
    // step of 0.02 s moves 0.04 units.
    float step = _CONST_SPEED_OF_MOVE * Time::fixedDeltaTime();
    if (_rigidbody) _rigidbody->MovePosition(_rigidbody->position() + up * step);
    else transform().SetPosition(own + Vector3(up.x * step, up.y * step, 0));
}

void BattleWarrior::AttackEnemy() {
    float now = Now();
    if (!(now > _nextTimeToAttack)) return;
    int spread = _combat.AttackDispersion;
    // The upper bound is exclusive, hence the + 1. A spread of 2 gives -2 to 2, so a base attack
    // of 10 lands 8 to 12.
    int k = spread > 0 ? Random::SharedRange(-spread, spread + 1) : 0;
    // GoToEnemy has just validated the target in this step, so the handle is not null here.
    _enemyGO.get()->GetAttacked(_combat.BaseAttack + k);
    _nextTimeToAttack = now + _combat.NextAttackPeriod + Random::SharedRange(0.0f, _combat.NextAttackPeriodDispersion);
}

// ---- Damage ----

void BattleWarrior::GetAttacked(int hitAmount) {
    // Several soldiers may strike the same victim in one step; ignoring hits after death keeps the
    // casualty from being counted twice.
    if (!_isSpawned || _curHitPoints <= 0) return;
    _curHitPoints -= hitAmount;
    RefreshBodyColor();
    if (_curHitPoints > 0) return;
    if (_battleManager) {
        // The casualty is reported before the removal, while the soldier still holds its unit and
        // origin, which ResetToPool clears.
        if (_hasBattleOrigin) _battleManager->RegisterWarriorCasualty(this);
        _battleManager->RemoveNPC(_ownRelationshipType, this);
    }
}

void BattleWarrior::OnPointerClick() {
    if (_battleManager && !_battleManager->IsCombatActive()) return;
    if (_ownRelationshipType != RelationshipType::Enemy) return;
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) {
        // The sound is chosen from the hit points before the blow: at a damage of 13, a soldier
        // with 14 left sounds a hit and one with 13 a crush.
        if (_curHitPoints > _playerSuperClickDamage) audio->PlayEnemyTapHit();
        else audio->PlayEnemyTapCrush();
    }
    GetAttacked(_playerSuperClickDamage);
}

void BattleWarrior::OnCollisionEnter2D(const Collision2D& collision) {
    if (collision.layer != SoldierLayer) return;
    BattleWarrior* candidate = nullptr;
    if (collision.rigidbody) candidate = collision.rigidbody->GetComponent<BattleWarrior>();
    else if (collision.collider) candidate = collision.collider->GetComponentInParent<BattleWarrior>();
    if (!IsValidEnemyTarget(candidate)) return;
    if (IsCurrentEnemyTargetValid()) {
        Vector3 own = Position();
        Vector3 c = candidate->Position() - own;
        Vector3 t = _enemyGO.get()->Position() - own;
        float candidate2 = c.x * c.x + c.y * c.y + c.z * c.z;
        float current2 = t.x * t.x + t.y * t.y + t.z * t.z;
        // Squared distances are compared: with the current target 10 away (100), a candidate must
        // be under 70, about 8.4 away. The margin stops soldiers in a crowd from flipping between
        // near equals.
        if (!(candidate2 < ContactSwitchRatio * current2)) return;
    }
    SetEnemyGO(candidate);
}

// ---- Look ----

void BattleWarrior::SetRelationTypeTo(RelationshipType relation) {
    _ownRelationshipType = relation;
    _enemyRelationType = EnemyOf(relation);
    RefreshBodyColor();
}

void BattleWarrior::InitializeRelationships() {
    _enemyRelationType = EnemyOf(_ownRelationshipType);
    RefreshBodyColor();
}

void BattleWarrior::SwitchBodyColorToRelationType(RelationshipType) { RefreshBodyColor(); }

Color BattleWarrior::GetBattleBodyBaseColor() const {
    const RelationShipData* palette = RelationShipData::Current();
    if (!palette) return Color::White();
    // Allies wear the player's owner colour; other relations take the palette's relationship
    // colour.
    if (_ownRelationshipType == RelationshipType::Ally) return palette->GetOwnerColor(OwnerType::Player);
    return palette->GetRelationshipColor(_ownRelationshipType);
}

void BattleWarrior::RefreshBodyColor() {
    if (!_spriteRenderer) return;
    Color base = GetBattleBodyBaseColor();
    // No profile is resolved yet or it was reset, so there is no ratio to take and a division by
    // zero is avoided.
    if (_combat.MaxHitPoints <= 0) {
        _spriteRenderer->color = base;
        return;
    }
    // Clamped because a killing blow can leave the hit points below zero. At 30 of 40 the factor
    // is 0.75, so a red of 1 fades towards 0.55 and becomes 0.8875; alpha is kept.
    float f = Mathf::Clamp01(static_cast<float>(_curHitPoints) / static_cast<float>(_combat.MaxHitPoints));
    const Color& g = _damagedGrey;
    _spriteRenderer->color = Color(g.r + (base.r - g.r) * f, g.g + (base.g - g.g) * f, g.b + (base.b - g.b) * f, base.a);
}

void BattleWarrior::ApplyCorpseVisualsTo(GameObject* corpseRoot, SpriteRenderer* corpseRenderer,
                                         int sortOrderDelta) const {
    if (!_spriteRenderer || !corpseRoot || !corpseRenderer) return;
    const Transform& sprite = _spriteRenderer->transform();
    Transform& root = corpseRoot->transform();
    root.SetPosition(sprite.position());
    root.SetRotation(sprite.rotation());
    Vector3 scale = sprite.lossyScale();
    // Only a local scale can be set, so the parent's scale is divided out: a world scale of 2
    // under a parent of 4 becomes 0.5. The corpse must already be under its final parent.
    if (Transform* parent = root.parent()) {
        Vector3 p = parent->lossyScale();
        auto safe = [](float v) { return std::max(v, 1e-6f); };
        scale = {scale.x / safe(p.x), scale.y / safe(p.y), scale.z / safe(p.z)};
    }
    root.SetLocalScale(scale);
    corpseRenderer->sprite = _spriteRenderer->sprite;
    corpseRenderer->flipX = _spriteRenderer->flipX;
    corpseRenderer->flipY = _spriteRenderer->flipY;
    corpseRenderer->drawMode = _spriteRenderer->drawMode;
    corpseRenderer->size = _spriteRenderer->size;
    corpseRenderer->sortingLayerID = _spriteRenderer->sortingLayerID;
    corpseRenderer->sortingOrder = _spriteRenderer->sortingOrder + sortOrderDelta;
}

}  // namespace vask
