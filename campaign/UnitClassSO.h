// The authored model of a unit class: base stats, levels with upgrade branches, prices and upkeep.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "campaign/UnitClass.h"
#include "campaign/UnitStatSO.h"
#include "engine/locale/LocalizedString.h"

namespace vask {

struct GarrisonUnit;
struct UnitClassSO;

// One stat change of an upgrade branch.
struct LevelUpgradeValue {
    UpgradeType upgradeType = UpgradeType::Additive;
    const UnitStatSO* upgradeStat = nullptr;
    float upgradeAdditiveValue = 0;
    float upgradeMultiplicativeValue = 1;
    float upgradeAbsoluteValue = 0;
    // Target class of a ClassChange, by record name ("Units/UnitClass_Knight"). Nothing applies it;
    // it is kept by name so that classes may name each other.
    std::string upgradeChangeClass;

    const UnitClassSO* UpgradeChangeClass() const;
};

// One branch of a level: its cost and the stat changes it makes, applied in list order.
struct LevelUpgrade {
    std::vector<LevelUpgradeValue> levelUpgradeValues;
    int upgradeCost = 0;        // coins to buy the level through this branch
    std::string branchSprite;   // picture of a stack that took this branch (optional)
};

// One class level. The first branch is the one whose cost menus charge. A branch written as null in
// the data stays an empty place so that later branch indices keep their meaning.
struct LevelData {
    std::vector<std::optional<LevelUpgrade>> levelUpgrades;
    std::string classLevelSprite;  // picture of a stack at this level (optional)
    int requiredExp = 0;

    // The branch at `index`, or nullptr when there is none there.
    const LevelUpgrade* Branch(int index) const;
};

struct UnitClassSO {
    LocalizedString _className;          // the localised class name
    std::string classNameText;           // shown when the string tables give nothing
    std::string classDefaultIcon;        // picture of a stack without upgrades
    int classDefaultPrice = 0;           // price of one soldier without upgrades
    float recruitUpgradeMarkup = 3;      // factor on the summed upgrade costs in the purchase price
    std::vector<std::pair<const UnitStatSO*, float>> baseStats;
    // Class level i is the level a stack reaches when its upgrade slot i is filled; a level written
    // as null keeps its place.
    std::vector<std::optional<LevelData>> classLevels;
    const UnitStatSO* statHealth = nullptr;
    const UnitStatSO* statDamage = nullptr;
    const UnitStatSO* statAttackSpeed = nullptr;  // seconds between hits
    const UnitStatSO* statMoveSpeed = nullptr;
    const UnitStatSO* statCoinsConsumption = nullptr;  // daily coin upkeep per soldier
    const UnitStatSO* statFoodConsumption = nullptr;   // daily food upkeep per soldier

    std::string assetName;  // the record name it was loaded under

    std::string ClassName() const;
    int LevelCount() const { return static_cast<int>(classLevels.size()); }
    // The class level at `level` clamped into the class's levels; nullptr when the class has no
    // levels or that level is written as null.
    const LevelData* GetLevelData(int level) const;
    // The class's base value of a stat; false when the class has none for it.
    bool TryGetBaseStat(const UnitStatSO* stat, float& value) const;

    // XP needed for the level after `currentLevel` (a stack's unit level index, so -1 or more); -1
    // when there is no such level.
    int XpToNextLevel(int currentLevel) const;
    // Coins for the level after `currentLevel` through its first branch; -1 when that level, or its
    // first branch, does not exist.
    int CoinsToNextLevel(int currentLevel) const;
    float CoinConsumptionPerUnit(const GarrisonUnit& unit) const;
    float FoodConsumptionPerUnit(const GarrisonUnit& unit) const;
    // The price of one soldier of the stack: the class price plus the marked-up first-branch costs
    // of every level the stack has reached.
    int PurchasePriceForUnit(const GarrisonUnit* unit) const;

    static std::optional<UnitClassSO> FromJson(const Json& j, const std::string& name);
    // "Units/UnitClass_Warrior" for Warrior; empty for None.
    static std::string AssetNameFor(UnitClass unitClass);
    static const UnitClassSO* Load(const std::string& name);
    static const UnitClassSO* LoadForClass(UnitClass unitClass);
};

}  // namespace vask
