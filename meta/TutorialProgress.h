// Whether the first-launch tutorial is still to run: the stored preference "FirstLaunch". The
// tutorial is pending exactly while it is 1; a missing key reads as 1, so a fresh install is pending.
#pragma once

namespace vask {

class TutorialProgress {
public:
    static constexpr const char* PrefKey = "FirstLaunch";

    static bool IsTutorialPending();
    // "FirstLaunch" = 1, and the preferences are written (the tutorial will run again).
    static void MarkTutorialPending();
    // "FirstLaunch" = 0, and the preferences are written.
    static void MarkTutorialStarted();
};

}  // namespace vask
