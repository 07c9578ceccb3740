// The battlefield ground as packaged data ("Battle/BattlefieldTerrain"): the generator's settings
// with each band's tile named, the band tiles with the colour rules their shapes are tinted by, the
// shapes' profile and the layer cell of the field's corner.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/BattlefieldTerrainSettings.h"
#include "engine/assets/Record.h"
#include "engine/math/Math.h"
#include "engine/tiles/Tile.h"
#include "map/TilemapToSpriteShapeGenerator.h"

namespace vask {

struct TerrainBandRecord {
    std::string name = "Terrain";
    float maxValue = 1;
    std::string tile;  // a name from the record's tiles; empty leaves the band's cells empty
    Color previewColor{0, 1, 0, 1};
};
VASK_RECORD(TerrainBandRecord, name, maxValue, tile, previewColor)

struct TileColorMathRecord {
    int type = 0;  // 0 saturation, 1 value
    float colorMod = 0;
};
VASK_RECORD(TileColorMathRecord, type, colorMod)

struct BattleTerrainTileRecord {
    std::string name;
    Color color = Color::White();  // used when the battle has no terrain colour of its own
    std::vector<TileColorMathRecord> colorMaths;
};
VASK_RECORD(BattleTerrainTileRecord, name, color, colorMaths)

struct BattlefieldTerrainSettingsRecord {
    int width = 128, height = 128, seed = 12345;
    float scale = 40;
    int octaves = 3;
    float persistence = 0.5f, lacunarity = 2;
    Vector2 offset{0, 0};
    bool useDomainWarp = true;
    float warpScale = 25, warpStrength = 8;
    int blurPasses = 2, majorityPasses = 1;
    bool useDiagonalConnectivity = true, removeSmallRegions = true;
    int minRegionSize = 12;
    std::vector<TerrainBandRecord> terrainBands;
};
VASK_RECORD(BattlefieldTerrainSettingsRecord, width, height, seed, scale, octaves, persistence, lacunarity, offset,
            useDomainWarp, warpScale, warpStrength, blurPasses, majorityPasses, useDiagonalConnectivity,
            removeSmallRegions, minRegionSize, terrainBands)

struct BattlefieldTerrainRecord {
    BattlefieldTerrainSettingsRecord settings;
    std::vector<BattleTerrainTileRecord> tiles;
    std::string shapeProfile;
    Vector2Int tileOrigin{0, 0};
};
VASK_RECORD(BattlefieldTerrainRecord, settings, tiles, shapeProfile, tileOrigin)

// The record made usable: the tiles it names, settings that point at them (validated), and the
// shapes' colour rules. Tiles live as long as this object; the battle scene keeps it for the run.
struct BattlefieldTerrainData {
    std::vector<std::unique_ptr<Tile>> tiles;
    BattlefieldTerrainSettings settings;
    std::vector<TileColorRule> tileColorRules;
    const SpriteShapeProfile* shapeProfile = nullptr;
    Vector3Int tileOrigin{0, 0, 0};

    // A band naming a tile the record lacks keeps its cells empty and logs a warning.
    static std::unique_ptr<BattlefieldTerrainData> FromRecord(const BattlefieldTerrainRecord& record);
    // The packaged record, loaded once for the run; the defaults (no tiles) when it is missing.
    static BattlefieldTerrainData& Packaged();
};

}  // namespace vask
