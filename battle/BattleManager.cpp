// The battle controller: registration, battle start with its checks, phases, batched spawning,
// pools, corpses, the battlefield's look, cancellation and reset.
#include "battle/BattleManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "battle/BattleFlow.h"
#include "battle/BattlePlanningUIBinder.h"
#include "battle/BattlefieldTerrainGenerator.h"
#include "battle/BattleWarrior.h"
#include "campaign/GameManager.h"
#include "core/EventBusService.h"
#include "core/GameQualitySettings.h"
#include "core/VaskGameAudio.h"
#include "core/WorldSaveContext.h"
#include "engine/math/Random.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/BoxVolume.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "map/SpriteShapeSmoother.h"
#include "map/TilemapToSpriteShapeGenerator.h"

namespace vask {

using Relationships::AllRelationshipTypes;
using Relationships::RelationshipType;

namespace {

float Now() { return static_cast<float>(Time::time()); }

// "<stat> of <value>" when a soldier's stat is one the battle cannot count with: not finite, or
// past the whole numbers hit points and damage are rounded to (a speed that large stalls the
// physics step); empty when it counts, or when the class has no such stat.
std::string StatThatDoesNotCount(const UnitClassSO& record, const UnitStatSO* stat, const GarrisonUnit* unit = nullptr) {
    // A null stat or a class without it passes, which lets the caller test the same four stats on
    // every class. With a unit given, that unit's own value replaces the class's base value. The
    // bound is 2^31: a value of 2147483648 is reported, while 2147483520, the next lower float,
    // passes.
    float value = 0;
    if (!stat || !record.TryGetBaseStat(stat, value)) return {};
    if (unit) value = unit->UnitStat(stat);
    if (std::isfinite(value) && std::fabs(value) < 2147483648.0f) return {};
    return fmt::format("{} of {}", stat->statName, value);
}

// Where the battlefield lies in the world and how much of it the camera shows.
constexpr Vector2 BattlefieldCameraPosition{-500, 500};
constexpr float BattlefieldCameraSize = 18;

// Hue, saturation and value of a colour, each 0..1.
void ToHsv(const Color& c, float& h, float& s, float& v) {
    // The spread d between the largest and smallest channel drives both saturation and hue. Black
    // has mx = 0, so saturation is set to 0 instead of dividing by zero; a grey has d = 0 and no
    // hue, so 0 stands in for it.
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    v = mx;
    float d = mx - mn;
    s = mx > 0 ? d / mx : 0;
    if (d <= 0) {
        h = 0;
        return;
    }
    // Each branch places the hue in sixths of the circle, starting from the largest channel. When
    // red leads and blue exceeds green, the quotient is negative and 6 is added: (1, 0, 0.5) gives
    // -0.5 + 6 = 5.5, and 5.5 / 6 is about 0.917.
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2;
    else h = (c.r - c.g) / d + 4;
    h /= 6;
}

// The inverse of ToHsv, with alpha passed through. The whole part of h * 6 picks the sector and
// the fraction f blends inside it: h = 0.25, s = 1, v = 1 gives sector 1 with f = 0.5, hence (0.5,
// 1, 0). A hue of exactly 1 gives 6, which the modulo folds back to sector 0.
Color FromHsv(float h, float s, float v, float a) {
    float i = std::floor(h * 6), f = h * 6 - i;
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (static_cast<int>(i) % 6) {
        case 0: return {v, t, p, a};
        case 1: return {q, v, p, a};
        case 2: return {p, v, t, a};
        case 3: return {p, q, v, a};
        case 4: return {t, p, v, a};
        default: return {v, p, q, a};
    }
}

}  // namespace

// ---- Creation and registration ----

void BattleManager::Awake() {
    // A shown map is what marks a battle as running, so the map has to start hidden: otherwise
    // IsInPlanningPhase could hold before a battle exists and StartBattle would refuse. The loop
    // at the end uses operator[] to create an empty list for each relation, so walks over AllNPCs
    // find them from the start.
    if (GameObject* map = _battleMap.get()) map->SetActive(false);
    RebuildTemplateLookup();
    for (RelationshipType r : AllRelationshipTypes) AllNPCs[r];
}

// Publishes this controller to the soldiers and to the battle flow. A planning UI that was already
// assigned is kept; the scene is searched only when there is none.
void BattleManager::Start() {
    _current = this;
    BattleWarrior::SetBattleManager(this);
    BattleFlow::RegisterAsBattleManager(this);
    playerUnitPlacementMode = PlayerUnitPlacementMode::TapPlace;
    if (!planningPhaseUi) planningPhaseUi = Engine::FindObjectOfType<BattlePlanningUIBinder>(true);
    SyncPlacementModeToggles();
}

// Each registration is withdrawn only if it still points here, so destroying an old controller
// does not unregister one that has taken its place.
void BattleManager::OnDestroy() {
    if (_current.get() == this || !_current) _current.Reset();
    if (BattleWarrior::battleManager() == this) BattleWarrior::SetBattleManager(nullptr);
}

// ---- Queries ----

bool BattleManager::IsInPlanningPhase() const {
    // The phase is derived, not stored: map shown, battle not ended, combat not begun. StartBattle
    // enters it by activating the map and BeginCombat leaves it by setting _combatStarted.
    GameObject* map = _battleMap.get();
    return !_isBattleEnd && map && map->activeSelf() && !_combatStarted;
}

// Once StartBattle has stored the per-side limit it is returned unchanged, so a quality setting
// changed in mid-battle cannot move the caps under soldiers already on the field. Outside a battle
// the quality setting decides, and the controller's own number, at least 1, serves when that
// setting is not positive.
int BattleManager::MaxBattleUnits() const {
    if (_battleUnitsPerSide > 0) return _battleUnitsPerSide;
    int perSide = GameQualitySettings::CurrentBattleUnitsPerSide();
    return perSide > 0 ? perSide : std::max(1, maxBattleUnits);
}

int BattleManager::GetActiveCountFor(RelationshipType relation) const {
    auto it = AllNPCs.find(relation);
    return it == AllNPCs.end() ? 0 : static_cast<int>(it->second.size());
}

// Relations other than ally and enemy have a cap of 0 and therefore no free slots in
// GetFreeActiveSlotsFor.
int BattleManager::GetTargetActiveCap(RelationshipType relation) const {
    if (relation == RelationshipType::Ally) return _allyActiveCap;
    if (relation == RelationshipType::Enemy) return _enemyActiveCap;
    return 0;
}

int BattleManager::GetFreeActiveSlotsFor(RelationshipType relation) const {
    return std::max(0, GetTargetActiveCap(relation) - GetActiveCountFor(relation));
}

// Filters out colours that are practically transparent or black: (0.005, 0.005, 0.005) sums to
// 0.015 and is refused, (0.02, 0.02, 0.02) sums to 0.06 and passes if its alpha does.
bool BattleManager::IsUsableTerrainColor(Color c) { return c.a > 0.01f && c.r + c.g + c.b > 0.03f; }

// The tile chosen at battle start takes precedence over the controller's own. If the chosen tile
// has no usable colour the result is empty; the controller's tile is not tried as a second choice.
std::optional<Color> BattleManager::BattleTileTerrainColor() const {
    const BattleMapTile* tile = _activeBattleTile ? _activeBattleTile : battleTile;
    if (tile && tile->data && IsUsableTerrainColor(tile->data->terrainColor)) return tile->data->terrainColor;
    return std::nullopt;
}

// Only the low 32 bits are kept, so the value wraps round. Compare two readings by unsigned
// subtraction, not by size.
uint32_t BattleManager::TickCount() { return static_cast<uint32_t>(WallClock::TickCount()); }

// ---- Starting a battle ----

bool BattleManager::StartBattle(BattleRosterSnapshotPtr allies, BattleRosterSnapshotPtr enemies,
                                const std::string& playerGarrisonId, const std::string& enemyGarrisonId, int) {
    // Null rosters become empty ones, so they are turned down by the count check below instead of
    // being dereferenced. Until the checks have passed, only the template lookup and the pools may
    // change; a refused start leaves the rosters, counters and garrison ids as they were.
    if (!allies) allies = BattleRosterSnapshot::Empty();
    if (!enemies) enemies = BattleRosterSnapshot::Empty();
    if (IsInPlanningPhase() || IsCombatActive()) {
        Log::Warning("StartBattle ignored: another battle is already active.");
        return false;
    }
    if (!_battleMap) {
        Log::Error("StartBattle: battle map is not assigned.");
        return false;
    }
    IBattleCameraController* camera = IBattleCameraController::Current();
    if (!camera) {
        Log::Error("StartBattle: camera controller is not available.");
        return false;
    }
    if (allies->RemainingCount() <= 0 || enemies->RemainingCount() <= 0) {
        Log::Error("StartBattle: ally or enemy roster is empty. Check garrison ids and save data.");
        return false;
    }
    // The lookup is rebuilt before the rosters are checked, so changes made to the template list
    // since Awake count for this battle.
    RebuildTemplateLookup();
    auto hasTemplate = [this](UnitClass c) { return TryGetWarriorTemplate(c); };
    for (auto [roster, side] : {std::pair{allies.get(), "ally"}, std::pair{enemies.get(), "enemy"}}) {
        UnitClass invalid = UnitClass::None;
        if (!roster->ValidateAllEntriesHaveConfiguredTemplate(hasTemplate, invalid)) {
            Log::Error("StartBattle: {} roster has unit class '{}', but the battle controller holds no soldier "
                       "template for that class.",
                       side, UnitClassName(invalid));
            return false;
        }
    }
    if (!CheckRosterCanFight(*allies, "ally") || !CheckRosterCanFight(*enemies, "enemy")) return false;

    // Leftovers of an ended battle go back to the pools before the new rosters are stored.
    // FillPoolsForBattle counts what is pooled, so soldiers and corpses still on the field at that
    // point would be made a second time.
    DeleteAllNPC();
    ClearCorpses();

    _allySnapshot = allies;
    _enemySnapshot = enemies;
    _battlePlayerGarrisonId = playerGarrisonId;
    _battleEnemyGarrisonId = enemyGarrisonId;
    _battleWorldId = WorldSaveContext::ActiveWorldId();
    ClearStackCasualties();
    _isBattleEnd = _playerWon = _combatStarted = false;
    _nextTimeToSpawnBatch = 0;
    // Initial and remaining counts start equal, and their difference is later the number already
    // deployed, which SpawnSomeNPC uses as the next formation index. Both also feed the caps and
    // the seed, so they must be set before those are computed.
    _initialEnemies = _remainingEnemiesToSpawn = enemies->RemainingCount();
    _initialAllies = _remainingAlliesToSpawn = allies->RemainingCount();

    // MaxBattleUnits returns the stored limit while it is positive. Zeroing it first forces a
    // fresh reading, which then holds for the whole battle.
    _battleUnitsPerSide = 0;
    _battleUnitsPerSide = MaxBattleUnits();
    // The order matters: the pools and the formations are sized by the caps resolved here.
    ResolveActiveBattleCaps();
    FillPoolsForBattle();
    _battleSeed = GenerateBattleSeed();

    switch (battleFormationPickMode) {
        case BattleFormationPickMode::RandomSameForBothSides:
            // One roll serves both sides. In the other random mode each side mixes its own
            // constant into the seed, so the two rolls have different salts, though they may still
            // land on the same layout.
            _enemyLayout = _allyLayout = BattleFormation::RollFormationLayout(_battleSeed ^ static_cast<int>(0xC0FFEE11u));
            break;
        case BattleFormationPickMode::RandomEachSide:
            _enemyLayout = BattleFormation::RollFormationLayout(_battleSeed ^ static_cast<int>(0x05EED123u));
            _allyLayout = BattleFormation::RollFormationLayout(_battleSeed ^ static_cast<int>(0xBEEF0777u));
            break;
        default:
            _enemyLayout = enemyFormationLayout;
            _allyLayout = allyFormationLayout;
            break;
    }
    // Offsets are built for the entries that can be on the field at once, not for the whole
    // roster. With a cap of 100 and a roster of 300, the layout covers the next 100 entries.
    _enemyClassFormationOffsets =
        BuildClassFormationOffsets(_enemySnapshot->PreviewNextEntries(_enemyActiveCap).get(), false, _enemyLayout);
    _allyClassFormationOffsets =
        BuildClassFormationOffsets(_allySnapshot->PreviewNextEntries(_allyActiveCap).get(), true, _allyLayout);
    // Reads the enemy offsets just built, so it cannot be moved above them.
    _enemyFormationWorldShift = CalculateEnemyFormationWorldShift();

    // From here on IsInPlanningPhase holds and Update starts sending batches, so the rosters, caps
    // and offsets must be complete by now.
    _battleMap->SetActive(true);
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->StopAmbient();

    GameManager* gm = GameManager::Current();
    IBattleMapTileSource* tiles = IBattleMapTileSource::Current();
    // The tile is looked up under the player's position on the campaign map. Without a game
    // manager, a player or a tile source the renderers keep the colour they have.
    if (gm && gm->playerController && tiles)
        ApplyTileStyle(tiles->DetectMapTile(gm->playerController->transform().position()));

    // Must follow the tint: the routine lightens the colour it finds on the map renderer, and a
    // later ApplyTileStyle would overwrite the result.
    if (isActiveAndEnabled()) StartRoutine(GenerateBattlefieldVisuals());
    if (BattleFlow* flow = BattleFlow::Current()) flow->SetMainMapUIVisible(false);

    camera->SetFollowPlayerWhileMoving(false);
    camera->ConfineToBattlefield();
    camera->ForceChangeCameraPos(BattlefieldCameraPosition, 0);
    camera->ForceChangeCameraZoom(BattlefieldCameraSize, 0);

    if (GameObject* indicator = restrictedZoneIndicator.get()) indicator->SetActive(true);

    // Combat has not begun, so this first batch brings in enemies only. The timer is set
    // afterwards so that Update waits a full planning interval before the next one.
    TrySpawnNextBatch();
    _nextTimeToSpawnBatch = Now() + planningBatchInterval;

    if (BattlePlanningUIBinder* hud = planningPhaseUi.get()) hud->ShowBattlePlanningUi();
    return true;
}

// Proves for each class in the roster that its soldiers can be made, find targets, reach them and
// do damage, and logs the first reason against it. Conditions are written as !(x > 0) rather than
// x <= 0 so that a NaN, which fails every comparison, is refused as well.
bool BattleManager::CheckRosterCanFight(const BattleRosterSnapshot& roster, const char* side) {
    std::set<UnitClass> classes;
    std::map<UnitClass, const UnitClassSO*> records;
    // The first entry of a class supplies its record. If that entry carries none, the campaign
    // manager is asked further down.
    for (const auto& e : roster.entries())
        if (e.Unit && classes.insert(e.Unit->unitClassEnum).second) records[e.Unit->unitClassEnum] = e.Unit->unitClass;
    const auto& rows = NPCData::BattleNPCData::Current();
    ICampaignManagerLink* gm = ICampaignManagerLink::Current();
    for (UnitClass c : classes) {
        std::string name(UnitClassName(c));
        auto refuse = [&](const std::string& reason) {
            Log::Error("StartBattle: {} roster cannot fight: {}.", side, reason);
            return false;
        };
        // The template must really make a soldier; the one made now waits in the pool.
        if (GetOrCreateNpcPool(c).empty()) {
            // The probe is made only when the class has no pooled soldier, so checking again does
            // not pile up extra ones. It is not thrown away: GetFromPool can hand it out when the
            // first soldier of its class enters.
            BattleWarrior* probe = CreateNewWarrior(c);
            if (!probe) return refuse("the soldier template of " + name + " makes no soldier");
            GetOrCreateNpcPool(c).push_back(probe);
        }
        const NPCData::BattleNPCDataStructure* row = nullptr;
        if (rows)
            for (const auto& r : rows->_npcs)
                if (r.npcType == c) {
                    row = &r;
                    break;
                }
        if (!row) return refuse("no soldier behaviour row for " + name);
        if (!row->IS_AUTO_FINDING_NEW_ENEMIES) return refuse(name + " soldiers never look for a new enemy");
        if (!(row->CONST_DISTANCE_TO_START_ATTACKING > 0)) return refuse(name + " soldiers have no attack range");
        const UnitClassSO* record = records[c];
        if (!record && gm) record = gm->GetUnitClassSO(c);
        if (!record) return refuse("no unit class record for " + name);
        float health = BattleWarriorStats::GetBase(record, record->statHealth);
        float damage = BattleWarriorStats::GetBase(record, record->statDamage);
        float speed = BattleWarriorStats::GetBase(record, record->statMoveSpeed);
        if (!(health > 0) || !(damage > 0)) return refuse(name + " soldiers have no health or no damage");
        // The checks above looked at base values only. Here the base value is tested first, then
        // each stack's own value until one fails, so a sound class with one runaway upgraded stack
        // is still refused.
        for (const UnitStatSO* stat : {record->statHealth, record->statDamage, record->statAttackSpeed, record->statMoveSpeed}) {
            std::string bad = StatThatDoesNotCount(*record, stat);
            // Upgrades multiply the class's stats: every stack's own values must count too.
            for (const auto& e : roster.entries())
                if (bad.empty() && e.Unit && e.Unit->unitClassEnum == c && e.Unit->unitClass)
                    bad = StatThatDoesNotCount(*e.Unit->unitClass, stat, e.Unit.get());
            if (!bad.empty()) return refuse(name + " soldiers have a " + bad + ", which the battle cannot count with");
        }
        // The comparison is strict: a speed of 2 with a spread of 2 is refused, with a spread of
        // 1.5 it passes.
        if (!(speed > row->CONST_SPEED_OF_MOVE_DISPERSION))
            return refuse(name + " soldiers could stand still or walk backwards (speed spread reaches their speed)");
    }
    return true;
}

void BattleManager::ResolveActiveBattleCaps() {
    // Splits the field of T = 2P places in proportion to the rosters, with neither side above P or
    // above its own roster. With P = 100, 50 allies and 150 enemies, the allies' share is 50 / 200
    // * 200 = 50, so they get 50 (if the ally minimum is no higher) and the enemy min(100, 150,
    // 150) = 100. Places a side cannot fill are not handed to the other beyond P.
    int P = MaxBattleUnits(), T = 2 * P, A = _initialAllies, E = _initialEnemies;
    if (A + E <= 0) {
        _allyActiveCap = _enemyActiveCap = 0;
        return;
    }
    float share = (A > 0 ? static_cast<float>(A) / static_cast<float>(A + E) : 0.0f) * static_cast<float>(T);
    int rounded = Mathf::RoundToInt(share);
    // The ally minimum can raise a small share, but the roster size and P still bound the result:
    // a minimum of 20 with 8 allies gives 8.
    _allyActiveCap = A <= 0 ? 0 : std::min({A, P, std::max(0, std::max(minimumAllyActiveCap, rounded))});
    if (E > 0 && _allyActiveCap > T - 1) _allyActiveCap = T - 1;
    _enemyActiveCap = E > 0 ? std::min({P, E, std::max(0, T - _allyActiveCap)}) : std::min(P, std::max(0, T - _allyActiveCap));
}

// The mixing is done in unsigned arithmetic because the products are meant to wrap; on signed
// integers that overflow would be undefined. The clock and a random draw both go in, so equal
// rosters do not by themselves give equal seeds.
int BattleManager::GenerateBattleSeed() const {
    uint32_t t = TickCount();
    uint32_t h = ((t * 397u) ^ (static_cast<uint32_t>(_initialAllies) << 16)) * 397u;
    h = (h ^ static_cast<uint32_t>(_initialEnemies)) * 397u;
    int r = Random::SharedRange(INT32_MIN, INT32_MAX);
    return static_cast<int>(h ^ static_cast<uint32_t>(r));
}

// ---- Phases ----

void BattleManager::Update() {
    GameObject* map = _battleMap.get();
    if (_isBattleEnd || !map || !map->activeSelf()) return;
    // During planning only enemies arrive in batches, so waiting allies are no reason to go on
    // until combat has begun.
    if (_remainingEnemiesToSpawn <= 0 && (_remainingAlliesToSpawn <= 0 || !_combatStarted)) return;
    float now = Now();
    if (now >= _nextTimeToSpawnBatch) {
        TrySpawnNextBatch();
        // The next batch is timed from now, not from the missed deadline, so a long frame causes
        // one late batch and not a burst of them.
        _nextTimeToSpawnBatch = now + (_combatStarted ? CONST_TIME_BETWEEN_BATCH_SPAWN : planningBatchInterval);
    }
}

void BattleManager::BeginCombat() {
    GameObject* map = _battleMap.get();
    // A second call, or one without a shown battlefield, does nothing, so the event and the music
    // below are not triggered twice for one battle.
    if (_isBattleEnd || !map || !map->activeSelf() || _combatStarted) return;
    if (IBattleCameraController* camera = IBattleCameraController::Current()) camera->SetPanEnabled(true);
    if (BattlePlanningUIBinder* hud = planningPhaseUi.get()) hud->SetPlanningObjectsActive(false);
    if (GameObject* indicator = restrictedZoneIndicator.get()) indicator->SetActive(false);
    // Must be set before the batch below: TrySpawnNextBatch sends allies only while this flag is
    // true. Soldiers placed during planning get their targets first, then reinforcements fill the
    // free places, and listeners are told last, with that batch already on the field.
    _combatStarted = true;
    ReassignAllBattleTargets();
    _nextTimeToSpawnBatch = Now();
    TrySpawnNextBatch();
    _nextTimeToSpawnBatch = Now() + CONST_TIME_BETWEEN_BATCH_SPAWN;
    EventBusService::OnBattleStarted.Raise();
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlayBattleMusic();
}

// ---- Batches ----

void BattleManager::TrySpawnNextBatch() {
    if (_isBattleEnd) return;
    // Two limits apply: the free places of the whole field, and each side's own cap further down.
    int free = TotalActiveBattleCap() - GetCurrentActiveCount();
    if (free < 1 || (_remainingEnemiesToSpawn <= 0 && _remainingAlliesToSpawn <= 0)) return;
    // A batch is the smallest of what is left, the room and the batch size. The second line
    // matters only for a batch size of 0, which then means no batch limit: 40 remaining with room
    // for 12 gives 12. If nothing remains or there is no room, the result is 0.
    auto size = [this](int remaining, int room) {
        int n = std::min({remaining, room, CONST_BATCH_SPAWN_SIZE});
        if (n == 0) n = remaining >= 1 && room >= 1 ? std::min(remaining, room) : 0;
        return std::max(0, n);
    };
    int n = 0, m = 0;
    if (_combatStarted) {
        // In combat the allies claim places first and the enemy gets what is left. With 10 places
        // free, room for 6 allies and a large enough batch size, 6 allies are planned and at most
        // 4 enemies, although the enemies are spawned first.
        int room = std::min(free, std::max(0, _allyActiveCap - ActiveAllyCount()));
        n = size(_remainingAlliesToSpawn, room);
        int free2 = free - n;
        if (free2 >= 1) m = size(_remainingEnemiesToSpawn, std::min(free2, std::max(0, _enemyActiveCap - ActiveEnemyCount())));
    } else {
        m = size(_remainingEnemiesToSpawn, std::min(free, std::max(0, _enemyActiveCap - ActiveEnemyCount())));
    }
    // Only soldiers that really entered are subtracted. SpawnSomeNPC may stop early, and the rest
    // then stay due for a later batch.
    if (m >= 1) _remainingEnemiesToSpawn -= SpawnSomeNPC(m, RelationshipType::Enemy);
    if (_combatStarted && n >= 1) _remainingAlliesToSpawn -= SpawnSomeNPC(n, RelationshipType::Ally);
    // Targets are handed out once both sides have someone on the field; before that there is
    // nobody to aim at.
    if (ActiveAllyCount() > 0 && ActiveEnemyCount() > 0) SetEnemiesToAllNPC();
}

int BattleManager::SpawnSomeNPC(int count, RelationshipType relation) {
    BattleRosterSnapshot* roster = relation == RelationshipType::Ally ? _allySnapshot.get() : _enemySnapshot.get();
    if (!roster) return 0;
    // Read once before the loop, because the caller lowers the remaining count only after this
    // returns. With 30 initial and 20 remaining, 10 are deployed and the new soldiers take
    // formation indices 10, 11 and so on.
    int deployed = relation == RelationshipType::Ally ? _initialAllies - _remainingAlliesToSpawn
                                                      : _initialEnemies - _remainingEnemiesToSpawn;
    std::vector<BattleWarrior*>& list = AllNPCs[relation];
    int spawned = 0;
    for (int i = 0; i < count; ++i) {
        BattleRosterSpawnEntry entry;
        // The entry is only peeked at here and is taken off the roster once a soldier is in hand.
        // A break before that point leaves it in front, so no unit is lost, and the next batch
        // tries the same entry again.
        if (!roster->TryPeek(entry)) break;
        if (!entry.Unit) {
            Log::Error("SpawnSomeNPC: peeked roster entry has null unit.");
            break;
        }
        entry.Unit->CheckForErrors();
        UnitClass c = entry.Unit->unitClassEnum;
        if (!TryGetWarriorTemplate(c)) {
            Log::Error("SpawnSomeNPC: no soldier template for unit class '{}'.", UnitClassName(c));
            break;
        }
        BattleWarrior* warrior = GetFromPool(c);
        if (!warrior) break;
        // If the entry cannot be taken, the soldier goes back to the pool, since nothing else
        // would hold on to it.
        if (!roster->TryDequeue(entry)) {
            ReturnToPool(warrior);
            break;
        }
        Vector3 p = GetSpawnWorldPositionForBatch(relation, deployed + i);
        _curWarriorScript = warrior;
        _curSpawnedWarriorObj = warrior->gameObject();
        // The object is moved while still inactive, so it becomes active at its spawn point and
        // not where its last use left it.
        _curSpawnedWarriorObj->transform().SetPosition(p);
        _curSpawnedWarriorObj->transform().SetRotation(0);
        _curSpawnedWarriorObj->SetActive(true);
        warrior->ConfigureForRosterEntry(entry.Unit, entry.Origin);
        warrior->PrepareForSpawn(relation, p);
        list.push_back(warrior);
        ++spawned;
    }
    // These two name the soldier being set up and mean nothing outside the loop. Clearing them
    // also after an early break keeps a stale pointer from outliving the spawn.
    _curWarriorScript = nullptr;
    _curSpawnedWarriorObj = nullptr;
    return spawned;
}

// ---- Deaths ----

void BattleManager::RemoveNPC(RelationshipType relation, BattleWarrior* warrior) {
    // The order is essential. The corpse copies the soldier's look before ReturnToPool resets it,
    // and the soldier leaves the list before the next batch counts free places. Reinforcements
    // enter before CheckForWin looks at the field. The pooled object may be back as a different
    // soldier by the time this returns, so callers must not go on using the pointer as the fallen
    // one.
    if (!warrior) return;
    SpawnCorpseFrom(warrior);
    auto& list = AllNPCs[relation];
    auto it = std::find(list.begin(), list.end(), warrior);
    if (it != list.end()) list.erase(it);
    ReturnToPool(warrior);
    // After the end of a battle the fallen still leave a corpse and are pooled, but they bring in
    // no reserves and trigger no second decision.
    if (_isBattleEnd) return;
    TrySpawnNextBatch();
    CheckForWin();
}

// ---- Pools ----

void BattleManager::RebuildTemplateLookup() {
    // Incomplete bindings are skipped, and if a class is listed twice the later binding wins.
    _templateByClass.clear();
    for (const auto& b : battleWarriorTemplates)
        if (b.warriorTemplate && b.unitClass != UnitClass::None) _templateByClass[b.unitClass] = b.warriorTemplate;
}

// With a null out this is a pure test for existence. On failure out is left untouched.
bool BattleManager::TryGetWarriorTemplate(UnitClass unitClass, WarriorTemplate* out) const {
    auto it = _templateByClass.find(unitClass);
    if (it == _templateByClass.end() || !it->second) return false;
    if (out) *out = it->second;
    return true;
}

// Asking for an unknown class creates its empty pool. PooledCount uses find instead, so that
// counting adds nothing.
PoolQueue<BattleWarrior*>& BattleManager::GetOrCreateNpcPool(UnitClass unitClass) { return _npcPoolsByClass[unitClass]; }

int BattleManager::PooledCount(UnitClass unitClass) const {
    auto it = _npcPoolsByClass.find(unitClass);
    return it == _npcPoolsByClass.end() ? 0 : static_cast<int>(it->second.size());
}

// Soldiers are reused in the order they were returned. Null entries and those about to be
// destroyed are dropped on the way, and only an exhausted pool leads to a new soldier, so the
// result is null only when making one fails.
BattleWarrior* BattleManager::GetFromPool(UnitClass unitClass) {
    auto& pool = GetOrCreateNpcPool(unitClass);
    while (!pool.empty()) {
        BattleWarrior* w = pool.front();
        pool.pop_front();
        if (w && !w->isDestroying()) return w;
    }
    return CreateNewWarrior(unitClass);
}

BattleWarrior* BattleManager::CreateNewWarrior(UnitClass unitClass) {
    WarriorTemplate make;
    if (!TryGetWarriorTemplate(unitClass, &make)) {
        Log::Error("BattleManager: no soldier template for unit class '{}'.", UnitClassName(unitClass));
        return nullptr;
    }
    GameObject* parent = _poolParent ? _poolParent.get() : gameObject();
    GameObject* go = make(&parent->transform());
    if (!go) {
        Log::Error("BattleManager: the soldier template of unit class '{}' made no object.", UnitClassName(unitClass));
        return nullptr;
    }
    // A new soldier stays inactive until SpawnSomeNPC has positioned it, whether it is pooled
    // first or used at once.
    go->SetActive(false);
    BattleWarrior* w = go->GetComponent<BattleWarrior>();
    if (!w) {
        Log::Error("BattleManager: soldier template '{}' has no BattleWarrior.", go->name);
        // Without the component the object could never be pooled or fielded, so it is destroyed
        // here and does not stay behind under the parent.
        Object::Destroy(go);
        return nullptr;
    }
    // Made now, so that the first time the soldier is someone's target allocates nothing.
    w->liveness();
    return w;
}

void BattleManager::FillPoolsForBattle() {
    FillCorpsePool();
    // A soldier touches a handful of others at most; ended pairs wait a while as gaps.
    constexpr size_t PairsPerSoldier = 4;
    // The caps bound how many soldiers stand on the field together: caps of 60 and 100 reserve 4 *
    // 160 = 640 pairs.
    PhysicsWorld::Get().ReservePairs(PairsPerSoldier * static_cast<size_t>(std::max(0, _allyActiveCap + _enemyActiveCap)));
    // The first battle makes its soldiers as they enter, as it always has: making them ahead would
    // change the order the engine walks them in, and with it how a seed's battle plays out. From
    // the second battle on, the pools already hold soldiers of that battle's making, and are topped
    // up here to what this battle can have on the field at once. The first on the field are the
    // enemy's leading entries (they enter during planning), then the player's; soldiers are made
    // in that order, as entering would make them.
    if (!_poolsBuiltByBattle) {
        _poolsBuiltByBattle = true;
        return;
    }
    std::map<UnitClass, int> kept, needed;
    // The counts start from what is already pooled and grow with each soldier made, so only the
    // shortfall is created.
    for (const auto& [c, pool] : _npcPoolsByClass) kept[c] = static_cast<int>(pool.size());
    // Each soldier made ahead takes the picture of a unit it may carry, so its entry looks nothing up.
    std::map<UnitClass, const GarrisonUnit*> looks;
    auto make = [this, &kept, &looks](UnitClass c) {
        BattleWarrior* w = CreateNewWarrior(c);
        if (!w) return false;
        if (const GarrisonUnit* unit = looks[c]) w->MatchSpriteTo(*unit);
        GetOrCreateNpcPool(c).push_back(w);
        ++kept[c];
        return true;
    };
    std::map<UnitClass, int> used;
    for (auto [roster, cap] : {std::pair{_enemySnapshot.get(), _enemyActiveCap}, std::pair{_allySnapshot.get(), _allyActiveCap}}) {
        if (!roster) continue;
        const auto& entries = roster->entries();
        std::map<UnitClass, int> side;
        int place = 0;
        for (size_t i = static_cast<size_t>(std::max(0, roster->nextIndex())); i < entries.size(); ++i) {
            if (!entries[i].Unit) continue;
            UnitClass c = entries[i].Unit->unitClassEnum;
            looks[c] = entries[i].Unit.get();
            ++side[c];
            // Counts only entries within the side's cap, since used is not raised once place has
            // reached it. It runs on across both sides: with 10 pooled, 12 leading enemies and
            // then 5 leading allies of one class, the enemy makes 2 and the allies 5.
            if (place++ < cap && ++used[c] > kept[c]) make(c);
        }
        // Entries beyond the cap count here too, but a side cannot have more than cap of one class
        // standing at once. With a cap of 100, a class with 60 soldiers in reserve needs 60, one
        // with 250 needs 100.
        for (auto [c, count] : side) needed[c] += std::min(count, cap);
    }
    // A side's reserves may bring in more of a class than its leading entries hold.
    for (auto [c, n] : needed)
        while (kept[c] < n)
            if (!make(c)) break;
}

void BattleManager::FillCorpsePool() {
    GameObject* corpseParent = _corpseParent.get();
    // Without a corpse parent SpawnCorpseFrom leaves no corpses, so none are prepared.
    if (!corpseParent) return;
    size_t fallen = 0;
    // Provides one corpse for each soldier still in the rosters, so even a fight to the last man
    // creates none during combat. Only pooled corpses are counted, which relies on ClearCorpses
    // having collected the old ones first.
    for (const BattleRosterSnapshot* roster : {_enemySnapshot.get(), _allySnapshot.get()})
        if (roster) fallen += static_cast<size_t>(std::max(0, roster->RemainingCount()));
    while (_corpsePool.size() < fallen) {
        GameObject* corpse = CreateCorpseObject();
        corpse->SetActive(false);
        _corpsePool.push_back(corpse);
    }
}

void BattleManager::ReturnToPool(BattleWarrior* warrior) {
    if (!warrior) return;
    // A soldier without a class belongs to no pool and could not be found again, so it is
    // destroyed.
    if (warrior->GetUnitClass() == UnitClass::None) {
        Object::Destroy(warrior->gameObject());
        return;
    }
    // The class is read once more after the reset to choose the pool, so ResetToPool has to leave
    // it in place.
    warrior->ResetToPool();
    warrior->gameObject()->SetActive(false);
    GetOrCreateNpcPool(warrior->GetUnitClass()).push_back(warrior);
}

void BattleManager::DeleteAllNPC() {
    for (auto& [relation, list] : AllNPCs) {
        // The list is copied and emptied first, so the walk does not depend on it and soldiers no
        // longer count as active while they are reset. Unlike RemoveNPC this leaves no corpses and
        // checks for no winner. _scratch is a member, so its storage is reused.
        _scratch.assign(list.begin(), list.end());
        list.clear();
        for (BattleWarrior* w : _scratch) ReturnToPool(w);
    }
    _scratch.clear();
}

// ---- Corpses ----

void BattleManager::SpawnCorpseFrom(BattleWarrior* warrior) {
    GameObject* parent = _corpseParent.get();
    if (!parent || !warrior) return;
    GameObject* corpse = nullptr;
    // Skips pooled corpses that have become null and makes a new one only if none is left.
    while (!corpse && !_corpsePool.empty()) {
        corpse = _corpsePool.front();
        _corpsePool.pop_front();
    }
    if (!corpse) corpse = CreateCorpseObject();
    corpse->SetActive(true);
    corpse->transform().SetParent(&parent->transform(), false);
    SpriteRenderer* renderer = corpse->GetComponent<SpriteRenderer>();
    warrior->ApplyCorpseVisualsTo(corpse, renderer, _corpseSortOrderDelta);
    // The tint comes after the soldier's visuals are applied, so it replaces whatever colour they
    // brought along.
    renderer->color = _corpseTint;
    ConfigureCorpseSpriteRenderer(renderer);
}

GameObject* BattleManager::CreateCorpseObject() {
    GameObject* go = GameObject::Create("BattleCorpse");
    go->AddComponent<SpriteRenderer>();
    return go;
}

void BattleManager::ConfigureCorpseSpriteRenderer(SpriteRenderer* renderer) {
    // The engine's sprites have no probes, shadows or motion vectors; only the material is ours to set.
    if (renderer && _corpseSpriteSharedMaterial) renderer->sharedMaterial = _corpseSpriteSharedMaterial;
}

void BattleManager::ClearCorpses() {
    GameObject* parent = _corpseParent.get();
    if (!parent) return;
    // Detaching a child shrinks the very list being read, so the loop takes the front one until
    // none is left; a range-based loop would walk over a changing container. The detaching also
    // keeps pooled corpses out of CorpseCount.
    while (!parent->transform().children().empty()) {
        GameObject* child = parent->transform().children().front()->gameObject();
        child->SetActive(false);
        child->transform().SetParent(nullptr, true);
        _corpsePool.push_back(child);
    }
}

int BattleManager::CorpseCount() const {
    GameObject* parent = _corpseParent.get();
    return parent ? static_cast<int>(parent->transform().children().size()) : 0;
}

// ---- Battlefield look ----

void BattleManager::ApplyTileStyle(const BattleMapTile* tile) {
    // Without a tile the controller's own one is used. The neutral colour stands in when that has
    // no usable colour either, and the tile is remembered in both cases.
    if (!tile) tile = battleTile;
    Color color = NeutralTerrainColorFallback;
    if (tile && tile->data && IsUsableTerrainColor(tile->data->terrainColor)) {
        color = tile->data->terrainColor;
    } else {
        Log::Warning("[BattleManager] No usable TileSO terrain color for battle terrain tint. Using neutral color.");
    }
    if (SpriteRenderer* r = battleMapRenderer.get()) r->color = color;
    if (SpriteRenderer* r = backgroundRenderer.get()) r->color = color;
    _activeBattleTile = tile;
}

void BattleManager::ApplyTerrainColorModToBattleMapRenderer() {
    SpriteRenderer* r = battleMapRenderer.get();
    if (!r) return;
    // Moves the present colour towards white by up to three quarters. At a strength of 0.5, a
    // saturation of 0.8 becomes 0.8 * 0.625 = 0.5 and a value of 0.4 becomes 0.4 + 0.375 * 0.6 =
    // 0.625. It starts from what the renderer shows, so a second call without a fresh tint
    // lightens further.
    float m = Mathf::Clamp01(terrainColorMod);
    float h = 0, s = 0, v = 0;
    ToHsv(r->color, h, s, v);
    s = Mathf::Clamp01(s * (1 - 0.75f * m));
    v = Mathf::Clamp01(v + 0.75f * m * (1 - v));
    r->color = FromHsv(h, s, v, r->color.a);
}

Routine BattleManager::GenerateBattlefieldVisuals() {
    // Switching regeneration off skips the lightening too, so the map keeps the plain tile tint.
    if (!regenerateBattleVisualsOnBattleStart) co_return;
    ApplyTerrainColorModToBattleMapRenderer();
    if (BattlefieldTerrainGenerator* terrain = terrainGen.get(); terrain && terrain->Settings()) {
        // The steps build on each other: the old tiles go, a new seed is drawn, the terrain is
        // computed and then painted from that data.
        terrain->ClearTilemap();
        terrain->GenerateSeed();
        terrain->GeneratePreviewOnly();
        terrain->PaintFromLastGeneratedData();
        while (terrainGen.get() && !terrainGen.get()->HasGeneratedData()) co_await NextFrame();
    }
    while (spriteShapeGen.get() && !spriteShapeGen.get()->isActiveAndEnabled()) co_await NextFrame();
    // Shapes are generated from the tilemap, so this must wait until it has been painted. The
    // pointers are fetched anew after each wait because the objects may be destroyed between
    // frames.
    if (TilemapToSpriteShapeGenerator* shapes = spriteShapeGen.get()) {
        shapes->Generate();
        GameObject* parent = shapes->generatedParent ? shapes->generatedParent.get() : shapes->gameObject();
        for (Transform* shape : parent->transform().children()) shape->gameObject()->layer = TerrainLayer;
    }
    // Works on the child shapes, which exist only once Generate has run.
    if (SpriteShapeSmoother* smoother = spriteShapeSmoother.get()) smoother->ProcessChildSpriteShapes();
    // Nothing in a battle reads the ground's colliders, yet Box2D would sort every soldier's move
    // against their hundreds of pieces each step: they stay baked and kept up to date, switched off.
    if (TilemapToSpriteShapeGenerator* shapes = spriteShapeGen.get()) {
        GameObject* parent = shapes->generatedParent ? shapes->generatedParent.get() : shapes->gameObject();
        for (Transform* shape : parent->transform().children())
            if (auto* collider = shape->gameObject()->GetComponent<Collider2D>()) collider->SetEnabled(false);
    }
}

// ---- Cancel and reset ----

bool BattleManager::CancelActiveBattleWithoutResult() {
    GameObject* map = _battleMap.get();
    bool mapShown = map && map->activeSelf();
    // A single trace of a battle is enough to clean up, so one that has ended but still shows its
    // map or holds its rosters is cleared as well. False means there was nothing to cancel.
    if (!mapShown && !_combatStarted && !_allySnapshot && !_enemySnapshot) return false;
    Log::Info("Battle cancelled without result.");
    ResetBattleRuntimeState();
    return true;
}

void BattleManager::ResetBattleRuntimeState() {
    ClearStackCasualties();
    _battlePlayerGarrisonId.clear();
    _battleEnemyGarrisonId.clear();
    _battleWorldId.clear();
    // Soldiers go back to their pools before the rosters are released below, so they are reset
    // while the units they were configured with are still held here.
    DeleteAllNPC();
    ClearCorpses();
    _allySnapshot.reset();
    _enemySnapshot.reset();
    if (BattlePlanningUIBinder* hud = planningPhaseUi.get()) hud->SetPlanningObjectsActive(false);
    // Hiding the map ends the planning phase and stops Update. _isBattleEnd is not touched here;
    // StartBattle clears it.
    if (GameObject* map = _battleMap.get()) map->SetActive(false);
    _combatStarted = false;
    _enemyClassFormationOffsets.clear();
    _allyClassFormationOffsets.clear();
    _remainingEnemiesToSpawn = _remainingAlliesToSpawn = 0;
    _allyActiveCap = _enemyActiveCap = 0;
    // Lets MaxBattleUnits follow the quality setting again until the next battle fixes it.
    _battleUnitsPerSide = 0;
    _initialAllies = _initialEnemies = 0;
    _enemyFormationWorldShift = {};
    _activeBattleTile = nullptr;
    if (BattleFlow* flow = BattleFlow::Current()) flow->SetMainMapUIVisible(true);
    if (IBattleCameraController* camera = IBattleCameraController::Current()) {
        camera->SetPanEnabled(true);
        // The earlier view is restored before following is switched back on, in the reverse order
        // of StartBattle, which stops following before it moves the camera.
        camera->RestorePrevCameraState();
        camera->SetFollowPlayerWhileMoving(true);
    }
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) {
        audio->StopBattleMusic();
        audio->PlayAmbient();
    }
}

// ---- Formations and the deploy zone ----

std::optional<Vector3> BattleManager::AnchorPosition(size_t index) const {
    // A missing index and an anchor that no longer exists both give an empty result, which the
    // formation code takes as having no anchor.
    if (index >= SpawnPoses.size()) return std::nullopt;
    GameObject* go = SpawnPoses[index].get();
    if (!go) return std::nullopt;
    return go->transform().position();
}

std::optional<Bounds> BattleManager::DeployZone() const {
    Bounds b;
    if (!TryGetPlayerDeployBounds(b)) return std::nullopt;
    return b;
}

bool BattleManager::TryGetPlayerDeployBounds(Bounds& bounds) const {
    std::optional<Bounds> box;
    // The controller's own confiner wins, with its BoxVolume preferred over a BoxCollider2D. If it
    // has neither there is no zone, because the camera is asked only when no confiner is set. The
    // box is inset by the edge padding: 10 wide with a padding of 1 leaves 8.
    if (GameObject* confiner = battleConfiner.get()) {
        if (BoxVolume* volume = confiner->GetComponent<BoxVolume>()) box = volume->bounds();
        else if (BoxCollider2D* collider = confiner->GetComponent<BoxCollider2D>()) box = collider->bounds();
    } else if (IBattleCameraController* camera = IBattleCameraController::Current()) {
        box = camera->BattleConfinerBounds();
    }
    if (!box) {
        bounds = {};
        return false;
    }
    bounds = BattleFormation::InsetDeployZone(*box, planningZoneEdgePadding);
    return true;
}

// The relation is ignored: both sides are clamped to the same zone.
Vector3 BattleManager::ClampToPlanningZone(Vector3 worldPosition, RelationshipType) const {
    return BattleFormation::ClampToZone(DeployZone(), worldPosition);
}

bool BattleManager::IsInPlanningZone(Vector3 p, RelationshipType relation) const {
    // Enemies are not bound to the player's zone, and without a zone no place is ruled out. Points
    // exactly on the edge count as inside, and z is not looked at.
    if (relation == RelationshipType::Enemy) return true;
    std::optional<Bounds> zone = DeployZone();
    if (!zone) return true;
    Vector3 lo = zone->min(), hi = zone->max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
}

std::vector<Vector3> BattleManager::BuildClassFormationOffsets(const BattleRosterSnapshot* snap, bool mirrorX,
                                                               BattleFormationLayout layout) const {
    // The controller itself is passed as the settings, so changed formation fields take effect at
    // the next call.
    return BattleFormation::BuildClassFormationOffsets(*this, DeployZone(), snap, mirrorX, layout);
}

Vector3 BattleManager::CalculateEnemyFormationWorldShift() const {
    // Uses the stored enemy offsets, so the result is stale once they are rebuilt and must then be
    // computed again.
    return BattleFormation::CalculateEnemyFormationWorldShift(*this, DeployZone(), AnchorPosition(1),
                                                              _enemyClassFormationOffsets);
}

int BattleManager::MaxFormationColumnsFromDeployWidth() const {
    return BattleFormation::MaxFormationColumnsFromDeployWidth(*this, DeployZone());
}

Vector3 BattleManager::GetSpawnWorldPositionForBatch(RelationshipType relation, int formationIndex) const {
    // The placement is filled afresh for each soldier, so a moved anchor or confiner counts from
    // the next spawn. It only points at the offset lists, which must stay unchanged during the
    // call.
    BattleFormation::SpawnPlacement p;
    p.settings = this;
    p.deployZone = DeployZone();
    p.otherAnchor = AnchorPosition(0);
    p.enemyAnchor = AnchorPosition(1);
    p.allyAnchor = AnchorPosition(2);
    p.enemyOffsets = &_enemyClassFormationOffsets;
    p.allyOffsets = &_allyClassFormationOffsets;
    p.enemyShift = _enemyFormationWorldShift;
    return BattleFormation::GetSpawnWorldPositionForBatch(p, relation, formationIndex);
}

}  // namespace vask
