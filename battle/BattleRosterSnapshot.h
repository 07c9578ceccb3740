// A battle's army as an ordered queue of one-soldier copies, each with the garrison stack it came
// from. Every stack is spread evenly over the queue, so any prefix holds each stack in proportion.
// Also the enemy roster sources through which the battle flow obtains the enemy's snapshot.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/GarrisonUnit.h"

namespace vask {

// Where one soldier came from.
struct BattleUnitOrigin {
    std::string GarrisonId;
    int StackIndex = 0;    // index of the stack in the garrison's list when the roster was built
    int IndexInStack = 0;  // 0-based ordinal of the soldier within that stack

    bool operator==(const BattleUnitOrigin&) const = default;
};

// One soldier waiting to be spawned: a private one-soldier copy of its stack and its origin.
struct BattleRosterSpawnEntry {
    GarrisonUnitPtr Unit;
    BattleUnitOrigin Origin;

    BattleRosterSpawnEntry() = default;
    BattleRosterSpawnEntry(GarrisonUnitPtr unit, BattleUnitOrigin origin)
        : Unit(std::move(unit)), Origin(std::move(origin)) {}
};

class BattleRosterSnapshot;
using BattleRosterSnapshotPtr = std::shared_ptr<BattleRosterSnapshot>;

class BattleRosterSnapshot {
public:
    BattleRosterSnapshot() = default;
    explicit BattleRosterSnapshot(std::vector<BattleRosterSpawnEntry> entries) : _entries(std::move(entries)) {}

    // One shared empty snapshot, for a roster that is missing but must still be usable.
    static const BattleRosterSnapshotPtr& Empty();

    static bool IsDeployableUnitClass(UnitClass unitClass) { return unitClass != UnitClass::None; }

    int RemainingCount() const;
    int TotalEntries() const { return static_cast<int>(_entries.size()); }
    // An absolute index (consumed entries included); repairs the unit's class. The queue does not move.
    bool TryGetEntryAt(int index, BattleRosterSpawnEntry& entry) const;
    bool TryPeek(BattleRosterSpawnEntry& entry) const;
    // Copies of the next entries, at most maxEntries; the source does not move.
    BattleRosterSnapshotPtr PreviewNextEntries(int maxEntries) const;

    bool TryDequeue(BattleRosterSpawnEntry& entry);
    // The first remaining entry the predicate accepts; one behind the front is taken out of the list.
    bool TryDequeueMatching(const std::function<bool(const BattleRosterSpawnEntry&)>& predicate,
                            BattleRosterSpawnEntry& entry);
    // Puts an entry back as the next one handed out; an entry without a unit is ignored.
    void RestoreToFront(BattleRosterSpawnEntry entry);

    // Walks every entry (consumed ones too); false with the class that fails.
    bool ValidateAllEntriesHaveConfiguredTemplate(const std::function<bool(UnitClass)>& hasTemplate,
                                                  UnitClass& invalidClass) const;

    // The live garrison's deployable stacks; the shared Empty with a warning when it is not registered.
    static BattleRosterSnapshotPtr FromGarrisonDeployable(const std::string& garrisonId);
    // Repairs each live stack's class and takes those of a deployable class.
    static BattleRosterSnapshotPtr FromGarrisonUnitsDeployable(const std::string& garrisonId,
                                                               const std::vector<GarrisonUnitPtr>& stacks);
    static BattleRosterSnapshotPtr FromGarrisonUnitsFair(const std::string& garrisonId,
                                                         const std::vector<GarrisonUnitPtr>& stacks,
                                                         const std::function<bool(const GarrisonUnit&)>& includeStack);
    // Soldiers in stacks of a stored class other than None (nothing is repaired).
    static int CountDeployableUnitsInGarrison(const std::string& garrisonId);

    const std::vector<BattleRosterSpawnEntry>& entries() const { return _entries; }
    int nextIndex() const { return _nextIndex; }

private:
    std::vector<BattleRosterSpawnEntry> _entries;
    int _nextIndex = 0;
};

// How the battle flow obtains the enemy's snapshot.
class IBattleEnemyRosterSource {
public:
    virtual ~IBattleEnemyRosterSource() = default;
    virtual bool TryBuildSnapshot(BattleRosterSnapshotPtr& snapshot) = 0;
};

// A settlement's city garrison.
class CityEnemyRosterSource : public IBattleEnemyRosterSource {
public:
    explicit CityEnemyRosterSource(std::string garrisonId) : _garrisonId(std::move(garrisonId)) {}
    bool TryBuildSnapshot(BattleRosterSnapshotPtr& snapshot) override;

private:
    std::string _garrisonId;
};

// The test scene's enemy garrison.
class TestSceneGarrisonEnemySource : public IBattleEnemyRosterSource {
public:
    explicit TestSceneGarrisonEnemySource(std::string garrisonId) : _garrisonId(std::move(garrisonId)) {}
    bool TryBuildSnapshot(BattleRosterSnapshotPtr& snapshot) override;

private:
    std::string _garrisonId;
};

}  // namespace vask
