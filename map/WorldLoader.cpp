// Turning a world picture into the map's tile layers.
#include "map/WorldLoader.h"

#include <algorithm>
#include <array>

#include "campaign/WorldDefinitionSO.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Strings.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapTile.h"
#include "map/WorldVisuaLoaderSO.h"

namespace vask {

namespace {
// Turns a PNG world picture into tiles on four tilemap layers, one layer for each colour channel.
// The entry points narrow a world, a resource path or a folder and file name down to one path,
// read its bytes and hand them to a single build routine. That routine checks the set-up and
// decodes the picture before it touches a layer, then makes the missing layers, refills the value
// tables, clears the layers and writes the tiles row by row. The value tables and the box of
// loaded cells are member state that each build replaces.
bool EndsWithPngAnyCase(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, and a plain char above 127 can be negative.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".png";
}

// Strips from both ends whatever characters are in chars and leaves inner ones alone: "/a/b//"
// with "/" gives "a/b". The result is a view into the caller's storage, so that storage must
// outlive it.
std::string_view TrimChars(std::string_view s, std::string_view chars) {
    while (!s.empty() && chars.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
    while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
    return s;
}

// The file's own name without any folder part and without its last extension.
std::string BareFileName(std::string_view file) {
    // The folder part goes first, so that a dot in a folder name is not taken for the start of an
    // extension: "a.b/c" gives "c". Only the last extension is cut, so "map.v2.png" gives
    // "map.v2".
    if (size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    if (size_t dot = file.find_last_of('.'); dot != std::string_view::npos) file = file.substr(0, dot);
    return std::string(file);
}

// A channel's table as a flat array, so the pixel loop does no hashing.
std::array<const MapTile*, 256> Flatten(const std::unordered_map<int, const MapTile*>& lookup) {
    // The empty braces set each entry to null, so a byte without a definition reads as no tile.
    std::array<const MapTile*, 256> flat{};
    // Key 0 is dropped even when the table defines it, because a zero byte means no tile; the
    // upper limit keeps the index inside the array.
    for (auto& [value, tile] : lookup)
        if (value > 0 && value < 256) flat[value] = tile;
    return flat;
}
}  // namespace

WorldLoadResult WorldLoader::TryLoadWorld(const WorldDefinitionRuntime* world) {
    if (!world) return WorldLoadResult::Fail("World is null.");
    return TryLoadResourceWorld(world->MapResourcePath());
}

// The file is read before the build checks the set-up, so on this path a missing picture is
// reported ahead of a missing grid or template.
WorldLoadResult WorldLoader::TryLoadResourceWorld(const std::string& resourcePath) {
    std::vector<uint8_t> bytes;
    std::string loadedFrom;
    WorldLoadResult read = TryReadResourcePng(resourcePath, bytes, loadedFrom);
    if (!read.Success) return read;
    return BuildWorldFromPngBytes(bytes, loadedFrom);
}

WorldLoadResult WorldLoader::TryReadResourcePng(const std::string& resourcePath, std::vector<uint8_t>& pngBytes,
                                                std::string& loadedFrom) {
    // Both outputs are emptied first, so a failed read cannot leave the caller with data from an
    // earlier one.
    pngBytes.clear();
    loadedFrom.clear();
    std::string path = Assets::PathOf(resourcePath, ".png");
    std::optional<std::vector<uint8_t>> bytes;
    // An empty path and a missing file both leave bytes unset, and so share the failure below.
    if (!resourcePath.empty() && Files::Exists(path)) bytes = Files::ReadBytes(path);
    if (!bytes) return WorldLoadResult::Fail("WorldLoader: Failed to load PNG from Resources/" + resourcePath + ".");
    pngBytes = std::move(*bytes);
    loadedFrom = "Resources/" + resourcePath;
    return WorldLoadResult::Ok(loadedFrom);
}

// Reports only the first missing reference, in the order grid, template, value table.
WorldLoadResult WorldLoader::CheckSetUp() const {
    if (!targetGrid) return WorldLoadResult::Fail("WorldLoader: Target Grid is not assigned.");
    if (!tilemapTemplate) return WorldLoadResult::Fail("WorldLoader: Tilemap Template is not assigned.");
    if (!worldVisuals) return WorldLoadResult::Fail("WorldLoader: WorldVisuaLoaderSO is not assigned.");
    return WorldLoadResult::Ok("");
}

WorldLoadResult WorldLoader::BuildWorldFromPngBytes(std::span<const uint8_t> pngBytes, const std::string& loadedFrom) {
    if (WorldLoadResult setUp = CheckSetUp(); !setUp.Success) return setUp;

    std::optional<Picture> picture;
    // Empty data never reaches the decoder; it ends in the same failure as data that does not
    // decode.
    if (!pngBytes.empty()) picture = Assets::DecodePicture(pngBytes, loadedFrom);
    if (!picture) return WorldLoadResult::Fail("WorldLoader: Failed to load PNG from " + loadedFrom);

    // The last failure return is behind us, so changing the layers may begin. Missing layers are
    // made before the layer pointers are collected below, and the tables are refilled so that
    // edits to worldVisuals count at the next load.
    EnsureTilemapsExist();
    BuildLookups();
    // Needed because rows without any tile are not written below; tiles of the previous world
    // would stay visible there.
    ClearTilemaps();

    const int width = picture->width, height = picture->height;
    // Integer halves round down. With an offset of 0, a width of 5 covers cells -2 to 2 and a
    // width of 4 covers -2 to 1, so an even picture reaches one cell further to the low side.
    const Vector3Int origin{originOffset.x - width / 2, originOffset.y - height / 2, originOffset.z};
    // The box covers the whole picture, including cells that receive no tile, and is one cell
    // deep.
    _loadedCellBounds = BoundsInt(origin, {width, height, 1});
    _hasLoadedCellBounds = true;

    Tilemap* layers[4] = {redTilemap.get(), greenTilemap.get(), blueTilemap.get(), alphaTilemap.get()};
    const std::array<const MapTile*, 256> tables[4] = {Flatten(redLookup), Flatten(greenLookup),
                                                        Flatten(blueLookup), Flatten(alphaLookup)};
    // Rows go in as blocks, so each layer changes once per row rather than once per cell.
    std::vector<const Tile*> row(static_cast<size_t>(width));
    for (int channel = 0; channel < 4; ++channel) {
        Tilemap* layer = layers[channel];
        // A layer that could not be made is passed over, and the other channels are still placed.
        if (!layer) continue;
        const auto& table = tables[channel];
        for (int y = 0; y < height; ++y) {
            // Points at this channel's byte in the first pixel of row y, and steps of 4 stay on
            // that channel. With a width of 10, y = 2 and channel 1 the row starts at byte 81, and
            // x = 3 reads byte 93.
            const uint8_t* px = &picture->pixels[static_cast<size_t>(y) * width * 4 + channel];
            bool any = false;
            for (int x = 0; x < width; ++x) {
                const MapTile* tile = table[px[static_cast<size_t>(x) * 4]];
                // The buffer is shared by all rows and channels, so null is stored too; otherwise
                // a tile from the row before would be placed again.
                row[static_cast<size_t>(x)] = tile;
                any |= tile != nullptr;
            }
            if (any) layer->SetTilesBlock(BoundsInt({origin.x, origin.y + y, origin.z}, {width, 1, 1}), row);
        }
    }

    Log::Info("WorldLoader: World loaded from " + loadedFrom);
    return WorldLoadResult::Ok("World loaded from " + loadedFrom);
}

WorldLoadResult WorldLoader::TryLoadWorldFromPng(const std::string& folderName, const std::string& fileName) {
    if (WorldLoadResult setUp = CheckSetUp(); !setUp.Success) return setUp;
    std::string file = IsBlank(fileName) ? std::string("world_preview.png") : fileName;
    // The extension is added so that BareFileName has one to cut. Without it "map.v2" would lose
    // ".v2"; this way it becomes "map.v2.png" and then "map.v2" again.
    if (!EndsWithPngAnyCase(file)) file += ".png";
    std::string folder(TrimChars(TrimView(folderName), "/\\"));
    // With an empty folder the joined text starts with a slash, which the outer trim removes. The
    // path carries no extension because TryReadResourcePng supplies ".png" itself:
    // "/GeneratedTextures/" and "World" give "GeneratedTextures/World".
    std::string path(TrimChars(folder + "/" + BareFileName(file), "/"));
    return TryLoadResourceWorld(path);
}

void WorldLoader::LoadWorldFromPng() {
    WorldLoadResult result = TryLoadWorldFromPng(saveFolderName, saveFileName);
    if (!result.Success) Log::Warning(result.Message);
}

// The box is copied out even when the result is false, so callers must test the result before
// using it.
bool WorldLoader::TryGetLoadedCellBounds(BoundsInt& bounds) const {
    bounds = _loadedCellBounds;
    return _hasLoadedCellBounds;
}

// Also forgets the loaded box, which ClearTilemaps alone leaves in place.
void WorldLoader::ClearLoadedTilemaps() {
    ClearTilemaps();
    _hasLoadedCellBounds = false;
}

void WorldLoader::ClearTilemaps() {
    for (Tilemap* layer : {redTilemap.get(), greenTilemap.get(), blueTilemap.get(), alphaTilemap.get()})
        if (layer) layer->ClearAllTiles();
}

void WorldLoader::EnsureTilemapsExist() {
    // A layer destroyed since it was made reads as missing and is made again, so a load never
    // writes into nothing.
    if (!redTilemap) redTilemap = CreateTilemap("Red Tilemap");
    if (!greenTilemap) greenTilemap = CreateTilemap("Green Tilemap");
    if (!blueTilemap) blueTilemap = CreateTilemap("Blue Tilemap");
    if (!alphaTilemap) alphaTilemap = CreateTilemap("Alpha Tilemap");
}

Tilemap* WorldLoader::CreateTilemap(const std::string& tilemapName) {
    if (!targetGrid || !tilemapTemplate) return nullptr;
    GameObject* copy = Instantiate(tilemapTemplate, &targetGrid->transform());
    if (!copy) {
        Log::Error("WorldLoader: the tilemap template made no object for " + tilemapName + ".");
        return nullptr;
    }
    // Kept before the renaming so that the error below can name the template.
    std::string templateName = copy->name;
    copy->name = tilemapName;
    Tilemap* layer = copy->GetComponent<Tilemap>();
    if (!layer) {
        Log::Error("WorldLoader: Tilemap template '" + templateName + "' has no Tilemap component.");
        // The copy is of no use; without this every later load would leave another one behind.
        Object::Destroy(copy);
        return nullptr;
    }
    return layer;
}

void WorldLoader::BuildLookups() {
    redLookup.clear();
    greenLookup.clear();
    blueLookup.clear();
    alphaLookup.clear();
    if (!worldVisuals) return;
    // Groups are walked in order, so when two definitions share a channel and a value the later
    // one wins.
    for (const auto& group : worldVisuals->tileDefinitions)
        for (const ColorTileDefinition& d : group) {
            if (!d.tile) continue;
            // Out-of-range values move to the nearest end: 300 becomes 255, and -5 becomes 0,
            // which places no tile.
            int key = std::clamp(d.value, 0, 255);
            switch (d.channel) {
                case TextureChannel::Red: redLookup[key] = d.tile; break;
                case TextureChannel::Green: greenLookup[key] = d.tile; break;
                case TextureChannel::Blue: blueLookup[key] = d.tile; break;
                case TextureChannel::Alpha: alphaLookup[key] = d.tile; break;
                default: break;  // not a channel of the picture
            }
        }
}

void WorldLoader::TrySetTile(Tilemap* tilemap, uint8_t channelValue,
                             const std::unordered_map<int, const MapTile*>& lookup, Vector3Int cell) {
    // Zero is refused before the lookup, so an entry for 0 has no effect here either, as in
    // Flatten.
    if (channelValue == 0 || !tilemap) return;
    if (auto it = lookup.find(channelValue); it != lookup.end()) tilemap->SetTile(cell, it->second);
}

}  // namespace vask
