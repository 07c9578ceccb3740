// The strategic state of the loaded world as one JSON object, for the headless strategy runner and
// its tests: the world and its diplomacy day, each faction (in the record's order) with its name,
// economy and next decision day, the pairs, campaigns and sieges as saved, and each settlement with its owner, its
// relationship to the player and its defence power, the map's campaign and siege markers (id,
// mode, position, whether the party may engage), the roaming squads (id, origin faction, units,
// position, whether the party may attack), and the HUD's threat indicators (key, badge,
// whether shown, and where: the anchored position on the HUD, null while hidden).
#pragma once

#include "engine/assets/Record.h"

namespace vask {

// Loads the active world's record when none is held (as every diplomacy read does).
Json BuildStrategyReport();

}  // namespace vask
