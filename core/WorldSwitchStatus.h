// What the world switch tells the rest of the game: whether its component exists, whether a switch
// runs and whether a world has been loaded (by a successful switch, and not reset since). The world
// switch lives above every game folder but the app; the folders below it read its flags here.
#pragma once

namespace vask {

// The flags themselves, owned by the world switch component.
struct WorldSwitchFlags {
    bool isSwitching = false;
    bool hasLoadedWorld = false;
};

class WorldSwitchStatus {
public:
    // The flags of the live world switch; null while no world switch component exists.
    static const WorldSwitchFlags* Current() { return _current; }
    static bool IsSwitching() { return _current && _current->isSwitching; }
    static bool HasLoadedWorld() { return _current && _current->hasLoadedWorld; }

    // The world switch installs its flags while it lives, and only it does.
    static void Install(const WorldSwitchFlags* flags) { _current = flags; }
    // Clears only when `flags` are still the installed ones, so a late teardown cannot drop a newer switch.
    static void Uninstall(const WorldSwitchFlags* flags) {
        if (_current == flags) _current = nullptr;
    }

private:
    static inline const WorldSwitchFlags* _current = nullptr;
};

}  // namespace vask
