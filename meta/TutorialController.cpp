// The tutorial's controller. No tutorial is built yet, so nothing is armed.
#include "meta/TutorialController.h"

#include "core/WorldSaveContext.h"
#include "meta/TutorialProgress.h"

namespace vask {

bool TutorialController::IsTutorialDueForActiveWorld() {
    return TutorialProgress::IsTutorialPending() && WorldSaveContext::ActiveWorldId() == "default";
}

void TutorialController::TryStartPendingTutorialForActiveWorld() {
    if (!IsTutorialDueForActiveWorld()) return;
    // The controller that would be armed here is not built yet.
}

}  // namespace vask
