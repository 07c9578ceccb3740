// The world picture check: outline lengths of islands, and settlements in the sea, on water or on
// mountains, on a small packaged data folder of the test's own.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "campaign/CampaignDataCheck.h"
#include "campaign/WorldDefinitionSO.h"
#include "campaign/WorldMapPictureCheck.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Files.h"

namespace vask {
namespace {

// Rows given top first as text: '#' occupied.
std::vector<uint8_t> Cells(const std::vector<std::string>& rows) {
    std::vector<uint8_t> out;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        for (char c : *row) out.push_back(c == '#');
    return out;
}

TEST(WorldMapPictureCheckTest, OutlineStepsOfIslands) {
    struct Case { const char* name; std::vector<std::string> rows; std::vector<int> steps; };
    const Case cases[] = {
        {"one cell", {"#"}, {4}},
        {"a square", {"##", "##"}, {8}},
        {"a hole adds nothing", {"###", "#.#", "###"}, {12}},
        {"corner neighbours are two islands", {"#.", ".#"}, {4, 4}},
        // The pocket opens to the outside through the missing corner's diagonal gap.
        {"a pocket open at a corner", {"###", "#.#", ".##"}, {16}},
        {"a bay", {"###", "#.#", "#.#"}, {16}},
    };
    for (const Case& c : cases) {
        auto islands = MeasureIslandOutlines(Cells(c.rows), static_cast<int>(c.rows[0].size()),
                                             static_cast<int>(c.rows.size()));
        std::vector<int> steps;
        for (const auto& island : islands) steps.push_back(island.steps);
        EXPECT_EQ(steps, c.steps) << c.name;
    }
    // A strip of 1024 cells closes at 2050 steps, past what the shapes trace.
    auto strip = MeasureIslandOutlines(std::vector<uint8_t>(1024, 1), 1024, 1);
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(strip[0].steps, 2050);
    EXPECT_GT(strip[0].steps, MaxIslandOutlineSteps);
}

class WorldMapPictureCheckFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previousRoot = Assets::Root();
        Assets::SetRoot(_folder.path());
        Write("Map/WorldVisuals", R"({"tileDefinitions":[[{"channel":0,"value":200,"tile":"Map/Tiles/Plains"}],
            [{"channel":2,"value":90,"tile":"Map/Tiles/Mountains"},{"channel":3,"value":128,"tile":"Map/Tiles/River"}]]})");
        for (auto [name, type] : {std::pair{"Plains", 3}, {"Mountains", 9}, {"River", 1}}) {
            Write(std::string("Map/Tiles/") + name, std::string(R"({"tileData":"Map/TileData/)") + name + "\"}");
            Write(std::string("Map/TileData/") + name, "{\"type\":" + std::to_string(type) + "}");
        }
        Write("Map/CampaignMapGrid", R"({"cellSize":{"x":0.5,"y":0.5,"z":0},"originOffset":{"x":0,"y":0,"z":0}})");
    }
    void TearDown() override { Assets::SetRoot(_previousRoot); }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::WriteText(Files::Join(_folder.path(), name + ".json"), text));
    }
    test::TempDataFolder _folder;
    std::string _previousRoot;
};

TEST_F(WorldMapPictureCheckFolderTest, ReportsLongOutlinesAndBadGround) {
    // 1100 x 4 pixels: a land strip along row 1 too long to trace, a mountain and a river on it.
    const int w = 1100, h = 4;
    Picture picture{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 0)};
    for (int x = 0; x < w; ++x) {
        uint8_t* p = &picture.pixels[(static_cast<size_t>(1) * w + x) * 4];
        p[0] = 200;
        p[3] = 255;
    }
    picture.pixels[(static_cast<size_t>(1) * w + 552) * 4 + 2] = 90;   // mountain at cell (2, -1)
    picture.pixels[(static_cast<size_t>(1) * w + 554) * 4 + 3] = 128;  // river at cell (4, -1)
    ASSERT_TRUE(Files::CreateFolder(Files::Join(_folder.path(), "worlds/w")));
    ASSERT_TRUE(Assets::SavePicturePng(picture, Files::Join(_folder.path(), "worlds/w/world_map.png")));

    WorldSettlementLayoutSO layout;
    layout.entries.resize(3);
    layout.entries[0].settlementDataName = "on the mountain";
    layout.entries[0].position = {1.2f, -0.3f, 0};
    layout.entries[1].settlementDataName = "on the river";
    layout.entries[1].position = {2.1f, -0.4f, 0};
    layout.entries[2].settlementDataName = "at sea";
    layout.entries[2].position = {0.2f, 0.6f, 0};
    WorldDefinitionRuntime world;
    world.worldId = "w";
    auto issues = CheckWorldMapPicture(world, &layout, {-1.0f, -0.2f, 0});  // the spawn on plain land

    auto has = [&](DataIssueLevel level, const std::string& fragment) {
        return std::any_of(issues.begin(), issues.end(), [&](const MapPictureIssue& i) {
            return i.level == level && i.message.find(fragment) != std::string::npos;
        });
    };
    EXPECT_TRUE(has(DataIssueLevel::Error, "an island of the red layer at pixel (0, 1) has an outline of 2202 steps"));
    EXPECT_TRUE(has(DataIssueLevel::Warning, "settlement on the mountain at (1.2, -0.3) stands on Mountains"));
    EXPECT_TRUE(has(DataIssueLevel::Warning, "settlement on the river at (2.1, -0.4) stands on River"));
    EXPECT_TRUE(has(DataIssueLevel::Error, "settlement at sea at (0.2, 0.6) stands in the sea"));
    EXPECT_FALSE(has(DataIssueLevel::Warning, "spawn"));
    EXPECT_FALSE(has(DataIssueLevel::Error, "spawn"));
    EXPECT_EQ(issues.size(), 4u);

    // A value table of the wrong shape is reported, not thrown.
    Write("Map/WorldVisuals", R"({"tileDefinitions":[[{"channel":"red","value":200,"tile":"Map/Tiles/Plains"}]]})");
    issues = CheckWorldMapPicture(world, &layout, {});
    EXPECT_TRUE(has(DataIssueLevel::Error, "the map's records cannot be read"));
}

}  // namespace
}  // namespace vask
