// The garrison's change pipeline (merge, sort, announce), its loading, seeding, refill and losses.
#include "campaign/Garrison.h"

#include "engine/platform/Strings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "campaign/GameManager.h"
#include "campaign/SettlementDataSO.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/PersistentId.h"
#include "engine/math/Math.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {
// Sets a flag for a scope and clears it however the scope ends.
class FlagScope {
public:
    // Ends by writing false rather than the earlier value, so scopes on one flag must not nest.
    // That is why LoadFromSave closes its guarded block before it calls MergeStacks, which takes
    // the same flag.
    explicit FlagScope(bool& flag) : _flag(flag) { _flag = true; }
    ~FlagScope() { _flag = false; }

private:
    bool& _flag;
};

// Soldier counts come from save files: sums stop at the ends of int instead of wrapping.
int SaturatingAdd(int a, int b) {
    // Added in 64 bits so the sum itself cannot overflow: 2,000,000,000 + 500,000,000 gives
    // 2,500,000,000, which is then cut to 2,147,483,647.
    int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// target x fraction in single precision, rounded half to even, at least 1.
int RefillStep(int target, float fraction) {
    // With the default rounding mode, a target of 10 at 0.25 gives 2.5 and a step of 2, while 14
    // gives 3.5 and a step of 4. A target of 3 at 0.1 gives 0.3, which rounds to 0 and is raised
    // to 1, so small stacks still refill.
    float product = static_cast<float>(target) * fraction;
    return std::max(1, static_cast<int>(std::nearbyint(product)));
}

template <class Stack>
std::vector<int> UpgradesFromTiers(const Stack* stack) {
    // A negative tier means no choice and leaves the slot at its initial value. Tiers 1, -1, 0, -1
    // fill slots 0 and 2 only, with 1 and 0. NewUpgradeSlots must supply at least four slots, as
    // indexes 0 to 3 may be written.
    std::vector<int> slots = GarrisonUnit::NewUpgradeSlots();
    if (!stack) return slots;
    const int tiers[4] = {stack->tier0Choice, stack->tier1Choice, stack->tier2Choice, stack->tier3Choice};
    for (int k = 0; k < 4; ++k)
        if (tiers[k] >= 0) slots[k] = tiers[k];
    return slots;
}

template <class Stack>
const UnitClassSO* ResolveClass(const Stack* stack, const UnitClassSO* fallback) {
    // The fallback is required: without it the result is null even if the stack names a class.
    // With it, the result is never null, since an unset class, an unregistered class or an absent
    // GameManager all lead back to it.
    if (!fallback) return nullptr;
    if (!stack || stack->stackUnitClass == UnitClass::None) return fallback;
    GameManager* gm = GameManager::Current();
    const UnitClassSO* registered = gm ? gm->GetUnitClassSO(stack->stackUnitClass) : nullptr;
    return registered ? registered : fallback;
}

UnitClass EnumOf(const UnitClassSO* unitClass) {
    GameManager* gm = GameManager::Current();
    return gm ? gm->GetUnitClassEnum(unitClass) : UnitClass::None;
}

// The template stacks of a definition, as the registry would build them into a fresh state.
SettlementData::SettlementState StateFromDefinition(const SettlementData::SettlementDataSO* def) {
    return SettlementData::SettlementsData::CreateInitialState(def);
}
}  // namespace

// ---- Lifecycle ----

void Garrison::Awake() {
    if (auto* id = GetComponent<PersistentId>()) garrisonId = id->Id();
    Subscribe();
    // Deep copies, taken before Start can load a save. Counts are later changed inside the live
    // stack objects, and sharing them would alter the scene default too.
    _sceneDefaultUnits = CloneUnits(&garrisonUnits.Items());
}

void Garrison::OnEnable() { Subscribe(); }

void Garrison::OnDisable() { Unsubscribe(); }

void Garrison::Start() {
    GameManager* gm = GameManager::Current();
    if (gm) {
        // Registered before the save is looked up. A garrison with no saved entry keeps its
        // authored stacks and only has them checked.
        gm->RegisterGarrison(this);
        if (std::vector<GarrisonUnitSave>* saved = gm->GetGarrisonSaveData(garrisonId)) {
            GarrisonSave save;
            save.garrisonUnitsSave = *saved;
            LoadFromSave(&save);
        } else {
            CheckEveryStack();
        }
    } else {
        CheckEveryStack();
    }
    // Sets the reference size without raising the event, so the next change is measured against
    // the army as it stood at start.
    RecordPlayerArmySize();
}

void Garrison::OnDestroy() {
    if (GameManager* gm = GameManager::Current()) gm->UnregisterLiveGarrison(this);
}

void Garrison::Subscribe() {
    // Removed before it is added, so it is never held twice.
    Unsubscribe();
    _changedHandlerId = garrisonUnits.AddChanged([this] { OnGarrisonUnitsChanged(); });
}

void Garrison::Unsubscribe() {
    // An id of 0 means no handler is held, so this may be called repeatedly. Subscribe depends on
    // that.
    if (_changedHandlerId != 0) garrisonUnits.RemoveChanged(_changedHandlerId);
    _changedHandlerId = 0;
}

// ---- The change pipeline ----

void Garrison::OnGarrisonUnitsChanged() {
    // MergeStacks and SortStacks replace the list themselves, which would call this handler again;
    // the flag ends that recursion. The count is announced last, once the list has its final form.
    if (_isMergingGarrisonUnits) return;
    MergeStacks();
    SortStacks();
    AnnouncePlayerArmyCount();
}

// The first stack of a kind keeps its object and absorbs later equals: A 5, B 3, A 7 becomes A 12,
// B 3. Null stacks and those with no soldiers are dropped. A list of one returns early, so a lone
// empty stack stays.
void Garrison::MergeStacks() {
    if (garrisonUnits.Count() < 2) return;
    FlagScope guard(_isMergingGarrisonUnits);
    std::vector<GarrisonUnitPtr> merged;
    merged.reserve(garrisonUnits.Items().size());
    for (const GarrisonUnitPtr& unit : garrisonUnits.Items()) {
        if (!unit || unit->unitCount <= 0) continue;
        if (GarrisonUnitPtr match = FindMatchingStack(&merged, unit.get())) {
            match->unitCount = SaturatingAdd(match->unitCount, unit->unitCount);
            continue;
        }
        merged.push_back(unit);
    }
    // Skipped when nothing was dropped or absorbed. Counts change only when another stack is
    // absorbed, and then the lists differ in length, so no change is missed.
    if (!ListsMatch(&merged, &garrisonUnits.Items())) garrisonUnits.ReplaceAll(merged);
}

void Garrison::SortStacks() {
    if (garrisonUnits.Count() < 2) return;
    FlagScope guard(_isMergingGarrisonUnits);
    std::vector<GarrisonUnitPtr> sorted = garrisonUnits.Items();
    // Orders by the class's enum number, then by the number of filled upgrade slots; a null stack
    // sorts as 0 for both. The stable sort keeps equal stacks in their present order, so sorting
    // again changes nothing. RemoveUnitsFromArmy takes from the end and so depends on this order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const GarrisonUnitPtr& a, const GarrisonUnitPtr& b) {
        int ca = a ? static_cast<int>(a->unitClassEnum) : 0;
        int cb = b ? static_cast<int>(b->unitClassEnum) : 0;
        if (ca != cb) return ca < cb;
        return GetUnitLevel(a.get()) < GetUnitLevel(b.get());
    });
    if (!ListsMatch(&sorted, &garrisonUnits.Items())) garrisonUnits.ReplaceAll(sorted);
}

// An empty id never counts as the party's army, even if the manager's id is empty as well.
bool Garrison::IsPlayerArmy() const {
    GameManager* gm = GameManager::Current();
    return gm && !garrisonId.empty() && garrisonId == gm->PlayerGarrisonId();
}

void Garrison::AnnouncePlayerArmyCount() {
    if (!IsPlayerArmy()) return;
    int count = GetTotalUnitCount();
    if (!_hasBroadcastCount) {
        // The first size only becomes the reference the next change is measured against.
        _lastBroadcastCount = count;
        _hasBroadcastCount = true;
        return;
    }
    // Going from 20 to 25 raises (20, 25). A merge or sort that leaves the total at 25 raises
    // nothing.
    if (count == _lastBroadcastCount) return;
    int old = _lastBroadcastCount;
    // Stored before the event is raised, so a handler that changes this garrison again is measured
    // against the new count.
    _lastBroadcastCount = count;
    if (EventBusService::OnPlayerArmyCountChanged.HasHandlers()) EventBusService::OnPlayerArmyCountChanged.Raise(old, count);
}

// Used after loads: the new size becomes the reference, and the load is not reported as soldiers
// gained or lost.
void Garrison::RecordPlayerArmySize() {
    if (!IsPlayerArmy()) return;
    _lastBroadcastCount = GetTotalUnitCount();
    _hasBroadcastCount = true;
}

void Garrison::CheckEveryStack() {
    for (const GarrisonUnitPtr& unit : garrisonUnits.Items())
        if (unit) unit->CheckForErrors();
}

// ---- Reads and edits ----

std::vector<GarrisonUnitPtr> Garrison::GetGarrisonUnits() const { return garrisonUnits.Items(); }

int Garrison::GetTotalUnitCount() const {
    int total = 0;
    for (const GarrisonUnitPtr& unit : garrisonUnits.Items())
        if (unit) total = SaturatingAdd(total, unit->unitCount);
    return total;
}

// Stacks with no soldiers do not count, so this can be false while the list itself is not empty.
bool Garrison::HasUnits() const {
    for (const GarrisonUnitPtr& unit : garrisonUnits.Items())
        if (unit && unit->unitCount > 0) return true;
    return false;
}

void Garrison::UpdateGarrisonUnit(const GarrisonUnitPtr& unit) {
    if (!unit) return;
    // A stack already listed is set in its own slot instead of being added a second time.
    int index = garrisonUnits.IndexOf(unit);
    if (index >= 0) garrisonUnits.Set(index, unit);
    else garrisonUnits.Add(unit);
    SaveData();
}

void Garrison::UpdateGarrisonUnitList(const std::vector<GarrisonUnitPtr>* units) {
    garrisonUnits.ReplaceAll(units);
    SaveData();
}

// A save without a unit list leaves the garrison as it is, while a list that is present but empty
// clears it. The stacks are filled in under the guard, then merged and sorted once, rather than
// after each addition.
void Garrison::LoadFromSave(const GarrisonSave* save) {
    if (!save || !save->garrisonUnitsSave) return;
    Subscribe();
    GameManager* gm = GameManager::Current();
    {
        FlagScope guard(_isMergingGarrisonUnits);
        garrisonUnits.Clear();
        for (const GarrisonUnitSave& unitSave : *save->garrisonUnitsSave) {
            UnitClass unitClass = static_cast<UnitClass>(unitSave.unitClassName);
            // An entry whose class cannot be resolved is skipped with a warning and the rest still
            // load. Without a GameManager no class resolves, so the list ends up empty.
            const UnitClassSO* resolved = gm ? gm->GetUnitClassSO(unitClass) : nullptr;
            if (!resolved) {
                std::string_view name = UnitClassName(unitClass);
                // A number with no known name is logged as the number itself, so the bad entry can
                // be found in the save.
                Log::Warning("Unit class {} not found for garrison {}",
                             name == "Unknown" ? std::to_string(unitSave.unitClassName) : std::string(name), garrisonId);
                continue;
            }
            auto unit = std::make_shared<GarrisonUnit>();
            unit->ApplySave(unitSave, resolved);
            garrisonUnits.Add(unit);
        }
    }
    // Called directly because the handler ignored the changes made under the guard.
    MergeStacks();
    SortStacks();
    CheckEveryStack();
    RecordPlayerArmySize();
}

void Garrison::SaveData() {
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    GarrisonSave save;
    // Creates the list even when there are no stacks. Otherwise an emptied garrison would be saved
    // with a missing list, which LoadFromSave skips, instead of an empty one.
    save.garrisonUnitsSave.emplace();
    for (const GarrisonUnitPtr& unit : garrisonUnits.Items())
        if (unit) save.garrisonUnitsSave->push_back(unit->GetSave());
    gm->SetSaveGarrisonData(garrisonId, save);
}

// ---- Seeding ----

void Garrison::SeedCityDefenseFromSettlementState(const SettlementData::SettlementState* state,
                                                  const UnitClassSO* fallback) {
    SeedFromRuntimeTemplate(state ? &state->cityDefenseTemplate : nullptr, state ? state->baseGarrison : 0, fallback);
}

void Garrison::SeedMercRecruitTemplateFromSettlementState(const SettlementData::SettlementState* state,
                                                          const UnitClassSO* fallback) {
    SeedFromRuntimeTemplate(state ? &state->mercRecruitTemplate : nullptr, state ? state->baseGarrison : 0, fallback);
}

// Without a fallback class nothing is touched. Otherwise the old stacks go first, then the
// template's positive stacks are added. A null state arrives as no template and a count of 0,
// which leaves the list empty and writes no save.
void Garrison::SeedFromRuntimeTemplate(const RuntimeTemplate* stacks, int fallbackCount, const UnitClassSO* fallback) {
    if (!fallback) return;
    garrisonUnits.Clear();
    if (stacks) {
        for (const RuntimeStack& stack : *stacks) {
            if (stack.unitCount <= 0) continue;
            auto unit = std::make_shared<GarrisonUnit>();
            unit->unitClass = ResolveUnitClassForRuntimeStack(&stack, fallback);
            unit->unitCount = stack.unitCount;
            // Taken from the resolved class, not from the stack's own field: when the fallback
            // stands in, the enum that merging and sorting compare must be the fallback's.
            unit->unitClassEnum = EnumOf(unit->unitClass);
            unit->unitUpgrades = BuildUpgradesFromRuntimeStack(&stack);
            garrisonUnits.Add(unit);  // runs the pipeline, so equal stacks merge as they come
        }
    }
    if (!garrisonUnits.Empty()) {
        CheckEveryStack();
        SaveData();
        return;
    }
    // Reached when the template is absent or has no stack with soldiers. A base garrison of 40
    // then becomes one stack of 40 of the fallback class.
    SeedDefaultUnits(fallbackCount, fallback);
}

void Garrison::SeedDefaultUnits(int count, const UnitClassSO* unitClass) {
    // Checked before the list is cleared, so a count of 0 or a missing class leaves the current
    // stacks alone.
    if (count <= 0 || !unitClass) return;
    garrisonUnits.Clear();
    auto unit = std::make_shared<GarrisonUnit>();
    unit->unitCount = count;
    unit->unitClass = unitClass;
    unit->unitClassEnum = EnumOf(unitClass);
    garrisonUnits.Add(unit);
    SaveData();
}

void Garrison::RefillMercFromSettlementState(const SettlementData::SettlementState* state, const UnitClassSO* fallback) {
    if (!state) return;
    RefillMercFromRuntimeTemplate(&state->mercRecruitTemplate, fallback, state->mercDailyRefillFraction);
}

// Moves each template stack one step towards its target. With a target of 20 and a fraction of
// 0.25 the step is 5: 12 becomes 17, then 20 rather than 22, and a missing stack starts at 5. The
// step comes from the target, not the present count, and a stack above its target is not reduced.
void Garrison::RefillMercFromRuntimeTemplate(const RuntimeTemplate* stacks, const UnitClassSO* fallback,
                                             float fraction) {
    if (!stacks || stacks->empty() || fraction <= 0 || !fallback) return;
    bool changed = false;
    for (const RuntimeStack& stack : *stacks) {
        int target = stack.unitCount;
        if (target <= 0) continue;
        const UnitClassSO* unitClass = ResolveUnitClassForRuntimeStack(&stack, fallback);
        UnitClass classEnum = EnumOf(unitClass);
        int step = RefillStep(target, fraction);
        std::vector<int> upgrades = BuildUpgradesFromRuntimeStack(&stack);
        // Looks for the same class and upgrades that merging compares, so a refill grows the
        // existing stack instead of adding a second one.
        if (GarrisonUnitPtr existing = FindStackByClassAndTiers(classEnum, upgrades)) {
            if (existing->unitCount < target) {
                existing->unitCount = std::min(existing->unitCount + step, target);  // in place: no notice
                changed = true;
            }
            continue;
        }
        auto unit = std::make_shared<GarrisonUnit>();
        unit->unitCount = std::min(step, target);
        unit->unitClass = unitClass;
        unit->unitClassEnum = classEnum;
        unit->unitUpgrades = std::move(upgrades);
        unit->CheckForErrors();
        // This may merge and reorder the garrison's list, which does not disturb the loop because
        // it walks the template.
        garrisonUnits.Add(unit);
        changed = true;
    }
    // One save after all stacks, and none when each was already full.
    if (changed) SaveData();
}

// Takes soldiers from the end of the list, so in a sorted army the highest class numbers and
// levels go first. Removing 6 from stacks of 10 and 4 empties the 4, leaves 8 and returns 6. If
// the army is smaller than the request, the result is what was really removed.
int Garrison::RemoveUnitsFromArmy(int count) {
    if (count <= 0 || garrisonUnits.Empty()) return 0;
    int removed = 0;
    // Walks backwards so that RemoveAt shifts only entries already visited.
    for (int i = garrisonUnits.Count() - 1; i >= 0 && removed < count; --i) {
        if (i >= garrisonUnits.Count()) continue;  // the pipeline may have shortened the list
        GarrisonUnitPtr unit = garrisonUnits[i];
        if (unit && unit->unitCount > 0) {
            int take = std::min(unit->unitCount, count - removed);
            unit->unitCount -= take;
            removed += take;
        }
        if (!unit || unit->unitCount <= 0) garrisonUnits.RemoveAt(i);
    }
    if (removed > 0) SaveData();
    return removed;
}

// ---- Ids and scene defaults ----

void Garrison::SetRuntimeId(const std::string& id) {
    // An id of nothing but spaces is ignored and the old one stays. Start registers the garrison
    // and looks up its save under garrisonId, so a runtime id has to be set before Start for both
    // to use it.
    std::string trimmed = Trim(id);
    if (trimmed.empty()) return;
    if (auto* persistent = GetComponent<PersistentId>()) persistent->SetRuntimeCustomId(trimmed);
    garrisonId = trimmed;
}

void Garrison::LoadSceneDefaultNoSave() {
    // Makes the replacement below count as a first size, so the event is not raised for it. The
    // list receives fresh clones, which keeps the stored scene stacks intact for the next reset.
    _hasBroadcastCount = false;
    // The replacement is a change like any other: the authored stacks merge and sort.
    garrisonUnits.ReplaceAll(CloneUnits(&_sceneDefaultUnits));
    CheckEveryStack();
    RecordPlayerArmySize();
}

// Takes the given stack objects themselves, not clones, so later changes to their counts are
// visible to whoever else holds them. A null list just empties the garrison, and nothing is saved
// in either case.
void Garrison::SetAmbientUnitsNoSave(const std::vector<GarrisonUnitPtr>* units) {
    garrisonUnits.Clear();
    if (!units) return;
    for (const GarrisonUnitPtr& unit : *units) {
        if (!unit) continue;
        garrisonUnits.Add(unit);
        unit->CheckForErrors();
    }
}

// ---- Stack helpers ----

GarrisonUnitPtr Garrison::FindStackByClassAndTiers(UnitClass unitClass, const std::vector<int>& upgrades) const {
    // A stack with no upgrade array is compared as a null pointer, leaving
    // UpgradesEqualForStacking to decide whether it equals the requested slots.
    for (const GarrisonUnitPtr& unit : garrisonUnits.Items())
        if (unit && unit->unitClassEnum == unitClass &&
            GarrisonUnit::UpgradesEqualForStacking(unit->unitUpgrades ? &*unit->unitUpgrades : nullptr, &upgrades))
            return unit;
    return nullptr;
}

const UnitClassSO* Garrison::ResolveUnitClassForRuntimeStack(const RuntimeStack* stack, const UnitClassSO* fallback) {
    return ResolveClass(stack, fallback);
}

std::vector<int> Garrison::BuildUpgradesFromRuntimeStack(const RuntimeStack* stack) { return UpgradesFromTiers(stack); }

const UnitClassSO* Garrison::ResolveUnitClassForStackSeed(const SettlementData::SettlementGarrisonStackSeed* seed,
                                                          const UnitClassSO* fallback) {
    return ResolveClass(seed, fallback);
}

std::vector<int> Garrison::BuildUpgradesFromStackSeed(const SettlementData::SettlementGarrisonStackSeed* seed) {
    return UpgradesFromTiers(seed);
}

void Garrison::SeedCityDefenseFromSettlementSO(const SettlementData::SettlementDataSO* def,
                                               const UnitClassSO* fallback) {
    // A missing definition changes nothing, unlike a null state, which clears the list when a
    // fallback is given.
    if (!def) return;
    SettlementData::SettlementState state = StateFromDefinition(def);
    SeedCityDefenseFromSettlementState(&state, fallback);
}

void Garrison::RefillMercFromSettlementSeeds(const SettlementData::SettlementDataSO* def, const UnitClassSO* fallback,
                                             float fraction) {
    if (!def) return;
    SettlementData::SettlementState state = StateFromDefinition(def);
    // Uses the caller's fraction; the daily fraction held in the state plays no part on this path.
    RefillMercFromRuntimeTemplate(&state.mercRecruitTemplate, fallback, fraction);
}

// Null entries are left out, so the copy can be shorter than its source.
std::vector<GarrisonUnitPtr> Garrison::CloneUnits(const std::vector<GarrisonUnitPtr>* source) {
    std::vector<GarrisonUnitPtr> out;
    if (!source) return out;
    out.reserve(source->size());
    for (const GarrisonUnitPtr& unit : *source)
        if (unit) out.push_back(CloneUnit(*unit));
    return out;
}

// Copies field by field, so a field added to GarrisonUnit must be added here too, or scene
// defaults lose it. The class pointer is shared, not cloned.
GarrisonUnitPtr Garrison::CloneUnit(const GarrisonUnit& unit) {
    auto copy = std::make_shared<GarrisonUnit>();
    copy->unitCount = unit.unitCount;
    copy->unitClass = unit.unitClass;
    copy->unitClassEnum = unit.unitClassEnum;
    copy->unitExp = unit.unitExp;
    copy->unitUpgrades = unit.unitUpgrades;  // a missing array stays missing
    return copy;
}

GarrisonUnitPtr Garrison::FindMatchingStack(const std::vector<GarrisonUnitPtr>* list, const GarrisonUnit* target) {
    if (!list || !target) return nullptr;
    for (const GarrisonUnitPtr& unit : *list)
        if (unit && unit->unitClassEnum == target->unitClassEnum &&
            GarrisonUnit::UpgradesEqualForStacking(unit->unitUpgrades, target->unitUpgrades))
            return unit;
    return nullptr;
}

bool Garrison::ListsMatch(const std::vector<GarrisonUnitPtr>* a, const std::vector<GarrisonUnitPtr>* b) {
    if (!a || !b) return !a && !b;
    // Compares pointers, so clones with equal contents do not match. MergeStacks and SortStacks
    // need just that: whether the list would hold other objects or another order.
    return *a == *b;  // the same stack objects in the same order
}

// Counts the filled slots, not their values: slots 2, -1, 0, -1 give level 2, because 0 is a real
// choice and a negative value is an empty slot.
int Garrison::GetUnitLevel(const GarrisonUnit* unit) {
    if (!unit || !unit->unitUpgrades) return 0;
    int level = 0;
    for (int slot : *unit->unitUpgrades)
        if (slot >= 0) ++level;
    return level;
}

}  // namespace vask
