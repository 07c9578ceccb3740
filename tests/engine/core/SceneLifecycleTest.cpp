// The lifecycle order the game relies on, including objects made, disabled and destroyed in callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/scene/Engine.h"

namespace vask {
namespace {

// Drives small object trees through engine frames and compares the callbacks they receive, in
// exact order, with a list. Probes append to this journal as they are called, a test steps the
// engine or edits objects, and Take hands over what has gathered since the last call and leaves
// the journal empty. Hooks on a Probe let a test create, disable or destroy objects from within a
// callback. The journal is shared by the whole test program, so a fixture has to clear it before
// it compares anything. The system tests count calls in local structs instead and reset the engine
// themselves.
std::vector<std::string> journal;

// Records every callback as "name:Callback"; hooks let a test act inside one.
class Probe : public Component {
public:
    explicit Probe(std::string n) : name(std::move(n)) {}
    std::string name;
    // Hooks are optional. Calling an empty std::function throws, so the callbacks test the hook
    // before running it. The probe passes itself in, so a hook can act on its own object without
    // capturing it.
    std::function<void(Probe&)> onAwake, onStart, onUpdate, onDisable, onDestroy;
    // The line is written before the hook runs, so whatever the hook sets off is listed after the
    // callback that caused it, as in "a:Update", "b:Awake".
    void Awake() override { Log("Awake"); if (onAwake) onAwake(*this); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); if (onStart) onStart(*this); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); if (onUpdate) onUpdate(*this); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); if (onDisable) onDisable(*this); }
    void OnDestroy() override { Log("OnDestroy"); if (onDestroy) onDestroy(*this); }
    void OnApplicationQuit() override { Log("Quit"); }

private:
    void Log(const char* what) { journal.push_back(name + ":" + what); }
};

// Logs only Update, to see that components without a pass are never visited for it.
class Quiet : public Component {};

class SceneLifecycleTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Cleared after the base set-up, so lines logged while that runs are dropped too.
        journal.clear();
    }
    // Fixed steps fall where the 0.02 s accumulator says; most cases leave them out.
    static std::vector<std::string> Take(bool withFixed = false) {
        // The exchange empties the journal in the same step, so two expectations in a row cover
        // separate stretches of the test.
        std::vector<std::string> out = std::exchange(journal, {});
        // With 0.016 s frames a fixed step is due in some frames and not in others: the first
        // leaves 0.016 s waiting, the second makes it 0.032 s and one step falls due. Dropping
        // those lines keeps the expected lists independent of that. They are gone for good, as the
        // journal is already empty.
        if (!withFixed) std::erase_if(out, [](const std::string& l) { return l.ends_with(":FixedUpdate"); });
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(SceneLifecycleTest, FirstFrameRunsStartBeforeFixedUpdateThenUpdateAndLateUpdate) {
    // Awake and OnEnable run inside AddComponent when the object is active, before any frame.
    // Start waits for the next Step.
    GameObject::Create("a")->AddComponent<Probe>("a");
    EXPECT_EQ(Take(), (Lines{"a:Awake", "a:OnEnable"}));
    Engine::Step(0.02f);  // exactly one fixed step
    EXPECT_EQ(Take(true), (Lines{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
    Engine::Step(0.01f);  // no fixed step is due
    EXPECT_EQ(Take(true), (Lines{"a:Update", "a:LateUpdate"}));
    Engine::Step(0.05f);  // 0.01 left over + 0.05 = three fixed steps
    EXPECT_EQ(Take(true), (Lines{"a:FixedUpdate", "a:FixedUpdate", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST_F(SceneLifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
    GameObject* go = GameObject::CreateInactive("a");
    Probe* p = go->AddComponent<Probe>("a");
    // Switched off while still asleep, so that waking the object later shows Awake and OnEnable as
    // two separate events.
    p->SetEnabled(false);
    Engine::Step(0.02f);
    EXPECT_TRUE(Take().empty());
    go->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"a:Awake"}));  // disabled: awake but not enabled
    p->SetEnabled(true);
    EXPECT_EQ(Take(), (Lines{"a:OnEnable"}));
    // Start comes with the first frame in which the component is enabled on an active object,
    // however long ago it was added.
    Engine::Step(0.016f);
    EXPECT_EQ(Take(), (Lines{"a:Start", "a:Update", "a:LateUpdate"}));
}

TEST_F(SceneLifecycleTest, DeactivatingAParentDisablesChildrenAndReactivatingDoesNotStartAgain) {
    GameObject* parent = GameObject::Create("p");
    parent->AddComponent<Probe>("p");
    GameObject::Create("c", &parent->transform())->AddComponent<Probe>("c");
    Engine::Step(0.016f);
    Take();
    parent->SetActive(false);
    // Disabling reaches the whole subtree inside the SetActive call, parent before child.
    EXPECT_EQ(Take(), (Lines{"p:OnDisable", "c:OnDisable"}));
    Engine::Step(0.016f);
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    Engine::Step(0.016f);
    // There are no Start lines, since both probes had theirs in the first frame and Start runs
    // once in a component's life. The passes are grouped by callback: both Updates come before the
    // first LateUpdate.
    EXPECT_EQ(Take(), (Lines{"p:OnEnable", "c:OnEnable", "p:Update", "c:Update", "p:LateUpdate", "c:LateUpdate"}));
}

TEST_F(SceneLifecycleTest, ComponentsCreatedDuringUpdateStartNextFrame) {
    Probe* a = GameObject::Create("a")->AddComponent<Probe>("a");
    a->onUpdate = [](Probe& self) {
        // The frame count is still 0 during the first Step, so the check makes one "b" and not
        // another in each later frame.
        if (Time::frameCount() == 0) GameObject::Create("b")->AddComponent<Probe>("b");
    };
    Take();
    Engine::Step(0.016f);
    // "b" wakes inside AddComponent, in the middle of the Update pass, but gets no Start, Update
    // or LateUpdate in this frame. It joins with Start in the next one, ahead of the Update of
    // "a".
    EXPECT_EQ(Take(), (Lines{"a:Start", "a:Update", "b:Awake", "b:OnEnable", "a:LateUpdate"}));
    Engine::Step(0.016f);
    EXPECT_EQ(Take(), (Lines{"b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(SceneLifecycleTest, StartThatEnablesAnotherComponentStartsItInTheSamePass) {
    GameObject* go = GameObject::Create("a");
    Probe* a = go->AddComponent<Probe>("a");
    Probe* b = go->AddComponent<Probe>("b");
    // "b" has already been awake and enabled at this point; switching it off before its Start
    // leaves that Start pending. The Take below discards these set-up lines.
    b->SetEnabled(false);
    a->onStart = [b](Probe&) { b->SetEnabled(true); };
    Take();
    Engine::Step(0.016f);
    // The Start pass picks up "b" although it was off when the pass began, so "b" also takes part
    // in Update and LateUpdate of the same frame.
    EXPECT_EQ(Take(), (Lines{"a:Start", "b:OnEnable", "b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(SceneLifecycleTest, DestructionIsDeferredToFrameEndWithDisableThenDestroy) {
    GameObject* parent = GameObject::Create("p");
    parent->AddComponent<Probe>("p");
    GameObject* child = GameObject::Create("c", &parent->transform());
    Probe* c = child->AddComponent<Probe>("c");
    // A Ref turns false once its object is gone, so it can be tested after the frame, when the raw
    // pointer may no longer be used.
    Ref<Probe> childRef(c);
    Engine::Step(0.016f);
    Take();
    Probe* p = parent->GetComponent<Probe>();
    // Destroy here marks the parent while its own Update is running. The objects stay in memory
    // until the end of the frame, so the callback can return normally.
    p->onUpdate = [parent](Probe&) { Object::Destroy(parent); };
    Engine::Step(0.016f);
    // Once its parent is marked, the child is skipped for the rest of the frame.
    EXPECT_EQ(Take(), (Lines{"p:Update", "p:OnDisable", "c:OnDisable", "p:OnDestroy", "c:OnDestroy"}));
    EXPECT_FALSE(childRef);
    // The count covers game objects and not their components. Marking the parent was enough to
    // remove the child as well.
    EXPECT_EQ(Engine::objectCount(), 0);
}

TEST_F(SceneLifecycleTest, DestroyInsideOnDestroyAndDisableInsideAwakeAreSafe) {
    GameObject* other = GameObject::Create("o");
    other->AddComponent<Probe>("o");
    GameObject* go = GameObject::Create("a");
    Probe* a = go->AddComponent<Probe>("a");
    // This runs while the engine is already removing objects at the end of a frame. The newly
    // marked object has to go in that same round and not a frame later.
    a->onDestroy = [other](Probe&) { Object::Destroy(other); };
    Probe* b = nullptr;
    GameObject* lazy = GameObject::CreateInactive("b");
    b = lazy->AddComponent<Probe>("b");
    // Going inactive inside Awake must stop the activation under way. As the component was not
    // enabled yet, it hears no OnDisable either.
    b->onAwake = [](Probe& self) { self.gameObject()->SetActive(false); };
    Take();
    lazy->SetActive(true);
    EXPECT_EQ(Take(), (Lines{"b:Awake"}));  // it switched itself off before OnEnable
    Object::Destroy(go);
    Engine::Step(0.016f);
    Lines lines = Take();
    // "o" comes last because it was marked from inside the OnDestroy of "a", which had logged its
    // own line before running the hook.
    EXPECT_EQ(lines.back(), "o:OnDestroy");
    EXPECT_EQ(Engine::objectCount(), 1);  // only the inactive "b" is left
}

TEST_F(SceneLifecycleTest, DestroyedComponentLeavesItsObjectAndLookupsSkipIt) {
    GameObject* go = GameObject::Create("a");
    Probe* p = go->AddComponent<Probe>("a");
    Ref<Component> ref(p);
    Engine::Step(0.016f);
    Take();
    // Destroys the component alone; its game object lives on with an empty component list.
    Object::Destroy(p);
    EXPECT_TRUE(ref);  // still there until the frame ends
    // Lookups pass over a component from the moment it is marked, while a Ref still reaches it
    // until the frame ends.
    EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
    Engine::Step(0.016f);
    // The mark was set before the frame, so the component gets no Update in it, just the two
    // closing callbacks.
    EXPECT_EQ(Take(), (Lines{"a:OnDisable", "a:OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_TRUE(go->components().empty());
}

TEST_F(SceneLifecycleTest, DelayedDestroyWaitsForGameTime) {
    GameObject* go = GameObject::Create("a");
    Ref<GameObject> ref(go);
    Object::Destroy(go, 0.5f);
    // 29 frames of 1/60 s make about 0.483 s, short of the 0.5 s delay. Two more make about 0.517
    // s. Frame 30 would land on the limit itself, where rounding decides, so the test steps across
    // it.
    Frames(29, 1.0f / 60);
    EXPECT_TRUE(ref);
    Frames(2, 1.0f / 60);
    EXPECT_FALSE(ref);
}

TEST_F(SceneLifecycleTest, QuitReachesOnlyActiveEnabledComponents) {
    GameObject::Create("a")->AddComponent<Probe>("a");
    // "b" has a disabled component on an active object, and "c" below an enabled component on an
    // inactive one. Either is enough to miss the quit callback.
    GameObject::Create("b")->AddComponent<Probe>("b")->SetEnabled(false);
    GameObject::CreateInactive("c")->AddComponent<Probe>("c");
    Take();
    Engine::SendApplicationQuit();
    EXPECT_EQ(Take(), (Lines{"a:Quit"}));
}

TEST_F(SceneLifecycleTest, LookupsOnSelfChildrenParentsAndSceneWide) {
    GameObject* root = GameObject::Create("root");
    GameObject* mid = GameObject::CreateInactive("mid", &root->transform());
    // The leaf is created active, but the inactive "mid" above it makes it inactive in the
    // hierarchy. Searches judge it by that and not by its own flag.
    GameObject* leaf = GameObject::Create("leaf", &mid->transform());
    Probe* deep = leaf->AddComponent<Probe>("deep");
    root->AddComponent<Quiet>();
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);  // under an inactive object
    EXPECT_EQ(root->GetComponentInChildren<Probe>(true), deep);
    // The search upwards passes through the inactive "mid" and reaches the root, the one object
    // that carries a Quiet.
    EXPECT_NE(leaf->GetComponentInParent<Quiet>(), nullptr);
    EXPECT_EQ(Engine::FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(Engine::FindObjectsOfType<Probe>(true).size(), 1u);
    // The path is relative to the transform it is called on, one name per level, and leads through
    // inactive objects.
    EXPECT_EQ(root->transform().Find("mid/leaf"), &leaf->transform());
}

TEST_F(SceneLifecycleTest, TransformWorldPlacementFollowsParentAndSurvivesReparenting) {
    GameObject* parent = GameObject::Create("p");
    parent->transform().SetLocalPosition({10, 0});
    parent->transform().SetLocalRotation(90);
    parent->transform().SetLocalScale({2, 2, 1});
    GameObject* child = GameObject::Create("c", &parent->transform());
    child->transform().SetLocalPosition({1, 0});
    Vector3 world = child->transform().position();
    // Scale applies first, then rotation, then position: (1, 0) doubles to (2, 0), turns by 90
    // degrees to (0, 2) and moves by (10, 0) to (10, 2).
    EXPECT_NEAR(world.x, 10, 1e-4);
    EXPECT_NEAR(world.y, 2, 1e-4);
    // With true the world placement is kept, so the local position is rewritten. Without a parent
    // local and world are the same, hence (10, 2).
    child->transform().SetParent(nullptr, true);
    EXPECT_NEAR(child->transform().localPosition().x, 10, 1e-4);
    EXPECT_NEAR(child->transform().localPosition().y, 2, 1e-4);
    // The same steps undone in reverse: (10, 2) less (10, 0) is (0, 2), turned back it is (2, 0),
    // and halved it is (1, 0).
    Vector3 back = parent->transform().InverseTransformPoint(world);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);
}

TEST_F(SceneLifecycleTest, AdditiveScenesLoadOneAtATimeOnLaterFrames) {
    SceneManager::Register("one", [](Scene&) { GameObject::Create("from one")->AddComponent<Probe>("one"); });
    SceneManager::Register("two", [](Scene&) { GameObject::Create("from two")->AddComponent<Probe>("two"); });
    auto a = SceneManager::LoadAdditiveAsync("one");
    auto b = SceneManager::LoadAdditiveAsync("two");
    auto missing = SceneManager::LoadAdditiveAsync("nope");
    // An unknown name is reported at once, without waiting for a frame. Such an operation is done
    // and failed together, so isDone alone does not mean the scene is there.
    EXPECT_TRUE(missing->isDone && missing->failed);
    EXPECT_FALSE(a->isDone);
    // One Step completes one waiting load, in the order of the requests.
    Engine::Step(0.016f);
    EXPECT_TRUE(a->isDone);
    EXPECT_FALSE(b->isDone);
    Engine::Step(0.016f);
    EXPECT_TRUE(b->isDone);
    // The loader does not use its Scene argument; objects created while it runs become roots of
    // the scene being loaded.
    EXPECT_EQ(SceneManager::GetSceneByName("two")->rootObjects().size(), 1u);
    EXPECT_EQ(SceneManager::GetSceneByName("two")->rootObjects()[0]->name, "from two");
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

// A module that registers its system from inside another system's pass must not make the loop
// call anybody twice in that frame.
TEST(EngineSystemTest, SystemsAddedDuringAPassAreNotCalledTwice) {
    struct Counting : EngineSystem {
        int beginFrames = 0;
        EngineSystem* toAdd = nullptr;
        void BeginFrame() override {
            ++beginFrames;
            // The exchange clears toAdd as it passes the pointer on, so the system is registered
            // once. An entry put in ahead of the running one would push it a slot further, where a
            // plain walk by index would meet it again.
            if (toAdd) Engine::AddSystem(std::exchange(toAdd, nullptr), -100);
        }
    };
    Engine::Reset();
    Counting late, early;
    late.toAdd = &early;
    Engine::AddSystem(&late, 10);
    Engine::Step(0.016f);
    EXPECT_EQ(late.beginFrames, 1);
    EXPECT_EQ(early.beginFrames, 0);  // joins on the next frame
    Engine::Step(0.016f);
    EXPECT_EQ(late.beginFrames, 2);
    EXPECT_EQ(early.beginFrames, 1);
    // The engine was given pointers to locals of this test, so they must be taken out before the
    // test returns.
    Engine::RemoveSystem(&late);
    Engine::RemoveSystem(&early);
}

}  // namespace
}  // namespace vask

namespace vask {
namespace {

// Hierarchy edits made by the callbacks of an object being destroyed: whatever ends up below it goes
// with it, and nothing is left pointing at a freed parent.
class DestroyCallbackEditTest : public test::EngineTest {};

TEST_F(DestroyCallbackEditTest, WhateverEndsUpBelowADestroyedObjectGoesWithIt) {
    using Edit = std::function<void(GameObject* parent, GameObject* child, GameObject* other)>;
    struct Case {
        const char* name;
        Edit onDisable, onDestroy;  // run inside the parent's OnDisable or OnDestroy
        // When false, "o" has to survive as the one remaining root.
        bool otherGoes;             // the live root "o" ends up below the parent
    };
    const std::vector<Case> cases = {
        {"a child made in OnDestroy", nullptr,
         [](GameObject* p, GameObject*, GameObject*) { GameObject::Create("late", &p->transform())->AddComponent<Probe>("late"); },
         false},
        {"a child made below a still active child in OnDisable",
         [](GameObject*, GameObject* c, GameObject*) { GameObject::Create("late", &c->transform())->AddComponent<Probe>("late"); },
         nullptr, false},
        {"a live object moved in by OnDestroy", nullptr,
         [](GameObject* p, GameObject*, GameObject* o) { o->transform().SetParent(&p->transform()); }, true},
        {"a dying child moved out by OnDisable",
         [](GameObject*, GameObject* c, GameObject*) { c->transform().SetParent(nullptr); }, nullptr, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        GameObject* parent = GameObject::Create("p");
        Probe* p = parent->AddComponent<Probe>("p");
        GameObject* child = GameObject::Create("c", &parent->transform());
        child->AddComponent<Probe>("c");
        GameObject* other = GameObject::Create("o");
        other->AddComponent<Probe>("o");
        Ref<GameObject> otherRef(other);
        // The hook captures this round's locals by reference. That holds because the parent is
        // destroyed by the second Step below, before the round ends.
        if (k.onDisable) p->onDisable = [&](Probe&) { k.onDisable(parent, child, other); };
        if (k.onDestroy) p->onDestroy = [&](Probe&) { k.onDestroy(parent, child, other); };
        Engine::Step(0.016f);
        // Drops the lines of the set-up frame, so the counts below cover the destruction alone.
        journal.clear();
        Object::Destroy(parent);
        Engine::Step(0.016f);
        size_t left = k.otherGoes ? 0 : 1;
        // The count also catches a stray "late" or "c": it is 1 when "o" stays and 0 when "o" went
        // along.
        EXPECT_EQ(Engine::objectCount(), static_cast<int>(left));
        EXPECT_EQ(static_cast<bool>(otherRef), left == 1);
        Scene* scene = SceneManager::ActiveScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(scene->rootObjects().size(), left);
        if (left) {
            EXPECT_EQ(scene->rootObjects()[0], other);
        }
        // Whatever went heard OnDisable and OnDestroy once, as any destroyed component does.
        Lines lines = std::exchange(journal, {});
        auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
        // Whether an object made below a dying parent wakes at all is left open. The rule tested
        // is the pairing: if it woke, it hears OnDestroy once, and if not, it hears none.
        bool lateAwoke = count("late:Awake") > 0;
        EXPECT_EQ(count("late:OnDestroy"), lateAwoke ? 1 : 0);
        EXPECT_EQ(count("o:OnDisable"), k.otherGoes ? 1 : 0);
        EXPECT_EQ(count("o:OnDestroy"), k.otherGoes ? 1 : 0);
        // This includes the case where OnDisable moves the child out to the root: it was already
        // marked with its parent, so leaving does not save it.
        EXPECT_EQ(count("c:OnDestroy"), 1);
    }
}

// A module registering its system while another system hears about a destroyed object must not
// make anybody hear about it twice (or skip anyone).
TEST(EngineSystemTest, SystemsAddedWhileAnObjectGoesAreNotCalledTwice) {
    struct Counting : EngineSystem {
        int destroyed = 0;
        EngineSystem* toAdd = nullptr;
        void OnObjectDestroyed(Object*) override {
            ++destroyed;
            // Registers the third system in the middle of the round of notifications, while
            // "second" is still waiting to be told about the object.
            if (toAdd) Engine::AddSystem(std::exchange(toAdd, nullptr), -100);
        }
    };
    Engine::Reset();
    Counting first, second, late;
    first.toAdd = &late;
    Engine::AddSystem(&first, 0);
    Engine::AddSystem(&second, 10);
    GameObject* go = GameObject::Create("a");
    Object::Destroy(go);
    // Destroy just marks the object; the systems hear of it when this frame removes it.
    Engine::Step(0.016f);
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_EQ(second.destroyed, 1);
    Engine::RemoveSystem(&first);
    Engine::RemoveSystem(&second);
    Engine::RemoveSystem(&late);
    Engine::Reset();
}

}  // namespace
}  // namespace vask
