// Drawing tile layers into a world picture and saving it.
#include "map/WorldSaver.h"

#include <algorithm>
#include <climits>

#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Strings.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapTile.h"

namespace vask {

namespace {
// Draws up to four tile layers into one RGBA picture and writes that picture to a PNG on request.
// A preview finds the box around the layers' tiles, fills a picture of that size with the
// background colour, and then overwrites one byte for each tile it finds in the value table, in
// the channel of the tile's layer. The picture is kept in previewTexture, which the drawing steps
// write into and saving reads, so a preview has to succeed before there is anything to save. A
// preview that stops early drops the picture made before it.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(v) * 255.0f)); }
}  // namespace

// The tables run from tile to definition, the reverse of the loader's. When one tile has several
// values in the same channel the last definition wins: with values 10 and 20 in that order, the
// tile is drawn as 20.
void WorldSaver::BuildLookups() {
    redLookup.clear();
    greenLookup.clear();
    blueLookup.clear();
    alphaLookup.clear();
    if (!worldVisuals) return;
    for (const auto& group : worldVisuals->tileDefinitions)
        for (const ColorTileDefinition& d : group) {
            if (!d.tile) continue;
            switch (d.channel) {
                case TextureChannel::Red: redLookup[d.tile] = d; break;
                case TextureChannel::Green: greenLookup[d.tile] = d; break;
                case TextureChannel::Blue: blueLookup[d.tile] = d; break;
                case TextureChannel::Alpha: alphaLookup[d.tile] = d; break;
                default: break;
            }
        }
}

// Tells two empty cases apart: no layer at all gives nullopt, while layers without tiles give a
// box of size zero. GeneratePreview warns differently for each.
std::optional<BoundsInt> WorldSaver::GetCombinedBounds(const std::vector<Tilemap*>& tilemaps) {
    bool anyLayer = false, anyCells = false;
    // The limits start inverted so that the first box with tiles replaces them. They must not
    // reach the subtraction at the end, where they would overflow; anyCells sees to that.
    Vector3Int lo{INT_MAX, INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN, INT_MIN};
    for (const Tilemap* layer : tilemaps) {
        if (!layer) continue;
        anyLayer = true;
        // An empty layer's box is the zero box at the origin; counting it would stretch the
        // picture to the origin cell and move every drawn cell.
        if (layer->tileCount() == 0) continue;
        BoundsInt b = layer->cellBounds();
        Vector3Int mn = b.min(), mx = b.max();
        lo = {std::min(lo.x, mn.x), std::min(lo.y, mn.y), std::min(lo.z, mn.z)};
        hi = {std::max(hi.x, mx.x), std::max(hi.y, mx.y), std::max(hi.z, mx.z)};
        anyCells = true;
    }
    if (!anyLayer) return std::nullopt;
    if (!anyCells) return BoundsInt();
    // The upper corner is exclusive, so the difference is the size: x ranges from -2 to 3 and from
    // 1 to 6 unite to a start of -2 and a size of 8.
    return BoundsInt(lo, hi - lo);
}

void WorldSaver::GeneratePreview() {
    std::optional<BoundsInt> combined =
        GetCombinedBounds({redTilemap.get(), greenTilemap.get(), blueTilemap.get(), alphaTilemap.get()});
    if (!combined) {
        Log::Warning("WorldSaver: No valid tilemaps assigned.");
        previewTexture.reset();
        return;
    }
    if (!worldVisuals) {
        Log::Warning("WorldSaver: WorldVisuaLoaderSO is not assigned.");
        previewTexture.reset();
        return;
    }
    BuildLookups();
    const BoundsInt box = *combined;
    // Catches the zero box of layers without tiles before a picture of no size is made.
    if (box.size.x <= 0 || box.size.y <= 0) {
        Log::Warning("WorldSaver: Tilemaps have no valid bounds.");
        previewTexture.reset();
        return;
    }
    Picture picture;
    picture.width = box.size.x;
    picture.height = box.size.y;
    // The cast comes first so that the product is computed in size_t and not in int.
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    const uint8_t background[4] = {ToByte(backgroundColor.r), ToByte(backgroundColor.g), ToByte(backgroundColor.b),
                                   ToByte(backgroundColor.a)};
    // The whole pixel is filled, because a tile later writes only its own channel. A cell with
    // just a red tile keeps the background's green, blue and alpha.
    for (size_t i = 0; i < picture.pixels.size(); i += 4) std::copy(background, background + 4, &picture.pixels[i]);
    // Has to come before the drawing calls, since DrawCellToChannel writes through previewTexture
    // and does nothing while it is empty.
    previewTexture = std::move(picture);
    DrawTilemapToChannel(redTilemap.get(), box, TextureChannel::Red, redLookup);
    DrawTilemapToChannel(greenTilemap.get(), box, TextureChannel::Green, greenLookup);
    DrawTilemapToChannel(blueTilemap.get(), box, TextureChannel::Blue, blueLookup);
    DrawTilemapToChannel(alphaTilemap.get(), box, TextureChannel::Alpha, alphaLookup);
}

void WorldSaver::DrawTilemapToChannel(const Tilemap* tilemap, const BoundsInt& box, TextureChannel channel,
                                      const std::unordered_map<const MapTile*, ColorTileDefinition>& lookup) {
    if (!tilemap || lookup.empty()) return;
    // Every tile of the layer lies inside the combined box; the walk goes x fastest, then y, then z,
    // as a walk over the box would.
    tilemap->ForEachTile([&](Vector3Int cell, const Tile* tile) {
        // Tiles of another class, and map tiles without a definition in this channel, leave the
        // background byte in place.
        const auto* mapTile = dynamic_cast<const MapTile*>(tile);
        if (!mapTile) return;
        auto it = lookup.find(mapTile);
        if (it == lookup.end()) return;
        // The value goes through a 0 to 1 float and is rounded back in ToByte, so 200 returns as
        // 200. The picture has no depth: tiles that share x and y write the same byte, and the
        // last one visited stays.
        DrawCellToChannel(cell, box, channel, std::clamp(it->second.value, 0, 255) / 255.0f);
    });
}

void WorldSaver::DrawCellToChannel(Vector3Int cell, const BoundsInt& box, TextureChannel channel, float value) {
    if (!previewTexture) return;
    // Cells may be negative, pixels not: cell x -3 in a box that starts at -5 is column 2.
    int x = cell.x - box.xMin(), y = cell.y - box.yMin();
    // The enum's numbers double as byte offsets within a pixel, so they must keep the order red,
    // green, blue, alpha.
    int c = static_cast<int>(channel);
    if (x < 0 || y < 0 || x >= previewTexture->width || y >= previewTexture->height || c < 0 || c > 3) return;
    previewTexture->pixels[(static_cast<size_t>(y) * previewTexture->width + x) * 4 + c] = ToByte(value);
}

void WorldSaver::SavePreviewAsPng() {
    if (!previewTexture) {
        Log::Warning("WorldSaver: Preview texture is null. GeneratePreview() first.");
        return;
    }
    std::string file = IsBlank(saveFileName) ? std::string("world_preview.png") : saveFileName;
    // The length is tested first, since for a shorter name the subtraction would wrap round.
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
    std::string folder = Files::Join(Files::DataFolder(), saveFolderName);
    if (!Files::DirectoryExists(folder) && !Files::CreateFolder(folder)) {
        Log::Error("WorldSaver: cannot make the folder " + folder);
        return;
    }
    std::string path = Files::Join(folder, file);
    if (!Assets::SavePicturePng(*previewTexture, path)) return;
    Log::Info("WorldSaver: Preview saved to " + path);
}

}  // namespace vask
