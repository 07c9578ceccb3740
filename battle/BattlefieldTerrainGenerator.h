// The battle map's ground: generates terrain bands from the shared settings and paints them into
// the battle terrain layer, keeping the last grids and their preview pictures.
#pragma once

#include <memory>

#include "battle/BattlefieldTerrainPipeline.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Texture;
class Tilemap;

class BattlefieldTerrainGenerator : public Component {
public:
    // --- Scene fields ---
    BattlefieldTerrainSettings* settings = nullptr;  // shared by every battle; never owned here
    Ref<Tilemap> targetTilemap;
    Vector3Int tileOrigin{0, 0, 0};  // the cell of grid position (0, 0)
    bool clearTilemapBeforePaint = true;
    bool generateOnStart = false;
    bool buildDebugTextures = true;

    // --- Last generation ---
    FloatField rawNoise;
    FloatField blurredNoise;
    TerrainMap terrainMap;
    std::shared_ptr<Texture> rawPreviewTexture, blurredPreviewTexture, terrainPreviewTexture;

    BattlefieldTerrainSettings* Settings() const { return settings; }
    Tilemap* TargetTilemap() const { return targetTilemap.get(); }
    bool HasGeneratedData() const { return !terrainMap.empty(); }
    const std::shared_ptr<Texture>& RawPreviewTexture() const { return rawPreviewTexture; }
    const std::shared_ptr<Texture>& BlurredPreviewTexture() const { return blurredPreviewTexture; }
    const std::shared_ptr<Texture>& TerrainPreviewTexture() const { return terrainPreviewTexture; }

    void Start() override;
    void OnDestroy() override;

    // False, with an error, without settings or without bands.
    bool ValidateSetup() const;
    void GeneratePreviewOnly();
    void PaintFromLastGeneratedData();
    void GenerateAndPaint();
    void ClearTilemap();
    // A fresh random seed into the shared settings, so every battle's ground differs.
    void GenerateSeed();
    void RebuildPreviewTextures();
};

}  // namespace vask
