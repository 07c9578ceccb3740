// The active-world context and stable object ids.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/PersistentId.h"
#include "core/WorldSaveContext.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

// Checks the static record of the active world, an id with a relative save path, and how an
// object's persistent id is chosen. The world tests count two events, one for a change under way
// and one for a change made, to tell silent updates from announced ones. This small struct
// supplies the two methods that committing a world reads.
struct FakeWorld {
    std::string id, folder;
    std::string WorldId() const { return id; }
    std::string SaveRelativePath() const { return folder; }
};

class WorldSaveContextTest : public CoreTest {
protected:
    int changing = 0, changed = 0;
    void SetUp() override {
        CoreTest::SetUp();
        // Counting the events apart lets a test require that the sum is 0 for silence, or name the
        // one that fired.
        WorldSaveContext::ActiveWorldChanging.Add(this, [this] { ++changing; });
        WorldSaveContext::ActiveWorldChanged.Add(this, [this] { ++changed; });
    }
};

TEST_F(WorldSaveContextTest, StartsAsTheDefaultWorld) {
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "default");
    EXPECT_EQ(WorldSaveContext::ActiveWorldRelativePath(), "worlds/default");
}

TEST_F(WorldSaveContextTest, SetActiveWorldDecidesBlanksOnTheirOwn) {
    WorldSaveContext::SetActiveWorld(" ", "worlds/a", false);
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "default");
    EXPECT_EQ(WorldSaveContext::ActiveWorldRelativePath(), "worlds/a");
    WorldSaveContext::SetActiveWorld("Europe ", "", false);  // neither trimmed nor normalised
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "Europe ");
    EXPECT_EQ(WorldSaveContext::ActiveWorldRelativePath(), "worlds/default");
    // The world did change above, but the third argument was false, so neither event was raised.
    EXPECT_EQ(changing + changed, 0);
}

TEST_F(WorldSaveContextTest, NotifiesOnlyOnARealChange) {
    // These are the starting values, so even with notification asked for there is nothing to
    // announce.
    WorldSaveContext::SetActiveWorld("default", "worlds/default", true);
    EXPECT_EQ(changing + changed, 0);
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", true);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
}

TEST_F(WorldSaveContextTest, CommitNeverNotifiesAndNoWorldRestoresDefault) {
    FakeWorld europe{"europe", "worlds/europe"};
    WorldSaveContext::CommitActiveWorld(&europe);
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "europe");
    EXPECT_EQ(WorldSaveContext::ActiveWorldRelativePath(), "worlds/europe");
    WorldSaveContext::CommitActiveWorld(nullptr);
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "default");
    EXPECT_EQ(WorldSaveContext::ActiveWorldRelativePath(), "worlds/default");
    EXPECT_EQ(changing + changed, 0);
    // Committing changes the record silently, so announcing is a separate call. It raises only the
    // changed event, not the changing one.
    WorldSaveContext::NotifyActiveWorldChanged();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(changing, 0);
}

TEST_F(CoreTest, PersistentIdPrefersTheTrimmedCustomId) {
    auto* id = GameObject::Create("Settlement")->AddComponent<PersistentId>();
    id->generatedId = " gen-1 ";
    EXPECT_EQ(id->Id(), " gen-1 ");  // the generated id is used as stored
    id->customId = "  city.a  ";
    EXPECT_EQ(id->Id(), "city.a");
    // A blank runtime id is ignored and does not erase the custom id already there.
    id->SetRuntimeCustomId(" ");
    EXPECT_EQ(id->Id(), "city.a");
    // Here the trimming happens on storing, so the field itself holds "city.b". A field set
    // directly keeps its spaces and is trimmed when Id() reads it.
    id->SetRuntimeCustomId(" city.b\t");
    EXPECT_EQ(id->customId, "city.b");
    // A custom id of spaces counts as missing, so the choice falls to the generated id, which is
    // empty here.
    id->customId = "   ";
    id->generatedId = "";
    EXPECT_EQ(id->Id(), "");
}

}  // namespace
}  // namespace vask::test
