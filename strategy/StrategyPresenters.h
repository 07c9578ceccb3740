// The strategic layer's scene objects that the campaign and the map reach: the threat panel and
// roaming squads here; the marker manager, its markers and the diplomacy panel in their own files.
// Not built yet: no threat indicator is shown, and squads never roam.
#pragma once

#include <string>

#include "campaign/OwnerType.h"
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

// A roaming squad on the campaign map.
class AmbientSquadController : public Component {
public:
    bool CanPlayerEngageInMap() const { return _canPlayerEngageInMap; }
    void SetCanPlayerEngageInMap(bool value) { _canPlayerEngageInMap = value; }
    Relationships::OwnerType OriginFaction() const { return _originFaction; }
    void SetOriginFaction(Relationships::OwnerType faction) { _originFaction = faction; }
    // A squad with this set survives the map's world teardown.
    bool _preserveDuringWorldSwitch = false;

private:
    bool _canPlayerEngageInMap = true;
    Relationships::OwnerType _originFaction = Relationships::OwnerType::None;
};

}  // namespace vask
