// Each battle's ground: the visuals routine paints fresh bands into the battle layer and turns them
// into shapes, with a new seed every battle.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/BattlefieldTerrainGenerator.h"
#include "battle/BattlefieldTerrainRecord.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/tiles/Tilemap.h"
#include "map/TilemapToSpriteShapeGenerator.h"

namespace vask::test {
namespace {

// Checks the ground at two levels: first the data as loaded from a record, then the layer and
// shapes that a live battle makes from it. A band refers to its tile by name in the record and by
// pointer once loaded, and a band without a tile leaves gaps in the layer. The shape generator
// turns the painted areas between those gaps into separate shapes. A second battle after a
// cancelled one must end with another map.
TEST(BattlefieldTerrainRecordTest, ThePackagedGroundLeavesGrassEmptyBetweenTiledBands) {
    const BattlefieldTerrainData& data = BattlefieldTerrainData::Packaged();
    ASSERT_EQ(data.settings.terrainBands.size(), 3u);
    EXPECT_EQ(data.settings.terrainBands[0].name, "Dirt");
    ASSERT_NE(data.settings.terrainBands[0].tile, nullptr);
    EXPECT_EQ(data.settings.terrainBands[1].tile, nullptr);
    ASSERT_NE(data.settings.terrainBands[2].tile, nullptr);
    EXPECT_EQ(data.tileColorRules.size(), 2u);
    EXPECT_NE(data.shapeProfile, nullptr);
    // The field is centred on the battle map.
    EXPECT_EQ(data.tileOrigin.x, -data.settings.width / 2);
    EXPECT_EQ(data.tileOrigin.y, -data.settings.height / 2);

    BattlefieldTerrainRecord record;
    // The record holds only the tile "Mud", while its bands ask for "Mud" and "Rock". The first is
    // matched to the loaded tile; the second keeps a null tile and leaves a warning, and loading
    // still succeeds.
    record.tiles.push_back({"Mud", Color::White(), {}});
    record.settings.terrainBands = {{"Mud", 0.5f, "Mud", Color::White()}, {"Rock", 1, "Rock", Color::White()}};
    LogCapture log;
    auto made = BattlefieldTerrainData::FromRecord(record);
    EXPECT_EQ(made->settings.terrainBands[0].tile, made->tiles[0].get());
    EXPECT_EQ(made->settings.terrainBands[1].tile, nullptr);
    EXPECT_TRUE(log.Contains("unknown tile \"Rock\"", LogLevel::Warning));
}

TEST_F(BattleTest, EachBattleStartPaintsFreshGroundAndItsShapes) {
    BattlefieldTerrainGenerator* terrain = bm->terrainGen.get();
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(bm->spriteShapeGen.get(), nullptr);
    // Read before the start, because starting the battle replaces the seed in these same settings.
    int seedBefore = terrain->Settings()->seed;
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 5}}), Roster({{UnitClass::Warrior, 5}})));
    // Ground and shapes are made over several frames after the start, so the checks below have to
    // wait for them.
    Frames(3);
    ASSERT_TRUE(terrain->HasGeneratedData());
    EXPECT_NE(terrain->Settings()->seed, seedBefore);
    Tilemap* layer = terrain->TargetTilemap();
    EXPECT_GT(layer->tileCount(), 0);
    EXPECT_FALSE(layer->gameObject()->activeSelf());  // the shapes draw it now

    GameObject* shapes = bm->spriteShapeGen.get()->generatedParent.get();
    ASSERT_NE(shapes, nullptr);
    int shapeCount = shapes->transform().childCount();
    EXPECT_GT(shapeCount, 1);  // the empty grass band splits the tiled bands into islands
    // A copy, since the next battle writes its map into the same generator.
    TerrainMap first = terrain->terrainMap;

    bm->CancelActiveBattleWithoutResult();
    Frames(1);
    ASSERT_TRUE(Start(Roster({{UnitClass::Warrior, 5}}), Roster({{UnitClass::Warrior, 5}})));
    Frames(3);
    EXPECT_NE(terrain->terrainMap, first);
}

}  // namespace
}  // namespace vask::test
