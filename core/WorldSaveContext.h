// Which world is active: its id and the folder (relative to the data folder) holding its files.
// Until the first world switch that is "default" in "worlds/default"; a per-world file is always
// ActiveWorldRelativePath() + "/" + its file name.
#pragma once

#include <string>

#include "core/Event.h"

namespace vask {

class WorldSaveContext {
public:
    static constexpr const char* DefaultWorldId = "default";
    static constexpr const char* DefaultWorldRelativePath = "worlds/default";

    // The stored id, or "default" when it is blank.
    static std::string ActiveWorldId();
    // The stored folder, or "worlds/default" when it is blank.
    static std::string ActiveWorldRelativePath();

    // A blank id becomes "default" and a blank folder "worlds/default", each on its own; the same
    // values as stored change nothing and raise nothing.
    static void SetActiveWorld(const std::string& worldId, const std::string& relativePath, bool notify);

    // Makes a loaded world active without notice: its WorldId and SaveRelativePath, or the default
    // world when there is none. The world switch is its only caller.
    template <class World>
    static void CommitActiveWorld(const World* world) {
        if (!world) SetActiveWorld(DefaultWorldId, DefaultWorldRelativePath, false);
        else SetActiveWorld(world->WorldId(), world->SaveRelativePath(), false);
    }
    static void CommitActiveWorld(std::nullptr_t) { SetActiveWorld(DefaultWorldId, DefaultWorldRelativePath, false); }

    // Raised once the new world is fully loaded (the world switch calls it near its end).
    static void NotifyActiveWorldChanged();

    static inline Event<> ActiveWorldChanging;
    static inline Event<> ActiveWorldChanged;

    // Back to "default" (tests).
    static void Reset();

private:
    static inline std::string _activeWorldId = DefaultWorldId;
    static inline std::string _activeWorldRelativePath = DefaultWorldRelativePath;
};

}  // namespace vask
