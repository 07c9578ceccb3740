// Island outlines and settlement ground of the world pictures, read straight from the records so
// the campaign's data check needs no map runtime.
#include "campaign/WorldMapPictureCheck.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <deque>
#include <fmt/format.h>

#include "campaign/WorldDefinitionSO.h"
#include "campaign/WorldSettlementLayoutSO.h"
#include "engine/assets/Assets.h"

namespace vask {

namespace {

// Measures the outline of each island in every tile layer of a world's picture, and tests whether
// settlements and the spawn position stand on open land. CheckWorldMapPicture guards CheckPicture,
// which first builds a table from channel and byte value to terrain type. Both checks read that
// table, so it must be filled before either runs. Findings collect in one shared list, and a
// missing or unusable record ends the check early with what was found so far.
constexpr const char* ValueTableRecord = "Map/WorldVisuals";
constexpr const char* MapGridRecord = "Map/CampaignMapGrid";
constexpr const char* ChannelNames[4] = {"red", "green", "blue", "alpha"};

// Terrain type numbers as the tile records hold them.
constexpr int RiverType = 1, OceanType = 2, MountainsType = 9;
// The names are indexed by type number, so their order must agree with the constants above: 9
// gives "Mountains", while 10 or -1 gives the fallback text.
const char* TypeName(int type) {
    static const char* names[] = {"None", "River", "Ocean", "Plains", "Forest", "Tropical", "Tundra", "Desert",
                                  "RedDesert", "Mountains"};
    return type >= 0 && type < 10 ? names[type] : "an unknown terrain";
}

// Floods the outside of one island, then counts the cell sides that touch the flooded part. The
// bounds are inclusive. A single cell gives a 3 x 3 local grid with eight exterior cells around
// it, hence 4 steps.
int OutlineSteps(const std::vector<int>& cells, int width, int minX, int minY, int maxX, int maxY) {
    // A local grid one cell wider on every side: 1 island, 2 exterior.
    const int w = maxX - minX + 3, h = maxY - minY + 3;
    std::vector<uint8_t> local(static_cast<size_t>(w) * h, 0);
    auto at = [&](int x, int y) -> uint8_t& { return local[static_cast<size_t>(y) * w + x]; };
    for (int i : cells) at(i % width - minX + 1, i / width - minY + 1) = 1;
    // The corner lies in the added margin, so it is never an island cell, and the margin lets the
    // flood go all the way round the island.
    std::deque<std::pair<int, int>> queue{{0, 0}};
    at(0, 0) = 2;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        // Diagonal moves count, so a hole that meets the outside only at a corner is exterior too.
        // A 3 x 3 ring with a filled rim has 12 steps; take one corner cell away and the flood
        // slips into the centre, giving 16.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if ((dx || dy) && nx >= 0 && ny >= 0 && nx < w && ny < h && at(nx, ny) == 0) {
                    at(nx, ny) = 2;
                    queue.push_back({nx, ny});
                }
            }
    }
    int steps = 0;
    for (int i : cells) {
        int x = i % width - minX + 1, y = i / width - minY + 1;
        // The margin keeps all four neighbours inside the local grid, so no bounds test is needed.
        // Enclosed holes are still 0 and add nothing.
        steps += (at(x, y - 1) == 2) + (at(x + 1, y) == 2) + (at(x, y + 1) == 2) + (at(x - 1, y) == 2);
    }
    return steps;
}

}  // namespace

// Scans for an unseen occupied cell and floods its island through the four sides, collecting the
// cells and their bounding box for OutlineSteps. A non-positive size or too short a flag list
// gives an empty result.
std::vector<IslandOutline> MeasureIslandOutlines(const std::vector<uint8_t>& occupied, int width, int height) {
    std::vector<IslandOutline> islands;
    if (width <= 0 || height <= 0 || occupied.size() < static_cast<size_t>(width) * height) return islands;
    std::vector<uint8_t> seen(occupied.size(), 0);
    std::vector<int> cells;
    std::deque<int> queue;
    for (int start = 0; start < width * height; ++start) {
        if (!occupied[start] || seen[start]) continue;
        cells.clear();
        seen[start] = 1;
        queue.push_back(start);
        int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
        while (!queue.empty()) {
            int i = queue.front();
            queue.pop_front();
            cells.push_back(i);
            int x = i % width, y = i / width;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            const int next[4][2] = {{x, y + 1}, {x, y - 1}, {x - 1, y}, {x + 1, y}};
            for (const auto& n : next)
                if (n[0] >= 0 && n[1] >= 0 && n[0] < width && n[1] < height) {
                    int j = n[1] * width + n[0];
                    if (occupied[j] && !seen[j]) {
                        // Marked when queued, not when taken out, so a cell reachable from two
                        // neighbours enters the list once and its sides are not counted twice.
                        seen[j] = 1;
                        queue.push_back(j);
                    }
                }
        }
        // The scan meets an island at its lowest index, so start is its first cell: index 23 at
        // width 10 is (3, 2).
        islands.push_back({start % width, start / width, static_cast<int>(cells.size()),
                           OutlineSteps(cells, width, minX, minY, maxX, maxY)});
    }
    return islands;
}

namespace {
void CheckPicture(const WorldDefinitionRuntime& world, const WorldSettlementLayoutSO* layout, Vector3 spawnPosition,
                  std::vector<MapPictureIssue>& issues) {
    const std::string resource = world.MapResourcePath();
    // A world without a packaged picture is no issue; one that exists but fails to load is an
    // error.
    if (!Assets::Exists(resource, ".png")) return;
    std::optional<Picture> picture = Assets::LoadPicture(resource);
    if (!picture) {
        issues.push_back({DataIssueLevel::Error, "map picture " + resource + ".png cannot be read"});
        return;
    }

    // Which byte of which channel places a tile, and of what terrain type.
    std::array<std::array<int, 256>, 4> types;
    // -1 means that no tile is placed. Type 0 is a real entry, which is why later tests compare
    // with 0 instead of testing for non-zero.
    for (auto& channel : types) channel.fill(-1);
    std::optional<Json> table = Assets::Exists(ValueTableRecord) ? Assets::LoadJson(ValueTableRecord) : std::nullopt;
    if (!table || !table->contains("tileDefinitions") || !(*table)["tileDefinitions"].is_array()) {
        issues.push_back({DataIssueLevel::Error, std::string("the map value table ") + ValueTableRecord + " is missing"});
        return;
    }
    for (const Json& group : (*table)["tileDefinitions"]) {
        if (!group.is_array()) continue;
        for (const Json& d : group) {
            if (!d.is_object() || !d.value("tile", Json()).is_string()) continue;
            // A value of 300 becomes 255 and a negative one becomes 0. Zero is then skipped, so
            // byte 0 places nothing in any channel.
            int channel = d.value("channel", 0), value = std::clamp(d.value("value", 0), 0, 255);
            if (channel < 0 || channel > 3 || value == 0) continue;
            std::string tile = d["tile"].get<std::string>();
            // Stays 0 when the tile's records give no type; the value still counts as occupied, so
            // its islands are measured all the same.
            int type = 0;
            if (auto tileJson = Assets::Exists(tile) ? Assets::LoadJson(tile) : std::nullopt;
                tileJson && tileJson->is_object() && (*tileJson).value("tileData", Json()).is_string()) {
                std::string data = (*tileJson)["tileData"].get<std::string>();
                if (auto dataJson = Assets::Exists(data) ? Assets::LoadJson(data) : std::nullopt;
                    dataJson && dataJson->is_object())
                    type = dataJson->value("type", 0);
            } else {
                issues.push_back({DataIssueLevel::Error, "the map value table names a missing tile " + tile});
            }
            // When two definitions share a channel and value, the later one wins.
            types[channel][value] = type;
        }
    }

    const int w = picture->width, h = picture->height;
    for (int channel = 0; channel < 4; ++channel) {
        std::vector<uint8_t> occupied(static_cast<size_t>(w) * h);
        // Pixels hold four interleaved bytes, and each channel is measured as a separate layer, so
        // islands of different layers never join.
        for (size_t i = 0; i < occupied.size(); ++i) occupied[i] = types[channel][picture->pixels[i * 4 + channel]] >= 0;
        for (const IslandOutline& island : MeasureIslandOutlines(occupied, w, h))
            if (island.steps > MaxIslandOutlineSteps)
                issues.push_back({DataIssueLevel::Error,
                                  fmt::format("an island of the {} layer at pixel ({}, {}) has an outline of {} steps, "
                                              "over the {} the terrain shapes trace",
                                              ChannelNames[channel], island.firstX, island.firstY, island.steps,
                                              MaxIslandOutlineSteps)});
    }

    // Where the map grid puts a world position in the picture.
    Vector3 cellSize{1, 1, 0};
    // These defaults, with the 1 x 1 cell size, hold when the grid record is absent or lacks the
    // members.
    int originX = 0, originY = 0;
    if (auto grid = Assets::Exists(MapGridRecord) ? Assets::LoadJson(MapGridRecord) : std::nullopt;
        grid && grid->is_object()) {
        if (auto size = grid->value("cellSize", Json()); size.is_object())
            cellSize = {size.value("x", 1.0f), size.value("y", 1.0f), 0};
        if (auto origin = grid->value("originOffset", Json()); origin.is_object())
            originX = origin.value("x", 0), originY = origin.value("y", 0);
    }
    // Both sizes are divisors in checkPlace, so zero or negative ones stop here, after the
    // outlines have been checked.
    if (cellSize.x <= 0 || cellSize.y <= 0) {
        issues.push_back({DataIssueLevel::Error, std::string("the map grid ") + MapGridRecord + " has no cell size"});
        return;
    }
    auto checkPlace = [&](const std::string& what, Vector3 position) {
        // The picture is centred on the origin offset. With w = 100, offset 0 and cell size 1, x =
        // -0.5 floors to -1 and gives column 49; plain truncation would put it in column 50.
        int px = static_cast<int>(std::floor(position.x / cellSize.x)) - (originX - w / 2);
        int py = static_cast<int>(std::floor(position.y / cellSize.y)) - (originY - h / 2);
        const uint8_t* pixel =
            px >= 0 && py >= 0 && px < w && py < h ? &picture->pixels[(static_cast<size_t>(py) * w + px) * 4] : nullptr;
        // Red is the base layer: without a red tile the place is sea, whatever the other channels
        // hold. A position outside the picture counts as sea too.
        if (!pixel || types[0][pixel[0]] < 0) {
            issues.push_back({DataIssueLevel::Error,
                              fmt::format("{} at ({}, {}) stands in the sea", what, position.x, position.y)});
            return;
        }
        // Goes from alpha down to red, and the first layer with a tile decides. A green forest
        // over red ocean therefore passes, while a river over plains gives a warning.
        for (int channel = 3; channel >= 0; --channel) {
            int type = types[channel][pixel[channel]];
            if (type < 0) continue;
            if (type == RiverType || type == OceanType || type == MountainsType)
                issues.push_back({DataIssueLevel::Warning, fmt::format("{} at ({}, {}) stands on {}", what, position.x,
                                                                       position.y, TypeName(type))});
            return;
        }
    };
    // Without a layout only the spawn position is checked.
    if (layout)
        for (const auto& e : layout->entries) checkPlace("settlement " + e.settlementDataName, e.position);
    checkPlace("the spawn position", spawnPosition);
}
}  // namespace

// The list lives outside the try block, so issues found before an exception are kept and the
// exception becomes one more error.
std::vector<MapPictureIssue> CheckWorldMapPicture(const WorldDefinitionRuntime& world,
                                                  const WorldSettlementLayoutSO* layout, Vector3 spawnPosition) {
    std::vector<MapPictureIssue> issues;
    try {
        CheckPicture(world, layout, spawnPosition, issues);
    } catch (const std::exception& e) {
        // A record of the wrong shape (a channel given as text, say).
        issues.push_back({DataIssueLevel::Error, std::string("the map's records cannot be read: ") + e.what()});
    }
    return issues;
}

}  // namespace vask
