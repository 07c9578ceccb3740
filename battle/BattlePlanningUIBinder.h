// The planning HUD as the battle controller drives it. It does not draw anything yet: no cards,
// counters, toggles or Play button exist, and it offers no selected kind of soldier.
#pragma once

#include <memory>

#include "campaign/GarrisonUnit.h"
#include "engine/scene/Component.h"

namespace vask {

class BattlePlanningUIBinder : public Component {
public:
    virtual void ShowBattlePlanningUi() {}
    virtual void SetPlanningObjectsActive(bool active) {}
    virtual void OnPlayerPlacedUnit() {}
    virtual void RefreshUnitSelectionForClass(UnitClass unitClass) {}
    virtual void RefreshPlanningCounters() {}
    // The kind of soldier the next placement uses; none selected.
    virtual GarrisonUnitPtr SelectedPlanningUnit() const { return nullptr; }
};

}  // namespace vask
