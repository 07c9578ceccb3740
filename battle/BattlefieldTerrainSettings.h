// The battlefield's ground recipe: noise, smoothing and the bands the noise is cut into. One
// record is shared by every battle; its seed is rewritten before each one.
#pragma once

#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace vask {

class Tile;

// One band of ground: the cells whose noise lies at or below maxValue (and above the band before).
struct TerrainBand {
    std::string name = "Terrain";
    float maxValue = 1;             // upper threshold on the 0..1 noise scale
    const Tile* tile = nullptr;     // painted for the band's cells; none leaves them empty
    Color previewColor{0, 1, 0, 1};
};

struct BattlefieldTerrainSettings {
    int width = 128;
    int height = 128;
    int seed = 12345;
    float scale = 40;        // cells per noise unit at the first octave
    int octaves = 3;
    float persistence = 0.5f;
    float lacunarity = 2;
    Vector2 offset{0, 0};
    bool useDomainWarp = true;
    float warpScale = 25;    // cells per noise unit of the warp
    float warpStrength = 8;  // largest warp displacement in cells
    int blurPasses = 2;
    int majorityPasses = 1;
    bool useDiagonalConnectivity = true;
    bool removeSmallRegions = true;
    int minRegionSize = 12;
    std::vector<TerrainBand> terrainBands = DefaultBands();

    static std::vector<TerrainBand> DefaultBands();

    // Raises every limited number to its floor, gives an empty band list one "Default" band, sorts
    // the bands by threshold, keeps the thresholds rising within 0..1 and ends the last at 1.
    // The pipeline relies on settings that went through this.
    void Validate();
};

}  // namespace vask
