// The observer loop: walk order and removal during a pass, when new observers are first called,
// and the per-second cadence on the moving game clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

struct Probe : IUpdatable, IFixedUpdatable, IPerSecondUpdatable {
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onCall;
    int calls = 0;
    std::vector<double> times;
    void Hit() {
        ++calls;
        times.push_back(Time::time());
        if (log) log->push_back(name);
        if (onCall) onCall();
    }
    void ManagedUpdate() override { Hit(); }
    void ManagedFixedUpdate() override { Hit(); }
    void ManagedPerSecondUpdate() override { Hit(); }
};

class UpdateLoopTest : public CoreTest {
protected:
    UpdateManagerSCRIPT* loop = nullptr;
    std::vector<std::string> log;
    Probe a, b, c, d;

    void SetUp() override {
        CoreTest::SetUp();
        loop = GameObject::Create("UpdateManager")->AddComponent<UpdateManagerSCRIPT>();
        loop->Initialize();
        for (auto [p, n] : {std::pair{&a, "a"}, {&b, "b"}, {&c, "c"}, {&d, "d"}}) {
            p->name = n;
            p->log = &log;
        }
    }
    // One fixed pass, called directly (the engine calls FixedUpdate once per fixed step).
    void FixedPass() { loop->FixedUpdate(); }
    void RegisterFixed(std::initializer_list<Probe*> probes) {
        for (Probe* p : probes) UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(p);
        FixedPass();  // joins them
        log.clear();
    }
};

TEST_F(UpdateLoopTest, WalksFromTheLastObserverToTheFirst) {
    RegisterFixed({&a, &b, &c});
    FixedPass();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(UpdateLoopTest, SelfRemovalDuringAPassSkipsNobody) {
    RegisterFixed({&a, &b, &c});
    b.onCall = [&] { UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(&b); };
    FixedPass();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "a"}));
    log.clear();
    FixedPass();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a"}));
}

TEST_F(UpdateLoopTest, RemovingALaterObserverDuringAPassSkipsNobody) {
    RegisterFixed({&a, &b, &c, &d});
    c.onCall = [&] { UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(&d); };  // d already ran
    FixedPass();
    EXPECT_EQ(log, (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST_F(UpdateLoopTest, RemovingEarlierObserversDuringAPassRunsEveryOtherOnce) {
    // A soldier that kills one registered before it: the killed one is not called, nobody is
    // called twice, and the list is whole again after the pass.
    RegisterFixed({&a, &b, &c, &d});
    c.onCall = [&] {
        c.onCall = nullptr;
        UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(&a);
        UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(&b);
    };
    FixedPass();
    EXPECT_EQ(log, (std::vector<std::string>{"d", "c"}));
    EXPECT_EQ(loop->ActiveCount(ObserverKind::FixedUpdate), 2);
    log.clear();
    FixedPass();
    EXPECT_EQ(log, (std::vector<std::string>{"d", "c"}));
}

TEST_F(UpdateLoopTest, LeavingAndRejoiningDuringAPassWaitsForTheNextPass) {
    RegisterFixed({&a, &b, &c});
    c.onCall = [&] {
        c.onCall = nullptr;
        UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(&a);
        UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(&a);
    };
    FixedPass();
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b"}));
    log.clear();
    FixedPass();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(UpdateLoopTest, EveryKindRunsARemainingObserverOncePerPass) {
    UpdateManagerSCRIPT::RegisterUpdatableObserver(&a);
    UpdateManagerSCRIPT::RegisterUpdatableObserver(&b);
    UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(&c);
    UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(&d);
    Frames(11, 0.1f);  // both kinds joined
    b.onCall = [&] { UpdateManagerSCRIPT::UnregisterUpdatableObserver(&a); };
    d.onCall = [&] { UpdateManagerSCRIPT::UnregisterPerSecondUpdatableObserver(&c); };
    int bBefore = b.calls, dBefore = d.calls, aBefore = a.calls, cBefore = c.calls;
    while (d.calls == dBefore) Frames(1, 0.1f);
    EXPECT_EQ(d.calls - dBefore, 1);
    EXPECT_EQ(c.calls, cBefore);
    EXPECT_EQ(a.calls, aBefore);
    EXPECT_GE(b.calls - bBefore, 1);
    EXPECT_EQ(loop->ActiveCount(ObserverKind::Update), 1);
    EXPECT_EQ(loop->ActiveCount(ObserverKind::PerSecond), 1);
}

TEST_F(UpdateLoopTest, DuplicatesAreCalledTwiceAndOneUnregisterRemovesOne) {
    RegisterFixed({&a, &a});
    FixedPass();
    EXPECT_EQ(a.calls, 2);
    UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(&a);
    FixedPass();
    EXPECT_EQ(a.calls, 3);
}

TEST_F(UpdateLoopTest, NewObserversWaitForTheNextPassOfTheirKind) {
    RegisterFixed({&a});
    a.onCall = [&] {
        a.onCall = nullptr;
        UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(&b);
    };
    FixedPass();
    EXPECT_EQ(b.calls, 0);
    FixedPass();
    EXPECT_EQ(b.calls, 1);

    UpdateManagerSCRIPT::RegisterUpdatableObserver(&c);
    Frames(1);
    EXPECT_EQ(c.calls, 0);  // joined at the end of that frame's pass
    Frames(1);
    EXPECT_EQ(c.calls, 1);

    UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(&d);
    UpdateManagerSCRIPT::UnregisterFixedUpdatableObserver(&d);  // before its first call
    FixedPass();
    FixedPass();
    EXPECT_EQ(d.calls, 0);
}

TEST_F(UpdateLoopTest, FixedObserversRunOncePerEngineFixedStep) {
    UpdateManagerSCRIPT::RegisterFixedUpdatableObserver(&a);
    Frames(1, 0.02f);  // the join
    int before = a.calls;
    Frames(50, 0.02f);
    EXPECT_NEAR(a.calls - before, 50, 1);
}

TEST_F(UpdateLoopTest, PerSecondPassesFollowTheGameClock) {
    UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(&a);
    // The first pass may come once game time reaches 1.0 s: it only lets a join.
    Frames(9, 0.1f);
    EXPECT_EQ(loop->ActiveCount(ObserverKind::PerSecond), 0);
    Frames(1, 0.1f);
    EXPECT_EQ(loop->ActiveCount(ObserverKind::PerSecond), 1);
    EXPECT_EQ(a.calls, 0);
    while (a.calls < 10) Frames(1, 0.1f);  // passes at about 2, 3, ... 11 s
    for (size_t i = 1; i < a.times.size(); ++i) {
        double gap = a.times[i] - a.times[i - 1];
        EXPECT_GE(gap, 1.0 - 1e-5);
        EXPECT_LT(gap, 1.1 + 1e-5);  // measured from the frame of the last pass, not a grid
    }
    EXPECT_NEAR(a.times.front(), 2.0, 0.11);

    // Registered half-way between passes, b joins at the next pass and is first called on the one after.
    double lastPass = loop->lastPerSecondTime();
    while (Time::time() < lastPass + 0.3) Frames(1, 0.1f);
    UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(&b);
    int aBefore = a.calls;
    while (a.calls < aBefore + 1) Frames(1, 0.1f);
    EXPECT_EQ(b.calls, 0);
    EXPECT_EQ(loop->ActiveCount(ObserverKind::PerSecond), 2);
    while (a.calls < aBefore + 2) Frames(1, 0.1f);
    ASSERT_EQ(b.calls, 1);
    EXPECT_NEAR(b.times[0] - lastPass, 2.0, 0.11);

    // While game time stands still, no per-second pass runs.
    Time::SetTimeScale(0);
    int frozen = a.calls;
    Frames(120, 0.1f);
    EXPECT_EQ(a.calls, frozen);
    Time::SetTimeScale(1);
}

}  // namespace
}  // namespace vask::test
