// The battlefield ground: settings validation, noise determinism, bands, smoothing, small regions,
// painting into the battle layer and the preview pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "battle/BattlefieldTerrainGenerator.h"
#include "battle/BattlefieldTerrainPipeline.h"
#include "battle/DebugTerrainGenerator.h"
#include "map/TilemapToSpriteShapeGenerator.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tile.h"
#include "engine/tiles/Tilemap.h"

namespace vask {
namespace {

namespace P = BattlefieldTerrainPipeline;

// A map from rows written top row first, one digit per cell.
TerrainMap MapOf(const std::vector<std::string>& rowsTopFirst) {
    // The last string becomes y = 0, so a map in a test reads as it lies on the field. {"3311",
    // "3001", "1111"} gives a 4 x 3 map with 3 at (0, 2) and 0 at (1, 1). The width comes from the
    // first row, so there must be at least one row and none may be shorter than it.
    int h = static_cast<int>(rowsTopFirst.size()), w = static_cast<int>(rowsTopFirst[0].size());
    TerrainMap map(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) map.At(x, y) = rowsTopFirst[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] - '0';
    return map;
}

int CountOf(const TerrainMap& map, int band) {
    int n = 0;
    for (int v : map.values) n += v == band;
    return n;
}

// A ground small enough to generate many times in a test. Fields not set here keep their defaults.
// The generator tests rely on the 48 x 32 size: their tile origin is minus half of it.
BattlefieldTerrainSettings SmallSettings(int seed) {
    BattlefieldTerrainSettings s;
    s.width = 48;
    s.height = 32;
    s.seed = seed;
    s.scale = 12;
    s.warpScale = 10;
    s.warpStrength = 4;
    s.Validate();
    return s;
}

// Puts nearly every field outside its limits at once, then looks at each after Validate. Sizes,
// scales and counts are raised to their lowest allowed value, while persistence, offset and seed
// may be negative and come through unchanged.
TEST(BattlefieldTerrainSettingsTest, ValidationRaisesLimitsAndOrdersTheBands) {
    BattlefieldTerrainSettings s;
    s.width = 0;
    s.height = -3;
    s.scale = 0;
    s.octaves = 0;
    s.lacunarity = 0.5f;
    s.warpScale = -1;
    s.warpStrength = -2;
    s.blurPasses = -1;
    s.majorityPasses = -1;
    s.minRegionSize = 0;
    s.persistence = -0.5f;
    s.offset = {-3, 4};
    s.seed = -7;
    // The bands are given out of order on purpose. Validate sorts them by upper limit, to 0.2,
    // 0.3, 0.6 and 1.4, and the last limit then comes down to 1.
    s.terrainBands = {{"High", 1.4f}, {"Low", 0.6f}, {"Mid", 0.2f}, {"Dip", 0.3f}};
    s.Validate();

    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.height, 1);
    EXPECT_FLOAT_EQ(s.scale, 0.0001f);
    EXPECT_EQ(s.octaves, 1);
    EXPECT_FLOAT_EQ(s.lacunarity, 1);
    EXPECT_FLOAT_EQ(s.warpScale, 0.0001f);
    EXPECT_FLOAT_EQ(s.warpStrength, 0);
    EXPECT_EQ(s.blurPasses, 0);
    EXPECT_EQ(s.majorityPasses, 0);
    EXPECT_EQ(s.minRegionSize, 1);
    // Left as they are.
    EXPECT_FLOAT_EQ(s.persistence, -0.5f);
    EXPECT_FLOAT_EQ(s.offset.x, -3);
    EXPECT_EQ(s.seed, -7);

    ASSERT_EQ(s.terrainBands.size(), 4u);
    // The names are compared as well as the limits, to show that whole bands moved and not just
    // their numbers.
    std::vector<std::string> names;
    for (const auto& b : s.terrainBands) names.push_back(b.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Mid", "Dip", "Low", "High"}));
    EXPECT_FLOAT_EQ(s.terrainBands[0].maxValue, 0.2f);
    EXPECT_FLOAT_EQ(s.terrainBands[1].maxValue, 0.3f);
    EXPECT_FLOAT_EQ(s.terrainBands[2].maxValue, 0.6f);
    EXPECT_FLOAT_EQ(s.terrainBands[3].maxValue, 1.0f);

    // The last band has to reach 1, or noise above its limit would belong to no band: B goes from
    // 0.4 up to 1. A negative limit is raised to 0.
    BattlefieldTerrainSettings lowLast;
    lowLast.terrainBands = {{"A", -0.5f}, {"B", 0.4f}};
    lowLast.Validate();
    EXPECT_FLOAT_EQ(lowLast.terrainBands[0].maxValue, 0);
    EXPECT_FLOAT_EQ(lowLast.terrainBands[1].maxValue, 1);

    // An empty list gets one band that covers the whole range, so that validated settings can
    // classify any noise value.
    BattlefieldTerrainSettings none;
    none.terrainBands.clear();
    none.Validate();
    ASSERT_EQ(none.terrainBands.size(), 1u);
    EXPECT_EQ(none.terrainBands[0].name, "Default");
    EXPECT_FLOAT_EQ(none.terrainBands[0].maxValue, 1);
    EXPECT_EQ(none.terrainBands[0].previewColor, (Color{0, 1, 0, 1}));
}

// Generates twice from the same settings into separate outputs and compares all three stages: raw
// noise, blurred noise and band map. A difference in an early stage could vanish in the later
// ones, so the map alone would not be enough.
TEST(BattlefieldTerrainPipelineTest, SameSettingsAndSeedGiveTheSameGround) {
    BattlefieldTerrainSettings s = SmallSettings(4242);
    FloatField raw1, blurred1, raw2, blurred2;
    TerrainMap map1, map2;
    P::Generate(s, raw1, blurred1, map1);
    P::Generate(s, raw2, blurred2, map2);
    EXPECT_EQ(raw1, raw2);
    EXPECT_EQ(blurred1, blurred2);
    EXPECT_EQ(map1, map2);
    ASSERT_EQ(map1.width, 48);
    ASSERT_EQ(map1.height, 32);

    // Normalised: the extremes reach 0 and 1; the ground holds more than one band.
    auto [lo, hi] = std::minmax_element(raw1.values.begin(), raw1.values.end());
    EXPECT_FLOAT_EQ(*lo, 0);
    EXPECT_FLOAT_EQ(*hi, 1);
    // Together with the next line this shows a mixed ground: some cells lie in the middle band and
    // some in the lowest or highest.
    EXPECT_GT(CountOf(map1, 0) + CountOf(map1, 2), 0);
    EXPECT_GT(CountOf(map1, 1), 0);

    // Another seed, other ground; a huge seed stays well-formed.
    for (int seed : {4243, -2147483647 - 1, 2147483646}) {
        // The list of seeds includes the lowest int, written as a subtraction because 2147483648
        // does not fit an int before the minus sign is applied. Such seeds would show an overflow
        // in the seed arithmetic as noise out of range.
        FloatField raw3, blurred3;
        TerrainMap map3;
        BattlefieldTerrainSettings other = SmallSettings(seed);
        P::Generate(other, raw3, blurred3, map3);
        EXPECT_NE(raw3, raw1) << seed;
        // NaN fails this check too, since every comparison with it is false.
        for (float v : raw3.values) ASSERT_TRUE(v >= 0 && v <= 1) << seed;
    }
}

// With one cell the lowest and highest noise are the same, so normalising by their difference
// would divide by zero. The field is set to 0.5 instead, which lies between the default limits
// 0.35 and 0.7 and so falls in the middle band.
TEST(BattlefieldTerrainPipelineTest, AFlatFieldIsHalfEverywhereAndFallsInGrass) {
    BattlefieldTerrainSettings s;
    s.width = 1;
    s.height = 1;
    s.Validate();
    FloatField raw, blurred;
    TerrainMap map;
    P::Generate(s, raw, blurred, map);
    EXPECT_FLOAT_EQ(raw.At(0, 0), 0.5f);
    EXPECT_EQ(s.terrainBands[static_cast<size_t>(map.At(0, 0))].name, "Grass");
}

TEST(BattlefieldTerrainPipelineTest, BandThresholds) {
    // An upper limit belongs to its own band: 0.35 is still band 0, and the next value above it is
    // band 1. Values below 0 fall in the first band and values above 1 in the last, so a number
    // out of range still gets a valid index.
    auto bands = BattlefieldTerrainSettings::DefaultBands();
    struct Case {
        float value;
        int band;
    } cases[] = {{0, 0}, {0.35f, 0}, {0.3500001f, 1}, {0.7f, 1}, {0.70001f, 2}, {1.0f, 2}, {1.5f, 2}, {-1, 0}};
    for (const Case& c : cases) EXPECT_EQ(P::GetBandIndex(c.value, bands), c.band) << c.value;
    // With no bands there is no valid index, and the answer is -1. Callers must not use it to
    // index the list.
    EXPECT_EQ(P::GetBandIndex(0.5f, {}), -1);
}

TEST(BattlefieldTerrainPipelineTest, BlurAveragesOnlyCellsInsideTheGrid) {
    // 36 divides evenly by 4, 6 and 9, the number of cells a corner, an edge and a middle cell
    // average over, so each expected value is a whole number.
    FloatField f(3, 3, 0);
    f.At(0, 0) = 36;
    FloatField once = P::BlurField(f, 1);
    EXPECT_FLOAT_EQ(once.At(0, 0), 9);   // corner: 4 cells
    EXPECT_FLOAT_EQ(once.At(1, 0), 6);   // edge: 6 cells
    EXPECT_FLOAT_EQ(once.At(1, 1), 4);   // middle: 9 cells
    EXPECT_FLOAT_EQ(once.At(2, 2), 0);
    EXPECT_FLOAT_EQ(f.At(0, 0), 36);     // the input stays
    FloatField twice = P::BlurField(f, 2);
    // The second pass reads the result of the first: the corner averages 9, 6, 6 and 4, which is
    // 25 / 4 = 6.25.
    EXPECT_FLOAT_EQ(twice.At(0, 0), (9 + 6 + 6 + 4) / 4.0f);
}

TEST(BattlefieldTerrainPipelineTest, MajoritySmoothing) {
    // A single dirt cell inside grass is voted away.
    TerrainMap lone = MapOf({"111", "101", "111"});
    // The cell votes for itself once and is outvoted either way: 8 to 1 with diagonal neighbours,
    // 4 to 1 without them.
    EXPECT_EQ(CountOf(P::MajoritySmooth(lone, 3, 1, true), 0), 0);
    EXPECT_EQ(CountOf(P::MajoritySmooth(lone, 3, 1, false), 0), 0);

    // Four-neighbourhood of the centre: itself 2, up 1, down 1, left 2, right 0: 1 and 2 tie at two,
    // the lower band wins.
    TerrainMap tie = MapOf({"010", "220", "010"});
    EXPECT_EQ(P::MajoritySmooth(tie, 3, 1, false).At(1, 1), 1);

    // Values outside the bands are not counted; no bands keeps every value.
    TerrainMap odd = MapOf({"999", "929", "999"});
    // With three bands a 9 is no valid vote, so the centre's own 2 is the only one counted and it
    // wins.
    EXPECT_EQ(P::MajoritySmooth(odd, 3, 1, true).At(1, 1), 2);
    EXPECT_EQ(P::MajoritySmooth(lone, 0, 1, true), lone);
}

TEST(BattlefieldTerrainPipelineTest, SmallRegionsMergeIntoTheirMostTouchedNeighbour) {
    // Eleven cells of band 0 in a row of a band-1 field merge; twelve stay.
    for (int length : {11, 12}) {
        // The field is 14 wide, so even the row of twelve, from x = 1 to 12, has band 1 on all
        // sides. Its length alone then decides whether it is merged.
        TerrainMap map(14, 3, 1);
        for (int x = 1; x <= length; ++x) map.At(x, 1) = 0;
        TerrainMap out = P::RemoveSmallRegions(map, 12, true);
        // The minimum size itself is large enough: a region goes only when it has fewer cells than
        // that.
        EXPECT_EQ(CountOf(out, 0), length == 11 ? 0 : 12) << length;
        EXPECT_EQ(CountOf(map, 0), length);  // the input stays
    }

    // One band everywhere: nothing to merge into.
    TerrainMap flat(4, 4, 2);
    // The region of 16 cells is below the minimum of 100, but it has no neighbour to take a value
    // from and is left as it is.
    EXPECT_EQ(P::RemoveSmallRegions(flat, 100, true), flat);

    // The 2-cell region touches band 1 more often than band 3, so it becomes 1.
    TerrainMap mixed = MapOf({"3311", "3001", "1111"});
    // Counted over the four sides of both cells, the region meets band 1 four times and band 3
    // twice.
    EXPECT_EQ(P::RemoveSmallRegions(mixed, 3, false).At(1, 1), 1);

    // Diagonal cells join one region only with diagonal connectivity.
    TerrainMap diagonal = MapOf({"100", "010", "001"});
    // The three cells of band 1 meet only at their corners. Joined diagonally they are one region
    // of 3, which is kept; otherwise they are three regions of 1, and each merges into band 0.
    TerrainMap joined = P::RemoveSmallRegions(diagonal, 3, true);
    EXPECT_EQ(CountOf(joined, 1), 3);
    EXPECT_EQ(CountOf(P::RemoveSmallRegions(diagonal, 3, false), 1), 0);
}

TEST(BattlefieldTerrainPipelineTest, PreviewsShowTheNoiseAndTheBandColours) {
    FloatField f(2, 1);
    f.At(0, 0) = 0;
    f.At(1, 0) = 1;
    auto grey = P::CreateFloatPreview(f);
    ASSERT_TRUE(grey);
    // The top byte is alpha, so noise 0 is opaque black and noise 1 opaque white.
    EXPECT_EQ(grey->GetPixel32(0, 0), 0xff000000u);
    EXPECT_EQ(grey->GetPixel32(1, 0), 0xffffffffu);
    // Point filtering keeps each cell a hard-edged square when the small picture is enlarged.
    EXPECT_EQ(grey->filterMode(), FilterMode::Point);

    TerrainMap map(3, 1);
    // The default list has three bands, so 2 is the last valid index and 7 has no colour of its
    // own.
    map.values = {0, 2, 7};
    auto bands = BattlefieldTerrainSettings::DefaultBands();
    auto colours = P::CreateTerrainPreview(map, bands);
    EXPECT_EQ(colours->GetPixel32(2, 0), 0xffff00ffu);  // unknown band: magenta
    Color dry = colours->GetPixel(1, 0);
    // A colour channel is stored in 8 bits, in steps of about 0.004, so the read value is compared
    // with a tolerance.
    EXPECT_NEAR(dry.r, 0.76f, 0.01f);
    EXPECT_NEAR(dry.g, 0.73f, 0.01f);
}

// A generator wired by hand to small settings, two tiles and an empty layer. The fixture owns the
// settings and tiles, and the generator only points to them, so a test that changes the settings
// member changes what the generator uses.
class BattlefieldTerrainGeneratorTest : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        settings = SmallSettings(99);
        settings.terrainBands[0].tile = &dirt;
        settings.terrainBands[1].tile = nullptr;  // grass leaves its cells empty
        settings.terrainBands[2].tile = &dry;
        Grid* grid = GameObject::Create("Battle Grid")->AddComponent<Grid>();
        layer = grid->CreateLayer("Battle Terrain");
        generator = GameObject::Create("Terrain")->AddComponent<BattlefieldTerrainGenerator>();
        generator->settings = &settings;
        generator->targetTilemap = layer;
        // Minus half the ground's size, so it is centred on the grid: map cell (0, 0) is painted
        // at (-24, -16) and the last one, (47, 31), at (23, 15).
        generator->tileOrigin = {-24, -16, 0};
    }
    Tile dirt{"dirt"}, dry{"dry"}, stray{"stray"};
    BattlefieldTerrainSettings settings;
    Tilemap* layer = nullptr;
    BattlefieldTerrainGenerator* generator = nullptr;
};

TEST_F(BattlefieldTerrainGeneratorTest, PaintsEachBandsTileFromTheOriginAndLeavesTilelessBandsEmpty) {
    // This cell lies far outside the painted area, so painting over it cannot remove the tile;
    // only clearing the whole layer can.
    layer->SetTile({100, 100, 0}, &stray);
    generator->GenerateAndPaint();
    ASSERT_TRUE(generator->HasGeneratedData());
    EXPECT_FALSE(layer->HasTile({100, 100, 0}));  // cleared before painting

    const TerrainMap& map = generator->terrainMap;
    int painted = 0;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x) {
            // Band 1 has no tile, so its cells must read as null rather than keep an old tile.
            const Tile* expected = map.At(x, y) == 0 ? &dirt : map.At(x, y) == 2 ? &dry : nullptr;
            ASSERT_EQ(layer->GetTile({x - 24, y - 16, 0}), expected) << x << "," << y;
            painted += expected != nullptr;
        }
    // The loop looked only inside the map; equal totals show that nothing was painted beyond it.
    EXPECT_EQ(layer->tileCount(), painted);
    EXPECT_GT(painted, 0);
    // Fewer tiles than cells means that the tileless band really occurred in this ground, so the
    // null case above was tested.
    EXPECT_LT(painted, map.width * map.height);
    EXPECT_TRUE(generator->RawPreviewTexture());
    EXPECT_TRUE(generator->BlurredPreviewTexture());
    ASSERT_TRUE(generator->TerrainPreviewTexture());
    EXPECT_EQ(generator->TerrainPreviewTexture()->width(), 48);

    generator->ClearTilemap();
    EXPECT_EQ(layer->tileCount(), 0);
}

// Takes away one requirement after another and expects a message each time. The map kept from the
// one good generation must be unchanged at the end, so a refusal has to come before any stored
// data is touched.
TEST_F(BattlefieldTerrainGeneratorTest, RefusalsLogAndKeepThePreviousGround) {
    LogCapture log;
    generator->PaintFromLastGeneratedData();
    EXPECT_TRUE(log.Contains("No generated terrain data found. Generate first.", LogLevel::Warning));

    // From here on there is data to paint, so the next refusal can only be about the missing
    // tilemap.
    generator->GeneratePreviewOnly();
    TerrainMap before = generator->terrainMap;
    generator->targetTilemap = nullptr;
    generator->PaintFromLastGeneratedData();
    EXPECT_TRUE(log.Contains("No target Tilemap assigned.", LogLevel::Warning));

    // The generator points to this same settings object, so it sees the empty list at once.
    // Validate would have added a band, but it is not called on the settings here.
    settings.terrainBands.clear();
    generator->GeneratePreviewOnly();
    EXPECT_TRUE(log.Contains("BattlefieldTerrainGenerator: Settings contain no terrain bands.", LogLevel::Error));
    generator->settings = nullptr;
    generator->GeneratePreviewOnly();
    // Drawing a seed needs the settings too, because that is where the seed is stored; without
    // them the call must return without using the null pointer.
    generator->GenerateSeed();
    EXPECT_TRUE(log.Contains("BattlefieldTerrainGenerator: No settings asset assigned.", LogLevel::Error));
    EXPECT_EQ(generator->terrainMap, before);
}

TEST_F(BattlefieldTerrainGeneratorTest, EachSeedGivesOtherGroundAndTheSeedStaysInTheSettings) {
    generator->GenerateSeed();
    int first = settings.seed;
    generator->GeneratePreviewOnly();
    // Copied, because the next generation overwrites the generator's field.
    FloatField firstNoise = generator->rawNoise;
    generator->GenerateSeed();
    EXPECT_NE(settings.seed, first);
    generator->GeneratePreviewOnly();
    EXPECT_NE(generator->rawNoise, firstNoise);

    // With the switch off, a rebuild drops the textures already made instead of leaving old
    // pictures of another ground.
    generator->buildDebugTextures = false;
    generator->RebuildPreviewTextures();
    EXPECT_FALSE(generator->RawPreviewTexture());
    EXPECT_FALSE(generator->TerrainPreviewTexture());
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

// Adds the shape generator and the cycle runner to the terrain object of the base fixture. No
// smoother is assigned, which the tests use as a step that is sure to fail.
class DebugTerrainGeneratorTest : public BattlefieldTerrainGeneratorTest {
protected:
    void SetUp() override {
        BattlefieldTerrainGeneratorTest::SetUp();
        shapes = generator->gameObject()->AddComponent<TilemapToSpriteShapeGenerator>();
        // Shapes are then made only when a test or a cycle asks for them, not by the component
        // starting up.
        shapes->generateOnStart = false;
        shapes->tilemap = layer;
        debug = generator->gameObject()->AddComponent<DebugTerrainGenerator>();
        debug->battlefieldTerrainGenerator = generator;
        debug->tilemapToSpriteShapeGenerator = shapes;
    }
    TilemapToSpriteShapeGenerator* shapes = nullptr;
    DebugTerrainGenerator* debug = nullptr;
};

// A cycle has five steps and each frame runs one, so two cycles take ten. The test counts frames
// to place each step: clearing happens inside the call, the seed comes on frame 1, the ground on
// frame 2, and the smoother fails on frames 4 and 9. A failed step is recorded and the run goes
// on.
TEST_F(DebugTerrainGeneratorTest, TwoCyclesRunTenStepsOnTenFramesAndRecordEachFailure) {
    // Without a smoother the last step of each cycle fails; without a profile the shapes only warn.
    debug->generationCycles = 2;
    int seed = settings.seed;
    debug->RunGenerationCycles();
    EXPECT_TRUE(debug->IsRunning());
    EXPECT_EQ(settings.seed, seed);  // step 0 (clear) ran at once, the seed comes next frame
    Frames(1);
    EXPECT_NE(settings.seed, seed);
    EXPECT_FALSE(generator->HasGeneratedData());
    Frames(1);
    EXPECT_TRUE(generator->HasGeneratedData());
    // Frames 3 and 4 bring the first cycle to its last step, the smoother.
    Frames(2);
    ASSERT_EQ(debug->BuggedStrings().size(), 1u);
    EXPECT_EQ(debug->BuggedStrings()[0], "Cycle 1: SpriteShapeSmoother failed - SpriteShapeSmoother reference is missing.");
    // Frames 5 to 8 run the second cycle up to its shapes, so no further failure may appear yet.
    Frames(4);
    EXPECT_EQ(debug->BuggedStrings().size(), 1u);
    EXPECT_TRUE(debug->IsRunning());
    Frames(1);
    ASSERT_EQ(debug->BuggedStrings().size(), 2u);
    EXPECT_EQ(debug->BuggedStrings()[1], "Cycle 2: SpriteShapeSmoother failed - SpriteShapeSmoother reference is missing.");
    // The last step has run, but the runner needs a little longer to notice that no step is left.
    Frames(2);
    EXPECT_FALSE(debug->IsRunning());
}

TEST_F(DebugTerrainGeneratorTest, MissingReferencesAndNoCyclesStopAtOnce) {
    struct Case {
        const char* name;
        int cycles;
        bool terrain, shapes;
        std::vector<std::string> lines;
    } cases[] = {
        {"no cycles", 0, true, true, {"Generation cycles must be at least 1."}},
        {"no terrain", 1, false, true, {"BattlefieldTerrainGenerator reference is missing."}},
        {"neither", 1, false, false,
         {"BattlefieldTerrainGenerator reference is missing.", "TilemapToSpriteShapeGenerator reference is missing."}},
    };
    // One runner serves all cases and the whole list is compared, so each call has to clear the
    // messages of the one before. The last case expects two lines: all references are checked
    // before the run is given up, not just the first missing one.
    for (const Case& c : cases) {
        debug->generationCycles = c.cycles;
        debug->battlefieldTerrainGenerator = c.terrain ? generator : nullptr;
        debug->tilemapToSpriteShapeGenerator = c.shapes ? shapes : nullptr;
        debug->RunGenerationCycles();
        EXPECT_EQ(debug->BuggedStrings(), c.lines) << c.name;
        EXPECT_FALSE(debug->IsRunning()) << c.name;
    }
}

}  // namespace
}  // namespace vask
