// The tutorial's controller. No tutorial is built yet, so nothing is armed.
#include "meta/TutorialController.h"

namespace vask {

void TutorialController::TryStartPendingTutorialForActiveWorld() {}

}  // namespace vask
