// The world loader on small pictures: cells around the origin, the value table's rules, colour
// types, set-up and decode failures that keep the old map, layer creation and the authoring path.
#include <gtest/gtest.h>

#include "MapTestSupport.h"
#include "campaign/WorldDefinitionSO.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask {
namespace {

using test::EncodePng;

// RGBA pixels given bottom row first, as the map counts rows, encoded as a PNG.
std::vector<uint8_t> RgbaPng(int width, int height, const std::vector<std::array<uint8_t, 4>>& bottomRowFirst) {
    std::vector<uint8_t> top;
    // PNG data holds its top row first, so the rows are written from the last to the first. Tests
    // can then index pixels in map order, with y growing upwards.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const auto& p = bottomRowFirst[static_cast<size_t>(y) * width + x];
            top.insert(top.end(), p.begin(), p.end());
        }
    // Colour type 6 is RGBA, four samples for each pixel.
    return EncodePng(width, height, 6, top);
}

std::vector<uint8_t> FilledPng(int width, int height, std::array<uint8_t, 4> pixel) {
    return RgbaPng(width, height, std::vector<std::array<uint8_t, 4>>(static_cast<size_t>(width) * height, pixel));
}

class WorldLoaderTest : public test::MapLoaderTest {};

// The channels are independent: each value is looked up in its own channel's table and placed in
// its own layer. Alpha is such a value too, not transparency, so pixel (2, 1) places land although
// its alpha is 0.
TEST_F(WorldLoaderTest, EachChannelFillsItsLayerAroundTheOrigin) {
    // Fifteen pixels for 5 x 3, indexed as y * 5 + x: index 14 is pixel (4, 2) and index 7 is
    // pixel (2, 1).
    std::vector<std::array<uint8_t, 4>> px(15, {0, 0, 0, 0});
    px[0] = {10, 20, 30, 40};    // pixel (0, 0): a tile in every layer
    px[14] = {10, 0, 0, 255};    // pixel (4, 2): land with a lake
    px[7] = {10, 99, 0, 0};      // pixel (2, 1): a green value with no tile
    LogCapture log;
    WorldLoadResult result = loader->BuildWorldFromPngBytes(RgbaPng(5, 3, px), "test picture");
    ASSERT_TRUE(result.Success);
    EXPECT_EQ(result.Message, "World loaded from test picture");
    EXPECT_TRUE(log.Contains("WorldLoader: World loaded from test picture", LogLevel::Info));

    // A 5 x 3 picture around cell (0, 0) covers x -2..2 and y -1..1; row 0 is the bottom row.
    BoundsInt box;
    // The lower corner is the origin minus half the size in whole numbers, 5 / 2 = 2 and 3 / 2 =
    // 1. Pixel (4, 2) therefore lands in cell (2, 1), and pixel (2, 1) in cell (0, 0).
    ASSERT_TRUE(loader->TryGetLoadedCellBounds(box));
    EXPECT_EQ(box, BoundsInt(-2, -1, 0, 5, 3, 1));
    EXPECT_EQ(At(0, -2, -1), &land);
    EXPECT_EQ(At(1, -2, -1), &forest);
    EXPECT_EQ(At(2, -2, -1), &hill);
    EXPECT_EQ(At(3, -2, -1), &river);
    EXPECT_EQ(At(0, 2, 1), &land);
    EXPECT_EQ(At(3, 2, 1), &lake);
    EXPECT_EQ(At(0, 0, 0), &land);
    EXPECT_EQ(At(1, 0, 0), nullptr);  // only the layer without a tile for the value stays empty
    // Pixel (1, 0) is zero in all four channels and leaves its cell empty in every layer.
    for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(At(channel, -1, -1), nullptr);
    // Red 10 occurs in three pixels, green 20 and blue 30 in one each. The alpha layer has two
    // tiles, the river for 40 and the lake for 255.
    EXPECT_EQ(Layer(0)->tileCount(), 3);
    EXPECT_EQ(Layer(1)->tileCount(), 1);
    EXPECT_EQ(Layer(2)->tileCount(), 1);
    EXPECT_EQ(Layer(3)->tileCount(), 2);
}

TEST_F(WorldLoaderTest, OriginArithmetic) {
    struct Case { int width, height; Vector3Int origin; BoundsInt expected; };
    // Halves are rounded down before they are subtracted: 6 x 7 around (10, -4) starts at (10 - 3,
    // -4 - 3) = (7, -7). An even size has one cell more on the negative side, so width 4 covers x
    // -2..1. The z of the origin is passed through unchanged.
    for (const Case& c : {Case{5, 3, {0, 0, 0}, {-2, -1, 0, 5, 3, 1}}, Case{4, 2, {0, 0, 0}, {-2, -1, 0, 4, 2, 1}},
                          Case{1, 1, {7, -3, 2}, {7, -3, 2, 1, 1, 1}}, Case{6, 7, {10, -4, -1}, {7, -7, -1, 6, 7, 1}}}) {
        loader->originOffset = c.origin;
        ASSERT_TRUE(loader->BuildWorldFromPngBytes(FilledPng(c.width, c.height, {10, 0, 0, 0}), "p").Success);
        BoundsInt box;
        ASSERT_TRUE(loader->TryGetLoadedCellBounds(box));
        EXPECT_EQ(box, c.expected) << c.width << "x" << c.height;
        // One loader serves all the cases, so exact layer bounds also show that the tiles of the
        // preceding, differently placed picture were cleared.
        EXPECT_EQ(Layer(0)->cellBounds(), c.expected);  // every pixel placed land, and nothing else stayed
        EXPECT_EQ(Layer(0)->tileCount(), c.width * c.height);
    }
}

// Values are clamped to 0..255 when the table is read, and the last usable entry for a value wins.
// Zero may be stored but is skipped at placement, so it always means an empty cell.
TEST_F(WorldLoaderTest, ValueTableRules) {
    WorldVisuaLoaderSO table{{
        {{TextureChannel::Red, 300, &hill},  // stored under 255
         {TextureChannel::Red, -4, &forest},  // stored under 0, which never places
         {TextureChannel::Green, 20, &forest},
         {TextureChannel::Green, 20, &hill},  // a later definition replaces an earlier one
         {TextureChannel::Blue, 30, nullptr},  // no tile: skipped
         {static_cast<TextureChannel>(7), 50, &land}},  // not a channel: ignored
        {},
    }};
    loader->worldVisuals = &table;
    // Called directly so that the lookups can be inspected before a picture is loaded.
    loader->BuildLookups();
    EXPECT_EQ(loader->redLookup, (std::unordered_map<int, const MapTile*>{{255, &hill}, {0, &forest}}));
    EXPECT_EQ(loader->greenLookup, (std::unordered_map<int, const MapTile*>{{20, &hill}}));
    EXPECT_TRUE(loader->blueLookup.empty());
    EXPECT_TRUE(loader->alphaLookup.empty());

    // The first pixel lands at x = -1 and the second at x = 0. Blue 30 and alpha 50 find nothing,
    // since one entry has no tile and the other names no channel; red 0 places nothing although
    // the lookup holds the forest under 0.
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(RgbaPng(2, 1, {{255, 20, 30, 50}, {0, 0, 0, 0}}), "p").Success);
    EXPECT_EQ(At(0, -1, 0), &hill);
    EXPECT_EQ(At(0, 0, 0), nullptr);
    EXPECT_EQ(At(1, -1, 0), &hill);
    EXPECT_EQ(At(2, -1, 0), nullptr);
    EXPECT_EQ(Layer(3)->tileCount(), 0);
}

// Whatever the PNG stores, the lookups work on four 8-bit channels. A grey sample is copied to
// red, green and blue: grey 10 gives land in red, but 10 has no tile in the green or blue table.
TEST_F(WorldLoaderTest, EveryColourTypeDecodesToRgba) {
    struct Case { const char* name; int colorType; std::vector<uint8_t> pixel; const MapTile* expected[4]; };
    const Case cases[] = {
        // Without an alpha channel every pixel has alpha 255, which the table gives the lake.
        {"rgb", 2, {10, 20, 30}, {&land, &forest, &hill, &lake}},
        {"grey", 0, {10}, {&land, nullptr, nullptr, &lake}},
        {"grey and alpha", 4, {10, 40}, {&land, nullptr, nullptr, &river}},
        {"rgba", 6, {0, 20, 0, 0}, {nullptr, &forest, nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(loader->BuildWorldFromPngBytes(EncodePng(1, 1, c.colorType, c.pixel), c.name).Success) << c.name;
        for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(At(channel, 0, 0), c.expected[channel]) << c.name;
    }
    // 16-bit samples keep their high byte; palette entries bring their own alpha.
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(EncodePng(1, 1, 6, {10, 7, 20, 9, 0, 0, 40, 1}, 16), "rgba16").Success);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(At(channel, 0, 0), (std::array<const MapTile*, 4>{&land, &forest, nullptr, &river}[channel]));
    // The pixels are palette indices 1 and 0. Entry 1 has colour (10, 20, 30) with alpha 40, which
    // gives land and river at x = -1; entry 0 is black with alpha 255, so only the lake appears at
    // x = 0.
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(EncodePng(2, 1, 3, {1, 0}, 8, {0, 0, 0, 10, 20, 30}, {255, 40}),
                                               "palette").Success);
    EXPECT_EQ(At(0, -1, 0), &land);
    EXPECT_EQ(At(3, -1, 0), &river);
    EXPECT_EQ(At(3, 0, 0), &lake);
    EXPECT_EQ(At(0, 0, 0), nullptr);
}

// A failed load must leave both the tiles and the reported bounds as they were, so each check has
// to come before the old layers are cleared.
TEST_F(WorldLoaderTest, FailuresKeepThePreviousMap) {
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(FilledPng(3, 3, {10, 20, 0, 0}), "first").Success);
    // This picture differs from the first in size and in channel: if it were loaded by mistake,
    // the blue layer would gain tiles and the bounds would change.
    const std::vector<uint8_t> other = FilledPng(7, 1, {0, 0, 30, 0});
    auto expectUnchanged = [&](const std::string& why) {
        EXPECT_EQ(Layer(0)->tileCount(), 9) << why;
        EXPECT_EQ(Layer(1)->tileCount(), 9) << why;
        EXPECT_EQ(Layer(2)->tileCount(), 0) << why;
        BoundsInt box;
        EXPECT_TRUE(loader->TryGetLoadedCellBounds(box));
        EXPECT_EQ(box, BoundsInt(-1, -1, 0, 3, 3, 1)) << why;
    };
    LogCapture log;

    // The first bytes match the PNG signature and the rest do not, so the data starts plausibly
    // and still fails to decode. The null entry stands for an empty span.
    const std::vector<uint8_t> garbage = {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
    for (const auto* bytes : {&garbage, static_cast<const std::vector<uint8_t>*>(nullptr)}) {
        std::span<const uint8_t> data = bytes ? std::span<const uint8_t>(*bytes) : std::span<const uint8_t>();
        WorldLoadResult r = loader->BuildWorldFromPngBytes(data, "Resources/worlds/broken/world_map");
        EXPECT_FALSE(r.Success);
        // The label given for the bytes is used word for word. The resource path further down is
        // given without its Resources/ prefix, which the loader adds, and that message ends in a
        // full stop.
        EXPECT_EQ(r.Message, "WorldLoader: Failed to load PNG from Resources/worlds/broken/world_map");
        expectUnchanged(bytes ? "garbage" : "no data");
    }

    WorldLoadResult missing = loader->TryLoadResourceWorld("worlds/nowhere/world_map");
    EXPECT_FALSE(missing.Success);
    EXPECT_EQ(missing.Message, "WorldLoader: Failed to load PNG from Resources/worlds/nowhere/world_map.");
    expectUnchanged("missing picture");
    EXPECT_EQ(loader->TryLoadWorld(nullptr).Message, "World is null.");

    // Set-up checks come first, in this order, and change nothing.
    struct Case { bool grid, layerTemplate, visuals; const char* message; };
    // Kept aside because the cases overwrite the loader's template.
    const ObjectTemplate makeLayer = loader->tilemapTemplate;
    // The first case lacks everything and reports the grid, the third lacks two parts and reports
    // the template, which fixes the order of the checks.
    for (const Case& c : {Case{false, false, false, "WorldLoader: Target Grid is not assigned."},
                          Case{false, true, true, "WorldLoader: Target Grid is not assigned."},
                          Case{true, false, false, "WorldLoader: Tilemap Template is not assigned."},
                          Case{true, true, false, "WorldLoader: WorldVisuaLoaderSO is not assigned."}}) {
        loader->targetGrid = c.grid ? grid : nullptr;
        loader->tilemapTemplate = c.layerTemplate ? makeLayer : ObjectTemplate();
        loader->worldVisuals = c.visuals ? &visuals : nullptr;
        EXPECT_EQ(loader->BuildWorldFromPngBytes(other, "other").Message, c.message);
        // The set-up message appears here instead of a load failure, so the checks also come
        // before any picture is looked for.
        EXPECT_EQ(loader->TryLoadWorldFromPng("maps", "other.png").Message, c.message);
        expectUnchanged(c.message);
    }
    // The loader returns its failures; it logs none of them itself.
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find("WorldLoader"), std::string::npos) << line.text;
}

TEST_F(WorldLoaderTest, LayersAreMadeOnceAsChildrenOfTheGrid) {
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(FilledPng(2, 2, {10, 0, 0, 0}), "p").Success);
    // All four layers are made, in channel order, even though this picture has values in red only.
    ASSERT_EQ(grid->transform().childCount(), 4);
    const char* names[] = {"Red Tilemap", "Green Tilemap", "Blue Tilemap", "Alpha Tilemap"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(grid->transform().GetChild(i)->gameObject()->name, names[i]);
        EXPECT_EQ(grid->transform().GetChild(i)->gameObject()->GetComponent<Tilemap>(), Layer(i));
    }
    // Kept to show that the second load refills the same layer object instead of making a new one.
    Tilemap* red = Layer(0);
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(FilledPng(1, 1, {10, 0, 0, 0}), "q").Success);
    EXPECT_EQ(grid->transform().childCount(), 4);
    EXPECT_EQ(Layer(0), red);
    EXPECT_EQ(red->tileCount(), 1);  // the new picture replaced the old tiles

    // A layer destroyed since is made again.
    Object::Destroy(Layer(2)->gameObject());
    // Destruction takes effect at the end of a frame, so one frame must pass before the loader can
    // find the layer gone.
    Frames(1);
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(FilledPng(1, 1, {0, 0, 30, 0}), "r").Success);
    ASSERT_NE(Layer(2), nullptr);
    EXPECT_EQ(At(2, 0, 0), &hill);
}

TEST_F(WorldLoaderTest, ATemplateWithoutALayerIsAnErrorAndItsChannelIsSkipped) {
    loader->greenTilemap = grid->CreateLayer("Scene Green");  // assigned by the scene: kept
    // The copy is a plain object without a Tilemap, so it cannot serve as a layer.
    loader->tilemapTemplate = [](Transform* parent) { return GameObject::Create("Plain Object", parent); };
    LogCapture log;
    WorldLoadResult r = loader->BuildWorldFromPngBytes(FilledPng(2, 1, {10, 20, 30, 40}), "p");
    // A missing layer does not fail the load. Red, blue and alpha each log one error, while green
    // uses the layer it already has and still receives its tiles.
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_TRUE(log.Contains("'Plain Object' has no Tilemap component", LogLevel::Error));
    EXPECT_EQ(Layer(0), nullptr);
    EXPECT_EQ(At(1, 0, 0), &forest);
    Frames(1);
    EXPECT_EQ(grid->transform().childCount(), 1);  // the useless copies are gone
}

TEST_F(WorldLoaderTest, AuthoringPathNamesThePackagedPicture) {
    // A packaged data folder of the test's own.
    const std::string previousRoot = Assets::Root();
    Assets::SetRoot(data.path());
    struct Case { const char* folder; const char* file; const char* resource; };
    // The folder is trimmed of blanks and of slashes of either kind, and the file name loses a
    // final .png in any letter case: w.tar.png becomes w.tar. A blank file name falls back to
    // world_preview. No picture exists in the folder yet, so each failure message shows the path
    // that was built.
    for (const Case& c : {Case{" /maps/ ", "x.PNG", "maps/x"}, Case{"", "", "world_preview"},
                          Case{"a\\", "sub/b", "a/b"}, Case{"/", "w.tar.png", "w.tar"},
                          Case{"GeneratedTextures", "  ", "GeneratedTextures/world_preview"}}) {
        WorldLoadResult r = loader->TryLoadWorldFromPng(c.folder, c.file);
        EXPECT_EQ(r.Message, std::string("WorldLoader: Failed to load PNG from Resources/") + c.resource + ".")
            << c.folder << "|" << c.file;
    }
    {
        LogCapture log;
        // This entry point returns no result, so it reports the failure as a warning. It uses the
        // loader's own folder and file settings.
        loader->LoadWorldFromPng();
        EXPECT_TRUE(log.Contains("WorldLoader: Failed to load PNG from Resources/GeneratedTextures/world_preview.",
                                 LogLevel::Warning));
    }
    ASSERT_TRUE(Files::CreateFolder(data.File("maps")));
    ASSERT_TRUE(Files::WriteBytes(data.File("maps/x.png"), FilledPng(1, 1, {10, 0, 0, 0})));
    // The request says x.PNG but the file is x.png: the extension is removed to form the resource
    // name, so its letter case does not matter.
    WorldLoadResult r = loader->TryLoadWorldFromPng(" /maps/ ", "x.PNG");
    EXPECT_TRUE(r.Success);
    EXPECT_EQ(r.Message, "World loaded from Resources/maps/x");
    EXPECT_EQ(At(0, 0, 0), &land);

    // A world's packaged picture by its definition.
    ASSERT_TRUE(Files::CreateFolder(data.File("worlds/north")));
    ASSERT_TRUE(Files::WriteBytes(data.File("worlds/north/isles.png"), FilledPng(3, 1, {0, 20, 0, 0})));
    WorldDefinitionRuntime north;
    // The resource path is built from the id as the folder and the map file name without its
    // extension, giving worlds/north/isles.
    north.worldId = "north";
    north.mapFileName = "isles.PNG";
    r = loader->TryLoadWorld(&north);
    EXPECT_EQ(r.Message, "World loaded from Resources/worlds/north/isles");
    EXPECT_EQ(Layer(1)->tileCount(), 3);
    Assets::SetRoot(previousRoot);
}

}  // namespace
}  // namespace vask
