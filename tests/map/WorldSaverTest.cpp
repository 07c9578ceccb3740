// The preview writer: the loader's inverse on a picture, its warnings and the file names it saves.
#include <gtest/gtest.h>

#include "MapTestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/math/Random.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "map/WorldSaver.h"

namespace vask {
namespace {

// Fills tilemaps, either by loading an encoded PNG or by setting tiles directly, and checks the
// pixels that come back out of them. GeneratePreview turns the layers and the value table into
// previewTexture, and SavePreviewAsPng then writes that picture under the data folder, so
// generating has to come before saving. MakeSaver ties a saver to the layers and table the loader
// uses, which makes a load followed by a preview a round trip. Preview rows run bottom up while
// the PNG source rows run top down, so the round-trip comparison flips y.
class WorldSaverTest : public test::MapLoaderTest {
protected:
    // Layers 0 to 3 stand in channel order, so a layer put in the wrong slot would come back in
    // another channel. The background colour keeps its default here; a test that needs another one
    // sets it before generating.
    WorldSaver* MakeSaver() {
        WorldSaver* saver = GameObject::Create("World Saver")->AddComponent<WorldSaver>();
        saver->redTilemap = Layer(0);
        saver->greenTilemap = Layer(1);
        saver->blueTilemap = Layer(2);
        saver->alphaTilemap = Layer(3);
        saver->worldVisuals = &visuals;
        return saver;
    }
};

TEST_F(WorldSaverTest, APreviewOfLoadedLayersGivesThePictureBackAndLoadsTheSame) {
    // A picture of table values, zeros and values without a tile; its corners hold land so the
    // layers cover the whole picture.
    const int w = 9, h = 6;
    // Row c holds the values drawn for channel c. The last entries 77, 3, 200 and 9 have no tile
    // in the table, so they must come back as background; alpha has two known values, 40 and 255.
    const uint8_t choices[4][4] = {{0, 10, 10, 77}, {0, 20, 20, 3}, {0, 30, 30, 200}, {0, 40, 255, 9}};
    Random random(3);
    std::vector<uint8_t> top(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < top.size(); ++i) top[i] = choices[i % 4][random.Range(0, 4)];
    // For 9 by 6 these are pixels 0, 8, 45 and 53. Without tiles there, an edge drawn as zeros and
    // unknown values could shrink the layers' bounds and fail the size checks.
    for (int corner : {0, w - 1, (h - 1) * w, h * w - 1}) top[static_cast<size_t>(corner) * 4] = 10;
    // An origin away from zero shows that the preview is laid out from the layers' own bounds, not
    // from cell (0, 0).
    loader->originOffset = {3, -2, 0};
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(test::EncodePng(w, h, 6, top), "p").Success);

    WorldSaver* saver = MakeSaver();
    saver->GeneratePreview();
    ASSERT_TRUE(saver->previewTexture);
    const Picture& preview = *saver->previewTexture;
    ASSERT_EQ(preview.width, w);
    ASSERT_EQ(preview.height, h);
    const std::set<uint8_t> known[4] = {{10}, {20}, {30}, {40, 255}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                // Preview row 0 is compared with source row 5, the bottom one.
                uint8_t source = top[(static_cast<size_t>(h - 1 - y) * w + x) * 4 + c];
                uint8_t expected = known[c].contains(source) ? source : 0;  // the background is clear
                EXPECT_EQ(preview.pixels[(static_cast<size_t>(y) * w + x) * 4 + c], expected)
                    << x << "," << y << " channel " << c;
            }

    LogCapture log;
    saver->SavePreviewAsPng();
    // Neither the folder nor the file name was set on the saver, so this path is made of its
    // defaults.
    const std::string path = Files::Join(Files::DataFolder(), "GeneratedTextures", "world_preview.png");
    EXPECT_TRUE(log.Contains("WorldSaver: Preview saved to " + path, LogLevel::Info));
    auto bytes = Files::ReadBytes(path);
    ASSERT_TRUE(bytes);

    // Loaded again around the same origin, every layer holds the same tiles in the same cells.
    std::vector<std::vector<std::pair<Vector3Int, const Tile*>>> before(4), after(4);
    // The tiles are recorded before the second load, which writes to the same layers.
    for (int c = 0; c < 4; ++c) Layer(c)->ForEachTile([&](Vector3Int cell, const Tile* t) { before[c].push_back({cell, t}); });
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(*bytes, "saved").Success);
    for (int c = 0; c < 4; ++c) Layer(c)->ForEachTile([&](Vector3Int cell, const Tile* t) { after[c].push_back({cell, t}); });
    EXPECT_EQ(before, after);
}

TEST_F(WorldSaverTest, TwoValuesOfOneTileSaveAsTheLaterOne) {
    // Going back from tile to value can give one value per tile. Land is listed for 10 and then
    // 11, so both pixels come back as 11.
    WorldVisuaLoaderSO table{{{{TextureChannel::Red, 10, &land}}, {{TextureChannel::Red, 11, &land}}}};
    loader->worldVisuals = &table;
    ASSERT_TRUE(loader->BuildWorldFromPngBytes(test::EncodePng(2, 1, 6, {10, 0, 0, 0, 11, 0, 0, 0}), "p").Success);
    EXPECT_EQ(At(0, -1, 0), &land);
    EXPECT_EQ(At(0, 0, 0), &land);
    WorldSaver* saver = MakeSaver();
    saver->worldVisuals = &table;
    // No alpha tile was loaded, so the opaque background supplies the 255 in both pixels.
    saver->backgroundColor = Color(0, 0, 0, 1);
    saver->GeneratePreview();
    ASSERT_TRUE(saver->previewTexture);
    EXPECT_EQ(saver->previewTexture->pixels, (std::vector<uint8_t>{11, 0, 0, 255, 11, 0, 0, 255}));
}

TEST_F(WorldSaverTest, EmptyLayersDoNotStretchThePreview) {
    Tilemap* red = grid->CreateLayer("Red");
    Tilemap* alpha = grid->CreateLayer("Alpha");  // assigned but empty
    // Two by three cells far from the origin: joining in an empty layer's bounds at (0, 0) would
    // give 12 by 23 instead.
    red->FillBlock(BoundsInt(10, 20, 0, 2, 3, 1), &land);
    WorldSaver* saver = GameObject::Create("World Saver")->AddComponent<WorldSaver>();
    saver->redTilemap = red;
    saver->alphaTilemap = alpha;
    saver->worldVisuals = &visuals;
    saver->GeneratePreview();
    ASSERT_TRUE(saver->previewTexture);
    EXPECT_EQ(saver->previewTexture->width, 2);
    EXPECT_EQ(saver->previewTexture->height, 3);
    EXPECT_EQ(saver->previewTexture->pixels[0], 10);
}

TEST_F(WorldSaverTest, WarningsLeaveNoPreview) {
    Tilemap* empty = grid->CreateLayer("Empty");
    Tilemap* filled = grid->CreateLayer("Filled");
    filled->SetTile({0, 0, 0}, &land);
    struct Case { Tilemap* layer; bool visuals; const char* warning; };
    for (const Case& c : {Case{nullptr, true, "WorldSaver: No valid tilemaps assigned."},
                          Case{filled, false, "WorldSaver: WorldVisuaLoaderSO is not assigned."},
                          Case{empty, true, "WorldSaver: Tilemaps have no valid bounds."}}) {
        WorldSaver* saver = GameObject::Create("World Saver")->AddComponent<WorldSaver>();
        // A picture left from earlier is planted, so the check below proves that a refused preview
        // also drops the old one.
        saver->previewTexture = Picture{1, 1, {1, 2, 3, 4}};
        saver->blueTilemap = c.layer;
        saver->worldVisuals = c.visuals ? &visuals : nullptr;
        LogCapture log;
        saver->GeneratePreview();
        EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning)) << c.warning;
        EXPECT_FALSE(saver->previewTexture) << c.warning;
        saver->SavePreviewAsPng();
        EXPECT_TRUE(log.Contains("WorldSaver: Preview texture is null. GeneratePreview() first.", LogLevel::Warning));
    }
    // The refused saves must not create the folder either.
    EXPECT_FALSE(Files::DirectoryExists(Files::Join(Files::DataFolder(), "GeneratedTextures")));
}

TEST_F(WorldSaverTest, FileNamesGetTheSuffixUnlessTheyEndInLowerCasePng) {
    Tilemap* red = grid->CreateLayer("Red");
    red->SetTile({0, 0, 0}, &land);
    WorldSaver* saver = GameObject::Create("World Saver")->AddComponent<WorldSaver>();
    saver->redTilemap = red;
    saver->worldVisuals = &visuals;
    saver->saveFolderName = "Out/Maps";
    saver->GeneratePreview();
    struct Case { const char* name; const char* file; };
    // An empty or blank name falls back to the default. The suffix test is case sensitive, so
    // Map.PNG gains a second ending.
    for (const Case& c : {Case{"", "world_preview.png"}, Case{" ", "world_preview.png"}, Case{"map", "map.png"},
                          Case{"map.png", "map.png"}, Case{"Map.PNG", "Map.PNG.png"}}) {
        saver->saveFileName = c.name;
        saver->SavePreviewAsPng();
        std::string path = Files::Join(Files::DataFolder(), "Out/Maps", c.file);
        auto picture = Assets::LoadPictureFile(path);
        ASSERT_TRUE(picture) << c.name;
        // The red value survives although alpha is 0, so saving must keep the colour of fully
        // transparent pixels.
        EXPECT_EQ(picture->pixels, (std::vector<uint8_t>{10, 0, 0, 0}));
    }
}

}  // namespace
}  // namespace vask
