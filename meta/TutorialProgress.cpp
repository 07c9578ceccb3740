// The tutorial's stored progress flag.
#include "meta/TutorialProgress.h"

#include "engine/platform/Prefs.h"

namespace vask {

// Holds the pending state in one integer preference; both setters save at once, so a change does
// not wait for a later save.
bool TutorialProgress::IsTutorialPending() { return Prefs::GetInt(PrefKey, 1) == 1; }

void TutorialProgress::MarkTutorialPending() {
    Prefs::SetInt(PrefKey, 1);
    Prefs::Save();
}

void TutorialProgress::MarkTutorialStarted() {
    Prefs::SetInt(PrefKey, 0);
    Prefs::Save();
}

}  // namespace vask
