// Reading the map's packaged records: terrain records, map tiles and the picture value table.
#include "campaign/AssetCache.h"
#include "map/MapGridSO.h"
#include "map/MapTile.h"
#include "map/TileSO.h"
#include "map/WorldVisuaLoaderSO.h"

namespace vask {

// Turns the map's JSON records into typed data and hands out cached instances by name. A value
// table loads the tiles it names and a tile loads its terrain record, so asking for one table
// pulls in the whole chain. The links are plain pointers to records obtained through the caches,
// which ties the clearing order at the end to the order of these references.
std::optional<TileSO> TileSO::FromJson(const Json& j, const std::string& name) {
    TileSO t;
    int type = 0;
    record_detail::ReadMember(j, "type", type);
    // The bounds are tested before the cast, so -1 or a number above Mountains never becomes an
    // enum value and the record keeps its default type.
    if (type >= 0 && type <= static_cast<int>(TileType::Mountains)) t.type = static_cast<TileType>(type);
    else Log::Warning("TileSO: {} has an unknown terrain type {}; None kept", name, type);
    record_detail::ReadMember(j, "terrainColor", t.terrainColor);
    record_detail::ReadMember(j, "movementSpeed", t.movementSpeed);
    record_detail::ReadMember(j, "spriteShapeProfile", t.spriteShapeProfileName);
    if (auto it = j.find("spriteShapeProfiles"); it != j.end() && it->is_object()) {
        for (auto& [profile, order] : it->items()) {
            // Only this pair is dropped: with {"A": 2, "B": 2.5}, A is kept with order 2 and B is
            // logged and skipped.
            if (!order.is_number_integer()) {
                Log::Warning("TileSO: {} gives profile {} a sorting order that is not a whole number", name, profile);
                continue;
            }
            t.spriteShapeProfiles.push_back({profile, nullptr, order.get<int>()});
        }
    }
    record_detail::ReadMember(j, "sortingOrder", t.sortingOrder);
    record_detail::ReadMember(j, "isWalkable", t.isWalkable);
    t.assetName = name;
    return t;
}

const TileSO* TileSO::Load(const std::string& name) { return AssetCache<TileSO>::Get(name); }

std::optional<MapTile> MapTile::FromJson(const Json& j, const std::string& name) {
    MapTile tile(name);
    std::string data;
    record_detail::ReadMember(j, "tileData", data);
    // A tile that names no terrain record is still valid; its tileData stays null, so readers must
    // check it.
    if (!data.empty()) tile.tileData = TileSO::Load(data);
    tile.assetName = name;
    return tile;
}

const MapTile* MapTile::Load(const std::string& name) { return AssetCache<MapTile>::Get(name); }

std::optional<WorldVisuaLoaderSO> WorldVisuaLoaderSO::FromJson(const Json& j, const std::string& name) {
    WorldVisuaLoaderSO table;
    table.assetName = name;
    auto groups = j.find("tileDefinitions");
    // A record without the array gives an empty table, not a failed read.
    if (groups == j.end() || !groups->is_array()) return table;
    for (const Json& group : *groups) {
        if (!group.is_array()) continue;
        // A group gets its place even when it has no usable entries, but a non-array element gets
        // none: [[a], 5, [b]] yields two groups, with b in the second.
        auto& out = table.tileDefinitions.emplace_back();
        for (const Json& entry : group) {
            if (!entry.is_object()) continue;
            ColorTileDefinition d;
            int channel = 0;
            record_detail::ReadMember(entry, "channel", channel);
            d.channel = static_cast<TextureChannel>(channel);  // an unknown channel is ignored by the readers
            record_detail::ReadMember(entry, "value", d.value);
            std::string tile;
            record_detail::ReadMember(entry, "tile", tile);
            // An entry without a tile name is still added, with d.tile left as it was by default.
            if (!tile.empty()) d.tile = MapTile::Load(tile);
            out.push_back(d);
        }
    }
    return table;
}

const WorldVisuaLoaderSO* WorldVisuaLoaderSO::Load(const std::string& name) {
    return AssetCache<WorldVisuaLoaderSO>::Get(name);
}

std::optional<MapGridSO> MapGridSO::FromJson(const Json& j, const std::string& name) {
    MapGridSO grid;
    record_detail::ReadMember(j, "cellSize", grid.cellSize);
    if (auto it = j.find("originOffset"); it != j.end() && it->is_object()) {
        record_detail::ReadMember(*it, "x", grid.originOffset.x);
        record_detail::ReadMember(*it, "y", grid.originOffset.y);
        record_detail::ReadMember(*it, "z", grid.originOffset.z);
    }
    grid.assetName = name;
    return grid;
}

const MapGridSO* MapGridSO::Load(const std::string& name) { return AssetCache<MapGridSO>::Get(name); }

void ClearMapRecordCaches() {
    // Goes from the records that point to those pointed at: tables before tiles, tiles before
    // terrain records. No cached record is then left holding a pointer to one already dropped.
    AssetCache<MapGridSO>::Clear();
    AssetCache<WorldVisuaLoaderSO>::Clear();
    AssetCache<MapTile>::Clear();
    AssetCache<TileSO>::Clear();
}

}  // namespace vask
