// Builds the campaign map's four tile layers from a world's RGBA picture: each channel byte of a
// pixel selects, through the value table, the map tile of that channel's layer (0: no tile).
// Pixel (x, y), rows counted from the bottom, fills cell (originOffset.x - W/2 + x,
// originOffset.y - H/2 + y, originOffset.z). A failed load leaves the layers as they were.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/BoundsInt.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "map/WorldLoadResult.h"

namespace vask {

class Grid;
class Tilemap;
class MapTile;
struct WorldDefinitionRuntime;
struct WorldVisuaLoaderSO;

class WorldLoader : public Component {
public:
    Ref<Grid> targetGrid;            // parent of the four layers
    ObjectTemplate tilemapTemplate;  // must make an object with a Tilemap; copied for a missing layer
    Ref<Tilemap> redTilemap, greenTilemap, blueTilemap, alphaTilemap;
    const WorldVisuaLoaderSO* worldVisuals = nullptr;
    std::string saveFolderName = "GeneratedTextures";
    std::string saveFileName = "world_preview.png";
    Vector3Int originOffset;  // the picture's centre cell

    // Per-channel value tables, rebuilt at each load.
    std::unordered_map<int, const MapTile*> redLookup, greenLookup, blueLookup, alphaLookup;

    // The map runtime's entry: the world's packaged picture.
    WorldLoadResult TryLoadWorld(const WorldDefinitionRuntime* world);
    WorldLoadResult TryLoadResourceWorld(const std::string& resourcePath);
    // Reads the packaged picture at resourcePath ("worlds/default/world_map") as PNG data.
    static WorldLoadResult TryReadResourcePng(const std::string& resourcePath, std::vector<uint8_t>& pngBytes,
                                              std::string& loadedFrom);
    WorldLoadResult BuildWorldFromPngBytes(std::span<const uint8_t> pngBytes, const std::string& loadedFrom);

    // Authoring path: a packaged picture named by folder and file name.
    WorldLoadResult TryLoadWorldFromPng(const std::string& folderName, const std::string& fileName);
    // Authoring action: TryLoadWorldFromPng(saveFolderName, saveFileName); a failure is a warning.
    void LoadWorldFromPng();

    // The cells the last decoded picture covered; false before any picture decoded.
    bool TryGetLoadedCellBounds(BoundsInt& bounds) const;
    void ClearLoadedTilemaps();
    void ClearTilemaps();

    // Steps of the build.
    void EnsureTilemapsExist();
    void BuildLookups();
    Tilemap* CreateTilemap(const std::string& tilemapName);
    static void TrySetTile(Tilemap* tilemap, uint8_t channelValue,
                           const std::unordered_map<int, const MapTile*>& lookup, Vector3Int cell);

private:
    WorldLoadResult CheckSetUp() const;

    BoundsInt _loadedCellBounds;
    bool _hasLoadedCellBounds = false;
};

}  // namespace vask
