// The campaign map grid's scene values, kept with the map data: the size of a cell in world units
// and the cell the world pictures are centred on (the world loader's origin offset).
#pragma once

#include <optional>
#include <string>

#include "engine/assets/Record.h"
#include "engine/math/Math.h"

namespace vask {

struct MapGridSO {
    Vector3 cellSize{1, 1, 0};
    Vector3Int originOffset;

    std::string assetName;

    static constexpr const char* DefaultName = "Map/CampaignMapGrid";
    static std::optional<MapGridSO> FromJson(const Json& j, const std::string& name);
    static const MapGridSO* Load(const std::string& name = DefaultName);
};

}  // namespace vask
