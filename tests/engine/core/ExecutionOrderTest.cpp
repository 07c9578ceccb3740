// Execution order keys: every kind of callback runs lower keys first, whenever the components were made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/Engine.h"

namespace vask {
namespace {

std::vector<std::string> journal;

class Ordered : public Component {
public:
    explicit Ordered(std::string n) : name(std::move(n)) {}
    std::string name;
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnApplicationPause(bool) override { Log("Pause"); }
    void OnApplicationQuit() override { Log("Quit"); }

private:
    void Log(const char* what) { journal.push_back(std::string(what) + ":" + name); }
};

// The keys the game uses: an id bootstrap early, cameras and input late, labels last.
class Bootstrap : public Ordered {
    VASK_EXECUTION_ORDER(-100)
public:
    using Ordered::Ordered;
};
class Camera100 : public Ordered {
    VASK_EXECUTION_ORDER(100)
public:
    using Ordered::Ordered;
};
class Input120 : public Ordered {
    VASK_EXECUTION_ORDER(120)
public:
    using Ordered::Ordered;
};
class Labels200 : public Ordered {
    VASK_EXECUTION_ORDER(200)
public:
    using Ordered::Ordered;
};

class ExecutionOrderTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        journal.clear();
    }
    // The names called back for one kind of callback, in call order.
    static std::vector<std::string> Calls(const std::string& what) {
        std::vector<std::string> out;
        for (const auto& line : journal)
            if (line.starts_with(what + ":")) out.push_back(line.substr(what.size() + 1));
        return out;
    }
    using Names = std::vector<std::string>;
};

TEST_F(ExecutionOrderTest, KeyTypesDeclareTheirKeyAndPlainComponentsHaveZero) {
    GameObject* go = GameObject::Create("o");
    EXPECT_EQ(go->AddComponent<Ordered>("plain")->executionOrder(), 0);
    EXPECT_EQ(go->AddComponent<Bootstrap>("b")->executionOrder(), -100);
    EXPECT_EQ(Labels200::ExecutionOrder, 200);
}

TEST_F(ExecutionOrderTest, EveryFramePassRunsInKeyOrderWhateverTheCreationOrder) {
    // Made in the worst order, some of them a frame later than the rest.
    GameObject::Create("l")->AddComponent<Labels200>("labels");
    GameObject::Create("a")->AddComponent<Ordered>("a");
    GameObject::Create("c")->AddComponent<Camera100>("camera");
    Engine::Step(0.02f);
    GameObject::Create("i")->AddComponent<Input120>("input");
    GameObject::Create("b")->AddComponent<Bootstrap>("bootstrap");
    GameObject::Create("z")->AddComponent<Ordered>("z");
    journal.clear();
    Engine::Step(0.02f);  // the late ones start; everyone runs one fixed step
    EXPECT_EQ(Calls("Start"), (Names{"bootstrap", "z", "input"}));
    Names all{"bootstrap", "a", "z", "camera", "input", "labels"};
    EXPECT_EQ(Calls("FixedUpdate"), all);
    EXPECT_EQ(Calls("Update"), all);
    EXPECT_EQ(Calls("LateUpdate"), all);
    journal.clear();
    Engine::SendApplicationPause(true);
    Engine::SendApplicationQuit();
    EXPECT_EQ(Calls("Pause"), all);
    EXPECT_EQ(Calls("Quit"), all);
}

TEST_F(ExecutionOrderTest, StartsOfOneFrameRunInKeyOrder) {
    GameObject::Create("l")->AddComponent<Labels200>("labels");
    GameObject::Create("c")->AddComponent<Camera100>("camera");
    GameObject::Create("a")->AddComponent<Ordered>("a");
    GameObject::Create("b")->AddComponent<Bootstrap>("bootstrap");
    Engine::Step(0.016f);
    EXPECT_EQ(Calls("Start"), (Names{"bootstrap", "a", "camera", "labels"}));
}

TEST_F(ExecutionOrderTest, OneActivationWakesItsWholeSubtreeInKeyOrder) {
    struct Case {
        const char* name;
        bool together;  // separate roots activated with ActivateTogether, else one parent's SetActive
    };
    for (Case k : {Case{"subtree", false}, Case{"together", true}}) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        journal.clear();
        GameObject* root = GameObject::CreateInactive("root");
        GameObject* child = k.together ? GameObject::CreateInactive("child") : GameObject::Create("child", &root->transform());
        GameObject* third = k.together ? GameObject::CreateInactive("third") : GameObject::Create("third", &child->transform());
        root->AddComponent<Camera100>("camera");
        root->AddComponent<Ordered>("root");
        child->AddComponent<Labels200>("labels");
        child->AddComponent<Ordered>("child");
        third->AddComponent<Bootstrap>("bootstrap");
        EXPECT_TRUE(journal.empty());
        if (k.together) Engine::ActivateTogether({root, child, third});
        else root->SetActive(true);
        Names order{"bootstrap", "root", "child", "camera", "labels"};
        EXPECT_EQ(Calls("Awake"), order);
        EXPECT_EQ(Calls("OnEnable"), order);
        EXPECT_TRUE(third->activeInHierarchy());
    }
}

TEST_F(ExecutionOrderTest, ComponentsMadeDuringAPassJoinTheNextInTheirPlace) {
    // An Update that makes a lower-keyed component: it is not called in this pass, and in the
    // next one it runs before its maker.
    class Maker : public Ordered {
    public:
        using Ordered::Ordered;
        bool made = false;
        void Update() override {
            Ordered::Update();
            if (!made) GameObject::Create("b")->AddComponent<Bootstrap>("bootstrap");
            made = true;
        }
    };
    GameObject::Create("m")->AddComponent<Maker>("maker");
    Engine::Step(0.016f);
    EXPECT_EQ(Calls("Update"), (Names{"maker"}));
    journal.clear();
    Engine::Step(0.016f);
    EXPECT_EQ(Calls("Update"), (Names{"bootstrap", "maker"}));
}

TEST_F(ExecutionOrderTest, PassesVisitOnlyTheirUsersAndKeepThemInOrderThroughChanges) {
    // Types that use one pass each, between full ones: every pass keeps key, then creation, order
    // while components are switched off and on, made and destroyed.
    class UpdateOnly : public Component {
    public:
        explicit UpdateOnly(std::string n) : name(std::move(n)) {}
        std::string name;
        void Update() override { journal.push_back("Update:" + name); }
    };
    class LateOnly : public Component {
    public:
        explicit LateOnly(std::string n) : name(std::move(n)) {}
        std::string name;
        void LateUpdate() override { journal.push_back("LateUpdate:" + name); }
    };
    GameObject::Create("l")->AddComponent<Labels200>("labels");
    GameObject* u1 = GameObject::Create("u1");
    u1->AddComponent<UpdateOnly>("u1");
    GameObject::Create("b")->AddComponent<Bootstrap>("bootstrap");
    GameObject::Create("late")->AddComponent<LateOnly>("late");
    auto* a = GameObject::Create("a")->AddComponent<Ordered>("a");
    Engine::Step(0.02f);
    journal.clear();
    Engine::Step(0.02f);
    EXPECT_EQ(Calls("FixedUpdate"), (Names{"bootstrap", "a", "labels"}));
    EXPECT_EQ(Calls("Update"), (Names{"bootstrap", "u1", "a", "labels"}));
    EXPECT_EQ(Calls("LateUpdate"), (Names{"bootstrap", "late", "a", "labels"}));

    a->SetEnabled(false);
    journal.clear();
    Engine::Step(0.02f);
    EXPECT_EQ(Calls("Update"), (Names{"bootstrap", "u1", "labels"}));

    a->SetEnabled(true);
    GameObject::Create("u2")->AddComponent<UpdateOnly>("u2");
    Object::Destroy(u1);
    Engine::Step(0.02f);  // u1 goes at the end of this frame; u2 starts in the next
    journal.clear();
    Engine::Step(0.02f);
    EXPECT_EQ(Calls("Update"), (Names{"bootstrap", "a", "u2", "labels"}));
    EXPECT_EQ(Calls("LateUpdate"), (Names{"bootstrap", "late", "a", "labels"}));
}

TEST_F(ExecutionOrderTest, AComponentThatNeverStartsLeavesThePassesItsTypeDoesNotUse) {
    // Kept inactive (as a pooled object is), a plain component never runs a default itself; once
    // another of its type has, it is known not to use those passes. A type that overrides keeps them.
    class Plain : public Component {};
    GameObject::Create("active")->AddComponent<Plain>();
    GameObject* pooled = GameObject::CreateInactive("pooled");
    auto* idle = pooled->AddComponent<Plain>();
    auto* ordered = pooled->AddComponent<Ordered>("ordered");
    Engine::Step(0.02f);
    for (auto bit : {Component::UsesFixedUpdate, Component::UsesUpdate, Component::UsesLateUpdate}) {
        EXPECT_FALSE(idle->uses(bit));
        EXPECT_TRUE(ordered->uses(bit));
    }
    EXPECT_TRUE(idle->uses(Component::UsesCollisionStay));  // no Plain has been told of a contact yet
    pooled->SetActive(true);
    journal.clear();
    Engine::Step(0.02f);
    EXPECT_EQ(Calls("Update"), (Names{"ordered"}));
}

}  // namespace
}  // namespace vask
