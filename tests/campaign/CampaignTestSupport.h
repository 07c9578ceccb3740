// Small hand-built unit classes and a stand-in campaign manager for the campaign tests.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "campaign/CampaignManagerLink.h"
#include "campaign/GarrisonUnit.h"
#include "campaign/UnitClassSO.h"

namespace vask::test {

// The campaign manager's class registry and balances, without the rest of it. Installs itself
// while it lives.
class FakeCampaignManager : public ICampaignManagerLink {
public:
    FakeCampaignManager() { ICampaignManagerLink::SetCurrent(this); }
    ~FakeCampaignManager() override { ICampaignManagerLink::ClearCurrent(this); }

    std::map<UnitClass, const UnitClassSO*> classes;
    std::map<std::string, int64_t> balances;
    int balanceWrites = 0;

    const UnitClassSO* GetUnitClassSO(UnitClass c) const override {
        auto it = classes.find(c);
        return it == classes.end() ? nullptr : it->second;
    }
    UnitClass GetUnitClassEnum(const UnitClassSO* so) const override {
        UnitClass found = UnitClass::None;
        for (const auto& [c, s] : classes)
            if (s == so) found = c;  // a later entry wins, as in the real registry
        return found;
    }
    int64_t GetResourceBalance(const std::string& id, int64_t fallback) const override {
        auto it = balances.find(id);
        return it == balances.end() ? fallback : it->second;
    }
    void SetResourceBalance(const std::string& id, int64_t value, bool) override {
        balances[id] = value;
        ++balanceWrites;
    }
};

// A class with base health 100 and damage 10 and three levels:
//   level 0: one branch, health +10, cost 10
//   level 1: branch 0 health x1.5; branch 1 health = 50 then +5, with its own picture; cost 15
//   level 2: one branch that is a class change, cost 20
struct TestUnitModel {
    UnitStatSO health{250, "icon_health", "Health", "Stats/Health"};
    UnitStatSO damage{50, "icon_damage", "Damage", "Stats/Damage"};
    UnitStatSO speed{3, "icon_speed", "Move Speed", "Stats/MoveSpeed"};  // a stat the class has no base value for
    UnitClassSO unitClass;

    TestUnitModel() {
        unitClass.classNameText = "Tester";
        unitClass.classDefaultIcon = "tester";
        unitClass.classDefaultPrice = 10;
        unitClass.recruitUpgradeMarkup = 3;
        unitClass.baseStats = {{&health, 100.0f}, {&damage, 10.0f}};
        unitClass.statHealth = &health;
        unitClass.statDamage = &damage;

        LevelData l0;
        l0.requiredExp = 5;
        l0.classLevelSprite = "tester_l2";
        l0.levelUpgrades.push_back(LevelUpgrade{{Add(&health, 10)}, 10, ""});

        LevelData l1;
        l1.requiredExp = 12;
        l1.classLevelSprite = "tester_l3";
        l1.levelUpgrades.push_back(LevelUpgrade{{Mul(&health, 1.5f)}, 15, ""});
        l1.levelUpgrades.push_back(LevelUpgrade{{Abs(&health, 50), Add(&health, 5)}, 99, "tester_l3_b1"});

        LevelData l2;
        l2.requiredExp = 30;
        LevelUpgradeValue change;
        change.upgradeType = UpgradeType::ClassChange;
        l2.levelUpgrades.push_back(LevelUpgrade{{change}, 20, ""});

        unitClass.classLevels = {l0, l1, l2};
    }

    static LevelUpgradeValue Add(const UnitStatSO* s, float v) {
        LevelUpgradeValue u;
        u.upgradeType = UpgradeType::Additive;
        u.upgradeStat = s;
        u.upgradeAdditiveValue = v;
        return u;
    }
    static LevelUpgradeValue Mul(const UnitStatSO* s, float v) {
        LevelUpgradeValue u;
        u.upgradeType = UpgradeType::Multiplicative;
        u.upgradeStat = s;
        u.upgradeMultiplicativeValue = v;
        return u;
    }
    static LevelUpgradeValue Abs(const UnitStatSO* s, float v) {
        LevelUpgradeValue u;
        u.upgradeType = UpgradeType::Absolute;
        u.upgradeStat = s;
        u.upgradeAbsoluteValue = v;
        return u;
    }

    // A stack of this class with the given leading slots (the rest -1).
    GarrisonUnit Stack(std::vector<int> leading, int count = 1) const {
        GarrisonUnit u;
        u.unitCount = count;
        u.unitClass = &unitClass;
        u.unitClassEnum = UnitClass::Warrior;
        for (size_t i = 0; i < leading.size(); ++i) (*u.unitUpgrades)[i] = leading[i];
        return u;
    }
};

}  // namespace vask::test
