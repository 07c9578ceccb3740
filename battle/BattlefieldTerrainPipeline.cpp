// The battlefield ground generator's steps.
#include "battle/BattlefieldTerrainPipeline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/math/Random.h"
#include "engine/render/Texture.h"

namespace vask::BattlefieldTerrainPipeline {

namespace {

// The noise repeats every 256 units, so folding the input into one period changes nothing but
// keeps huge seeds and offsets from overflowing the lattice index.
float Noise(float x, float y) {
    // 0.5 is the neutral value: callers map noise by 2 * n - 1, so it adds nothing to the sum and
    // shifts nothing in the warp.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    // fmod keeps the sign, so -300 becomes -44, which is the same place in a pattern of period
    // 256.
    return Mathf::PerlinNoise(std::fmod(x, 256.0f), std::fmod(y, 256.0f));
}

constexpr int OrthogonalOffsets[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
// The four orthogonal steps come first, so RemoveSmallRegions gets four-way connectivity by
// reading just the first four entries. Keep that order when editing; it also decides which foreign
// band is met first.
constexpr int NeighbourOffsets[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

}  // namespace

// Each stage feeds the next: noise, blur, bands, majority vote, region removal. The three outputs
// are replaced whole, and rawNoise stays unblurred so that both fields can be previewed. The
// cleanup stages work on band indices and so must follow Posterize.
void Generate(const BattlefieldTerrainSettings& settings, FloatField& rawNoise, FloatField& blurredNoise,
              TerrainMap& terrainMap) {
    rawNoise = GenerateNoiseField(settings);
    blurredNoise = settings.blurPasses > 0 ? BlurField(rawNoise, settings.blurPasses) : CopyField(rawNoise);
    terrainMap = Posterize(blurredNoise, settings.terrainBands);
    int bandCount = static_cast<int>(settings.terrainBands.size());
    if (settings.majorityPasses > 0)
        terrainMap = MajoritySmooth(terrainMap, bandCount, settings.majorityPasses, settings.useDiagonalConnectivity);
    // A region has at least one cell, so a minimum of 1 could remove nothing and the scan is
    // skipped.
    if (settings.removeSmallRegions && settings.minRegionSize > 1)
        terrainMap = RemoveSmallRegions(terrainMap, settings.minRegionSize, settings.useDiagonalConnectivity);
}

FloatField GenerateNoiseField(const BattlefieldTerrainSettings& s) {
    int width = std::max(1, s.width), height = std::max(1, s.height);
    int octaves = std::max(1, s.octaves);
    FloatField field(width, height);

    // One generator seeded from the settings supplies the offsets in octave order, so the same
    // seed repeats the same ground and adding an octave keeps the offsets of the earlier ones.
    Random rng(static_cast<uint64_t>(static_cast<int64_t>(s.seed)));
    std::vector<Vector2> octaveOffsets(static_cast<size_t>(octaves));
    for (Vector2& o : octaveOffsets) {
        o.x = static_cast<float>(rng.Range(-100000, 100000)) + s.offset.x;
        o.y = static_cast<float>(rng.Range(-100000, 100000)) + s.offset.y;
    }

    float seed = static_cast<float>(s.seed);
    float minValue = std::numeric_limits<float>::max();
    float maxValue = std::numeric_limits<float>::lowest();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float px = static_cast<float>(x), py = static_cast<float>(y);
            if (s.useDomainWarp) {
                float wx = Noise((seed * 0.73f + px) / s.warpScale, (seed * 1.11f + py) / s.warpScale);
                float wy = Noise((seed * 1.91f + px) / s.warpScale, (seed * 2.17f + py) / s.warpScale);
                // Noise of 0..1 becomes a shift of -1..1 times the strength: with strength 8, a wx
                // of 0.75 moves the sample 4 cells to the right. Only the sampling point moves;
                // the result is still stored at (x, y).
                px = static_cast<float>(x) + s.warpStrength * (2 * wx - 1);
                py = static_cast<float>(y) + s.warpStrength * (2 * wy - 1);
            }
            float sum = 0, amplitude = 1, frequency = 1;
            for (const Vector2& o : octaveOffsets) {
                // With scale 40 and lacunarity 2, x = 60 samples at 1.5 in the first octave and at
                // 3 in the second. The offset is added after the frequency, so it counts in noise
                // units: an offset of 1 slides the first octave by 40 cells but the second by 20.
                sum += (2 * Noise(px / s.scale * frequency + o.x, py / s.scale * frequency + o.y) - 1) * amplitude;
                amplitude *= s.persistence;
                frequency *= s.lacunarity;
            }
            field.At(x, y) = sum;
            minValue = std::min(minValue, sum);
            maxValue = std::max(maxValue, sum);
        }
    }

    float span = maxValue - minValue;
    // The limit grows with the size of the values, about a millionth of the largest, and has a
    // tiny floor for a field of zeros. Below it the division by span would blow up rounding noise
    // or divide by zero.
    float flatLimit = std::max(std::max(std::fabs(minValue), std::fabs(maxValue)) * 0.000001f,
                               8 * std::numeric_limits<float>::denorm_min());
    // Written as a negated comparison so that a span that is not a number also ends up in the flat
    // case.
    if (!(std::fabs(span) >= flatLimit)) {
        std::fill(field.values.begin(), field.values.end(), 0.5f);
        return field;
    }
    // The field's own lowest value becomes 0 and its highest 1: in a range of -0.5 to 0.75, a
    // value of 0.125 becomes 0.5. Band thresholds are therefore relative to each field's range,
    // not to absolute noise.
    for (float& v : field.values) v = std::clamp((v - minValue) / span, 0.0f, 1.0f);
    return field;
}

FloatField BlurField(const FloatField& source, int passes) {
    FloatField current = source;
    for (int pass = 0; pass < passes; ++pass) {
        // Results go to a second grid, so every cell of a pass averages values from before that
        // pass; writing in place would smear along the scan direction.
        FloatField next(current.width, current.height);
        for (int y = 0; y < current.height; ++y)
            for (int x = 0; x < current.width; ++x) {
                float sum = 0;
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!current.Contains(x + dx, y + dy)) continue;
                        sum += current.At(x + dx, y + dy);
                        ++count;
                    }
                // The divisor is the number of cells found: 9 inside a large grid, 6 on an edge, 4
                // in a corner. It is never zero, because the cell itself is always inside.
                next.At(x, y) = sum / static_cast<float>(count);
            }
        current = std::move(next);
    }
    return current;
}

FloatField CopyField(const FloatField& source) { return source; }

TerrainMap Posterize(const FloatField& field, const std::vector<TerrainBand>& bands) {
    TerrainMap map(field.width, field.height);
    for (size_t i = 0; i < field.values.size(); ++i) map.values[i] = GetBandIndex(field.values[i], bands);
    return map;
}

int GetBandIndex(float value, const std::vector<TerrainBand>& bands) {
    if (bands.empty()) return -1;
    // This relies on thresholds in rising order. With the default bands, 0.35 gives 0, 0.36 gives
    // 1 and 0.8 gives 2; a value that is not a number fails each comparison and gets the last
    // band.
    for (size_t i = 0; i < bands.size(); ++i)
        if (value <= bands[i].maxValue) return static_cast<int>(i);
    return static_cast<int>(bands.size()) - 1;
}

TerrainMap MajoritySmooth(const TerrainMap& source, int bandCount, int passes, bool useDiagonalConnectivity) {
    // Without bands the tally would be empty and counts[0] below would read past it, so the map is
    // returned unchanged.
    if (bandCount <= 0) return source;
    TerrainMap current = source;
    std::vector<int> counts(static_cast<size_t>(bandCount));
    for (int pass = 0; pass < passes; ++pass) {
        TerrainMap next(current.width, current.height);
        for (int y = 0; y < current.height; ++y)
            for (int x = 0; x < current.width; ++x) {
                std::fill(counts.begin(), counts.end(), 0);
                auto count = [&](int cx, int cy) {
                    if (!current.Contains(cx, cy)) return;
                    int v = current.At(cx, cy);
                    // Cells with an index outside the band list, such as -1, cast no vote.
                    if (v >= 0 && v < bandCount) ++counts[static_cast<size_t>(v)];
                };
                count(x, y);
                if (useDiagonalConnectivity) {
                    for (const auto& o : NeighbourOffsets) count(x + o[0], y + o[1]);
                } else {
                    for (const auto& o : OrthogonalOffsets) count(x + o[0], y + o[1]);
                }
                // The strict comparison keeps the lower band on a tie: four votes each for bands 1
                // and 2 give 1. If no cell voted at all, the result is band 0.
                int best = 0, bestCount = counts[0];
                for (int band = 1; band < bandCount; ++band)
                    if (counts[static_cast<size_t>(band)] > bestCount) {
                        best = band;
                        bestCount = counts[static_cast<size_t>(band)];
                    }
                next.At(x, y) = best;
            }
        current = std::move(next);
    }
    return current;
}

// Scans for unvisited cells, flood-fills the region of equal values around each and tallies the
// other bands along its border; a region that is too small then takes the band with the highest
// tally.
TerrainMap RemoveSmallRegions(const TerrainMap& source, int minRegionSize, bool useDiagonalConnectivity) {
    TerrainMap map = source;
    int width = map.width, height = map.height;
    int offsetCount = useDiagonalConnectivity ? 8 : 4;
    std::vector<char> visited(map.values.size(), 0);
    std::vector<std::pair<int, int>> region;
    std::vector<std::pair<int, int>> foreignCounts;  // value, count; in the order first met

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t start = static_cast<size_t>(y) * width + x;
            if (visited[start]) continue;
            int value = map.values[start];
            region.clear();
            foreignCounts.clear();
            visited[start] = 1;
            region.emplace_back(x, y);
            // The region list doubles as the fill's queue. It grows during the loop, so it is
            // walked by index, and the cell is copied out because emplace_back may move the
            // storage.
            for (size_t head = 0; head < region.size(); ++head) {
                auto [cx, cy] = region[head];
                for (int i = 0; i < offsetCount; ++i) {
                    int nx = cx + NeighbourOffsets[i][0], ny = cy + NeighbourOffsets[i][1];
                    if (!map.Contains(nx, ny)) continue;
                    size_t n = static_cast<size_t>(ny) * width + nx;
                    int other = map.values[n];
                    if (other == value) {
                        if (!visited[n]) {
                            // Marked when queued rather than when read, so a cell reachable from
                            // several neighbours enters the region once.
                            visited[n] = 1;
                            region.emplace_back(nx, ny);
                        }
                        continue;
                    }
                    auto it = std::find_if(foreignCounts.begin(), foreignCounts.end(),
                                           [other](const auto& entry) { return entry.first == other; });
                    // Contacts are counted, not distinct cells: a foreign cell that touches two
                    // cells of the region adds 2.
                    if (it == foreignCounts.end()) foreignCounts.emplace_back(other, 1);
                    else ++it->second;
                }
            }
            // With a minimum of 12, a region of 11 cells is merged and one of 12 stays.
            if (static_cast<int>(region.size()) >= minRegionSize || foreignCounts.empty()) continue;
            int replacement = foreignCounts.front().first, bestCount = foreignCounts.front().second;
            // On equal contact counts the band met first keeps its place.
            for (const auto& [other, count] : foreignCounts)
                if (count > bestCount) {
                    replacement = other;
                    bestCount = count;
                }
            // Written into the map being scanned, so regions reached later see the new band. The
            // cells stay visited and do not add to a later region's size.
            for (auto [rx, ry] : region) map.At(rx, ry) = replacement;
        }
    return map;
}

TerrainMap CopyMap(const TerrainMap& source) { return source; }

std::shared_ptr<Texture> CreateFloatPreview(const FloatField& field) {
    // An empty field still gets a picture of one pixel, as the size is kept at 1 or more.
    auto texture = Texture::Create(std::max(1, field.width), std::max(1, field.height), FilterMode::Point);
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x) {
            float v = field.At(x, y);
            texture->SetPixel(x, y, {v, v, v, 1});
        }
    texture->Apply();
    return texture;
}

// The band list may be empty, as it is when the generator has no settings; every cell is then
// magenta.
std::shared_ptr<Texture> CreateTerrainPreview(const TerrainMap& map, const std::vector<TerrainBand>& bands) {
    auto texture = Texture::Create(std::max(1, map.width), std::max(1, map.height), FilterMode::Point);
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            int band = map.At(x, y);
            Color c = band >= 0 && band < static_cast<int>(bands.size()) ? bands[static_cast<size_t>(band)].previewColor
                                                                          : Color{1, 0, 1, 1};
            texture->SetPixel(x, y, c);
        }
    texture->Apply();
    return texture;
}

}  // namespace vask::BattlefieldTerrainPipeline
