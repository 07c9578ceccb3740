// One kind of unit stat (health, damage, upkeep...). A stat is the key under which a class holds a
// base value and under which upgrades change it; it is identified by the record object itself.
#pragma once

#include <optional>
#include <string>

#include "engine/assets/Record.h"

namespace vask {

struct UnitStatSO {
    float maxValue = 1;      // top of the stat's bar where a menu draws one
    std::string statIcon;    // sprite name; menus also use it as an inline rich-text icon name
    std::string statName;    // display name; the market knows "Coin Consumption" and "Food Consumption"

    std::string assetName;   // the record name it was loaded under (not part of the JSON)

    static std::optional<UnitStatSO> FromJson(const Json& j, const std::string& name);
    // The packaged stat ("Stats/Health"), shared by every class that names it; nullptr when missing.
    static const UnitStatSO* Load(const std::string& name);
};

}  // namespace vask
