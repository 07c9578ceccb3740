// A unit stack (count, class, upgrade slots, XP) and its saved forms. Lists share stacks by
// reference; holders copy whenever they need a separate stack.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/UnitClass.h"
#include "campaign/UnitClassSO.h"
#include "engine/assets/Record.h"

namespace vask {

// A saved stack. Members in this order: "unitCount", "unitClassName" (the class as its number),
// "unitUpgrades", "unitExp".
struct GarrisonUnitSave {
    int unitCount = 0;
    int unitClassName = 0;
    std::optional<std::vector<int>> unitUpgrades = std::vector<int>(12, -1);  // written as null when missing
    int unitExp = 0;

    GarrisonUnitSave Clone() const { return *this; }
};

// A saved garrison: the value kept per garrison id in "garrisons.json".
struct GarrisonSave {
    std::optional<std::vector<GarrisonUnitSave>> garrisonUnitsSave;  // null in a new record

    GarrisonSave Clone() const { return *this; }
};

void to_json(Json& j, const GarrisonUnitSave& v);
void from_json(const Json& j, GarrisonUnitSave& v);
void to_json(Json& j, const GarrisonSave& v);
// Entries of the list that are null or not objects are left out.
void from_json(const Json& j, GarrisonSave& v);

struct GarrisonUnit {
    // A stack has room for twelve levels.
    static constexpr int UpgradeSlotCount = 12;

    int unitCount = 0;
    const UnitClassSO* unitClass = nullptr;
    UnitClass unitClassEnum = UnitClass::None;
    // Slot i holds the branch chosen at class level i, -1 for an empty slot; slots fill from the front.
    std::optional<std::vector<int>> unitUpgrades = NewUpgradeSlots();
    int unitExp = 0;

    static std::vector<int> NewUpgradeSlots() { return std::vector<int>(UpgradeSlotCount, -1); }

    // The last filled slot; -1 when none is filled or there is no array.
    int UnitLevelIndex() const;
    // The displayed level: 1 for a stack without upgrades; -1 without an array.
    int UnitLevel() const;

    // Makes the two class fields agree through the campaign manager's class registry and gives a
    // stack without an array its twelve empty slots (and a shorter array its missing ones). Does
    // nothing while no campaign manager is installed.
    void CheckForErrors();

    // Whether two stacks' upgrades let them merge: slots beyond an array's end read as -1.
    static bool UpgradesEqualForStacking(const std::vector<int>* a, const std::vector<int>* b);
    static bool UpgradesEqualForStacking(const std::optional<std::vector<int>>& a,
                                         const std::optional<std::vector<int>>& b) {
        return UpgradesEqualForStacking(a ? &*a : nullptr, b ? &*b : nullptr);
    }

    // A new stack of one soldier with the same class, XP and upgrades (twelve empty slots when this
    // stack has no array).
    std::shared_ptr<GarrisonUnit> CloneForBattleInstance() const;

    // Fills the stack from a save. The upgrade array is copied and padded with -1 to twelve slots,
    // so a short array from an old or hand-edited file never limits the stack's levels.
    void ApplySave(const GarrisonUnitSave& save, const UnitClassSO* resolvedClass);
    GarrisonUnitSave GetSave() const;

    // Takes the next level through branch `upgradeIndex`: writes it into the slot after the last
    // filled one. False, and nothing written, when there is no array or no slot left.
    bool UpgradeUnitLevel(int upgradeIndex);

    // The picture of the stack's level and branch; empty when it has no class.
    std::string UnitSprite() const;
    // The stat's base value with the stack's upgrades applied; -2 without a stat or class, -1 when
    // the class has no base value for the stat.
    float UnitStat(const UnitStatSO* stat) const;
};

using GarrisonUnitPtr = std::shared_ptr<GarrisonUnit>;

}  // namespace vask
