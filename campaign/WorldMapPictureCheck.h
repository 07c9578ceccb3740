// The data check of a world's map picture: every island of each of its four tile layers must have
// an outline short enough for the terrain shape builder to trace, and every settlement and the
// spawn position must stand on open land (not in the sea, on water or on mountains).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "campaign/CampaignDataCheck.h"
#include "engine/math/Math.h"

namespace vask {

struct WorldDefinitionRuntime;
struct WorldSettlementLayoutSO;

// The longest outline, in unit steps along cell edges, that the terrain shape builder closes.
inline constexpr int MaxIslandOutlineSteps = 2049;

struct IslandOutline {
    int firstX = 0, firstY = 0;  // the island's first cell in scan order (rows from the bottom)
    int cells = 0;
    // Unit edges between the island and its exterior: what an 8-way fill from outside the island
    // reaches without entering it (holes add none). Every loop the builder traces is made of these
    // edges, so no traced loop is longer.
    int steps = 0;
};

// Islands (cells joined through their four sides) of a width x height grid of flags, bottom row
// first, in scan order.
std::vector<IslandOutline> MeasureIslandOutlines(const std::vector<uint8_t>& occupied, int width, int height);

struct MapPictureIssue {
    DataIssueLevel level;
    std::string message;
};

// Checks the world's packaged picture with the map's value table, tile records and grid record.
// Nothing to report when the picture is not there.
std::vector<MapPictureIssue> CheckWorldMapPicture(const WorldDefinitionRuntime& world,
                                                  const WorldSettlementLayoutSO* layout, Vector3 spawnPosition);

}  // namespace vask
