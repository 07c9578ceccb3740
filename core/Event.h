// A typed list of handlers: the game's events (the bus's 32 and those of single classes).
//
//   EventBusService::OnDayEnd.Add(this, &GameManager::HandleDayEnd);
//   EventBusService::OnDayEnd.Remove(this, &GameManager::HandleDayEnd);
//   if (EventBusService::OnDayEnd.HasHandlers()) EventBusService::OnDayEnd.Raise();
//
// Handlers run in the order they were added. A raise works on a snapshot of the list: a handler
// removed during a raise still runs in it, and one added during a raise first runs on the next.
// Adding the same handler twice makes it run twice; Remove takes away its most recent subscription.
// A raise allocates nothing: the list is copied only when it changes while a raise holds it.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vask {

// Who a subscription belongs to: an object and one of its methods, a free function, or a token.
struct HandlerKey {
    const void* object = nullptr;
    unsigned char method[16] = {};
    bool operator==(const HandlerKey& o) const {
        return object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
    }
};

template <class... Args>
class Event {
public:
    using Callback = std::function<void(Args...)>;

private:
    struct Entry {
        HandlerKey key;
        Callback callback;
    };

public:

    // An object's method.
    template <class T>
    void Add(T* object, void (T::*method)(Args...)) {
        Append(KeyOf(object, method), [object, method](Args... a) { (object->*method)(std::forward<Args>(a)...); });
    }
    template <class T>
    void Remove(T* object, void (T::*method)(Args...)) {
        RemoveKey(KeyOf(object, method));
    }
    // A free or static function.
    void Add(void (*function)(Args...)) { Append(KeyOf(nullptr, function), function); }
    void Remove(void (*function)(Args...)) { RemoveKey(KeyOf(nullptr, function)); }
    // Any callable under a key of the caller's choosing (for instance the subscriber's address);
    // removing that key takes away the most recent subscription made with it.
    void Add(const void* token, Callback callback) {
        HandlerKey key;
        key.object = token;
        Append(key, std::move(callback));
    }
    void Remove(const void* token) {
        HandlerKey key;
        key.object = token;
        RemoveKey(key);
    }

    bool HasHandlers() const { return _list && !_list->empty(); }
    int HandlerCount() const { return _list ? static_cast<int>(_list->size()) : 0; }
    void Clear() { _list.reset(); }

    // The list as it is now; raising it later runs these handlers even if the event has changed.
    class Snapshot {
    public:
        void Raise(Args... args) const {
            if (!_list) return;
            for (const Entry& e : *_list) e.callback(args...);
        }
        bool HasHandlers() const { return _list && !_list->empty(); }

    private:
        friend class Event;
        std::shared_ptr<const std::vector<Entry>> _list;
    };
    Snapshot Take() const {
        Snapshot s;
        s._list = _list;
        return s;
    }

    void Raise(Args... args) const {
        if (!_list || _list->empty()) return;
        std::shared_ptr<const std::vector<Entry>> held = _list;  // keeps this raise's list alive
        for (const Entry& e : *held) e.callback(args...);
    }

private:
    template <class M>
    static HandlerKey KeyOf(const void* object, M method) {
        static_assert(sizeof(M) <= sizeof(HandlerKey::method));
        HandlerKey key;
        key.object = object;
        std::memcpy(key.method, &method, sizeof(M));
        return key;
    }

    // The list that may be changed in place: a copy when a raise or a snapshot still holds it.
    std::vector<Entry>& Writable() {
        if (!_list) _list = std::make_shared<std::vector<Entry>>();
        else if (_list.use_count() > 1) _list = std::make_shared<std::vector<Entry>>(*_list);
        return *_list;
    }
    void Append(const HandlerKey& key, Callback callback) { Writable().push_back(Entry{key, std::move(callback)}); }
    void RemoveKey(const HandlerKey& key) {
        if (!_list) return;
        for (size_t i = _list->size(); i-- > 0;) {
            if ((*_list)[i].key == key) {
                auto& list = Writable();
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    std::shared_ptr<std::vector<Entry>> _list;
};

}  // namespace vask
