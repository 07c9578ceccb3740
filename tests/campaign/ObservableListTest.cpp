// The observable list's change notifications.
#include <gtest/gtest.h>

#include "campaign/ObservableList.h"
#include "engine/platform/Log.h"

namespace vask {
namespace {

// Checks which ObservableList operations call the registered handlers, what the list holds
// afterwards and how it converts to and from JSON. AddChanged returns an id that RemoveChanged
// takes, and handlers run once the change is in place. A table drives the single operations, each
// on its own list; separate tests cover handler order, indexes out of range and the JSON round
// trip.
TEST(ObservableListTest, EachMutatorNotifiesAsDocumented) {
    struct Case {
        const char* name;
        std::vector<int> start;
        std::function<void(ObservableList<int>&)> op;
        int notifications;
        std::vector<int> after;
    };
    // One table entry captures this by reference, so it must outlive the loop that runs the
    // operations.
    const std::vector<int> some{7, 8};
    const Case cases[] = {
        {"Add", {}, [](auto& l) { l.Add(1); }, 1, {1}},
        {"Clear of a full list", {1, 2}, [](auto& l) { l.Clear(); }, 1, {}},
        {"Clear of an empty list", {}, [](auto& l) { l.Clear(); }, 0, {}},
        {"RemoveAt", {1, 2, 3}, [](auto& l) { l.RemoveAt(1); }, 1, {1, 3}},
        {"Set", {1, 2}, [](auto& l) { l.Set(0, 5); }, 1, {5, 2}},
        {"ReplaceAll", {1}, [&](auto& l) { l.ReplaceAll(some); }, 1, {7, 8}},
        {"ReplaceAll of nothing into nothing", {}, [](auto& l) { l.ReplaceAll(nullptr); }, 1, {}},
        {"NotifyChanged", {1}, [](auto& l) { l.NotifyChanged(); }, 1, {1}},
        {"reads", {1, 2}, [](auto& l) { (void)l[0]; (void)l.Contains(2); (void)l.IndexOf(2); (void)l.Count(); }, 0, {1, 2}},
        {"Insert and Remove are silent", {1, 2}, [](auto& l) { l.Insert(0, 9); l.Remove(2); }, 0, {9, 1}},
    };
    for (const Case& c : cases) {
        ObservableList<int> list(c.start);
        int count = 0;
        // Registered after construction, so the starting items are not counted as changes.
        list.AddChanged([&] { ++count; });
        c.op(list);
        EXPECT_EQ(count, c.notifications) << c.name;
        EXPECT_EQ(list.Items(), c.after) << c.name;
    }
}

TEST(ObservableListTest, HandlersRunInOrderAndCanBeRemoved) {
    ObservableList<int> list;
    std::vector<int> calls;
    int first = list.AddChanged([&] { calls.push_back(1); });
    list.AddChanged([&] { calls.push_back(2); });
    list.Add(0);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // Only the handler with this id goes; the next Add therefore appends a single 2.
    list.RemoveChanged(first);
    list.Add(0);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));

    // A handler that sees the change after it was made.
    list.AddChanged([&] { calls.push_back(list.Count()); });
    // This is the third Add, so the handler records 3; a call made before the insertion would
    // record 2.
    list.Add(0);
    EXPECT_EQ(calls.back(), 3);
}

TEST(ObservableListTest, OutOfRangeMutationIsLoggedAndIgnored) {
    ObservableList<int> list(std::vector<int>{1});
    int count = 0;
    list.AddChanged([&] { ++count; });
    LogCapture log;
    // Index 3 is past the single item and -1 is before it; each logs one error and notifies
    // nobody.
    list.RemoveAt(3);
    list.Set(-1, 2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list.Items(), std::vector<int>{1});
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST(ObservableListTest, ReadsAndWritesAsAPlainArray) {
    ObservableList<int> list(std::vector<int>{3, 1});
    Json j = list;
    EXPECT_EQ(j.dump(), "[3,1]");
    ObservableList<int> back = j.get<ObservableList<int>>();
    EXPECT_EQ(back.Items(), list.Items());
}

}  // namespace
}  // namespace vask
