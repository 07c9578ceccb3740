// The first-launch tutorial's controller: the world switch asks it, at the end of every successful
// switch, to arm the tutorial when it is pending (TutorialProgress) in the world "default".
// Not built yet: it finds when the tutorial is due but never arms or runs one.
#pragma once

namespace vask {

class TutorialController {
public:
    // Whether a switch that just ended should arm the tutorial: it is pending and the active world
    // is "default".
    static bool IsTutorialDueForActiveWorld();
    // Meant to arm the pending tutorial in a loaded "default" world; does nothing yet.
    static void TryStartPendingTutorialForActiveWorld();
};

}  // namespace vask
