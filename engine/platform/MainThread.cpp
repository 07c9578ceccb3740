// Posting queue of the main thread.
#include "engine/platform/MainThread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vask {

namespace {
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    // The batch being run; swapped with posted, so both keep their capacity and an idle frame
    // allocates nothing.
    std::vector<std::function<void()>> running;
    std::atomic<size_t> count{0};
    std::thread::id mainThread;
    std::atomic<bool> bound{false};
};

Queue& Q() {
    static Queue queue;
    return queue;
}
}  // namespace

void MainThread::Post(std::function<void()> action) {
    if (!action) return;
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    q.posted.push_back(std::move(action));
    q.count.store(q.posted.size(), std::memory_order_release);
}

int MainThread::RunPending() {
    Queue& q = Q();
    if (!q.bound.load(std::memory_order_acquire)) BindToCurrentThread();
    if (q.count.load(std::memory_order_acquire) == 0) return 0;
    {
        std::lock_guard lock(q.mutex);
        std::swap(q.posted, q.running);
        q.count.store(0, std::memory_order_release);
    }
    int ran = 0;
    // Indexing, not iterators: an action may post (into the other list) but never touches this one.
    for (size_t i = 0; i < q.running.size(); ++i, ++ran) {
        auto action = std::move(q.running[i]);
        action();
    }
    q.running.clear();
    return ran;
}

size_t MainThread::pendingCount() { return Q().count.load(std::memory_order_acquire); }

void MainThread::BindToCurrentThread() {
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    q.mainThread = std::this_thread::get_id();
    q.bound = true;
}

bool MainThread::IsMainThread() {
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    return !q.bound || q.mainThread == std::this_thread::get_id();
}

void MainThread::Clear() {
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    q.posted.clear();
    q.count.store(0, std::memory_order_release);
}

}  // namespace vask
