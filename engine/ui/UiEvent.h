// Listener lists for UI callbacks (a button's click, a slider's value change, ...).
//
//   button->onClick.AddListener([this] { Close(); });            // anonymous: remove by the returned id
//   slider->onValueChanged.AddListener(this, &ZoomSlider::OnSliderChanged);
//   slider->onValueChanged.RemoveListener(this, &ZoomSlider::OnSliderChanged);
//
// A member-function listener is known by its object and method, so "remove, then add" keeps it
// registered exactly once. Listeners added while the event runs wait for the next Invoke; listeners
// removed while it runs are not called any more.
#pragma once

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace vask {

template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    UiEvent() = default;
    // Copies of a widget never share its listeners.
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    // Returns an id for RemoveListener(int).
    int AddListener(Listener listener) {
        int id = ++_nextId;
        _entries.push_back({std::move(listener), id, nullptr, {}});
        return id;
    }
    template <class T, class M>
    void AddListener(T* object, M method) {
        Entry e{[object, method](Args... args) { (object->*method)(args...); }, ++_nextId, object, KeyOf(method)};
        _entries.push_back(std::move(e));
    }
    void RemoveListener(int id) {
        for (Entry& e : _entries)
            if (e.id == id) Drop(e);
        Compact();
    }
    // Removes every registration of that object's method.
    template <class T, class M>
    void RemoveListener(T* object, M method) {
        MethodKey key = KeyOf(method);
        for (Entry& e : _entries)
            if (e.id && e.object == static_cast<const void*>(object) && e.key == key) Drop(e);
        Compact();
    }
    // Removes every listener of that object.
    void RemoveListenersOf(const void* object) {
        for (Entry& e : _entries)
            if (e.id && e.object == object) Drop(e);
        Compact();
    }
    void RemoveAllListeners() {
        for (Entry& e : _entries) Drop(e);
        Compact();
    }
    int listenerCount() const {
        int n = 0;
        for (const Entry& e : _entries) n += e.id ? 1 : 0;
        return n;
    }

    void Invoke(Args... args) {
        ++_invoking;
        size_t n = _entries.size();
        for (size_t i = 0; i < n && i < _entries.size(); ++i) {
            if (!_entries[i].id) continue;
            Listener call = _entries[i].call;  // the listener may remove itself while it runs
            call(args...);
        }
        --_invoking;
        Compact();
    }

private:
    struct MethodKey {
        unsigned char bytes[2 * sizeof(void*)] = {};
        bool operator==(const MethodKey& o) const { return std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0; }
    };
    struct Entry {
        Listener call;
        int id = 0;  // 0: removed
        const void* object = nullptr;
        MethodKey key;
    };
    template <class M>
    static MethodKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey::bytes));
        MethodKey k;
        std::memcpy(k.bytes, &method, sizeof(M));
        return k;
    }
    void Drop(Entry& e) {
        e.id = 0;
        e.object = nullptr;
        if (!_invoking) e.call = nullptr;
    }
    void Compact() {
        if (_invoking) return;
        std::erase_if(_entries, [](const Entry& e) { return e.id == 0; });
    }

    std::vector<Entry> _entries;
    int _nextId = 0;
    int _invoking = 0;
};

}  // namespace vask
