// A world's start: the coins, food and XP it is seeded with, and the player's start army. A world
// definition names its record ("worlds/default/WorldStartConfig").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "campaign/GarrisonUnit.h"
#include "campaign/UnitClass.h"
#include "engine/assets/Record.h"

namespace vask {

// One stack of the player's start army.
struct WorldStartGarrisonUnitSeed {
    int unitCount = 1;
    UnitClass unitClass = UnitClass::Warrior;
    std::vector<int> unitUpgrades = {-1, -1, -1, -1};
    int unitExp = 0;

    // A stack of at least one soldier of a real class.
    bool IsValid() const;
    // The saved stack; an empty upgrade list becomes four empty slots, and XP is never negative.
    GarrisonUnitSave ToSave() const;
};

struct WorldStartConfigSO {
    int64_t startingCoin = 0;
    int64_t startingFood = 0;
    int64_t startingExperience = 0;  // the XP seed
    std::vector<WorldStartGarrisonUnitSeed> playerGarrisonUnits;

    std::string assetName;

    int64_t StartingCoin() const { return startingCoin; }
    int64_t StartingFood() const { return startingFood; }
    int64_t StartingExperience() const { return startingExperience; }
    const std::vector<WorldStartGarrisonUnitSeed>& PlayerGarrisonUnits() const { return playerGarrisonUnits; }

    bool HasAnyWorldLocalResourceSeed() const { return startingCoin > 0 || startingFood > 0 || startingExperience > 0; }
    bool HasPlayerGarrisonSeed() const;
    // The valid seeds as a garrison save, in list order (an empty stack list when none is valid).
    GarrisonSave CreatePlayerGarrisonSave() const;

    // Entries of the army list that are not objects are left out.
    static std::optional<WorldStartConfigSO> FromJson(const Json& j, const std::string& name);
    // The packaged record, loaded once; nullptr for an empty name or a missing record.
    static const WorldStartConfigSO* Load(const std::string& name);
};

}  // namespace vask
