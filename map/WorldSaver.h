// Authoring tool: draws the map's four tile layers back into an RGBA picture through the value
// table, the inverse of the world loader, and saves it as a PNG below the app's data folder.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/math/BoundsInt.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "map/WorldVisuaLoaderSO.h"

namespace vask {

class Tilemap;

class WorldSaver : public Component {
public:
    Ref<Tilemap> redTilemap, greenTilemap, blueTilemap, alphaTilemap;
    const WorldVisuaLoaderSO* worldVisuals = nullptr;
    Color backgroundColor = Color::Clear();
    std::optional<Picture> previewTexture;  // the picture last generated, kept for saving
    std::string saveFolderName = "GeneratedTextures";
    std::string saveFileName = "world_preview.png";

    // Per-channel tables tile -> definition, rebuilt by each preview.
    std::unordered_map<const MapTile*, ColorTileDefinition> redLookup, greenLookup, blueLookup, alphaLookup;

    void GeneratePreview();
    void SavePreviewAsPng();

    // Steps.
    void BuildLookups();
    // The union of the layers' cell boxes; layers that hold no tiles add nothing.
    static std::optional<BoundsInt> GetCombinedBounds(const std::vector<Tilemap*>& tilemaps);
    void DrawTilemapToChannel(const Tilemap* tilemap, const BoundsInt& box, TextureChannel channel,
                              const std::unordered_map<const MapTile*, ColorTileDefinition>& lookup);
    void DrawCellToChannel(Vector3Int cell, const BoundsInt& box, TextureChannel channel, float value);
};

}  // namespace vask
