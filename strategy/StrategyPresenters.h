// The strategic layer's scene objects that the campaign and the map reach: roaming squads here; the
// marker manager, its markers, the threat panel and the diplomacy panel in their own files.
// Not built yet: squads never roam.
#pragma once

#include <string>

#include "campaign/OwnerType.h"
#include "engine/scene/Component.h"
#include "strategy/CampaignArmyMarker.h"
#include "strategy/CampaignArmyVisualManager.h"
#include "strategy/ThreatIndicatorPanel.h"

namespace vask {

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
