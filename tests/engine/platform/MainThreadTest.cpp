// The main thread's dispatcher and async results: posts from many threads keep their order and run
// only on the main thread at the next frame's start; results reach their continuations and routines.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/platform/AsyncResult.h"
#include "engine/platform/MainThread.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

class MainThreadTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        MainThread::BindToCurrentThread();
    }
};

TEST_F(MainThreadTest, PostsFromFourThreadsKeepTheirOrderAndRunOnlyOnTheMainThread) {
    constexpr int Threads = 4, PerThread = 25'000;
    std::vector<std::vector<int>> seen(Threads);
    std::atomic<int> offMain{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < PerThread; ++i)
                MainThread::Post([&, t, i] {
                    if (!MainThread::IsMainThread()) ++offMain;
                    seen[t].push_back(i);
                });
        });
    go = true;
    // Frames run while the threads still post: each frame drains what was posted before it began.
    size_t total = 0;
    for (int frames = 0; total < static_cast<size_t>(Threads) * PerThread && frames < 1'000'000; ++frames) {
        Engine::Step(1.0f / 60.0f);
        total = 0;
        for (auto& s : seen) total += s.size();
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(offMain.load(), 0);
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(PerThread)) << "thread " << t << " lost posts";
        for (int i = 0; i < PerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t << " out of order";
    }
}

TEST_F(MainThreadTest, AnActionNeverRunsInsideItsPostAndItsOwnPostsWaitForTheNextFrame) {
    std::vector<std::string> order;
    MainThread::Post([&] {
        order.push_back("first");
        MainThread::Post([&] { order.push_back("posted by first"); });
    });
    MainThread::Post([&] { order.push_back("second"); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(MainThread::RunPending(), 2);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    Engine::Step(1.0f / 60.0f);  // the frame's start runs what the first one posted
    EXPECT_EQ(order.back(), "posted by first");
    EXPECT_EQ(MainThread::pendingCount(), 0u);
}

// A component that waits in a routine for a result and keeps what it got.
class Waiter : public Component {
public:
    AsyncResult<int> result;
    int got = -1;
    std::string error;
    void Start() override { StartRoutine(Wait()); }
    Routine Wait() {
        auto r = co_await result;
        if (r.Succeeded())
            got = r.value();
        else
            error = r.error().message;
    }
};

TEST_F(MainThreadTest, AResultCompletedOnAnotherThreadReachesEveryWaiterOnTheMainThread) {
    AsyncResult<int> result;
    std::vector<int> continuations;
    bool offMain = false;
    for (int i = 0; i < 2; ++i)
        result.Then([&, i](const AsyncResult<int>& r) {
            offMain |= !MainThread::IsMainThread();
            continuations.push_back(r.value() + i);
        });
    auto* waiter = GameObject::Create("waiter")->AddComponent<Waiter>();
    waiter->result = result;
    Frames(2);
    EXPECT_EQ(waiter->got, -1);
    std::thread([result]() mutable {
        result.Resolve(41);
        result.Resolve(7);  // only the first completion counts
    }).join();
    EXPECT_TRUE(continuations.empty());  // not on the completing thread
    Frames(1);
    EXPECT_EQ(continuations, (std::vector<int>{41, 42}));
    EXPECT_FALSE(offMain);
    EXPECT_EQ(waiter->got, 41);
    // A continuation added once it is done still runs later, on the main thread.
    result.Then([&](const AsyncResult<int>& r) { continuations.push_back(r.value() * 10); });
    EXPECT_EQ(continuations.size(), 2u);
    Frames(1);
    EXPECT_EQ(continuations.back(), 410);
}

TEST_F(MainThreadTest, AFailedResultCarriesItsErrorToTheRoutine) {
    auto* waiter = GameObject::Create("waiter")->AddComponent<Waiter>();
    waiter->result = AsyncResult<int>::FromError({"no network", 7});
    Frames(1);
    EXPECT_EQ(waiter->got, -1);
    EXPECT_EQ(waiter->error, "no network");
    EXPECT_EQ(waiter->result.error().code, 7);
    EXPECT_TRUE(waiter->result.Failed());
}

}  // namespace
}  // namespace vask::test
