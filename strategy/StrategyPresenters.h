// The strategic layer's scene objects that the campaign and the map reach: the marker manager, the
// threat panel, campaign army markers and roaming squads (the diplomacy panel has its own file).
// Not built yet: no marker is placed and no threat indicator shown.
#pragma once

#include <string>

#include "campaign/OwnerType.h"
#include "engine/scene/Component.h"

namespace vask {

// The campaign and siege markers of the map.
class CampaignArmyVisualManager : public Component {
public:
    static CampaignArmyVisualManager* Current() { return _current.get(); }
    // Forgets every marker (none is placed yet, so only the count goes back to 0).
    void ClearAllMarkers() { _markerCount = 0; }
    int markerCount() const { return _markerCount; }

    void Awake() override { _current = this; }
    void OnDestroy() override {
        if (_current.get() == this) _current.Reset();
    }

private:
    int _markerCount = 0;
    static inline Ref<CampaignArmyVisualManager> _current;
};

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

// A campaign army or siege marker on the map.
class CampaignArmyMarker : public Component {
public:
    std::string id;
    bool inputEnabled = true;
    // Only while the marker is active and enabled, its input is on and it has an id.
    bool CanPlayerInteract() const { return isActiveAndEnabled() && inputEnabled && !id.empty(); }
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
