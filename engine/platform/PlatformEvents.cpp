// Listener list for raw platform events.
#include "engine/platform/PlatformEvents.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vask {

namespace {
struct Entry {
    int id;
    PlatformEvents::Listener listener;
};
std::vector<Entry>& Listeners() {
    static std::vector<Entry> listeners;
    return listeners;
}
}  // namespace

int PlatformEvents::AddListener(Listener listener) {
    static int next = 0;
    Listeners().push_back({++next, std::move(listener)});
    return next;
}

void PlatformEvents::RemoveListener(int id) {
    std::erase_if(Listeners(), [id](const Entry& e) { return e.id == id; });
}

void PlatformEvents::Dispatch(const SDL_Event& event) {
    auto& list = Listeners();
    for (size_t i = 0; i < list.size(); ++i) list[i].listener(event);
}

}  // namespace vask
