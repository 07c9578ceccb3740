// Turning the packaged battlefield ground record into settings, tiles and colour rules.
#include "battle/BattlefieldTerrainRecord.h"

#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/shapes/SpriteShape.h"

namespace vask {

// Builds usable ground data from a packaged record, and keeps one shared instance of it for the
// run. The tiles are made first, each with its colour rule, because the bands then look them up by
// name; the settings are validated once the bands are in. Bands and rules hold plain pointers to
// the tiles, so the data object must outlive their users. The shared instance can be changed, so a
// seed written into its settings is seen by whoever reads them next.
std::unique_ptr<BattlefieldTerrainData> BattlefieldTerrainData::FromRecord(const BattlefieldTerrainRecord& record) {
    auto data = std::make_unique<BattlefieldTerrainData>();
    for (const BattleTerrainTileRecord& t : record.tiles) {
        auto tile = std::make_unique<Tile>(t.name);
        TileColorRule rule;
        rule.tile = tile.get();
        rule.color = t.color;
        // Type 1 means value; every other number, not just 0, is read as saturation.
        for (const TileColorMathRecord& m : t.colorMaths)
            rule.colorMaths.push_back({m.type == 1 ? ColorMathType::Value : ColorMathType::Saturation, m.colorMod});
        data->tileColorRules.push_back(std::move(rule));
        // Moving the owning pointer does not move the tile, so the address already stored in the
        // rule stays valid as the list grows.
        data->tiles.push_back(std::move(tile));
    }
    auto findTile = [&](const std::string& name) -> const Tile* {
        // When two tiles share a name, the first in the record is found.
        for (const auto& tile : data->tiles)
            if (tile->name == name) return tile.get();
        return nullptr;
    };

    const BattlefieldTerrainSettingsRecord& s = record.settings;
    BattlefieldTerrainSettings& out = data->settings;
    out.width = s.width;
    out.height = s.height;
    out.seed = s.seed;
    out.scale = s.scale;
    out.octaves = s.octaves;
    out.persistence = s.persistence;
    out.lacunarity = s.lacunarity;
    out.offset = s.offset;
    out.useDomainWarp = s.useDomainWarp;
    out.warpScale = s.warpScale;
    out.warpStrength = s.warpStrength;
    out.blurPasses = s.blurPasses;
    out.majorityPasses = s.majorityPasses;
    out.useDiagonalConnectivity = s.useDiagonalConnectivity;
    out.removeSmallRegions = s.removeSmallRegions;
    out.minRegionSize = s.minRegionSize;
    // New settings already hold the default bands; without this the record's bands would be added
    // behind them.
    out.terrainBands.clear();
    for (const TerrainBandRecord& b : s.terrainBands) {
        const Tile* tile = b.tile.empty() ? nullptr : findTile(b.tile);
        if (!b.tile.empty() && !tile)
            Log::Warning("BattlefieldTerrain: band \"{}\" names the unknown tile \"{}\"; its cells stay empty", b.name,
                         b.tile);
        out.terrainBands.push_back({b.name, b.maxValue, tile, b.previewColor});
    }
    // Sorting here may reorder the bands, which is harmless to the tiles because each band carries
    // its own pointer.
    out.Validate();
    if (!record.shapeProfile.empty()) data->shapeProfile = SpriteShapeProfile::Load(record.shapeProfile);
    data->tileOrigin = {record.tileOrigin.x, record.tileOrigin.y, 0};
    return data;
}

BattlefieldTerrainData& BattlefieldTerrainData::Packaged() {
    // The initialiser runs on the first call only, so a missing record is not looked for again.
    // The fallback keeps the three default bands, whose tiles are null.
    static std::unique_ptr<BattlefieldTerrainData> data = [] {
        std::optional<BattlefieldTerrainRecord> record =
            Assets::LoadRecord<BattlefieldTerrainRecord>("Battle/BattlefieldTerrain");
        if (record) return FromRecord(*record);
        auto fallback = std::make_unique<BattlefieldTerrainData>();
        fallback->settings.Validate();
        return fallback;
    }();
    return *data;
}

}  // namespace vask
