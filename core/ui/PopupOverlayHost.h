// What sliding popups need of the campaign manager: its count of open menus, the full-screen lock
// image that dims the screen behind modal menus, and its main canvas. The campaign manager lives in a
// folder above this one, so it implements this and installs itself while it is registered; with
// none installed, popups neither count nor dim.
#pragma once

namespace vask {

class GameObject;
class Image;

class IPopupOverlayHost {
public:
    virtual ~IPopupOverlayHost() = default;

    // The number of open main-type popups.
    virtual int OpenMenuCount() const = 0;
    // +1 or -1, never going below 0; any other delta only logs a warning.
    virtual void ChangeMenuOverlaysCount(int delta) = 0;
    // The full-screen image behind the popups (null when the scene has none).
    virtual Image* ScreenLock() const = 0;
    // The object of the main canvas (null when the scene has none).
    virtual GameObject* MainCanvas() const = 0;

    static IPopupOverlayHost* Current() { return Storage(); }
    static void SetCurrent(IPopupOverlayHost* host) { Storage() = host; }
    // Clears the host only when it is still `host`, so a late teardown cannot drop a newer one.
    static void ClearCurrent(const IPopupOverlayHost* host) {
        if (Storage() == host) Storage() = nullptr;
    }

private:
    static IPopupOverlayHost*& Storage() {
        static IPopupOverlayHost* current = nullptr;
        return current;
    }
};

}  // namespace vask
