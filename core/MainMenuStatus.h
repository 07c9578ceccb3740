// Whether the main menu is on screen, for the folders below the menu (the threat indicators stay
// hidden while it is). The menu lives above every game folder but the app, so the game assembly
// installs the question here; with none installed, no menu is registered and none is shown.
#pragma once

namespace vask {

class MainMenuStatus {
public:
    static bool IsMainMenuVisible() { return _isMainMenuVisible && _isMainMenuVisible(); }
    // A plain function, so asking every frame allocates nothing; null uninstalls.
    static void Install(bool (*isMainMenuVisible)()) { _isMainMenuVisible = isMainMenuVisible; }

private:
    static inline bool (*_isMainMenuVisible)() = nullptr;
};

}  // namespace vask
