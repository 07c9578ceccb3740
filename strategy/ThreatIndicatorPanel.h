// The threat indicators of the map HUD: for every campaign the player may intercept and every siege
// of a player settlement, an indicator on an ellipse around the screen's centre, in the threat's
// direction, while the threat itself lies outside that ellipse. Its badge gives the army's soldiers
// or the siege's days left; a tap brings the map camera to the threat. The list is rebuilt when the
// strategic record, the settlements or the world change; each frame, after all other per-frame
// work, only the positions follow the camera.
//
// Terms: the centre c is the screen's centre in the root's local units; d is a threat's projected
// point minus c; the ellipse metric m(d) is 1 on the placement ellipse, below 1 inside it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "strategy/ThreatIndicatorItem.h"

namespace vask {

class Camera;
class Canvas;
class RectTransform;
class Sprite;
struct SettlementOwnershipChange;

class ThreatIndicatorPanel : public Component {
    // After the camera (100) and the party labels (200): the indicators follow this frame's view.
    VASK_EXECUTION_ORDER(1000)

public:
    struct ThreatViewModel {
        std::string Key;  // "Campaign:<id>" or "Siege:<id>"
        std::string Id;
        ThreatIndicatorKind Kind = ThreatIndicatorKind::Campaign;
        std::string Badge;
        std::string TargetSettlementId;
    };

    static constexpr float MinimumEllipseRadius = 1;
    static constexpr float MinimumProjectedDepth = 0.01f;

    // --- Scene settings ---
    Ref<Canvas> canvas;                 // the nearest canvas above the panel when unset
    Ref<RectTransform> indicatorRoot;   // the panel's own rectangle when unset
    ObjectTemplate itemTemplate;        // builds one inactive object carrying a ThreatIndicatorItem
    Ref<Camera> worldCamera;            // the map camera's when unset
    std::shared_ptr<Sprite> campaignIcon;
    std::shared_ptr<Sprite> siegeIcon;
    Vector2 indicatorRadii{500, 255};   // the placement ellipse, in the root's local units
    float centerHideRadius = 120;
    float focusDuration = 0.2f;         // seconds of the camera move on a tap
    bool hideNearScreenCenter = true;
    bool hideWhenThreatInsideIndicatorRadii = true;
    Color campaignColor{0.91f, 0.22f, 0.19f, 0.95f};
    Color siegeColor{0.91f, 0.22f, 0.19f, 0.95f};

    static ThreatIndicatorPanel* Current() { return _current.get(); }

    int ActiveCampaignIndicatorCount() const { return _activeCampaignIndicatorCount; }
    int ActiveSiegeIndicatorCount() const { return _activeSiegeIndicatorCount; }
    int ActiveIndicatorCount() const { return _activeCampaignIndicatorCount + _activeSiegeIndicatorCount; }
    // The current threats, campaigns first, in the record's order.
    const std::vector<ThreatViewModel>& Threats() const { return _threats; }
    // The live item of a key, or null.
    ThreatIndicatorItem* FindItem(const std::string& key) const;
    int ItemCount() const { return static_cast<int>(_items.size()); }
    bool RefreshQueued() const { return _refreshQueued; }

    // Destroys every item and forgets the threats, their items and the logged warnings; the queued
    // refresh stays as it was.
    void ClearAllIndicators();
    void QueueRefresh() { _refreshQueued = true; }
    void OnActiveWorldChanged();

    // A map, a loaded world with no switch, a campaign manager with no tutorial, battle, result or
    // menu, no diplomacy panel and no main menu: checked in that order.
    static bool CanShowIndicators();
    static std::string BuildKey(ThreatIndicatorKind kind, const std::string& id);

    // Rebuilds the threats from the record and reuses, makes or drops items by key.
    void RefreshIndicators();
    // Places every item on the ellipse, or hides it, for the current camera.
    void UpdateIndicatorPositions();
    // The marker's position, else the target settlement's (z 0).
    bool TryResolveThreatWorldPosition(const ThreatViewModel& threat, Vector3& position) const;
    // A tap on an indicator: the gate, then the camera move.
    void OnIndicatorClicked(const std::string& threatId, ThreatIndicatorKind kind);
    // The battle flow, a world switch and open popups may refuse a tap; each refusal warns.
    static bool CanFocusThreat(ThreatIndicatorKind kind);

    // The placement ellipse's maths, on radii floored at 1.
    static float GetEllipseMetric(Vector2 d, Vector2 radii);
    static Vector2 ClampToEllipse(Vector2 d, Vector2 radii);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The after-frame steps: visibility, the queued refresh, positions.
    void LateUpdate() override;

private:
    void EnsureReferences();
    void Subscribe();
    void Unsubscribe();
    void OnSettlementOwnershipChanged(const SettlementOwnershipChange&) { QueueRefresh(); }
    const ThreatViewModel* FindThreat(const std::string& key) const;
    ThreatIndicatorItem* GetOrCreateItem(const ThreatViewModel& threat);
    void RemoveMissingItems();
    Camera* ResolveWorldCamera() const;
    static bool IsPlayerOwnedSettlement(const std::string& settlementId);
    void LogMissingPositionOnce(const ThreatViewModel& threat);

    std::vector<ThreatViewModel> _threats;                        // insertion order
    std::map<std::string, size_t, std::less<>> _threatIndex;      // key -> place in _threats
    std::map<std::string, Ref<ThreatIndicatorItem>, std::less<>> _items;
    std::set<std::string, std::less<>> _missingPositionWarnings;
    int _activeCampaignIndicatorCount = 0;
    int _activeSiegeIndicatorCount = 0;
    bool _refreshQueued = false;
    bool _lastCanShowIndicators = false;
    bool _subscribed = false;
    static inline Ref<ThreatIndicatorPanel> _current;
};

// The panel as the map HUD's first child, stretched over `hudRoot` (the HUD canvas's rectangle),
// with the game's item template and icons.
ThreatIndicatorPanel* BuildThreatIndicatorPanel(RectTransform* hudRoot);

}  // namespace vask
