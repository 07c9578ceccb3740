// An ordered list that tells its subscribers when it changed: once per Add, RemoveAt, Set,
// ReplaceAll and NotifyChanged, and on Clear only when it held something. Reads, Insert and Remove
// by value notify nothing. Handlers run synchronously after the change, in subscription order.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/assets/Record.h"

namespace vask {

template <class T>
class ObservableList {
public:
    using Handler = std::function<void()>;

    ObservableList() = default;
    explicit ObservableList(std::vector<T> items) : _items(std::move(items)) {}
    // Copies carry the items, not the subscribers.
    ObservableList(const ObservableList& other) : _items(other._items) {}
    ObservableList& operator=(const ObservableList& other) {
        _items = other._items;
        return *this;
    }

    // Subscribes to Changed; the returned id removes the handler again.
    int AddChanged(Handler handler) {
        int id = ++_nextHandlerId;
        _handlers.push_back({id, std::move(handler)});
        return id;
    }
    void RemoveChanged(int id) {
        std::erase_if(_handlers, [id](const Entry& e) { return e.id == id; });
    }
    int HandlerCount() const { return static_cast<int>(_handlers.size()); }

    int Count() const { return static_cast<int>(_items.size()); }
    bool Empty() const { return _items.empty(); }
    const T& operator[](int index) const { return _items.at(static_cast<size_t>(index)); }
    const T& Get(int index) const { return _items.at(static_cast<size_t>(index)); }
    typename std::vector<T>::const_iterator begin() const { return _items.begin(); }
    typename std::vector<T>::const_iterator end() const { return _items.end(); }
    const std::vector<T>& Items() const { return _items; }
    bool Contains(const T& item) const { return std::find(_items.begin(), _items.end(), item) != _items.end(); }
    int IndexOf(const T& item) const {
        auto it = std::find(_items.begin(), _items.end(), item);
        return it == _items.end() ? -1 : static_cast<int>(it - _items.begin());
    }

    void Add(T item) {
        _items.push_back(std::move(item));
        NotifyChanged();
    }
    void Clear() {
        if (_items.empty()) return;
        _items.clear();
        NotifyChanged();
    }
    // An index outside the list is logged and changes nothing.
    void RemoveAt(int index) {
        if (!IndexInRange(index, "RemoveAt")) return;
        _items.erase(_items.begin() + index);
        NotifyChanged();
    }
    void Set(int index, T item) {
        if (!IndexInRange(index, "Set")) return;
        _items[static_cast<size_t>(index)] = std::move(item);
        NotifyChanged();
    }
    // Clears, then appends the items in order (none for a missing list); always notifies once.
    void ReplaceAll(const std::vector<T>* items) {
        std::vector<T> next = items ? *items : std::vector<T>{};
        _items = std::move(next);
        NotifyChanged();
    }
    void ReplaceAll(const std::vector<T>& items) { ReplaceAll(&items); }

    // Silent mutators, kept for completeness; nothing in the game uses them on a garrison's list.
    void Insert(int index, T item) {
        _items.insert(_items.begin() + std::clamp(index, 0, Count()), std::move(item));
    }
    bool Remove(const T& item) {
        auto it = std::find(_items.begin(), _items.end(), item);
        if (it == _items.end()) return false;
        _items.erase(it);
        return true;
    }

    void NotifyChanged() {
        // A snapshot, so a handler may subscribe or unsubscribe while it runs.
        std::vector<Entry> snapshot = _handlers;
        for (const Entry& e : snapshot)
            if (e.handler) e.handler();
    }

private:
    struct Entry {
        int id;
        Handler handler;
    };

    bool IndexInRange(int index, const char* operation) const {
        if (index >= 0 && index < Count()) return true;
        Log::Error("ObservableList: {} index {} is outside the list of {}", operation, index, Count());
        return false;
    }

    std::vector<T> _items;
    std::vector<Entry> _handlers;
    int _nextHandlerId = 0;
};

// Authored and saved like a plain array.
template <class T>
void to_json(Json& j, const ObservableList<T>& list) {
    j = Json::array();
    for (const T& item : list) j.push_back(item);
}
template <class T>
void from_json(const Json& j, ObservableList<T>& list) {
    if (!j.is_array()) return;
    list.ReplaceAll(j.template get<std::vector<T>>());
}

}  // namespace vask
