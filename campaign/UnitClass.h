// The unit classes and the kinds of stat change an upgrade makes; both are saved as their integers.
#pragma once

#include <array>
#include <string_view>

namespace vask {

enum class UnitClass : int { None = 0, Warrior = 1, Knight = 2, Cavalry = 3, Archer = 4, Pikeman = 5 };

enum class UpgradeType : int { Additive = 0, Multiplicative = 1, Absolute = 2, ClassChange = 3 };

// The playable classes in declaration order (None left out).
inline constexpr std::array<UnitClass, 5> AllUnitClasses = {UnitClass::Warrior, UnitClass::Knight, UnitClass::Cavalry,
                                                             UnitClass::Archer, UnitClass::Pikeman};

// The member name ("Warrior"); a value outside the enumeration gives "Unknown".
constexpr std::string_view UnitClassName(UnitClass c) {
    switch (c) {
        case UnitClass::None: return "None";
        case UnitClass::Warrior: return "Warrior";
        case UnitClass::Knight: return "Knight";
        case UnitClass::Cavalry: return "Cavalry";
        case UnitClass::Archer: return "Archer";
        case UnitClass::Pikeman: return "Pikeman";
    }
    return "Unknown";
}

constexpr bool IsDefinedUnitClass(int value) { return value >= 0 && value <= 5; }

}  // namespace vask
