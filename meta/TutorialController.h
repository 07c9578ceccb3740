// The first-launch tutorial's controller: the world switch asks it, at the end of every successful
// switch, to arm the tutorial when it is pending in the world "default".
// Not built yet: it never arms or runs a tutorial.
#pragma once

namespace vask {

class TutorialController {
public:
    // Meant to arm the pending tutorial in a loaded "default" world; does nothing yet.
    static void TryStartPendingTutorialForActiveWorld();
};

}  // namespace vask
