// The map's own tile kind: a tile of the tile layers that carries its terrain record. Readers of
// the map treat a cell whose tile is not a MapTile as empty.
#pragma once

#include <optional>
#include <string>

#include "engine/assets/Record.h"
#include "engine/tiles/Tile.h"
#include "map/TileSO.h"

namespace vask {

class MapTile : public Tile {
public:
    using Tile::Tile;
    const TileSO* tileData = nullptr;  // may be unset

    std::string assetName;

    // Reads {"tileData": terrain record name}; the tile's name is the record's.
    static std::optional<MapTile> FromJson(const Json& j, const std::string& name);
    static const MapTile* Load(const std::string& name);
};

// Forgets the map's loaded records (tiles, terrain records, value tables). Tests and tools only:
// pointers handed out before become invalid.
void ClearMapRecordCaches();

}  // namespace vask
