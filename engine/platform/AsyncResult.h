// The result of work that ends later, maybe on another thread: a value or an error. Copies share
// one result, so any number of waiters see the same outcome. Continuations run on the main thread
// (through MainThread) once it is done, and a routine can wait for it:
//
//   AsyncResult<int> count = service->CountAsync();
//   count.Then([](const AsyncResult<int>& r) { if (r.Succeeded()) Use(r.value()); });
//   auto r = co_await count;  // inside a routine: resumes on the routine pass after it is done
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/platform/MainThread.h"
#include "engine/routine/Routine.h"

namespace vask {

struct AsyncError {
    std::string message;
    int code = 0;  // the service's own error code; 0 when it gives none
};

template <class T>
class AsyncResult {
public:
    // void results carry no value; they only end well or with an error.
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    using Continuation = std::function<void(const AsyncResult&)>;

    // A pending result.
    AsyncResult() : _s(std::make_shared<State>()) {}
    static AsyncResult FromValue(Value value = Value()) {
        AsyncResult r;
        r.Resolve(std::move(value));
        return r;
    }
    static AsyncResult FromError(AsyncError error) {
        AsyncResult r;
        r.Fail(std::move(error));
        return r;
    }

    // The first completion wins; later ones are ignored (and return false). Any thread may complete.
    bool Resolve(Value value = Value()) { return Complete(std::move(value), std::nullopt); }
    bool Fail(AsyncError error) { return Complete(std::nullopt, std::move(error)); }

    bool IsDone() const {
        std::lock_guard lock(_s->mutex);
        return _s->done;
    }
    bool Succeeded() const {
        std::lock_guard lock(_s->mutex);
        return _s->done && _s->value.has_value();
    }
    bool Failed() const {
        std::lock_guard lock(_s->mutex);
        return _s->done && _s->error.has_value();
    }
    // Only once Succeeded (resp. Failed): a done result never changes again.
    const Value& value() const {
        std::lock_guard lock(_s->mutex);
        return *_s->value;
    }
    const AsyncError& error() const {
        std::lock_guard lock(_s->mutex);
        return *_s->error;
    }

    // Runs on the main thread once the result is done: posted when it completes, or posted now when
    // it already has. Never inside this call.
    void Then(Continuation continuation) const {
        if (!continuation) return;
        {
            std::lock_guard lock(_s->mutex);
            if (!_s->done) {
                _s->continuations.push_back(std::move(continuation));
                return;
            }
        }
        MainThread::Post([c = std::move(continuation), self = *this] { c(self); });
    }

    bool operator==(const AsyncResult& other) const { return _s == other._s; }

    // Awaiting in a routine: resumes on the first routine pass at which the result is done.
    bool await_ready() const { return IsDone(); }
    void await_suspend(Routine::Handle h) const {
        routine_detail::SetWait(h, RoutineWaitKind::Until, 0, [s = _s] {
            std::lock_guard lock(s->mutex);
            return s->done;
        });
    }
    AsyncResult await_resume() const { return *this; }

private:
    struct State {
        mutable std::mutex mutex;
        bool done = false;
        std::optional<Value> value;
        std::optional<AsyncError> error;
        std::vector<Continuation> continuations;
    };

    bool Complete(std::optional<Value> value, std::optional<AsyncError> error) {
        std::vector<Continuation> waiting;
        {
            std::lock_guard lock(_s->mutex);
            if (_s->done) return false;
            _s->done = true;
            _s->value = std::move(value);
            _s->error = std::move(error);
            waiting.swap(_s->continuations);
        }
        for (Continuation& c : waiting) MainThread::Post([c = std::move(c), self = *this] { c(self); });
        return true;
    }

    std::shared_ptr<State> _s;
};

}  // namespace vask
