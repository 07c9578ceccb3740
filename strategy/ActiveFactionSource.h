// The factions present on the loaded map: the player first, then each distinct owner of the active
// world's settlement states in registry order. No state.
#pragma once

#include <vector>

#include "campaign/OwnerType.h"

namespace vask {

class ActiveFactionSource {
public:
    // A new list; only the player while no settlement registry is installed. None (and any number
    // that names no faction) is skipped.
    static std::vector<Relationships::OwnerType> GetActiveFactions();
    // The same list without the player.
    static std::vector<Relationships::OwnerType> GetNpcFactions();
};

}  // namespace vask
