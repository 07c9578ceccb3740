// The terrain kinds of the campaign map and the terrain record each map tile points at: colour,
// speed on the map and the shape profiles its islands are drawn with.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Record.h"
#include "engine/math/Math.h"

namespace vask {

struct SpriteShapeProfile;

// None marks a tile that is not territory.
enum class TileType { None = 0, River = 1, Ocean = 2, Plains = 3, Forest = 4, Tropical = 5, Tundra = 6, Desert = 7,
                      RedDesert = 8, Mountains = 9 };

// Named profile references are resolved to profiles by whoever builds the map's shapes; the
// record loader only reads the names.
struct TileShapeProfileOrder {
    std::string profileName;                         // record name of the profile
    const SpriteShapeProfile* profile = nullptr;     // the resolved profile; none until resolved
    int sortingOrder = 0;
};

struct TileSO {
    TileType type = TileType::None;
    Color terrainColor = Color::White();  // the battle ground's tint on this terrain
    float movementSpeed = 1;              // map speed multiplier, 1 = normal
    std::string spriteShapeProfileName;   // record name of the single profile, as the data names it
    const SpriteShapeProfile* spriteShapeProfile = nullptr;
    std::vector<TileShapeProfileOrder> spriteShapeProfiles;  // profile -> sorting order, stored order
    int sortingOrder = 0;                 // sorting order of shapes drawn with the single profile
    bool isWalkable = true;

    std::string assetName;

    // Reads {"type", "terrainColor", "movementSpeed", "spriteShapeProfile": name,
    // "spriteShapeProfiles": {name: order, ...}, "sortingOrder", "isWalkable"}.
    static std::optional<TileSO> FromJson(const Json& j, const std::string& name);
    static const TileSO* Load(const std::string& name);
};

}  // namespace vask
