// The fair roster queue and its builders.
#include "battle/BattleRosterSnapshot.h"

#include <algorithm>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {

// Turns garrison stacks into a queue of single soldiers and hands them out through a cursor.
// FromGarrisonDeployable looks the garrison up, FromGarrisonUnitsDeployable adds the class filter,
// and FromGarrisonUnitsFair expands, sorts and clones. Entries before _nextIndex have been handed
// out but stay in the list, while one taken from behind the front is erased. The enemy sources at
// the end use the same path and succeed only when at least one soldier remains.
struct FairRosterCandidate {
    double SortKey = 0;
    int StackIndex = 0;
    int IndexInStack = 0;
    // Borrowed from the caller's stack list, which outlives the candidates.
    const GarrisonUnit* Stack = nullptr;
};

// The snapshot is replaced before the check, so on false the caller holds an empty one, not its
// earlier value.
bool BuildFromGarrison(const std::string& garrisonId, BattleRosterSnapshotPtr& snapshot) {
    snapshot = BattleRosterSnapshot::FromGarrisonDeployable(garrisonId);
    return snapshot && snapshot->RemainingCount() > 0;
}

}  // namespace

const BattleRosterSnapshotPtr& BattleRosterSnapshot::Empty() {
    // Built on the first call and then shared by every caller, so a change made through one
    // pointer is seen through all.
    static const BattleRosterSnapshotPtr empty = std::make_shared<BattleRosterSnapshot>();
    return empty;
}

int BattleRosterSnapshot::RemainingCount() const {
    return std::max(0, static_cast<int>(_entries.size()) - _nextIndex);
}

bool BattleRosterSnapshot::TryGetEntryAt(int index, BattleRosterSpawnEntry& entry) const {
    if (index < 0 || index >= static_cast<int>(_entries.size())) {
        // Resetting the output keeps a caller from reading an entry left over from an earlier
        // call.
        entry = {};
        return false;
    }
    entry = _entries[index];
    if (entry.Unit) entry.Unit->CheckForErrors();
    return true;
}

bool BattleRosterSnapshot::TryPeek(BattleRosterSpawnEntry& entry) const {
    if (RemainingCount() <= 0) {
        entry = {};
        return false;
    }
    entry = _entries[_nextIndex];
    return true;
}

BattleRosterSnapshotPtr BattleRosterSnapshot::PreviewNextEntries(int maxEntries) const {
    if (maxEntries <= 0) return std::make_shared<BattleRosterSnapshot>();
    int total = static_cast<int>(_entries.size());
    // The sum is taken in 64 bits so a huge maxEntries cannot overflow. With 10 entries, the
    // cursor at 4 and a limit of 3, end is 7 and entries 4 to 6 are copied.
    int end = static_cast<int>(std::min<long long>(total, static_cast<long long>(_nextIndex) + maxEntries));
    std::vector<BattleRosterSpawnEntry> copy;
    if (end > _nextIndex) copy.assign(_entries.begin() + _nextIndex, _entries.begin() + end);
    return std::make_shared<BattleRosterSnapshot>(std::move(copy));
}

bool BattleRosterSnapshot::TryDequeue(BattleRosterSpawnEntry& entry) {
    if (!TryPeek(entry)) return false;
    ++_nextIndex;
    return true;
}

bool BattleRosterSnapshot::TryDequeueMatching(const std::function<bool(const BattleRosterSpawnEntry&)>& predicate,
                                              BattleRosterSpawnEntry& entry) {
    if (!predicate) return TryDequeue(entry);
    for (int i = _nextIndex; i < static_cast<int>(_entries.size()); ++i) {
        if (!predicate(_entries[i])) continue;
        entry = _entries[i];
        // Taking the front only moves the cursor. Taking B from A, B, C erases it, leaving A, C
        // with A still next; TotalEntries drops by one and absolute indices behind B shift down.
        if (i == _nextIndex) ++_nextIndex;
        else _entries.erase(_entries.begin() + i);
        return true;
    }
    entry = {};
    return false;
}

void BattleRosterSnapshot::RestoreToFront(BattleRosterSpawnEntry entry) {
    if (!entry.Unit) return;
    // The cursor stays put and the entry goes in at it. With A consumed from A, B, restoring A
    // gives A, A, B with the cursor at 1, so two remain and TotalEntries grows to 3.
    _entries.insert(_entries.begin() + _nextIndex, std::move(entry));
}

bool BattleRosterSnapshot::ValidateAllEntriesHaveConfiguredTemplate(const std::function<bool(UnitClass)>& hasTemplate,
                                                                    UnitClass& invalidClass) const {
    for (const auto& e : _entries) {
        if (!e.Unit) {
            Log::Error("BattleRosterSnapshot: roster entry has null unit.");
            invalidClass = UnitClass::None;
            return false;
        }
        // The repair must precede the read of the class below, since it may set it.
        e.Unit->CheckForErrors();
        UnitClass c = e.Unit->unitClassEnum;
        // Without a hasTemplate callback only the class None fails.
        if (c == UnitClass::None || (hasTemplate && !hasTemplate(c))) {
            invalidClass = c;
            return false;
        }
    }
    // None is also reported for a failing entry, so callers must judge by the return value, not by
    // invalidClass.
    invalidClass = UnitClass::None;
    return true;
}

BattleRosterSnapshotPtr BattleRosterSnapshot::FromGarrisonDeployable(const std::string& garrisonId) {
    GameManager* gm = GameManager::Current();
    Garrison* garrison = gm && !garrisonId.empty() ? gm->GetGarrison(garrisonId) : nullptr;
    if (!garrison) {
        Log::Warning("BattleRosterSnapshot.FromGarrisonDeployable: no garrison registered for id '{}'.", garrisonId);
        return Empty();
    }
    return FromGarrisonUnitsDeployable(garrisonId, garrison->GetGarrisonUnits());
}

BattleRosterSnapshotPtr BattleRosterSnapshot::FromGarrisonUnitsDeployable(const std::string& garrisonId,
                                                                          const std::vector<GarrisonUnitPtr>& stacks) {
    return FromGarrisonUnitsFair(garrisonId, stacks, [](const GarrisonUnit& stack) {
        // The repair reaches the live stack on purpose: its class enum is what later code reads.
        const_cast<GarrisonUnit&>(stack).CheckForErrors();
        // Read only after the repair, so a stack whose class was just restored is included.
        return IsDeployableUnitClass(stack.unitClassEnum);
    });
}

BattleRosterSnapshotPtr BattleRosterSnapshot::FromGarrisonUnitsFair(
    const std::string& garrisonId, const std::vector<GarrisonUnitPtr>& stacks,
    const std::function<bool(const GarrisonUnit&)>& includeStack) {
    std::vector<BattleRosterSpawnEntry> entries;
    if (!garrisonId.empty() && !stacks.empty()) {
        // Runs twice per stack, once for the total and once for the expansion, so includeStack
        // must answer the same both times or the sort keys would rest on a wrong total.
        auto passes = [&](const GarrisonUnitPtr& s) {
            return s && s->unitCount >= 1 && (!includeStack || includeStack(*s));
        };
        // Wider than the int counts, so adding up several large stacks does not overflow.
        long long total = 0;
        for (const auto& s : stacks)
            if (passes(s)) total += s->unitCount;
        if (total > 0) {
            std::vector<FairRosterCandidate> candidates;
            candidates.reserve(static_cast<size_t>(total));
            for (int si = 0; si < static_cast<int>(stacks.size()); ++si) {
                const GarrisonUnitPtr& s = stacks[si];
                if (!passes(s) || s->unitCount < 1) continue;
                // Each soldier's key is the middle of its equal share of the queue. Stacks A of 4
                // and B of 2 give a total of 6: A gets 0.75, 2.25, 3.75 and 5.25, B gets 1.5 and
                // 4.5, so the order is A B A A B A.
                for (int i = 0; i < s->unitCount; ++i)
                    candidates.push_back({(i + 0.5) * static_cast<double>(total) / s->unitCount, si, i, s.get()});
            }
            // std::sort does not keep the order of equal keys, so ties fall to stack index and
            // then ordinal, making the queue repeatable. Two stacks of 2 both get keys 1 and 3 and
            // come out A B A B.
            std::sort(candidates.begin(), candidates.end(), [](const FairRosterCandidate& a, const FairRosterCandidate& b) {
                if (a.SortKey != b.SortKey) return a.SortKey < b.SortKey;
                if (a.StackIndex != b.StackIndex) return a.StackIndex < b.StackIndex;
                return a.IndexInStack < b.IndexInStack;
            });
            entries.reserve(candidates.size());
            // Cloning waits until after the sort, so only small records are moved around while
            // ordering.
            for (const auto& c : candidates)
                entries.emplace_back(c.Stack->CloneForBattleInstance(),
                                     BattleUnitOrigin{garrisonId, c.StackIndex, c.IndexInStack});
        }
    }
    return std::make_shared<BattleRosterSnapshot>(std::move(entries));
}

// Counts straight from the live stacks without building a queue, and gives 0 for an unknown
// garrison.
int BattleRosterSnapshot::CountDeployableUnitsInGarrison(const std::string& garrisonId) {
    GameManager* gm = GameManager::Current();
    Garrison* garrison = gm && !garrisonId.empty() ? gm->GetGarrison(garrisonId) : nullptr;
    if (!garrison) return 0;
    int count = 0;
    for (const auto& s : garrison->GetGarrisonUnits())
        if (s && s->unitCount > 0 && s->unitClassEnum != UnitClass::None) count += s->unitCount;
    return count;
}

bool CityEnemyRosterSource::TryBuildSnapshot(BattleRosterSnapshotPtr& snapshot) {
    // Each call builds anew from the garrison, so the snapshot reflects its stacks at that moment.
    return BuildFromGarrison(_garrisonId, snapshot);
}

bool TestSceneGarrisonEnemySource::TryBuildSnapshot(BattleRosterSnapshotPtr& snapshot) {
    return BuildFromGarrison(_garrisonId, snapshot);
}

}  // namespace vask
