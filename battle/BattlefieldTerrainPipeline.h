// The battlefield ground generator as plain functions: seeded fractal noise with a domain warp, a
// box blur, a cut into bands, majority smoothing and the removal of small regions, plus preview
// pictures. Every step returns a new grid and leaves its input alone.
#pragma once

#include <memory>
#include <vector>

#include "battle/BattlefieldTerrainSettings.h"

namespace vask {

class Texture;

// A width x height grid indexed (x, y), x fastest.
template <class T>
struct TerrainGrid {
    int width = 0;
    int height = 0;
    std::vector<T> values;

    TerrainGrid() = default;
    TerrainGrid(int w, int h, T fill = T{}) : width(w), height(h), values(static_cast<size_t>(w) * h, fill) {}
    bool empty() const { return values.empty(); }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    T& At(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    const T& At(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    bool operator==(const TerrainGrid&) const = default;
};

using FloatField = TerrainGrid<float>;
using TerrainMap = TerrainGrid<int>;

namespace BattlefieldTerrainPipeline {

// The whole generation on validated settings.
void Generate(const BattlefieldTerrainSettings& settings, FloatField& rawNoise, FloatField& blurredNoise,
              TerrainMap& terrainMap);

// Fractal noise over the settings' grid, normalised to 0..1 (a flat field is 0.5 everywhere).
FloatField GenerateNoiseField(const BattlefieldTerrainSettings& settings);
// Passes of the 3 x 3 mean, each over the cells of the neighbourhood that lie inside the grid.
FloatField BlurField(const FloatField& source, int passes);
FloatField CopyField(const FloatField& source);

TerrainMap Posterize(const FloatField& field, const std::vector<TerrainBand>& bands);
// The first band whose threshold is at least the value; the last band above them all; -1 with none.
int GetBandIndex(float value, const std::vector<TerrainBand>& bands);
// Each cell becomes the most common band of its neighbourhood (3 x 3, or itself and its four
// orthogonal neighbours); ties go to the lower band.
TerrainMap MajoritySmooth(const TerrainMap& source, int bandCount, int passes, bool useDiagonalConnectivity);
// Regions of fewer than minRegionSize cells take the band they touch most, in scan order, so
// merges can cascade; a region touching no other band stays.
TerrainMap RemoveSmallRegions(const TerrainMap& source, int minRegionSize, bool useDiagonalConnectivity);
TerrainMap CopyMap(const TerrainMap& source);

// Grey pictures of a field and coloured pictures of a map (magenta for an unknown band); point
// filtered, row 0 at the bottom.
std::shared_ptr<Texture> CreateFloatPreview(const FloatField& field);
std::shared_ptr<Texture> CreateTerrainPreview(const TerrainMap& map, const std::vector<TerrainBand>& bands);

}  // namespace BattlefieldTerrainPipeline

}  // namespace vask
