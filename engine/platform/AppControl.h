// App control: open a web page in the system browser, quit, relaunch. A quit is a normal one at the
// end of the frame (as when --frames runs out or the window closes): the frame loop asks
// QuitRequested after each frame and ends the run with EndRun, which gives every component its
// OnApplicationQuit once, however many quits were asked for.
#pragma once

#include <string>

namespace vask {

class AppControl {
public:
    // Opens an http or https address in the system browser; headless runs only log
    // "open-url " + the address. Other schemes are refused (logged), since the address is handed to
    // the desktop's opener. False when nothing was opened.
    static bool OpenUrl(const std::string& url);
    static void Quit();
    static bool QuitRequested() { return _quitRequested; }
    // The desktop cannot relaunch itself: false, and a log line saying so.
    static bool Relaunch();

    // Headless runs open no browser (the app sets it).
    static void SetHeadless(bool headless) { _headless = headless; }
    // Every component's OnApplicationQuit, once per run; false when it already ran.
    static bool EndRun();
    // Forgets the quit of the last run (Engine::Reset calls it).
    static void ResetRun();

private:
    static inline bool _quitRequested = false;
    static inline bool _ended = false;
    static inline bool _headless = false;
};

}  // namespace vask
