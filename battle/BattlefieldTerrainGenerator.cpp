// Generating, painting and previewing the battlefield's ground.
#include "battle/BattlefieldTerrainGenerator.h"

#include <climits>
#include <vector>

#include "engine/math/BoundsInt.h"
#include "engine/math/Random.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "engine/tiles/Tilemap.h"

namespace vask {

// Ties the settings, the noise pipeline and a tilemap together. Generating fills the three grids
// kept here and rebuilds their pictures; painting is a separate step that reads terrainMap and
// turns its band indices into tiles, so it can be repeated without generating again. Painting
// needs an earlier generation and stops with a warning while terrainMap is empty. A new seed only
// takes effect at the next generation, so fresh ground takes GenerateSeed first and
// GenerateAndPaint after it.
void BattlefieldTerrainGenerator::Start() {
    if (generateOnStart) {
        GeneratePreviewOnly();
        PaintFromLastGeneratedData();
    }
}

void BattlefieldTerrainGenerator::OnDestroy() {
    rawPreviewTexture.reset();
    blurredPreviewTexture.reset();
    terrainPreviewTexture.reset();
}

bool BattlefieldTerrainGenerator::ValidateSetup() const {
    if (!settings) {
        Log::Error("BattlefieldTerrainGenerator: No settings asset assigned.");
        return false;
    }
    if (settings->terrainBands.empty()) {
        Log::Error("BattlefieldTerrainGenerator: Settings contain no terrain bands.");
        return false;
    }
    return true;
}

// A failed check returns before anything is touched: the earlier grids and pictures stay, and a
// paint that follows uses them.
void BattlefieldTerrainGenerator::GeneratePreviewOnly() {
    if (!ValidateSetup()) return;
    BattlefieldTerrainPipeline::Generate(*settings, rawNoise, blurredNoise, terrainMap);
    RebuildPreviewTextures();
}

void BattlefieldTerrainGenerator::PaintFromLastGeneratedData() {
    if (!HasGeneratedData()) {
        Log::Warning("No generated terrain data found. Generate first.");
        return;
    }
    Tilemap* layer = targetTilemap.get();
    if (!layer) {
        Log::Warning("No target Tilemap assigned.");
        return;
    }
    if (clearTilemapBeforePaint) layer->ClearAllTiles();

    // Settings may be gone or their bands changed since the grids were made, so each index is
    // checked again; one with no band leaves a null tile.
    const std::vector<TerrainBand>* bands = settings ? &settings->terrainBands : nullptr;
    std::vector<const Tile*> tiles(terrainMap.values.size(), nullptr);
    for (size_t i = 0; i < tiles.size(); ++i) {
        int band = terrainMap.values[i];
        if (bands && band >= 0 && band < static_cast<int>(bands->size()))
            tiles[i] = (*bands)[static_cast<size_t>(band)].tile;
    }
    // The tiles keep the grid's order, x fastest: in a 128-wide map, cell (2, 1) is entry 130.
    layer->SetTilesBlock(BoundsInt(tileOrigin, {terrainMap.width, terrainMap.height, 1}), tiles);
    layer->RefreshAllTiles();
}

void BattlefieldTerrainGenerator::GenerateAndPaint() {
    GeneratePreviewOnly();
    PaintFromLastGeneratedData();
}

void BattlefieldTerrainGenerator::ClearTilemap() {
    if (Tilemap* layer = targetTilemap.get()) layer->ClearAllTiles();
}

void BattlefieldTerrainGenerator::GenerateSeed() {
    if (!ValidateSetup()) return;
    int seed;
    do {
        // The low 32 bits are read as a signed number, so negative seeds occur too; INT_MAX is
        // drawn again.
        seed = static_cast<int>(static_cast<uint32_t>(Random::Shared().NextU64()));
    } while (seed == INT_MAX);
    settings->seed = seed;
}

// The old pictures go first, so switching buildDebugTextures off leaves none behind from an
// earlier map.
void BattlefieldTerrainGenerator::RebuildPreviewTextures() {
    rawPreviewTexture.reset();
    blurredPreviewTexture.reset();
    terrainPreviewTexture.reset();
    if (!buildDebugTextures) return;
    if (!rawNoise.empty()) rawPreviewTexture = BattlefieldTerrainPipeline::CreateFloatPreview(rawNoise);
    if (!blurredNoise.empty()) blurredPreviewTexture = BattlefieldTerrainPipeline::CreateFloatPreview(blurredNoise);
    if (!terrainMap.empty())
        terrainPreviewTexture = BattlefieldTerrainPipeline::CreateTerrainPreview(
            terrainMap, settings ? settings->terrainBands : std::vector<TerrainBand>{});
}

}  // namespace vask
