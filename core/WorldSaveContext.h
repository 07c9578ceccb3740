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
    // world when there is none. The world switch is its only caller. It opens the world's folder
    // to saves (CanWriteActiveWorldFolder).
    template <class World>
    static void CommitActiveWorld(const World* world) {
        if (!world) CommitActiveWorld(nullptr);
        else Commit(world->WorldId(), world->SaveRelativePath());
    }
    static void CommitActiveWorld(std::nullptr_t) { Commit(DefaultWorldId, DefaultWorldRelativePath); }

    // Whether the active world's folder may receive saves. The game starts at the menu with no world
    // loaded (BeginWithNoWorldCommitted): "default" is then active only in name, and a file saved
    // into its folder would make its card show a played world. The first CommitActiveWorld opens
    // the folder; runs that never begin that way (tests, tools) write as they always did.
    static bool CanWriteActiveWorldFolder() { return _worldCommitted; }
    static void BeginWithNoWorldCommitted() { _worldCommitted = false; }

    // Raised once the new world is fully loaded (the world switch calls it near its end).
    static void NotifyActiveWorldChanged();

    static inline Event<> ActiveWorldChanging;
    static inline Event<> ActiveWorldChanged;

    // Back to "default", its folder open to saves (tests).
    static void Reset();

private:
    static void Commit(const std::string& worldId, const std::string& relativePath);

    static inline std::string _activeWorldId = DefaultWorldId;
    static inline std::string _activeWorldRelativePath = DefaultWorldRelativePath;
    static inline bool _worldCommitted = true;
};

}  // namespace vask
