// The bus's handler lists: order, snapshot raises, most-recent removal, duplicates, no allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "core/EventBusService.h"

// Counts every heap allocation of this test program; a test reads the count around what it checks.
#include "bench/AllocationCounter.h"

namespace vask::test {
namespace {

// Checks how the bus keeps and runs its handler lists: listeners write their names into one shared
// log, which is then compared with the expected order. A subscription is made either with an
// object and its member function, or with an object as token and a lambda. The events belong to
// EventBusService and not to the fixture, so they store pointers to objects they do not own, and
// those objects must outlive the raises that reach them.
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void OnDayEnd() { log->push_back(name); }
    void OnBalance(const std::string& id, int64_t before, int64_t after) {
        log->push_back(name + ":" + id + ":" + std::to_string(before) + ">" + std::to_string(after));
    }
};

class EventBusTest : public CoreTest {
protected:
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
};

TEST_F(EventBusTest, HandlersRunInSubscriptionOrderWithThePayload) {
    // b subscribes first although a is declared first, so ordering by name or by address would
    // fail here.
    EventBusService::OnBalanceChanged.Add(&b, &Listener::OnBalance);
    EventBusService::OnBalanceChanged.Add(&a, &Listener::OnBalance);
    EventBusService::OnBalanceChanged.Raise("COIN", 5, 7);
    EXPECT_EQ(log, (std::vector<std::string>{"b:COIN:5>7", "a:COIN:5>7"}));
}

TEST_F(EventBusTest, RaiseWithoutHandlersDoesNothing) {
    EXPECT_FALSE(EventBusService::OnDayEnd.HasHandlers());
    EventBusService::OnDayEnd.Raise();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventBusTest, ARaiseWorksOnASnapshot) {
    auto& ev = EventBusService::OnDayEnd;
    // a removes c (later) and adds b: c still runs in this raise, b only from the next.
    ev.Add(&a, [&] {
        log.push_back("a");
        ev.Remove(&c, &Listener::OnDayEnd);
        ev.Add(&b, &Listener::OnDayEnd);
    });
    ev.Add(&c, &Listener::OnDayEnd);
    ev.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    log.clear();
    // The first raise left the list as a, b. During this one a adds b a second time, but the
    // snapshot holds b once, so the log shows a single b.
    ev.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventBusTest, AHandlerRemovingItselfStillLetsTheRestRun) {
    auto& ev = EventBusService::OnDayEnd;
    ev.Add(&a, &Listener::OnDayEnd);
    ev.Add(&b, [&] {
        log.push_back("b");
        // The pointer alone is the token that ends the lambda's subscription, here while that
        // lambda is still running. The second raise then logs a, c.
        ev.Remove(&b);
    });
    ev.Add(&c, &Listener::OnDayEnd);
    ev.Raise();
    ev.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a", "c"}));
}

TEST_F(EventBusTest, DuplicatesRunTwiceAndRemoveTakesTheMostRecent) {
    auto& ev = EventBusService::OnDayEnd;
    ev.Add(&a, &Listener::OnDayEnd);
    ev.Add(&b, &Listener::OnDayEnd);
    // With b between the two copies of a, the log shows which copy was removed: dropping the first
    // would give b, a.
    ev.Add(&a, &Listener::OnDayEnd);
    ev.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a"}));
    log.clear();
    ev.Remove(&a, &Listener::OnDayEnd);  // the later "a" goes; the first stays before b
    ev.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventBusTest, RemovingWhatWasNeverAddedChangesNothing) {
    auto& ev = EventBusService::OnDayEnd;
    ev.Add(&a, &Listener::OnDayEnd);
    ev.Remove(&b, &Listener::OnDayEnd);
    ev.Remove(&a);  // a token subscription of a that does not exist
    // The cast turns the captureless lambda into a plain function pointer, so this removal names
    // no object at all.
    ev.Remove(static_cast<void (*)()>([] {}));
    ev.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(ev.HandlerCount(), 1);
}

TEST_F(EventBusTest, ASnapshotTakenBeforeAnotherRaiseKeepsItsList) {
    // The diplomacy pair reads the specific list before the general event runs.
    auto& general = EventBusService::OnDayEnd;
    auto& specific = EventBusService::OnBattleStarted;
    specific.Add(&b, &Listener::OnDayEnd);
    general.Add(&a, [&] {
        log.push_back("a");
        specific.Remove(&b, &Listener::OnDayEnd);
    });
    auto snapshot = specific.Take();
    general.Raise();
    // By now the live list of this event has lost b, and the snapshot alone still runs it.
    snapshot.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventBusTest, ARaiseAllocatesNothing) {
    std::vector<Listener> listeners;
    // The vector is filled before the next loop subscribes its elements, since growth would move
    // them and leave the event with dangling pointers.
    for (int i = 0; i < 8; ++i) listeners.push_back({&log, "l"});
    // Room for the eight log entries is made up front, so growth of the log is not counted against
    // the raise.
    log.reserve(64);
    for (auto& l : listeners) EventBusService::OnDayEnd.Add(&l, &Listener::OnDayEnd);
    int counter = 0;
    // The address of the local counter is the token. The handler adds the second argument, so
    // raising 3, 4 gives 4.
    EventBusService::OnPlayerArmyCountChanged.Add(&counter, [&counter](int, int now) { counter += now; });
    const long allocationsBefore = bench::Allocations();
    EventBusService::OnDayEnd.Raise();
    EventBusService::OnPlayerArmyCountChanged.Raise(3, 4);
    EXPECT_EQ(bench::Allocations() - allocationsBefore, 0);
    EXPECT_EQ(log.size(), 8u);
    EXPECT_EQ(counter, 4);
}

TEST_F(EventBusTest, ClearAllHandlersEmptiesEveryEvent) {
    EventBusService::GameLoaded.Add(&a, &Listener::OnDayEnd);
    // An event with a payload type is included, so clearing is checked across different handler
    // signatures.
    EventBusService::BattleEnd.Add(&a, [](const BattleResult&) {});
    EventBusService::ClearAllHandlers();
    EXPECT_FALSE(EventBusService::GameLoaded.HasHandlers());
    EXPECT_FALSE(EventBusService::BattleEnd.HasHandlers());
}

}  // namespace
}  // namespace vask::test
