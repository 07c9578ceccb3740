// The battle controller as the terrain shapes see it: the ground tint of the coming battle. The
// battle's controller implements it (map code cannot name battle types) and the shape builder finds
// it in the scene through this interface; without one in the scene, battle shapes take their
// colour rules' own colours.
#pragma once

#include <optional>

#include "engine/math/Math.h"

namespace vask {

class IBattleTerrainColorSource {
public:
    virtual ~IBattleTerrainColorSource() = default;
    // The tint of the map tile the battle is fought on, when it has a usable one.
    virtual std::optional<Color> BattleTileTerrainColor() const = 0;
};

}  // namespace vask
