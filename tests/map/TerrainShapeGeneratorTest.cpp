// Shapes built from tile layers: the battle path with its colour rules and the map path with the
// terrain records' profiles, checked on the shape objects a player would see.
#include <gtest/gtest.h>

#include "CellArt.h"
#include "TestSupport.h"
#include "engine/physics/Colliders.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/BattleTerrainColorSource.h"
#include "map/MapTile.h"
#include "map/TilemapToSpriteShapeGenerator.h"

namespace vask::test {

namespace {
// A battle controller stand-in that offers a ground tint.
class TintSource : public Component, public IBattleTerrainColorSource {
public:
    std::optional<Color> tint;
    std::optional<Color> BattleTileTerrainColor() const override { return tint; }
};

// Rounds the spline's points to whole units so that they compare exactly with integer grid points.
// It suits only shapes whose corners lie on whole units in their parent's space; the test with
// half-unit cells reads the spline directly instead.
std::vector<Vector2Int> GridPointsOf(const GameObject* shape) {
    std::vector<Vector2Int> out;
    const Spline& s = shape->GetComponent<SpriteShapeController>()->spline();
    for (int i = 0; i < s.GetPointCount(); ++i)
        out.push_back({static_cast<int>(std::lround(s.GetPosition(i).x)), static_cast<int>(std::lround(s.GetPosition(i).y))});
    return out;
}

// Adds up half the absolute cross product of each fill triangle. Taking the absolute value makes
// the winding irrelevant, but triangles that overlap would be counted twice, so a match with the
// expected area also shows that the fill does not overlap itself.
double FillArea(const GameObject* shape) {
    const Mesh& m = *shape->GetComponent<SpriteShapeController>()->fillMesh();
    double total = 0;
    // The bound i + 2 keeps an incomplete last triple from being read, and an empty mesh gives an
    // area of 0.
    for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
        Vector3 a = m.vertices[m.triangles[i]], b = m.vertices[m.triangles[i + 1]], c = m.vertices[m.triangles[i + 2]];
        total += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
    }
    return total;
}
}  // namespace

class TerrainShapeGeneratorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The flag is static and so outlives a generator. Left set by one test, it would silence
        // the warning that a later test counts.
        TilemapToSpriteShapeGenerator::_warnedMissingBattleTerrainColor = false;
        gridObject = GameObject::Create("Grid");
        grid = gridObject->AddComponent<Grid>();
        generatorObject = GameObject::Create("Terrain Shapes");
        generator = generatorObject->AddComponent<TilemapToSpriteShapeGenerator>();
        // Turned off so that frames run by a test do not build shapes on their own; the tests call
        // the generator themselves, and one turns this back on.
        generator->generateOnStart = false;
        generator->spriteShapeProfile = &battleProfile;
        for (int i = 0; i < 3; ++i) tiles[i].name = "tile" + std::to_string(i);
    }
    // Paints a layer from ASCII art: 'a', 'b', 'c' pick tiles[0..2].
    Tilemap* Paint(const std::vector<std::string>& rows, const std::string& name = "Layer") {
        // The last string is row y = 0. In a three-row picture a letter at the start of the first
        // string therefore lands in cell (0, 2). Characters other than the three letters leave
        // their cell empty.
        Tilemap* layer = grid->CreateLayer(name);
        for (char c : {'a', 'b', 'c'})
            for (Vector3Int cell : CellsOf(rows, c)) layer->SetTile(cell, &tiles[c - 'a']);
        return layer;
    }
    // Leaves out children already marked for destruction, so shapes replaced by a newer run do not
    // inflate the count.
    std::vector<GameObject*> Shapes() const {
        std::vector<GameObject*> out;
        for (Transform* t : generatorObject->transform().children())
            if (!t->gameObject()->isDestroying()) out.push_back(t->gameObject());
        return out;
    }

    GameObject* gridObject = nullptr;
    Grid* grid = nullptr;
    GameObject* generatorObject = nullptr;
    TilemapToSpriteShapeGenerator* generator = nullptr;
    SpriteShapeProfile battleProfile;
    MapTile tiles[3];
};

TEST_F(TerrainShapeGeneratorTest, BattlePathMakesOneShapePerIsland) {
    Tilemap* layer = Paint({"aa..b",
                            "a...b",
                            "...bb"});
    generator->tilemap = layer;
    generator->tileColorRules = {{&tiles[0], {0.8f, 0.2f, 0.2f, 1}, {}}};
    generator->Generate();

    auto shapes = Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0]->name, "SpriteShape_Island_0") << "numbered in scan order: the bottom-right island first";
    EXPECT_EQ(shapes[1]->name, "SpriteShape_Island_1");
    // The b island: its down, left, down staircase is one 45-degree edge and a step down.
    EXPECT_EQ(GridPointsOf(shapes[0]), (std::vector<Vector2Int>{{3, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 2}, {3, 1}}));
    auto* r0 = shapes[0]->GetComponent<SpriteShapeRenderer>();
    auto* r1 = shapes[1]->GetComponent<SpriteShapeRenderer>();
    EXPECT_EQ(r0->sortingOrder, -8);
    EXPECT_EQ(r0->color, TilemapToSpriteShapeGenerator::NeutralTerrainColorFallback) << "no rule for tile b";
    EXPECT_EQ(r1->color, (Color{0.8f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(shapes[0]->GetComponent<SpriteShapeController>()->spriteShape, &battleProfile);
    EXPECT_EQ(shapes[0]->GetComponent<SpriteShapeController>()->splineDetail, 8);
    // Generated points are linear corners of height 0.
    const Spline& s = shapes[1]->GetComponent<SpriteShapeController>()->spline();
    EXPECT_FALSE(s.isOpenEnded);
    EXPECT_EQ(s.GetTangentMode(0), ShapeTangentMode::Linear);
    EXPECT_EQ(s.GetHeight(0), 0);
    EXPECT_TRUE(s.GetCorner(0));
    EXPECT_FALSE(layer->gameObject()->activeSelf()) << "only the shapes show";
    EXPECT_TRUE(layer->HasTile({0, 2, 0})) << "the layer's tiles stay readable";
}

TEST_F(TerrainShapeGeneratorTest, BuildsOnceWhenTheSceneStarts) {
    // Set after the component was added but before the first frame. The shapes still appear in
    // that frame, so the flag is read when the generator starts and not when it is added.
    generator->generateOnStart = true;
    generator->tilemap = Paint({"a.a"});
    EXPECT_TRUE(Shapes().empty());
    Frames(1);
    EXPECT_EQ(Shapes().size(), 2u);
    Frames(3);
    EXPECT_EQ(Shapes().size(), 2u);
}

TEST_F(TerrainShapeGeneratorTest, MissingInputsChangeNothing) {
    // This child shows whether a refused run touches anything: the inputs must be checked before
    // old children are cleared, or a failed run would leave the generator empty.
    GameObject::Create("Old", &generatorObject->transform());
    LogCapture log;
    generator->Generate();  // no layer
    generator->tilemap = Paint({"a"});
    generator->spriteShapeProfile = nullptr;
    generator->Generate();  // no profile
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.Contains("Tilemap or SpriteShape profile is missing.", LogLevel::Warning));
    generator->tilemap = nullptr;
    generator->GenerateFromTileData();
    EXPECT_TRUE(log.Contains("Tilemaps are missing.", LogLevel::Warning));
    // A destruction requested by one of the refused runs would have taken effect after this frame,
    // so the count below would miss the old child.
    Frames(1);
    ASSERT_EQ(Shapes().size(), 1u);
    EXPECT_EQ(Shapes()[0]->name, "Old");
}

TEST_F(TerrainShapeGeneratorTest, EveryRunReplacesEveryChild) {
    generator->tilemap = Paint({"a.a"});
    // Clearing does not look at what a child is. Objects placed by hand under the generator are
    // lost on the next run unless clearOldChildren is off.
    GameObject::Create("Not a shape", &generatorObject->transform());
    generator->Generate();
    Frames(1);
    EXPECT_EQ(Shapes().size(), 2u) << "the old child went too";
    // The run before switched the layer off. The third run below does without this step and still
    // adds two shapes, so an inactive layer can be read as well.
    generator->tilemap->gameObject()->SetActive(true);
    generator->Generate();
    Frames(1);
    EXPECT_EQ(Shapes().size(), 2u);
    // With clearing off the new shapes join the old ones: two from the run before and two from
    // this one make four.
    generator->clearOldChildren = false;
    generator->Generate();
    Frames(1);
    EXPECT_EQ(Shapes().size(), 4u);

    // A parent of their own: the shapes go there, placed in its space.
    GameObject* parent = GameObject::Create("Shapes Parent");
    // The first island's corner is at world (0, 0). Seen from a parent at x = 10 it is (-10, 0),
    // so the shape stays over its tiles wherever the parent stands.
    parent->transform().SetPosition({10, 0, 0});
    generator->generatedParent = parent;
    generator->Generate();
    ASSERT_EQ(parent->transform().childCount(), 2);
    EXPECT_EQ(GridPointsOf(parent->transform().GetChild(0)->gameObject()).front(), (Vector2Int{-10, 0}));
}

TEST_F(TerrainShapeGeneratorTest, PointsFollowTheGridIntoTheParentsSpace) {
    grid->cellSize = {0.5f, 0.5f, 0};
    gridObject->transform().SetPosition({3, 1, 0});
    generatorObject->transform().SetPosition({1, 0, 0});
    generator->tilemap = Paint({"a"});
    // Vertex (2, 4) is 2 x 0.5 and 4 x 0.5 from the grid's origin at (3, 1), which is world (4,
    // 3). Subtracting the generator's position (1, 0) gives (3, 3).
    EXPECT_EQ(generator->GridVertexToLocal({2, 4}), (Vector2{3, 3}));
    generator->Generate();
    const Spline& s = Shapes()[0]->GetComponent<SpriteShapeController>()->spline();
    // Point 2 is the corner opposite the start, vertex (1, 1): world (3.5, 1.5), less (1, 0). The
    // value is not whole, so GridPointsOf would round it away.
    EXPECT_EQ(Vector2(s.GetPosition(2)), (Vector2{2.5f, 1.5f}));
}

TEST_F(TerrainShapeGeneratorTest, FillsCoverTheIslandsWithTheirHoles) {
    generator->tilemap = Paint({"aaa..bbbb.",
                                "a.a..b..b.",
                                "aaa..bbbb.",
                                ".........c"});
    // With this on, a stair step turns into a diagonal, which in the battle path test takes in
    // half a cell more than was painted. Off, the outlines keep to the cell edges and the areas
    // are whole cell counts.
    generator->octalinearize = false;
    generator->Generate();
    auto shapes = Shapes();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_NEAR(FillArea(shapes[0]), 1, 1e-6) << "the corner-touching cell is an island of its own";
    // Eight painted cells and one hole cell make 9. In the same way the b ring has ten painted
    // cells and two in its hole, which makes 12.
    EXPECT_NEAR(FillArea(shapes[1]), 9, 1e-6) << "hole filled";
    EXPECT_NEAR(FillArea(shapes[2]), 12, 1e-6) << "the ring round a 2 x 1 hole";
    // The shapes' colliders cover the filled hole too.
    auto* col = shapes[1]->GetComponent<PolygonCollider2D>();
    ASSERT_NE(col, nullptr);
    // The point is the middle of cell (1, 2), the hole itself, so a collider that followed the
    // inner outline would miss it.
    EXPECT_TRUE(col->OverlapPoint({1.5f, 2.5f}));
}

TEST_F(TerrainShapeGeneratorTest, BattleColourRules) {
    TilemapToSpriteShapeGenerator& g = *generator;
    struct Case {
        const char* name;
        std::optional<Color> tint;  // the battle's ground tint, when a battle controller exists
        Color rule;
        std::vector<TileColorMath> maths;
        Color expected;
    };
    const Color red{0.8f, 0.2f, 0.2f, 1};
    // The maths add to the colour's HSV parts. The tint (0.2, 0.4, 0.8) has value 0.8: saturation
    // minus 1 makes it grey and value minus 0.3 leaves 0.5 in each channel. In the clamp case 0.5
    // + 0.8 stops at 1, the saturation of 0.5 halves green and blue, and alpha stays 0.5.
    const Case cases[] = {
        {"rule colour", std::nullopt, red, {}, red},
        {"ground tint wins over the rule", Color{0.2f, 0.4f, 0.8f, 1}, red, {}, {0.2f, 0.4f, 0.8f, 1}},
        {"tint with the rule's maths", Color{0.2f, 0.4f, 0.8f, 1}, red,
         {{ColorMathType::Saturation, -1}, {ColorMathType::Value, -0.3f}}, {0.5f, 0.5f, 0.5f, 1}},
        {"value clamps at 1", std::nullopt, {0.5f, 0.25f, 0.25f, 0.5f}, {{ColorMathType::Value, 0.8f}}, {1, 0.5f, 0.5f, 0.5f}},
        {"black rule falls back to neutral", std::nullopt, {0, 0, 0, 1}, {}, TilemapToSpriteShapeGenerator::NeutralTerrainColorFallback},
        {"transparent rule falls back to neutral", std::nullopt, {1, 1, 1, 0}, {}, TilemapToSpriteShapeGenerator::NeutralTerrainColorFallback},
    };
    for (const Case& c : cases) {
        GameObject* battle = nullptr;
        if (c.tint) {
            battle = GameObject::Create("Battle");
            battle->AddComponent<TintSource>()->tint = c.tint;
        }
        // The rule for another tile comes first and must be passed over; the blue rule repeats the
        // tile and must lose to the earlier match. In the black and transparent cases the result
        // is the neutral colour and not blue, so an unusable match does not send the search on to
        // the next rule.
        g.tileColorRules = {{&tiles[1], {0, 1, 0, 1}, {}}, {&tiles[0], c.rule, c.maths}, {&tiles[0], {0, 0, 1, 1}, {}}};
        Color got = g.GetColorForTileType(&tiles[0]);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5) << c.name;
        EXPECT_NEAR(got.g, c.expected.g, 1e-5) << c.name;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5) << c.name;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5) << c.name;
        // The tint source is looked up in the scene, so the object has to be gone before the next
        // case; the frame below lets the destruction take effect. Otherwise its tint would win
        // over the next case's rule.
        if (battle) Object::Destroy(battle);
        Frames(1);
    }
    EXPECT_EQ(g.GetColorForTileType(&tiles[2]), TilemapToSpriteShapeGenerator::NeutralTerrainColorFallback) << "no rule";
    EXPECT_EQ(g.GetColorForTileType(nullptr), TilemapToSpriteShapeGenerator::NeutralTerrainColorFallback);
}

TEST_F(TerrainShapeGeneratorTest, MissingBattleColourIsReportedOncePerRun) {
    generator->tilemap = Paint({"a.a.a"});
    // A black rule with no battle controller leaves each of the three islands without a usable
    // colour. They share one warning instead of logging one each.
    generator->tileColorRules = {{&tiles[0], {0, 0, 0, 1}, {}}};
    LogCapture log;
    generator->Generate();
    for (GameObject* shape : Shapes())
        EXPECT_EQ(shape->GetComponent<SpriteShapeRenderer>()->color, TilemapToSpriteShapeGenerator::NeutralTerrainColorFallback);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("battle terrain color is missing or black", LogLevel::Warning));
    generator->tilemap->gameObject()->SetActive(true);
    generator->Generate();
    // The warned flag is static and a new run does not reset it, so the count stays at one until
    // something clears the flag, as SetUp does.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << "a second generator run stays quiet";
}

TEST_F(TerrainShapeGeneratorTest, MapPathDrawsEachIslandWithItsTerrainProfiles) {
    SpriteShapeProfile coast, land, single;
    TileSO twoProfiles, oneProfile, noProfile;
    twoProfiles.spriteShapeProfiles = {{"", &coast, 5}, {"", nullptr, 9}, {"", &land, 2}};  // a missing profile is skipped
    // A record can name its looks in a list or in the single field. The list gives one shape per
    // usable entry with that entry's own sorting order; the single field goes with the record's
    // sorting order.
    oneProfile.spriteShapeProfile = &single;
    oneProfile.sortingOrder = 7;
    tiles[0].tileData = &twoProfiles;
    tiles[1].tileData = &oneProfile;
    tiles[2].tileData = &noProfile;
    Tile plain("plain");

    Tilemap* first = Paint({"a.b"}, "First");
    Tilemap* second = Paint({"c.a"}, "Second");
    // The cell touches its neighbours at (0, 0) and (2, 0) only at corners, so it forms an island
    // of its own and is drawn with the generator's fallback profile.
    second->SetTile({1, 1, 0}, &plain);  // not a map tile: the island has no terrain record
    // The empty entry between the layers is skipped and does not end the run.
    generator->GenerateFromTileData({first, nullptr, second});

    auto shapes = Shapes();
    struct Expect {
        const char* name;
        const SpriteShapeProfile* profile;
        int order;
        Vector2Int corner;
    };
    // Numbers count shapes, not islands, and run on from one layer to the next. The first layer's
    // tile a takes 0 and 1 for its two usable profiles and its tile b takes 2, so the second layer
    // starts at 3.
    const Expect expected[] = {
        {"SpriteShape_Island_0", &coast, 5, {0, 0}},  {"SpriteShape_Island_1", &land, 2, {0, 0}},
        {"SpriteShape_Island_2", &single, 7, {2, 0}}, {"SpriteShape_Island_3", &battleProfile, -8, {0, 0}},
        {"SpriteShape_Island_4", &coast, 5, {2, 0}},  {"SpriteShape_Island_5", &land, 2, {2, 0}},
        {"SpriteShape_Island_6", &battleProfile, -8, {1, 1}},
    };
    ASSERT_EQ(shapes.size(), std::size(expected));
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i]->name, expected[i].name);
        EXPECT_EQ(shapes[i]->GetComponent<SpriteShapeController>()->spriteShape, expected[i].profile) << expected[i].name;
        EXPECT_EQ(shapes[i]->GetComponent<SpriteShapeRenderer>()->sortingOrder, expected[i].order) << expected[i].name;
        // The map path leaves the shapes white, even those drawn with the fallback profile; the
        // battle colour rules are not applied here.
        EXPECT_EQ(shapes[i]->GetComponent<SpriteShapeRenderer>()->color, Color::White()) << expected[i].name;
        EXPECT_EQ(GridPointsOf(shapes[i]).front(), expected[i].corner) << expected[i].name;
    }
    EXPECT_FALSE(first->gameObject()->activeSelf());
    EXPECT_FALSE(second->gameObject()->activeSelf());
    EXPECT_EQ(generator->tilemap.get(), second) << "left on the last layer processed";

    // Without a fallback profile, islands whose records name none get no shape.
    first->gameObject()->SetActive(true);
    generator->spriteShapeProfile = nullptr;
    // Tile a now has neither a profile in its record nor a fallback, so only the island of tile b
    // can be drawn.
    tiles[0].tileData = &noProfile;
    generator->GenerateFromTileData({first});
    Frames(1);
    ASSERT_EQ(Shapes().size(), 1u);
    EXPECT_EQ(Shapes()[0]->GetComponent<SpriteShapeController>()->spriteShape, &single);
}

}  // namespace vask::test
