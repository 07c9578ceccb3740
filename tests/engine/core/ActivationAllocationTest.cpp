// Switching an already-built object on and off, and moving it between parents, allocates nothing,
// also when callbacks do the same to other objects meanwhile and the wake order needs sorting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/Engine.h"

// Counts every heap allocation of this test program; a test reads the count around what it checks.
#include "bench/AllocationCounter.h"

namespace vask {
namespace {

std::vector<std::string> journal;  // reserved ahead, so recording allocates nothing

// Records its OnEnable and OnDisable; a hook may act on other objects from inside them.
class Switch : public Component {
public:
    explicit Switch(const char* n) : name(n) {}
    const char* name;
    std::function<void()> onEnable, onDisable;
    void OnEnable() override {
        journal.emplace_back(name);
        if (onEnable) onEnable();
    }
    void OnDisable() override {
        if (onDisable) onDisable();
    }
};
class EarlySwitch : public Switch {
    VASK_EXECUTION_ORDER(-10)
public:
    using Switch::Switch;
};

class ActivationAllocationTest : public test::EngineTest {
protected:
    // A root with a child and a grandchild, the grandchild's key earlier than its ancestors', so
    // every activation has to sort; and a second root whose switching the first one's callbacks do.
    void SetUp() override {
        EngineTest::SetUp();
        journal.clear();
        journal.reserve(64);
        root = GameObject::CreateInactive("Root");
        child = GameObject::Create("Child", &root->transform());
        grandchild = GameObject::Create("Grandchild", &child->transform());
        other = GameObject::Create("Other");
        otherParent = GameObject::Create("OtherParent");
        root->AddComponent<Switch>("root");
        child->AddComponent<Switch>("child");
        grandchild->AddComponent<EarlySwitch>("grandchild");
        auto* nesting = child->AddComponent<Switch>("nesting");
        nesting->onEnable = [this] { other->SetActive(true); };
        nesting->onDisable = [this] { other->SetActive(false); };
        other->AddComponent<Switch>("other");
        GameObject::Create("OtherChild", &other->transform())->AddComponent<EarlySwitch>("otherChild");
        Engine::ActivateTogether({root});
    }
    // Every change of the test once, so that the scratch space has been seen at its deepest.
    void Cycle() {
        root->SetActive(false);
        root->SetActive(true);
        child->transform().SetParent(&otherParent->transform());
        child->transform().SetParent(&root->transform());
        root->transform().SetParent(&otherParent->transform());
        root->transform().SetParent(nullptr);
        root->SetActive(false);
        root->transform().SetParent(&otherParent->transform(), false);
        root->transform().SetParent(nullptr, false);
        root->SetActive(true);
    }
    GameObject *root = nullptr, *child = nullptr, *grandchild = nullptr, *other = nullptr, *otherParent = nullptr;
};

TEST_F(ActivationAllocationTest, SwitchingAndMovingABuiltObjectAllocatesNothing) {
    Cycle();
    journal.clear();
    const long allocationsBefore = bench::Allocations();
    Cycle();
    EXPECT_EQ(bench::Allocations() - allocationsBefore, 0);
    // The wakes kept their order: the earlier key first, then parent before child; the nested
    // activation runs inside the callback that made it.
    std::vector<std::string> firstWake(journal.begin(), journal.begin() + 6);
    EXPECT_EQ(firstWake, (std::vector<std::string>{"grandchild", "root", "child", "nesting", "otherChild", "other"}));
}

}  // namespace
}  // namespace vask
