// The battle controller's planning operations: the player places soldiers one at a time or along a
// swipe inside the deploy zone, takes them back, and chooses how touches act (tap, swipe, remove).
#include <cmath>

#include "battle/BattleManager.h"
#include "battle/BattlePlanningUIBinder.h"
#include "battle/BattleWarrior.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "core/EventBusService.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Toggle.h"

namespace vask {

using Relationships::RelationshipType;

// Turns touches and swipes made during the planning phase into soldiers standing in the deploy
// zone, and turns those soldiers back into roster entries. A screen point is projected onto the
// plane z = 0; placing then takes an entry from _allySnapshot, configures a pooled warrior for it
// and lists that warrior in AllNPCs, while removing runs the same path backwards.
// _remainingAlliesToSpawn falls by one per soldier placed and rises by one per soldier removed, so
// roster, counter and AllNPCs have to change together.
bool IBattleCameraController::TryScreenToGameplayPlane(Vector2 screenPosition, Vector3& world) const {
    Camera* camera = Camera::main();
    if (!camera) return false;
    world = camera->ScreenToWorldPoint({screenPosition.x, screenPosition.y, 0});
    world.z = 0;
    return true;
}

namespace {

// The radius within which a touch picks up one of the player's soldiers.
constexpr float RemoveRadiusSqr = 0.75f * 0.75f;
constexpr float MinSwipeSpacing = 0.1f;

}  // namespace

// The smaller of what is left to spawn and the free room under the active cap. With 10 left, a cap
// of 8 and 5 active, the room is 3 and the result is 3; with 9 active the room is clamped to 0
// instead of going negative.
int BattleManager::AvailablePlanningAllySlots() const {
    return std::min(_remainingAlliesToSpawn, std::max(0, _allyActiveCap - ActiveAllyCount()));
}

// Previews just the entries that could be placed right now, limited by the free slots, whereas
// GetPlanningRemainingAllySnapshot previews the whole remaining roster. Without a roster both
// return the shared empty snapshot rather than null.
BattleRosterSnapshotPtr BattleManager::GetPlanningDeployableAllySnapshot() const {
    if (!_allySnapshot) return BattleRosterSnapshot::Empty();
    return _allySnapshot->PreviewNextEntries(AvailablePlanningAllySlots());
}

BattleRosterSnapshotPtr BattleManager::GetPlanningRemainingAllySnapshot() const {
    if (!_allySnapshot) return BattleRosterSnapshot::Empty();
    return _allySnapshot->PreviewNextEntries(_allySnapshot->RemainingCount());
}

// ---- Placement modes ----

void BattleManager::OnPlacementModeToggleChanged(Toggle* changed) {
    // Switching modes can report both the toggle that went off and the one that went on; reacting
    // just to the one that is on lets the mode be set once.
    if (_suppressPlacementToggleCallback || !changed || !changed->isOn()) return;
    if (changed == tapToggle.get()) playerUnitPlacementMode = PlayerUnitPlacementMode::TapPlace;
    else if (changed == swipeToggle.get()) playerUnitPlacementMode = PlayerUnitPlacementMode::SwipePlace;
    else if (changed == removeToggle.get()) playerUnitPlacementMode = PlayerUnitPlacementMode::SwipeRemove;
    // A swipe must place or remove, not drag the camera along.
    if (IBattleCameraController* camera = IBattleCameraController::Current())
        camera->SetPanEnabled(playerUnitPlacementMode == PlayerUnitPlacementMode::TapPlace);
}

void BattleManager::SyncPlacementModeToggles() {
    // While this flag is set, OnPlacementModeToggleChanged returns at once, so writing the toggles
    // from the mode cannot change the mode or the camera panning in turn. It has to be cleared
    // again at the end, or later user taps would be ignored.
    _suppressPlacementToggleCallback = true;
    auto set = [](Toggle* t, bool on) {
        if (t) t->SetIsOn(on);
    };
    set(tapToggle.get(), playerUnitPlacementMode == PlayerUnitPlacementMode::TapPlace);
    set(swipeToggle.get(), playerUnitPlacementMode == PlayerUnitPlacementMode::SwipePlace);
    set(removeToggle.get(), playerUnitPlacementMode == PlayerUnitPlacementMode::SwipeRemove);
    _suppressPlacementToggleCallback = false;
}

// ---- Placing ----

bool BattleManager::TryGetPlanningWorldPositionFromScreenPoint(Vector2 screenPosition, Vector3& world) const {
    // The output is zeroed first, so a caller that gets false holds the origin and not a stale
    // position.
    world = {};
    if (!IsInPlanningPhase() || _remainingAlliesToSpawn <= 0) return false;
    IBattleCameraController* camera = IBattleCameraController::Current();
    Vector3 hit;
    if (!camera || !camera->TryScreenToGameplayPlane(screenPosition, hit)) return false;
    // A touch outside the deploy zone is moved into it rather than refused. This differs from
    // TryDeployPlanningAllyAtWorldPosition, which rejects a point outside the zone, so the
    // clamping here is what makes near misses count.
    world = ClampToPlanningZone(hit, RelationshipType::Ally);
    world.z = 0;
    return true;
}

bool BattleManager::TryDeployPlanningAllyAtScreenPoint(Vector2 screenPosition) {
    Vector3 world;
    if (!TryGetPlanningWorldPositionFromScreenPoint(screenPosition, world)) return false;
    return TryDeployPlanningAllyAtWorldPosition(world);
}

// Two units are interchangeable for placing when class, level and upgrades agree; the number of
// soldiers plays no part. A null on either side, even on both, gives false.
bool BattleManager::AreSamePlanningUnit(const GarrisonUnit* a, const GarrisonUnit* b) {
    return a && b && a->unitClassEnum == b->unitClassEnum && a->UnitLevelIndex() == b->UnitLevelIndex() &&
           GarrisonUnit::UpgradesEqualForStacking(a->unitUpgrades, b->unitUpgrades);
}

bool BattleManager::TryDequeuePlanningAllyEntry(const GarrisonUnitPtr& selected, BattleRosterSpawnEntry& entry) {
    if (!_allySnapshot) return false;
    // With no unit selected in the HUD the roster's own order decides which soldier comes next.
    if (!selected) return _allySnapshot->TryDequeue(entry);
    return _allySnapshot->TryDequeueMatching(
        [&selected](const BattleRosterSpawnEntry& e) {
            if (!e.Unit) return false;
            // The entry is put through CheckForErrors before the comparison, so the class, level
            // and upgrades compared are those left after that call.
            e.Unit->CheckForErrors();
            return AreSamePlanningUnit(e.Unit.get(), selected.get());
        },
        entry);
}

bool BattleManager::TryDeployPlanningAllyAtWorldPosition(Vector3 p) {
    if (!IsInPlanningPhase() || !IsInPlanningZone(p, RelationshipType::Ally)) return false;
    p = ClampToPlanningZone(p, RelationshipType::Ally);
    // These limits are tested before an entry is dequeued, so a refusal here costs the roster
    // nothing. The ally cap bounds one side, while the second test bounds both sides together at
    // twice the per-side maximum: with a maximum of 50, placing stops at 100 active soldiers.
    if (ActiveAllyCount() >= _allyActiveCap || GetCurrentActiveCount() >= 2 * EffectiveMaxBattleUnits() ||
        !_allySnapshot)
        return false;
    BattlePlanningUIBinder* hud = planningPhaseUi.get();
    GarrisonUnitPtr selection = hud ? hud->SelectedPlanningUnit() : nullptr;
    BattleRosterSpawnEntry entry;
    if (!TryDequeuePlanningAllyEntry(selection, entry)) return false;
    if (!entry.Unit) return false;
    entry.Unit->CheckForErrors();
    UnitClass unitClass = entry.Unit->unitClassEnum;
    // The pool is asked just for classes that have a template; a missing template and an
    // empty-handed pool both end in the null branch below.
    BattleWarrior* warrior = TryGetWarriorTemplate(unitClass) ? GetFromPool(unitClass) : nullptr;
    if (!warrior) {
        // Nothing could stand for it: the soldier goes back to where it was in the roster.
        _allySnapshot->RestoreToFront(entry);
        return false;
    }
    Vector3 at{p.x, p.y, 0};
    GameObject* go = warrior->gameObject();
    go->transform().SetPosition(at);
    go->transform().SetRotation(0);
    go->SetActive(true);
    warrior->ConfigureForRosterEntry(entry.Unit, entry.Origin);
    warrior->PrepareForSpawn(RelationshipType::Ally, at);
    // From here on the soldier can be picked up by a touch and chosen as a target, since both
    // searches walk AllNPCs.
    AllNPCs[RelationshipType::Ally].push_back(warrior);
    --_remainingAlliesToSpawn;
    // Targets can be handed out once both sides have someone on the field. Soldiers whose target
    // is still valid keep it, so repeating this after each placement does not reshuffle the
    // armies.
    if (ActiveAllyCount() > 0 && ActiveEnemyCount() > 0) SetEnemiesToAllNPC();
    if (hud) {
        hud->OnPlayerPlacedUnit();
        hud->RefreshUnitSelectionForClass(unitClass);
        hud->RefreshPlanningCounters();
    }
    EventBusService::OnPlayerPlacedUnit.Raise();
    return true;
}

// Places soldiers at whole multiples of the spacing from the start and returns how many were
// placed. The start itself gets none: from (0,0) to (1,0) with spacing 0.3 they stand at x = 0.3,
// 0.6 and 0.9, since a fourth step would reach 1.2.
int BattleManager::TryDeployPlanningAlliesAlongWorldPath(Vector3 from, Vector3 to, float spacing) {
    if (!IsInPlanningPhase() || _remainingAlliesToSpawn <= 0) return 0;
    // The lower bound also protects the division below: a path shorter than the spacing returns 0,
    // so length is at least 0.1 when it divides dx and dy.
    spacing = std::max(spacing, MinSwipeSpacing);
    float dx = to.x - from.x, dy = to.y - from.y;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length < spacing) return 0;
    float ux = dx / length, uy = dy / length;
    int placed = 0;
    for (int k = 1; static_cast<float>(k) * spacing <= length; ++k) {
        float d = static_cast<float>(k) * spacing;
        // The first refusal ends the swipe, whether the point left the zone, a cap was reached or
        // the roster ran out. Later points are not tried, even if the path would re-enter the
        // zone.
        if (!TryDeployPlanningAllyAtWorldPosition({from.x + ux * d, from.y + uy * d, 0})) break;
        ++placed;
    }
    return placed;
}

// ---- Removing ----

bool BattleManager::TryGetPlanningAllyAtWorldPoint(Vector3 p, BattleWarrior*& found) const {
    found = nullptr;
    auto it = AllNPCs.find(RelationshipType::Ally);
    if (it == AllNPCs.end()) return false;
    float best = RemoveRadiusSqr;
    for (BattleWarrior* w : it->second) {
        if (!w || !w->gameObject()->activeInHierarchy()) continue;
        Vector3 q = w->transform().position();
        float d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) + (q.z - p.z) * (q.z - p.z);
        // Strictly closer replaces, so of equal distances the first placed stays.
        if (d <= best && (!found || d < best)) {
            best = d;
            found = w;
        }
    }
    return found != nullptr;
}

bool BattleManager::TryRemovePlanningAllyAtWorldPoint(Vector3 p) {
    if (!IsInPlanningPhase()) return false;
    BattleWarrior* w = nullptr;
    return TryGetPlanningAllyAtWorldPoint(p, w) && TryRemovePlanningAlly(w);
}

bool BattleManager::TryRemovePlanningAllyAtScreenPoint(Vector2 screenPosition) {
    if (!IsInPlanningPhase()) return false;
    IBattleCameraController* camera = IBattleCameraController::Current();
    Vector3 hit;
    if (!camera || !camera->TryScreenToGameplayPlane(screenPosition, hit)) return false;
    // Unlike placing, the point is not clamped to the zone, so a touch outside it picks up a
    // soldier just when one stands within the radius.
    hit.z = 0;
    return TryRemovePlanningAllyAtWorldPoint(hit);
}

// Rebuilds the roster unit from the player's live garrison, using the stack index the warrior
// carries as its origin. The index must still refer to the same stack order as when the battle
// roster was made. A missing origin, garrison or stack gives null, which makes the removal fail.
GarrisonUnitPtr BattleManager::BuildPlanningUnitFromWarrior(BattleWarrior* warrior) const {
    BattleUnitOrigin origin;
    if (!warrior || !warrior->TryGetBattleOrigin(origin)) return nullptr;
    GameManager* gm = GameManager::Current();
    Garrison* garrison = gm ? gm->GetGarrison(_battlePlayerGarrisonId) : nullptr;
    if (!garrison) return nullptr;
    std::vector<GarrisonUnitPtr> stacks = garrison->GetGarrisonUnits();
    if (origin.StackIndex < 0 || origin.StackIndex >= static_cast<int>(stacks.size()) || !stacks[origin.StackIndex])
        return nullptr;
    // The roster gets a battle instance of its own instead of the garrison's stack object.
    return stacks[origin.StackIndex]->CloneForBattleInstance();
}

bool BattleManager::TryRemovePlanningAlly(BattleWarrior* w) {
    BattleUnitOrigin origin;
    if (!IsInPlanningPhase() || !w || w->GetRelationType() != RelationshipType::Ally || !w->TryGetBattleOrigin(origin))
        return false;
    // The unit is rebuilt before anything changes, so a failure leaves the soldier on the field
    // and the counters untouched.
    GarrisonUnitPtr unit = BuildPlanningUnitFromWarrior(w);
    if (!unit || !_allySnapshot) return false;
    _allySnapshot->RestoreToFront(BattleRosterSpawnEntry(unit, origin));
    auto& allies = AllNPCs[RelationshipType::Ally];
    allies.erase(std::remove(allies.begin(), allies.end(), w), allies.end());
    // Both sides are told to drop this warrior as a target before it goes to the pool. A pooled
    // object can be handed out again, and a kept reference would then point at a different
    // soldier.
    for (auto& [relation, list] : AllNPCs)
        for (BattleWarrior* other : list)
            if (other) other->ClearEnemyIf(w);
    // The class is read before the warrior is given back, because the HUD refresh below still
    // needs it.
    UnitClass unitClass = w->GetUnitClass();
    ReturnToPool(w);
    ++_remainingAlliesToSpawn;
    if (BattlePlanningUIBinder* hud = planningPhaseUi.get()) {
        hud->OnPlayerPlacedUnit();
        hud->RefreshUnitSelectionForClass(unitClass);
        hud->RefreshPlanningCounters();
    }
    return true;
}

// Puts an entry back without touching _remainingAlliesToSpawn, unlike TryRemovePlanningAlly, so a
// caller that also undoes a spawn has to adjust the counter itself.
void BattleManager::RestorePlanningEntry(BattleRosterSpawnEntry entry) {
    if (_allySnapshot) _allySnapshot->RestoreToFront(std::move(entry));
}

}  // namespace vask
