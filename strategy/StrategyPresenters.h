// The strategic layer's scene objects that the campaign and the map reach: the threat panel here;
// roaming squads, the marker manager, its markers and the diplomacy panel in their own files.
// Not built yet: no threat indicator is shown.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "strategy/CampaignArmyMarker.h"
#include "strategy/CampaignArmyVisualManager.h"

namespace vask {

// The threat indicators of the HUD.
class ThreatIndicatorPanel : public Component {
public:
    static ThreatIndicatorPanel* Current() { return _current.get(); }
    void ClearAllIndicators() { ActiveCampaignIndicatorCount = ActiveSiegeIndicatorCount = 0; }
    int ActiveCampaignIndicatorCount = 0;
    int ActiveSiegeIndicatorCount = 0;

    void Awake() override { _current = this; }
    void OnDestroy() override {
        if (_current.get() == this) _current.Reset();
    }

private:
    static inline Ref<ThreatIndicatorPanel> _current;
};

}  // namespace vask
