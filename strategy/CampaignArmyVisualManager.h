// The strategic layer's armies on the campaign map: one marker per marching campaign and per siege,
// rebuilt from the diplomacy record when it changes. Campaign markers walk their routes only while
// the party walks, and one that reaches its target brings the campaign's arrival forward; siege
// markers stand beside the besieged settlement. Touching a marker starts an intercept or relief.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "campaign/OwnerType.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "strategy/CampaignArmyMarker.h"
#include "strategy/DiplomacySaveFile.h"

namespace vask {

class SettlementController;

class CampaignArmyVisualManager : public Component {
public:
    static constexpr float ArrivalResolveDistance = 0.05f;
    static constexpr int SiegeCandidateCount = 20;
    // Left and slightly down: where a siege camp stands when its army's source is unknown.
    static constexpr Vector3 FixedSiegeDirection{-0.9438583f, -0.3303504f, 0};

    // --- Scene settings ---
    ObjectTemplate markerPrefab;  // builds one object carrying a CampaignArmyMarker
    Ref<GameObject> markerRoot;   // created on demand as "Campaign Army Markers"
    float siegeOffsetDistance = 2;
    float campaignMoveSpeed = 4.25f;  // world units per second of walking, before the terrain factor
    int markerSortingOrder = 140;
    Color playerColor{0.33f, 0.73f, 0.94f, 1};
    Color enemyColor{0.91f, 0.34f, 0.34f, 1};
    Color allyColor{0.34f, 0.79f, 0.56f, 1};
    Color neutralColor{0.58f, 0.66f, 0.65f, 1};

    static CampaignArmyVisualManager* Current() { return _current.get(); }

    // Destroys every marker and forgets all state, the queued refresh included.
    void ClearAllMarkers();
    // The marker's position when it is shown, else its stored route position (z 0).
    bool TryGetCampaignMarkerPosition(const std::string& campaignId, Vector3& position) const;
    // Only a shown marker answers.
    bool TryGetSiegeMarkerPosition(const std::string& siegeId, Vector3& position) const;
    int ActiveCampaignMarkerCount() const { return static_cast<int>(_campaignMarkers.size()); }
    int ActiveSiegeMarkerCount() const { return static_cast<int>(_siegeMarkers.size()); }
    // The live markers by army id (reports and tests).
    const std::map<std::string, Ref<CampaignArmyMarker>, std::less<>>& CampaignMarkers() const { return _campaignMarkers; }
    const std::map<std::string, Ref<CampaignArmyMarker>, std::less<>>& SiegeMarkers() const { return _siegeMarkers; }

    void QueueRefresh() { _refreshQueued = true; }
    // After a day end: a refresh one frame later, from what the day-end handlers left.
    void QueueRefreshNextFrame();
    void OnActiveWorldChanged();
    bool OnCampaignMarkerClicked(const std::string& campaignId);
    bool OnSiegeMarkerClicked(const std::string& siegeId);
    bool RefreshQueued() const { return _refreshQueued; }

    // Rebuilds the markers from the record's snapshots (or clears them while none may be shown).
    void RefreshAllMarkers();
    // A world, a map and no switch under way.
    static bool CanShowMarkers();
    Color ResolveMarkerColor(Relationships::OwnerType owner) const;
    // The soldiers a marker shows: the stored count, else the roster's.
    static int ResolveArmyCount(int storedCount, const std::vector<GarrisonUnitSave>& roster);

    // --- Motion and placement (public for the runner's reports and tests) ---
    void UpdateCampaignMarkerPositions();
    void UpdateSiegeMarkerPositions();
    static float GetCurrentDayFraction();
    static float GetCampaignProgress(const CampaignArmySave* campaign);
    static float GetRouteProgress(Vector3 position, Vector3 source, Vector3 target);
    float GetCampaignMoveStep(Vector3 current) const;
    // The 20 candidates: radius r, then 1.35 r, each at 0, ±28, ±56, ±90, ±135 and 180 degrees.
    void BuildSiegePositionCandidates(Vector3 target, Vector3 direction, Vector3 (&out)[SiegeCandidateCount]) const;
    Vector3 GetSiegePosition(Vector3 target, const Vector3* source);
    static bool IsValidWorldPosition(Vector3 position);
    // The live settlement's position with z 0; remembered per id so a frame allocates nothing.
    bool TryGetSettlementPosition(const std::string& settlementId, Vector3& position);
    // Warns about the key the first time only, until the markers are cleared.
    void LogMissingPositionOnce(const std::string& key, const std::string& sourceId, const std::string& targetId);
    // The battle flow, a world switch and open popups may refuse a marker's click.
    static bool CanStartMarkerBattle(const char* markerType);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    void EnsureRoot();
    void RefreshCampaignMarkers();
    void RefreshSiegeMarkers();
    CampaignArmyMarker* CreateMarker(const std::string& id);
    bool FindMatchingCampaignSource(const SiegeSave& siege, Vector3& source);
    Routine RefreshAfterFrame();

    std::map<std::string, Ref<CampaignArmyMarker>, std::less<>> _campaignMarkers;
    std::map<std::string, Ref<CampaignArmyMarker>, std::less<>> _siegeMarkers;
    std::map<std::string, Vector3, std::less<>> _campaignVisualPositions;
    std::set<std::string, std::less<>> _missingPositionWarnings;
    std::vector<CampaignArmySave> _activeCampaigns;
    std::vector<SiegeSave> _activeSieges;
    std::map<std::string, Ref<SettlementController>, std::less<>> _settlementsById;
    std::vector<std::string> _arrivedThisFrame;  // kept between frames so a frame allocates nothing
    bool _refreshQueued = false;
    bool _subscribed = false;
    static inline Ref<CampaignArmyVisualManager> _current;
};

// The marker template the game scene uses: circle and flag sprites, the label anchor above the
// flag and the contact circle.
GameObject* BuildCampaignArmyMarkerTemplate(Transform* parent);

}  // namespace vask
