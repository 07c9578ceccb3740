// The threat indicators: when they may show, rebuilding them from the record, placing them on the
// ellipse each frame, and the tap that brings the camera to a threat.
#include "strategy/ThreatIndicatorPanel.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleFlow.h"
#include "campaign/GameManager.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/MainMenuStatus.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "map/CameraController.h"
#include "map/MapManager.h"
#include "strategy/CampaignArmyVisualManager.h"
#include "strategy/DiplomacyPanelController.h"
#include "strategy/DiplomacyService.h"

namespace vask {

using Relationships::OwnerType;

namespace {
// Turns the campaigns and sieges of the diplomacy record into indicators set on an ellipse around
// the screen's centre. Events only queue a refresh; LateUpdate carries it out at most once a
// frame, rebuilding _threats and its index, matching _items to them by key, and then placing the
// items. A blocked screen, a world change or disabling the panel clears everything, and becoming
// showable again queues a rebuild. A tap comes back from an item as kind and id and is looked up
// afresh before the camera moves. One panel at a time is held in _current.
constexpr const char* PanelName = "ThreatIndicatorPanel";
// Compared with the ellipse metric, which is a ratio of the radii and not a distance in units.
constexpr float ClampEpsilon = 0.0001f;
}  // namespace

// ---- Lifecycle ----

void ThreatIndicatorPanel::Awake() {
    // The panel registered first stays; a later one destroys its own object and never takes over
    // _current, which the other methods test to stay idle.
    if (ThreatIndicatorPanel* other = _current.get(); other && other != this) {
        Object::Destroy(gameObject());
        return;
    }
    _current = this;
    // First among its siblings, so the rest of the HUD draws over the indicators.
    transform().SetAsFirstSibling();
    EnsureReferences();
}

// Only queues the refresh, so the rebuild happens in LateUpdate, after the show conditions have
// been checked.
void ThreatIndicatorPanel::OnEnable() {
    if (_current.get() != this) return;
    Subscribe();
    _refreshQueued = true;
}

// The items go too, since their callbacks hold a pointer to this panel.
void ThreatIndicatorPanel::OnDisable() {
    Unsubscribe();
    ClearAllIndicators();
}

void ThreatIndicatorPanel::OnDestroy() {
    // The test keeps a duplicate that is being destroyed from unregistering the live panel.
    if (_current.get() == this) _current.Reset();
}

void ThreatIndicatorPanel::Subscribe() {
    // The flag keeps a second call from adding each handler twice. Every event added here needs
    // its counterpart in Unsubscribe.
    if (_subscribed) return;
    DiplomacyService::OnCampaignArmiesChanged.Add(this, &ThreatIndicatorPanel::QueueRefresh);
    DiplomacyService::OnSiegesChanged.Add(this, &ThreatIndicatorPanel::QueueRefresh);
    EventBusService::GameLoaded.Add(this, &ThreatIndicatorPanel::QueueRefresh);
    EventBusService::OnSettlementsStateReloaded.Add(this, &ThreatIndicatorPanel::QueueRefresh);
    EventBusService::OnSettlementOwnershipChangedDetailed.Add(this, &ThreatIndicatorPanel::OnSettlementOwnershipChanged);
    WorldSaveContext::ActiveWorldChanged.Add(this, &ThreatIndicatorPanel::OnActiveWorldChanged);
    _subscribed = true;
}

void ThreatIndicatorPanel::Unsubscribe() {
    if (!_subscribed) return;
    DiplomacyService::OnCampaignArmiesChanged.Remove(this, &ThreatIndicatorPanel::QueueRefresh);
    DiplomacyService::OnSiegesChanged.Remove(this, &ThreatIndicatorPanel::QueueRefresh);
    EventBusService::GameLoaded.Remove(this, &ThreatIndicatorPanel::QueueRefresh);
    EventBusService::OnSettlementsStateReloaded.Remove(this, &ThreatIndicatorPanel::QueueRefresh);
    EventBusService::OnSettlementOwnershipChangedDetailed.Remove(this, &ThreatIndicatorPanel::OnSettlementOwnershipChanged);
    WorldSaveContext::ActiveWorldChanged.Remove(this, &ThreatIndicatorPanel::OnActiveWorldChanged);
    _subscribed = false;
}

void ThreatIndicatorPanel::EnsureReferences() {
    if (!canvas) canvas = GetComponentInParent<Canvas>();
    if (!indicatorRoot) indicatorRoot = GetComponent<RectTransform>();
}

// Clears at once instead of waiting for the refresh, so no indicator of the previous world remains
// to be tapped.
void ThreatIndicatorPanel::OnActiveWorldChanged() {
    ClearAllIndicators();
    _refreshQueued = true;
}

void ThreatIndicatorPanel::LateUpdate() {
    if (_current.get() != this) return;  // a second panel, on its way out
    const bool canShow = CanShowIndicators();
    // Acts only on a change: becoming showable rebuilds from the record, because everything was
    // cleared on hiding.
    if (canShow != _lastCanShowIndicators) {
        _lastCanShowIndicators = canShow;
        if (canShow)
            _refreshQueued = true;
        else
            ClearAllIndicators();
    }
    if (_refreshQueued) {
        // Reset before the refresh runs, so a request raised during it is kept for the next frame.
        // A refresh spent while hidden loses nothing, as becoming showable queues another.
        _refreshQueued = false;
        RefreshIndicators();
    }
    UpdateIndicatorPositions();
}

// Destroys the items and empties the tables together, so that no index outlives the list it points
// into. Forgetting the warnings lets a threat whose position is still missing be logged again
// after the next rebuild.
void ThreatIndicatorPanel::ClearAllIndicators() {
    for (auto& [key, item] : _items)
        if (ThreatIndicatorItem* i = item.get()) Object::Destroy(i->gameObject());
    _items.clear();
    _threats.clear();
    _threatIndex.clear();
    _missingPositionWarnings.clear();
    _activeCampaignIndicatorCount = _activeSiegeIndicatorCount = 0;
}

// ---- Queries ----

bool ThreatIndicatorPanel::CanShowIndicators() {
    if (!SingletonService::TryGet<MapManager>()) return false;
    if (!WorldSwitchStatus::Current() || !WorldSwitchStatus::HasLoadedWorld() || WorldSwitchStatus::IsSwitching())
        return false;
    GameManager* manager = GameManager::Current();
    if (!manager || manager->isTutorial) return false;
    if (BattleFlow* flow = BattleFlow::Current(); flow && (flow->IsBattleFlowBusy() || flow->IsBattleResultPanelOpen()))
        return false;
    if (manager->openMenuCount > 0) return false;
    if (DiplomacyPanelController::IsCurrentOpen()) return false;
    return !MainMenuStatus::IsMainMenuVisible();
}

// The kind is part of the key, so a campaign and a siege with the same id 7 stay apart as
// "Campaign:7" and "Siege:7".
std::string ThreatIndicatorPanel::BuildKey(ThreatIndicatorKind kind, const std::string& id) {
    std::string key(ThreatIndicatorKindName(kind));
    key += ':';
    key += id;
    return key;
}

// The pointer leads into _threats and is valid only until the next refresh or clear.
const ThreatIndicatorPanel::ThreatViewModel* ThreatIndicatorPanel::FindThreat(const std::string& key) const {
    auto it = _threatIndex.find(key);
    return it == _threatIndex.end() ? nullptr : &_threats[it->second];
}

ThreatIndicatorItem* ThreatIndicatorPanel::FindItem(const std::string& key) const {
    auto it = _items.find(key);
    return it == _items.end() ? nullptr : it->second.get();
}

// An unknown settlement, or no registry at all, counts as not the player's, so its siege gets no
// indicator.
bool ThreatIndicatorPanel::IsPlayerOwnedSettlement(const std::string& settlementId) {
    SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current();
    SettlementData::SettlementState* state = nullptr;
    return registry && registry->TryGet(settlementId, state) && state && state->ownerType == OwnerType::Player;
}

// ---- Refresh ----

void ThreatIndicatorPanel::RefreshIndicators() {
    if (!CanShowIndicators()) {
        ClearAllIndicators();
        return;
    }
    EnsureReferences();
    if (!itemTemplate || !indicatorRoot) {
        Log::Error("ThreatIndicatorPanel: Required scene references are missing.");
        SetEnabled(false);  // which also unsubscribes and clears
        return;
    }
    // The view models are rebuilt from nothing, while _items is left alone here so that continuing
    // threats keep their objects.
    _threats.clear();
    _threatIndex.clear();
    _activeCampaignIndicatorCount = _activeSiegeIndicatorCount = 0;
    auto add = [this](ThreatViewModel threat) {
        // A repeated id (a hand-edited record) keeps one indicator, with the later record's data.
        auto [it, added] = _threatIndex.try_emplace(threat.Key, _threats.size());
        // The later record takes over the slot of the earlier one. Returning false keeps the
        // campaign and siege counts equal to the number of distinct keys.
        if (!added) {
            _threats[it->second] = std::move(threat);
            return false;
        }
        _threats.push_back(std::move(threat));
        return true;
    };
    for (const CampaignArmySave& campaign : DiplomacyService::GetActiveCampaignsSnapshot()) {
        // Only campaigns the player can intercept become threats; those without an id could not be
        // keyed or tapped.
        if (campaign.campaignId.empty() || !DiplomacyService::CanPlayerInterceptCampaign(campaign.campaignId)) continue;
        const int count = CampaignArmyVisualManager::ResolveArmyCount(campaign.attackerUnitCount, campaign.roster);
        if (add({BuildKey(ThreatIndicatorKind::Campaign, campaign.campaignId), campaign.campaignId,
                 ThreatIndicatorKind::Campaign, std::to_string(count), campaign.targetSettlementId}))
            ++_activeCampaignIndicatorCount;
    }
    for (const SiegeSave& siege : DiplomacyService::GetActiveSiegesSnapshot()) {
        // Only sieges of the player's own settlements count as threats.
        if (siege.siegeId.empty() || !IsPlayerOwnedSettlement(siege.targetSettlementId)) continue;
        if (add({BuildKey(ThreatIndicatorKind::Siege, siege.siegeId), siege.siegeId, ThreatIndicatorKind::Siege,
                 std::to_string(std::max(0, siege.remainingDays)) + "d", siege.targetSettlementId}))
            ++_activeSiegeIndicatorCount;
    }
    // Has to follow the rebuilding of _threatIndex, which decides the items that stay.
    RemoveMissingItems();
    for (const ThreatViewModel& threat : _threats) {
        ThreatIndicatorItem* item = GetOrCreateItem(threat);
        if (!item) continue;
        const bool siege = threat.Kind == ThreatIndicatorKind::Siege;
        // Runs for kept items as well as new ones, which is how a badge follows the record: 3 days
        // left reads "3d", and a negative count reads "0d".
        item->Configure(threat.Id, threat.Kind, siege ? siegeIcon : campaignIcon, siege ? siegeColor : campaignColor,
                        threat.Badge, [this](const std::string& id, ThreatIndicatorKind kind) { OnIndicatorClicked(id, kind); });
    }
    UpdateIndicatorPositions();
}

void ThreatIndicatorPanel::RemoveMissingItems() {
    // The keys are copied first, because erasing from _items while looping over it would
    // invalidate the loop's iterator.
    std::vector<std::string> keys;
    keys.reserve(_items.size());
    for (const auto& [key, item] : _items) keys.push_back(key);
    for (const std::string& key : keys) {
        if (_threatIndex.contains(key)) continue;
        auto it = _items.find(key);
        if (ThreatIndicatorItem* item = it->second.get()) Object::Destroy(item->gameObject());
        _items.erase(it);
    }
}

ThreatIndicatorItem* ThreatIndicatorPanel::GetOrCreateItem(const ThreatViewModel& threat) {
    auto it = _items.find(threat.Key);
    // An entry whose object has been destroyed does not count; a new item is made and replaces it
    // under the same key.
    if (it != _items.end() && it->second) return it->second.get();
    if (!itemTemplate || !indicatorRoot) return nullptr;
    GameObject* go = Instantiate(itemTemplate, &indicatorRoot->transform());
    if (!go) return nullptr;
    auto* item = go->GetComponent<ThreatIndicatorItem>();
    if (!item) {
        Log::Error("ThreatIndicatorPanel: The item template carries no ThreatIndicatorItem.");
        Object::Destroy(go);
        return nullptr;
    }
    go->name = "ThreatIndicator - " + std::string(ThreatIndicatorKindName(threat.Kind)) + " - " + threat.Id;
    // Activated only once the item is known to be usable, and stored after that, so _items never
    // receives an object without the component.
    go->SetActive(true);
    _items[threat.Key] = item;
    return item;
}

// ---- Placement ----

float ThreatIndicatorPanel::GetEllipseMetric(Vector2 d, Vector2 radii) {
    const float rx = std::max(radii.x, MinimumEllipseRadius), ry = std::max(radii.y, MinimumEllipseRadius);
    const float x = d.x / rx, y = d.y / ry;
    return std::sqrt(x * x + y * y);
}

// Dividing by the metric keeps the direction and lands on the ellipse: with radii 760 and 310,
// (1520, 0) has metric 2 and becomes (760, 0). A point inside is pushed outwards in the same way,
// (380, 0) also becoming (760, 0).
Vector2 ThreatIndicatorPanel::ClampToEllipse(Vector2 d, Vector2 radii) {
    const float m = GetEllipseMetric(d, radii);
    // At the centre there is no direction to follow, and the division would be by nearly zero.
    if (m <= ClampEpsilon) return {0, 0};
    return {d.x / m, d.y / m};
}

// A camera assigned to the panel comes first, then the camera controller's, then the scene's main
// camera.
Camera* ThreatIndicatorPanel::ResolveWorldCamera() const {
    if (Camera* camera = worldCamera.get()) return camera;
    if (CameraController* controller = SingletonService::TryGet<CameraController>())
        if (Camera* camera = controller->mainCamera.get()) return camera;
    return Camera::main();
}

// The threat's marker on the map is preferred, since it shows where the army or siege stands.
// Without one the target settlement takes its place, with z set to 0; when that is not found
// either, the caller gets false.
bool ThreatIndicatorPanel::TryResolveThreatWorldPosition(const ThreatViewModel& threat, Vector3& position) const {
    position = {0, 0, 0};
    if (CampaignArmyVisualManager* markers = CampaignArmyVisualManager::Current()) {
        const bool found = threat.Kind == ThreatIndicatorKind::Campaign
                               ? markers->TryGetCampaignMarkerPosition(threat.Id, position)
                               : markers->TryGetSiegeMarkerPosition(threat.Id, position);
        if (found) return true;
    }
    SettlementController* settlement = DiplomacyService::FindSettlementController(threat.TargetSettlementId);
    if (!settlement) return false;
    const Vector3 at = settlement->transform().position();
    position = {at.x, at.y, 0};
    return true;
}

void ThreatIndicatorPanel::LogMissingPositionOnce(const ThreatViewModel& threat) {
    // Placement runs every frame, so without this set one unresolved threat would fill the log.
    if (_missingPositionWarnings.contains(threat.Key)) return;
    _missingPositionWarnings.insert(threat.Key);
    Log::Warning("{}: Cannot resolve world position for {} threat '{}'.", PanelName, ThreatIndicatorKindName(threat.Kind),
                 threat.Id);
}

void ThreatIndicatorPanel::UpdateIndicatorPositions() {
    if (_items.empty()) return;
    // Checked again because RefreshIndicators also calls this method. Clearing returns at once,
    // before the loop over _items starts.
    if (!CanShowIndicators()) {
        ClearAllIndicators();
        return;
    }
    Camera* camera = ResolveWorldCamera();
    RectTransform* root = indicatorRoot ? indicatorRoot.get() : GetComponent<RectTransform>();
    if (!camera || !root) return;
    Canvas* hud = canvas.get();
    // An overlay canvas is drawn without a camera, so the conversion to local points gets null for
    // it.
    const Camera* uiCamera = !hud || hud->renderMode == RenderMode::ScreenSpaceOverlay ? nullptr : hud->worldCamera();
    // Offsets are measured from the screen's centre in the root's own coordinates, which need not
    // be its origin.
    Vector2 centre;
    const Vector2 screenCentre{static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2};
    if (!root->ScreenPointToLocalPoint(screenCentre, uiCamera, centre)) centre = {0, 0};
    for (auto& [key, ref] : _items) {
        const ThreatViewModel* threat = FindThreat(key);
        ThreatIndicatorItem* item = ref.get();
        if (!threat || !item) continue;
        Vector3 world;
        if (!TryResolveThreatWorldPosition(*threat, world)) {
            item->SetVisible(false);
            LogMissingPositionOnce(*threat);
            continue;
        }
        const Vector3 screen = camera->WorldToScreenPoint(world);
        Vector2 local;
        // A point too close to the camera's plane, or behind it, has no usable place on the
        // screen, so the item is hidden for this frame.
        if (screen.z <= MinimumProjectedDepth || !root->ScreenPointToLocalPoint({screen.x, screen.y}, uiCamera, local)) {
            item->SetVisible(false);
            continue;
        }
        const Vector2 d{local.x - centre.x, local.y - centre.y};
        // This test is a plain circle in HUD units; the next one uses the ellipse. Either means
        // the threat is already near the middle of the view and needs no pointer.
        if (hideNearScreenCenter && std::sqrt(d.x * d.x + d.y * d.y) <= centerHideRadius) {
            item->SetVisible(false);
        } else if (hideWhenThreatInsideIndicatorRadii && GetEllipseMetric(d, indicatorRadii) <= 1) {
            item->SetVisible(false);
        } else {
            item->SetVisible(true);
            // The clamped offset is relative to the centre, which is therefore added back before
            // placing.
            const Vector2 onEllipse = ClampToEllipse(d, indicatorRadii);
            item->SetAnchoredPosition({centre.x + onEllipse.x, centre.y + onEllipse.y});
        }
    }
}

// ---- Taps ----

bool ThreatIndicatorPanel::CanFocusThreat(ThreatIndicatorKind kind) {
    GameManager* manager = GameManager::Current();
    if (!manager) return false;
    const std::string_view kindName = ThreatIndicatorKindName(kind);
    if (BattleFlow* flow = BattleFlow::Current(); flow && (flow->IsBattleFlowBusy() || flow->IsBattleResultPanelOpen())) {
        Log::Warning("{}: {} indicator tap ignored while battle flow is busy.", PanelName, kindName);
        return false;
    }
    if (WorldSwitchStatus::Current() && WorldSwitchStatus::IsSwitching()) {
        Log::Warning("{}: {} indicator tap ignored while world switch is in progress.", PanelName, kindName);
        return false;
    }
    // Open menus do not block the tap during the tutorial.
    if (manager->openMenuCount > 0 && !manager->isTutorial) {
        Log::Warning("{}: {} indicator tap ignored while a popup is open.", PanelName, kindName);
        return false;
    }
    return true;
}

void ThreatIndicatorPanel::OnIndicatorClicked(const std::string& threatId, ThreatIndicatorKind kind) {
    if (!CanFocusThreat(kind)) return;
    // Looked up by key rather than kept in the callback, so a threat that has gone since is
    // ignored and the camera goes to the current position.
    const ThreatViewModel* threat = FindThreat(BuildKey(kind, threatId));
    Vector3 position;
    if (!threat || !TryResolveThreatWorldPosition(*threat, position)) return;
    if (CameraController* controller = SingletonService::TryGet<CameraController>())
        controller->ForceChangeCameraPos({position.x, position.y}, focusDuration);
}

// ---- The HUD's panel ----

ThreatIndicatorPanel* BuildThreatIndicatorPanel(RectTransform* hudRoot) {
    RectTransform* rect = UiFactory::CreateRect("ThreatIndicatorPanel", hudRoot);
    rect->StretchToParent();
    GameObject* go = rect->gameObject();
    // Kept inactive until the template, icons and radii are set, because a refresh without a
    // template logs an error and disables the panel.
    go->SetActive(false);
    auto* panel = go->AddComponent<ThreatIndicatorPanel>();
    // This is the address of the builder function, not a finished object.
    panel->itemTemplate = &BuildThreatIndicatorItemTemplate;
    panel->campaignIcon = SpriteRegistry::Get("Sprites/Icons/IconThreatCampaign");
    panel->siegeIcon = SpriteRegistry::Get("Sprites/Icons/IconThreatSiege");
    // Near the screen's edges, inside the counters along the top and the buttons in the corners.
    panel->indicatorRadii = {760, 310};
    go->SetActive(true);
    return panel;
}

}  // namespace vask
