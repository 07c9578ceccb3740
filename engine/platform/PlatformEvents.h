// Raw SDL events from the app's event pump, for the engine modules that read them (input, UI, window).
#pragma once

#include <functional>

union SDL_Event;

namespace vask {

class PlatformEvents {
public:
    using Listener = std::function<void(const SDL_Event&)>;
    // Listeners run in the order added; the id removes one again (also from inside a listener).
    static int AddListener(Listener listener);
    static void RemoveListener(int id);
    static void Dispatch(const SDL_Event& event);
};

}  // namespace vask
