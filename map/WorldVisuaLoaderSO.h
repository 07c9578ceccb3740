// The value table of the world pictures: which byte of which channel places which map tile.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Record.h"

namespace vask {

class MapTile;

enum class TextureChannel { Red = 0, Green = 1, Blue = 2, Alpha = 3 };

struct ColorTileDefinition {
    TextureChannel channel = TextureChannel::Red;
    int value = 0;                  // used clamped to 0..255
    const MapTile* tile = nullptr;  // a definition without a tile is skipped
};

struct WorldVisuaLoaderSO {
    // Groups only organise the table; they carry no meaning.
    std::vector<std::vector<ColorTileDefinition>> tileDefinitions;

    std::string assetName;

    // Reads {"tileDefinitions": [[{"channel", "value", "tile": map tile record name}, ...], ...]};
    // null groups and definitions are left out.
    static std::optional<WorldVisuaLoaderSO> FromJson(const Json& j, const std::string& name);
    static const WorldVisuaLoaderSO* Load(const std::string& name);
};

}  // namespace vask
