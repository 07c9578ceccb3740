// Unit class records: reading them, level lookups, prices and upkeep.
#include "campaign/UnitClassSO.h"

#include "campaign/AssetCache.h"
#include "campaign/GarrisonUnit.h"
#include "campaign/LocalizedStringJson.h"
#include "engine/math/Math.h"

namespace vask {

namespace {

// Builds unit classes from their JSON and answers questions about levels, prices and upkeep from
// the result. FromJson resolves stats by record name and passes each level object down through
// ReadLevel, ReadBranch and ReadUpgradeValue. A level or branch that is not an object becomes an
// empty optional instead of being dropped, so indices keep their meaning and the lookups have to
// test for the gap. Stats are matched by pointer, so a caller must pass the same loaded stat
// object that the class holds.
const UnitStatSO* ReadStatRef(const Json& j, const char* member) {
    std::string name;
    record_detail::ReadMember(j, member, name);
    return name.empty() ? nullptr : UnitStatSO::Load(name);
}

LevelUpgradeValue ReadUpgradeValue(const Json& j) {
    LevelUpgradeValue v;
    record_detail::ReadMember(j, "upgradeType", v.upgradeType);
    v.upgradeStat = ReadStatRef(j, "upgradeStat");
    record_detail::ReadMember(j, "upgradeAdditiveValue", v.upgradeAdditiveValue);
    record_detail::ReadMember(j, "upgradeMultiplicativeValue", v.upgradeMultiplicativeValue);
    record_detail::ReadMember(j, "upgradeAbsoluteValue", v.upgradeAbsoluteValue);
    record_detail::ReadMember(j, "upgradeChangeClass", v.upgradeChangeClass);
    return v;
}

LevelUpgrade ReadBranch(const Json& j) {
    LevelUpgrade b;
    record_detail::ReadMember(j, "upgradeCost", b.upgradeCost);
    record_detail::ReadMember(j, "branchSprite", b.branchSprite);
    // A stat change that is not an object is dropped without leaving a gap, because changes are
    // applied in list order and not looked up by index.
    if (auto it = j.find("levelUpgradeValues"); it != j.end() && it->is_array())
        for (const Json& v : *it)
            if (v.is_object()) b.levelUpgradeValues.push_back(ReadUpgradeValue(v));
    return b;
}

LevelData ReadLevel(const Json& j) {
    LevelData level;
    record_detail::ReadMember(j, "classLevelSprite", level.classLevelSprite);
    record_detail::ReadMember(j, "requiredExp", level.requiredExp);
    // With [null, {...}] the second branch stays at index 1 and Branch(0) gives nullptr, so
    // CoinsToNextLevel answers -1 for this level and the purchase price adds nothing for it.
    if (auto it = j.find("levelUpgrades"); it != j.end() && it->is_array())
        for (const Json& b : *it)
            level.levelUpgrades.push_back(b.is_object() ? std::optional<LevelUpgrade>(ReadBranch(b)) : std::nullopt);
    return level;
}

}  // namespace

// The target is loaded on this call and not while the record is read, so reading one class does
// not start reading another.
const UnitClassSO* LevelUpgradeValue::UpgradeChangeClass() const {
    return upgradeChangeClass.empty() ? nullptr : UnitClassSO::Load(upgradeChangeClass);
}

const LevelUpgrade* LevelData::Branch(int index) const {
    // The range test has to come first, since the subscript itself checks nothing. The pointer
    // returned below refers into levelUpgrades and holds only while that vector is unchanged.
    if (index < 0 || index >= static_cast<int>(levelUpgrades.size()) || !levelUpgrades[index]) return nullptr;
    return &*levelUpgrades[index];
}

// Falls back from the localised text to classNameText and then to the last part of the record
// name, so "Units/UnitClass_Knight" ends as "UnitClass_Knight".
std::string UnitClassSO::ClassName() const {
    if (std::string text = _className.GetLocalizedString(); !text.empty()) return text;
    if (!classNameText.empty()) return classNameText;
    auto slash = assetName.find_last_of('/');
    return slash == std::string::npos ? assetName : assetName.substr(slash + 1);
}

const LevelData* UnitClassSO::GetLevelData(int level) const {
    if (classLevels.empty()) return nullptr;
    // With three levels, -1 gives level 0 and 7 gives level 2, so a stack without upgrades gets
    // the data of the first level. The empty test above keeps the upper bound from becoming -1.
    int i = Mathf::Clamp(level, 0, LevelCount() - 1);
    return classLevels[i] ? &*classLevels[i] : nullptr;
}

// On false, `value` is left as the caller set it.
bool UnitClassSO::TryGetBaseStat(const UnitStatSO* stat, float& value) const {
    for (const auto& [key, base] : baseStats)
        if (key == stat) {
            value = base;
            return true;
        }
    return false;
}

int UnitClassSO::XpToNextLevel(int currentLevel) const {
    int next = currentLevel + 1;
    // Unlike GetLevelData this does not clamp: index -1 asks for level 0, while the last index
    // asks for a level past the end and gets -1.
    if (next < 0 || next >= LevelCount() || !classLevels[next]) return -1;
    return classLevels[next]->requiredExp;
}

int UnitClassSO::CoinsToNextLevel(int currentLevel) const {
    int next = currentLevel + 1;
    if (next < 0 || next >= LevelCount() || !classLevels[next]) return -1;
    const LevelUpgrade* first = classLevels[next]->Branch(0);
    // A cost of 0 is a valid answer, so a missing branch has to be told apart by -1.
    return first ? first->upgradeCost : -1;
}

float UnitClassSO::CoinConsumptionPerUnit(const GarrisonUnit& unit) const { return unit.UnitStat(statCoinsConsumption); }

float UnitClassSO::FoodConsumptionPerUnit(const GarrisonUnit& unit) const { return unit.UnitStat(statFoodConsumption); }

int UnitClassSO::PurchasePriceForUnit(const GarrisonUnit* unit) const {
    int price = classDefaultPrice;
    if (!unit || classLevels.empty()) return price;
    // An index of -1 leaves the loop below without a pass, so the stack costs the plain class
    // price. An index past the last level is cut to it.
    int last = std::min(unit->UnitLevelIndex(), LevelCount() - 1);
    int sum = 0;
    for (int i = 0; i <= last; ++i) {
        // The first branch is charged whatever branch the stack took.
        if (!classLevels[i]) continue;
        if (const LevelUpgrade* first = classLevels[i]->Branch(0)) sum += first->upgradeCost;
    }
    // Only the upgrade sum is marked up, not the class price. With a price of 100, a markup of 3
    // and first-branch costs of 20 and 30, a stack at index 1 costs 100 + 3 * 50 = 250.
    float extra = recruitUpgradeMarkup * static_cast<float>(sum);
    return price + Mathf::RoundToInt(extra);
}

std::optional<UnitClassSO> UnitClassSO::FromJson(const Json& j, const std::string& name) {
    UnitClassSO c;
    c.assetName = name;
    ReadLocalizedStringMember(j, "_className", c._className);
    record_detail::ReadMember(j, "classNameText", c.classNameText);
    record_detail::ReadMember(j, "classDefaultIcon", c.classDefaultIcon);
    record_detail::ReadMember(j, "classDefaultPrice", c.classDefaultPrice);
    record_detail::ReadMember(j, "recruitUpgradeMarkup", c.recruitUpgradeMarkup);
    if (auto it = j.find("baseStats"); it != j.end() && it->is_object()) {
        for (const auto& [statName, value] : it->items()) {
            const UnitStatSO* stat = UnitStatSO::Load(statName);
            float number = 0;
            // A skipped stat gets no entry at all, so TryGetBaseStat reports it as absent and not
            // as 0.
            if (!stat || !record_detail::ReadNumber(value, number)) {
                Log::Error("UnitClassSO {}: base stat \"{}\" is unknown or not a number that fits a float ({}); skipped",
                           name, statName, value.dump());
                continue;
            }
            c.baseStats.emplace_back(stat, number);
        }
    }
    if (auto it = j.find("classLevels"); it != j.end() && it->is_array())
        for (const Json& level : *it)
            c.classLevels.push_back(level.is_object() ? std::optional<LevelData>(ReadLevel(level)) : std::nullopt);
    c.statHealth = ReadStatRef(j, "statHealth");
    c.statDamage = ReadStatRef(j, "statDamage");
    c.statAttackSpeed = ReadStatRef(j, "statAttackSpeed");
    c.statMoveSpeed = ReadStatRef(j, "statMoveSpeed");
    c.statCoinsConsumption = ReadStatRef(j, "statCoinsConsumption");
    c.statFoodConsumption = ReadStatRef(j, "statFoodConsumption");
    return c;
}

std::string UnitClassSO::AssetNameFor(UnitClass unitClass) {
    // The range test matters because UnitClassName answers "Unknown" for undefined values, which
    // would otherwise be built into a record name.
    if (unitClass == UnitClass::None || !IsDefinedUnitClass(static_cast<int>(unitClass))) return {};
    return "Units/UnitClass_" + std::string(UnitClassName(unitClass));
}

const UnitClassSO* UnitClassSO::Load(const std::string& name) { return AssetCache<UnitClassSO>::Get(name); }

const UnitClassSO* UnitClassSO::LoadForClass(UnitClass unitClass) { return Load(AssetNameFor(unitClass)); }

}  // namespace vask
