// Listener list for raw platform events.
#include "engine/platform/PlatformEvents.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vask {

namespace {
struct Entry {
    int id;
    PlatformEvents::Listener listener;
    bool removed = false;
};

// Entries are boxed, and removals during a dispatch only mark them, so a listener that removes
// itself (or adds others) keeps running on intact storage and nobody else misses the event.
struct Registry {
    std::vector<std::unique_ptr<Entry>> entries;
    int dispatching = 0;
    bool anyRemoved = false;
};

Registry& R() {
    static Registry registry;
    return registry;
}
}  // namespace

int PlatformEvents::AddListener(Listener listener) {
    static int next = 0;
    R().entries.push_back(std::make_unique<Entry>(Entry{++next, std::move(listener)}));
    return next;
}

void PlatformEvents::RemoveListener(int id) {
    Registry& r = R();
    if (r.dispatching == 0) {
        std::erase_if(r.entries, [id](const auto& e) { return e->id == id; });
        return;
    }
    for (auto& e : r.entries)
        if (e->id == id) e->removed = r.anyRemoved = true;
}

void PlatformEvents::Dispatch(const SDL_Event& event) {
    Registry& r = R();
    ++r.dispatching;
    // Listeners added by a listener hear the next event, not this one.
    for (size_t i = 0, n = r.entries.size(); i < n; ++i) {
        Entry* e = r.entries[i].get();
        if (!e->removed) e->listener(event);
    }
    if (--r.dispatching == 0 && r.anyRemoved) {
        std::erase_if(r.entries, [](const auto& e) { return e->removed; });
        r.anyRemoved = false;
    }
}

}  // namespace vask
