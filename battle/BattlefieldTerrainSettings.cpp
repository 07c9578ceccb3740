// Defaults and validation of the battlefield's ground recipe.
#include "battle/BattlefieldTerrainSettings.h"

#include <algorithm>
#include <cmath>

namespace vask {

// Supplies the default bands and brings any settings into the range the generator relies on.
// Validate first lifts the plain numbers, then mends the bands in a fixed order: sorting needs
// comparable thresholds, and the running maximum needs sorted ones.
std::vector<TerrainBand> BattlefieldTerrainSettings::DefaultBands() {
    return {
        {"Dirt", 0.35f, nullptr, {0.62f, 0.5f, 0.38f, 1}},
        {"Grass", 0.7f, nullptr, {0.44f, 0.67f, 0.35f, 1}},
        {"Dry Grass", 1.0f, nullptr, {0.76f, 0.73f, 0.45f, 1}},
    };
}

void BattlefieldTerrainSettings::Validate() {
    width = std::max(1, width);
    height = std::max(1, height);
    // Scale is a divisor, so it must stay above zero. With the floor as the first argument, max
    // also returns it when scale is not a number.
    scale = std::max(0.0001f, scale);
    octaves = std::max(1, octaves);
    lacunarity = std::max(1.0f, lacunarity);
    warpScale = std::max(0.0001f, warpScale);
    warpStrength = std::max(0.0f, warpStrength);
    blurPasses = std::max(0, blurPasses);
    majorityPasses = std::max(0, majorityPasses);
    minRegionSize = std::max(1, minRegionSize);

    if (terrainBands.empty()) terrainBands.push_back({"Default", 1, nullptr, {0, 1, 0, 1}});
    // A threshold that is not a number would break the sort; it reads as the lowest.
    for (TerrainBand& band : terrainBands)
        if (std::isnan(band.maxValue)) band.maxValue = 0;
    // Stable, so bands with equal thresholds keep their given order, and the lookup picks the
    // first of them.
    std::stable_sort(terrainBands.begin(), terrainBands.end(),
                     [](const TerrainBand& a, const TerrainBand& b) { return a.maxValue < b.maxValue; });
    float running = 0;
    for (TerrainBand& band : terrainBands) {
        // Thresholds of -0.2, 0.5 and 1.4 become 0, 0.5 and 1.
        running = std::max(running, std::clamp(band.maxValue, 0.0f, 1.0f));
        band.maxValue = running;
    }
    terrainBands.back().maxValue = 1;
}

}  // namespace vask
