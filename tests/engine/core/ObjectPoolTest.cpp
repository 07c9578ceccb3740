// Object pools: reuse, activation, the most-kept count with its destroy hook, double releases and
// objects destroyed behind the pool's back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/platform/Log.h"
#include "engine/scene/ObjectPool.h"

namespace vask {
namespace {

class Label : public Component {
public:
    int gets = 0, releases = 0;
};

class ObjectPoolTest : public test::EngineTest {
protected:
    // A pool of labels under a root, as a label service keeps them; every hook writes to the journal.
    ObjectPool<Label> MakePool(int maxSize) {
        root = GameObject::Create("PartyLabelPool");
        typename ObjectPool<Label>::Settings s;
        s.create = [this] {
            journal.push_back("create");
            GameObject* go = GameObject::Create("label" + std::to_string(++made), &root->transform());
            return go->AddComponent<Label>();
        };
        s.onGet = [this](Label& l) { ++l.gets; journal.push_back("get " + l.gameObject()->name); };
        s.onRelease = [this](Label& l) { ++l.releases; journal.push_back("release " + l.gameObject()->name); };
        s.onDestroy = [this](Label& l) { journal.push_back("destroy " + l.gameObject()->name); };
        s.defaultCapacity = 8;
        s.maxSize = maxSize;
        return ObjectPool<Label>(std::move(s));
    }
    GameObject* root = nullptr;
    int made = 0;
    std::vector<std::string> journal;
};

TEST_F(ObjectPoolTest, ReleasedObjectIsInactiveAndTheNextGetReusesIt) {
    ObjectPool<Label> pool = MakePool(256);
    Label* a = pool.Get();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->gameObject()->activeInHierarchy());
    EXPECT_EQ(pool.countAll(), 1);
    EXPECT_EQ(pool.countActive(), 1);

    pool.Release(a);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(pool.countActive(), 0);

    Label* again = pool.Get();
    EXPECT_EQ(again, a) << "reused, not made again";
    EXPECT_TRUE(again->gameObject()->activeInHierarchy());
    EXPECT_EQ(again->gets, 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"create", "get label1", "release label1", "get label1"}));
    EXPECT_EQ(pool.countAll(), 1);
}

TEST_F(ObjectPoolTest, ReleasesBeyondTheMostKeptAreDestroyed) {
    ObjectPool<Label> pool = MakePool(2);
    Label* a = pool.Get();
    Label* b = pool.Get();
    Label* c = pool.Get();
    journal.clear();
    pool.Release(a);
    pool.Release(b);
    pool.Release(c);  // two are kept already
    EXPECT_EQ(journal, (std::vector<std::string>{"release label1", "release label2", "destroy label3"}));
    Frames(1);  // destruction lands at the frame's end
    EXPECT_EQ(Engine::Find("label3"), nullptr);
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(pool.countInactive(), 2);
    // Last released comes back first.
    EXPECT_EQ(pool.Get(), b);

    pool.Clear();
    Frames(1);
    EXPECT_EQ(pool.countInactive(), 0);
    EXPECT_EQ(Engine::FindObjectsOfType<Label>(true).size(), 1u) << "only the label still out survives a clear";
}

TEST_F(ObjectPoolTest, DoubleReleaseIsRefusedAndOutsideDestructionDropsOut) {
    ObjectPool<Label> pool = MakePool(256);
    Label* a = pool.Get();
    Label* b = pool.Get();
    pool.Release(a);
    {
        LogCapture log;
        pool.Release(a);
        EXPECT_TRUE(log.Contains("released twice", LogLevel::Error));
    }
    EXPECT_EQ(a->releases, 1);
    EXPECT_EQ(pool.countInactive(), 1);

    // A kept object destroyed by someone else is never handed out.
    pool.Release(b);
    Object::Destroy(b->gameObject());
    Frames(1);
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(pool.Get(), a);
    Label* fresh = pool.Get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->gameObject()->name, "label3");
}

TEST_F(ObjectPoolTest, PoolOfGameObjectsAndAFailingCreateHook) {
    ObjectPool<GameObject>::Settings s;
    s.create = [] { return GameObject::Create("corpse"); };
    ObjectPool<GameObject> corpses(std::move(s));
    GameObject* c = corpses.Get();
    corpses.Release(c);
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(corpses.Get(), c);

    ObjectPool<GameObject> broken(ObjectPool<GameObject>::Settings{});
    LogCapture log;
    EXPECT_EQ(broken.Get(), nullptr);
    EXPECT_TRUE(log.Contains("creation hook", LogLevel::Error));
}

}  // namespace
}  // namespace vask
