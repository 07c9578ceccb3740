// One army on a scene object: a settlement's city or mercenary garrison, the party's army, a
// roaming squad or a transient battle army. Every change of its stack list runs one pipeline:
// equal stacks merge, the stacks are sorted, and for the player's army the new soldier count is
// announced on the bus. It registers with the campaign manager and records its saved form there.
#pragma once

#include <string>
#include <vector>

#include "campaign/GarrisonUnit.h"
#include "campaign/ObservableList.h"
#include "campaign/SettlementState.h"
#include "engine/scene/Component.h"

namespace vask {

namespace SettlementData {
struct SettlementDataSO;
struct SettlementGarrisonStackSeed;
}  // namespace SettlementData

class Garrison : public Component {
public:
    using RuntimeStack = SettlementData::SettlementRuntimeGarrisonStack;
    using RuntimeTemplate = std::vector<RuntimeStack>;

    // The stacks, in the order the pipeline keeps. Authored by the scene builder.
    ObservableList<GarrisonUnitPtr> garrisonUnits;
    // The army's id (ordinal). Set from the object's PersistentId when created, or by SetRuntimeId.
    std::string garrisonId;
    // A roaming squad's army: copied from its home and dropped with the squad, so the campaign
    // manager records no save entry for it.
    bool excludedFromSaves = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

    // A new list holding the current stacks (the same objects).
    std::vector<GarrisonUnitPtr> GetGarrisonUnits() const;
    int GetTotalUnitCount() const;
    bool HasUnits() const;
    // A stack the list holds is assigned again at its index (a change); any other is appended.
    void UpdateGarrisonUnit(const GarrisonUnitPtr& unit);
    // Replaces every stack (a missing list counts as empty).
    void UpdateGarrisonUnitList(const std::vector<GarrisonUnitPtr>* units);
    void UpdateGarrisonUnitList(const std::vector<GarrisonUnitPtr>& units) { UpdateGarrisonUnitList(&units); }

    // Rebuilds the stacks from a saved record; a stack of an unregistered class is skipped.
    void LoadFromSave(const GarrisonSave* save);
    // Records the current stacks in the campaign manager's save table (no file is written).
    void SaveData();

    void SeedCityDefenseFromSettlementState(const SettlementData::SettlementState* state, const UnitClassSO* fallback);
    void SeedMercRecruitTemplateFromSettlementState(const SettlementData::SettlementState* state,
                                                    const UnitClassSO* fallback);
    // Fills from a template; with nothing usable in it, `fallbackCount` soldiers of the fallback class.
    void SeedFromRuntimeTemplate(const RuntimeTemplate* stacks, int fallbackCount, const UnitClassSO* fallback);
    void SeedDefaultUnits(int count, const UnitClassSO* unitClass);
    // The daily recruit top-up: each template stack grows by its share, never past its template count.
    void RefillMercFromSettlementState(const SettlementData::SettlementState* state, const UnitClassSO* fallback);
    void RefillMercFromRuntimeTemplate(const RuntimeTemplate* stacks, const UnitClassSO* fallback, float fraction);
    // Removes up to `count` soldiers from the back of the list; returns how many went.
    int RemoveUnitsFromArmy(int count);

    // The trimmed id becomes the object's custom id and garrisonId; a blank id changes nothing.
    // Callers set it before the garrison starts: it is not registered again.
    void SetRuntimeId(const std::string& id);
    // Fresh copies of the authored stacks, without recording a save.
    void LoadSceneDefaultNoSave();
    // The given stacks (the same objects), without recording a save.
    void SetAmbientUnitsNoSave(const std::vector<GarrisonUnitPtr>* units);

    // The first present stack with the same class and equal upgrades; null when there is none.
    GarrisonUnitPtr FindStackByClassAndTiers(UnitClass unitClass, const std::vector<int>& upgrades) const;

    static const UnitClassSO* ResolveUnitClassForRuntimeStack(const RuntimeStack* stack, const UnitClassSO* fallback);
    // Twelve slots of -1 with the four tier choices (those of 0 or more) in the first four.
    static std::vector<int> BuildUpgradesFromRuntimeStack(const RuntimeStack* stack);
    static const UnitClassSO* ResolveUnitClassForStackSeed(const SettlementData::SettlementGarrisonStackSeed* seed,
                                                           const UnitClassSO* fallback);
    static std::vector<int> BuildUpgradesFromStackSeed(const SettlementData::SettlementGarrisonStackSeed* seed);
    void SeedCityDefenseFromSettlementSO(const SettlementData::SettlementDataSO* def, const UnitClassSO* fallback);
    void RefillMercFromSettlementSeeds(const SettlementData::SettlementDataSO* def, const UnitClassSO* fallback,
                                       float fraction);

    static std::vector<GarrisonUnitPtr> CloneUnits(const std::vector<GarrisonUnitPtr>* source);
    static GarrisonUnitPtr CloneUnit(const GarrisonUnit& unit);
    static GarrisonUnitPtr FindMatchingStack(const std::vector<GarrisonUnitPtr>* list, const GarrisonUnit* target);
    static bool ListsMatch(const std::vector<GarrisonUnitPtr>* a, const std::vector<GarrisonUnitPtr>* b);
    // The sort key: how many upgrade slots are filled.
    static int GetUnitLevel(const GarrisonUnit* unit);
    static bool UpgradesTiersEqual(const std::optional<std::vector<int>>& a, const std::optional<std::vector<int>>& b) {
        return GarrisonUnit::UpgradesEqualForStacking(a, b);
    }

    bool hasRecordedArmySize() const { return _hasBroadcastCount; }

private:
    void Subscribe();
    void Unsubscribe();
    void OnGarrisonUnitsChanged();
    void MergeStacks();
    void SortStacks();
    void AnnouncePlayerArmyCount();
    // Records the player's army size without an event (after a load, a scene default, the start).
    void RecordPlayerArmySize();
    bool IsPlayerArmy() const;
    void CheckEveryStack();

    bool _isMergingGarrisonUnits = false;
    int _lastBroadcastCount = 0;
    bool _hasBroadcastCount = false;
    int _changedHandlerId = 0;
    std::vector<GarrisonUnitPtr> _sceneDefaultUnits;
};

}  // namespace vask
