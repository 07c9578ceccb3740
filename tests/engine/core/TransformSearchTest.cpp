// The depth-first search by name below a transform, and whether the game loop runs.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

class TransformSearchTest : public EngineTest {};

TEST_F(TransformSearchTest, TestsEachChildBeforeGoingInsideAndHonoursTheFilter) {
    GameObject* root = GameObject::Create("Row");
    GameObject* first = GameObject::Create("First", &root->transform());
    GameObject* deep = GameObject::Create("Name", &first->transform());
    GameObject* second = GameObject::Create("Name", &root->transform());
    GameObject* third = GameObject::Create("Meta", &root->transform());
    GameObject* skipped = GameObject::Create("Meta", &third->transform());

    // The first child's subtree is searched before the second child is tested.
    EXPECT_EQ(root->transform().FindDescendant("Name"), &deep->transform());
    // A child that matches is taken before its own descendants.
    EXPECT_EQ(root->transform().FindDescendant("Meta"), &third->transform());
    // A refused match lets the search go on, inside it too.
    auto notThird = [third](const Transform& t) { return t.gameObject() != third; };
    EXPECT_EQ(root->transform().FindDescendant("Meta", notThird), &skipped->transform());
    EXPECT_EQ(root->transform().FindDescendant("Row"), nullptr);  // the root itself is not a descendant
    EXPECT_EQ(root->transform().FindDescendant("name"), nullptr);  // names match exactly
    (void)second;
}

TEST_F(TransformSearchTest, GameLoopRunsFromTheFirstFrameUntilQuitOrReset) {
    EXPECT_FALSE(Engine::IsPlaying());
    Frames(1);
    EXPECT_TRUE(Engine::IsPlaying());
    Engine::SendApplicationQuit();
    EXPECT_FALSE(Engine::IsPlaying());
    Frames(1);
    Engine::Reset();
    EXPECT_FALSE(Engine::IsPlaying());
}

}  // namespace
}  // namespace vask::test
