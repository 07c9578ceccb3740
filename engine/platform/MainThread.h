// The main thread's dispatcher: any thread posts an action, and the frame loop runs every posted
// action at the start of the next frame, in posting order, on the main thread. Services whose
// callbacks come on threads of their own hand them over here before they touch game state.
#pragma once

#include <cstddef>
#include <functional>

namespace vask {

class MainThread {
public:
    // Queues the action; it never runs inside this call, also when the main thread posts it.
    static void Post(std::function<void()> action);
    // Runs the actions posted before this call, in order (the frame loop calls it at each frame's
    // start; tests call it as a pump). Actions they post wait for the next run. Returns how many ran.
    static int RunPending();
    static size_t pendingCount();
    // The thread the frame loop runs on: the first thread that ran RunPending, or the one bound here.
    static void BindToCurrentThread();
    static bool IsMainThread();
    // Drops every queued action (between tests).
    static void Clear();
};

}  // namespace vask
