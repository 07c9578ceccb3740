// The packaged project settings: layer names and the collision matrix from the record decide which
// contacts happen; tags and sorting layers come from it too; bad entries are skipped with a warning.
#include "PhysicsTestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/platform/Log.h"
#include "engine/render/SortingLayer.h"

namespace vask::test {

// Runs the settings record against the engine's shared tables: Apply fills the layer names,
// ignored pairs, tags and sorting layers, and the tests read them back through LayerMask,
// Physics2D and SortingLayer or watch real contacts. Those tables outlive a single test, so
// TearDown applies an empty record, which brings back the defaults, before the physics teardown
// runs.
class ProjectSettingsTest : public PhysicsTest {
protected:
    void TearDown() override {
        ProjectSettings::Apply({});
        PhysicsTest::TearDown();
    }
};

TEST_F(ProjectSettingsTest, LayerNamesAndTheMatrixFromTheRecordDriveContacts) {
    auto record = ParseRecord<ProjectSettingsRecord>(R"({
        "layers": [{"layer": 3, "name": "Player"}, {"layer": 6, "name": "Soldiers"}, {"layer": 9, "name": "Markers"}],
        "ignoredCollisions": [{"a": "Soldiers", "b": "Player"}],
        "tags": ["Player"],
        "sortingLayers": ["Default", "Terrain", "Units"]})",
                                                      "settings");
    // An ASSERT, because the next line dereferences the record.
    ASSERT_TRUE(record);
    ProjectSettings::Apply(*record);
    EXPECT_EQ(LayerMask::NameToLayer("Soldiers"), 6);
    EXPECT_EQ(LayerMask::LayerToName(3), "Player");
    EXPECT_EQ(LayerMask::GetMask({"Player", "Markers"}), LayerMask::Of(3) | LayerMask::Of(9));

    // A walking body meets a static box on each named layer; only the ignored pair stays apart.
    struct Case {
        const char* name;
        const char* walker;
        const char* wall;
        bool touches;
    };
    // The record lists the ignored pair once, as Soldiers then Player; the last two cases walk it
    // both ways round to show that order does not matter.
    const Case cases[] = {
        {"soldier meets soldier", "Soldiers", "Soldiers", true},
        {"party meets a marker", "Player", "Markers", true},
        {"soldier passes the party", "Soldiers", "Player", false},
        {"party passes a soldier", "Player", "Soldiers", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the objects of the case before. The settings were applied once above the loop and
        // have to survive this, since the names are looked up again below.
        Engine::Reset();
        GameObject* walker = Make("walker", {0, 0}, LayerMask::NameToLayer(c.walker));
        walker->AddComponent<Rigidbody2D>()->SetLinearVelocity({5, 0});
        walker->AddComponent<CircleCollider2D>(0.5f);
        auto* log = walker->AddComponent<ContactLog>();
        // The box is 1 wide, so its near face is at x = 1.5. The walker's radius is 0.5, so they
        // touch after one unit of travel, 0.2 seconds at speed 5.
        GameObject* wall = Make("wall", {2, 0}, LayerMask::NameToLayer(c.wall));
        wall->AddComponent<BoxCollider2D>(Vector2{1, 4});
        Steps(30);
        bool touched = std::find(log->lines.begin(), log->lines.end(), "CollisionEnter:wall") != log->lines.end();
        EXPECT_EQ(touched, c.touches);
    }

    EXPECT_TRUE(ProjectSettings::IsTagDefined("Player"));
    EXPECT_TRUE(ProjectSettings::IsTagDefined("Untagged"));
    EXPECT_FALSE(ProjectSettings::IsTagDefined("Enemy"));
    ASSERT_EQ(SortingLayer::layers().size(), 3u);
    // The order value follows the place in the record's list, so Terrain has to come out lower
    // than Units.
    EXPECT_LT(SortingLayer::GetLayerValueFromID(SortingLayer::NameToID("Terrain")),
              SortingLayer::GetLayerValueFromID(SortingLayer::NameToID("Units")));

    // Applying again starts from the defaults: the old names and the ignored pair are gone.
    ProjectSettings::Apply({});
    EXPECT_EQ(LayerMask::NameToLayer("Soldiers"), -1);
    // Asked by number, 3 for Player and 6 for Soldiers, because the names no longer resolve.
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(3, 6));
}

TEST_F(ProjectSettingsTest, BadEntriesAreSkippedWithAWarning) {
    ProjectSettingsRecord r;
    // Layer 40 is refused, and the second Soldiers is dropped because the name already belongs to
    // 6, which leaves 7 unnamed.
    r.layers = {{40, "Far"}, {6, "Soldiers"}, {7, "Soldiers"}};
    r.ignoredCollisions = {{"Soldiers", "Ghosts"}};
    // The repeated Units is dropped, leaving two layers, and Default ends up first although it is
    // listed second.
    r.sortingLayers = {"Units", "Default", "Units"};
    LogCapture log;
    ProjectSettings::Apply(r);
    EXPECT_TRUE(log.Contains("out of range", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("already layer 6", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("unknown layer", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("listed twice", LogLevel::Warning));
    EXPECT_EQ(LayerMask::NameToLayer("Soldiers"), 6);
    EXPECT_EQ(LayerMask::LayerToName(7), "");
    EXPECT_EQ(SortingLayer::layers().size(), 2u);
    EXPECT_EQ(SortingLayer::layers().front().name, "Default");
}

TEST_F(ProjectSettingsTest, PackagedSettingsNameTheSoldiersAndThePlayer) {
    ASSERT_TRUE(ProjectSettings::LoadAndApply());
    EXPECT_EQ(LayerMask::NameToLayer("Soldiers"), 6);
    // An unknown name gives -1, so this asks only that Player exists, while Soldiers is pinned to
    // 6.
    EXPECT_GE(LayerMask::NameToLayer("Player"), 0);
    EXPECT_TRUE(ProjectSettings::IsTagDefined("Player"));
    EXPECT_TRUE(ProjectSettings::IsTagDefined("MainCamera"));
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(6, 6)) << "soldiers push each other";
}

}  // namespace vask::test
