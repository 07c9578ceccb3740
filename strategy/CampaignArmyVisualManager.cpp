// The campaign and siege markers: rebuilding them from the record, walking campaign markers along
// their routes while the party walks, placing siege camps, and starting battles on contact.
#include "strategy/CampaignArmyVisualManager.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleFlow.h"
#include "campaign/GameManager.h"
#include "campaign/SettlementController.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "engine/physics/Colliders.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Tilemap.h"
#include "engine/time/Time.h"
#include "map/MapManager.h"
#include "map/PlayerController.h"
#include "strategy/DiplomacyService.h"
#include "strategy/StrategicPowerCalculator.h"

namespace vask {

using Relationships::OwnerType;

namespace {
// Degrees off the base direction, tried in this order: straight on, then in pairs to either side,
// then opposite. Ten angles on two rings make 20 candidates, and SiegeCandidateCount must have
// room for them, as the fill loop has no bounds check.
constexpr float SiegeAngles[] = {0, 28, -28, 56, -56, 90, -90, 135, -135, 180};
// The outer ring as a multiple of siegeOffsetDistance: an offset of 2 puts it at 2.7.
constexpr float SecondRingFactor = 1.35f;

// Null while no map manager is registered, so callers test the result before use.
MapManager* Map() { return SingletonService::TryGet<MapManager>(); }

// Null without a game manager, and also when its controller is not a PlayerController. The
// campaign markers then take no step.
PlayerController* Party() {
    GameManager* manager = GameManager::Current();
    return manager ? dynamic_cast<PlayerController*>(manager->playerController.get()) : nullptr;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Markers are placed and measured in the z = 0 plane, so a settlement's own depth never counts as
// distance.
Vector3 Flat(Vector3 v) { return {v.x, v.y, 0}; }

float FlatSqrDistance(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Counter-clockwise about the z axis.
Vector3 RotateZ(Vector3 v, float degrees) {
    // The trigonometric functions take radians. (1, 0) turned by 90 degrees becomes about (0, 1).
    const float rad = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    return {v.x * c - v.y * s, v.x * s + v.y * c, 0};
}

// Unit length in the plane: (3, 4) gives (0.6, 0.8). A vector too short to have a direction gives
// zero instead of a division by nearly nothing.
Vector3 NormalizedFlat(Vector3 v) {
    const float m = std::sqrt(v.x * v.x + v.y * v.y);
    return m > 1e-5f ? Vector3{v.x / m, v.y / m, 0} : Vector3{0, 0, 0};
}

// Reused so that a frame with nothing new to say formats nothing on the heap.
const std::string& CountText(int count, std::string& buffer) {
    // Room for the longest 32-bit value, "-2147483648", and its terminator: 12 characters.
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", count);
    buffer.assign(digits, n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
}
}  // namespace

// ---- Lifecycle ----

void CampaignArmyVisualManager::Awake() {
    // The first live instance wins. A duplicate destroys its object and returns before taking
    // _current, so OnEnable's own test also keeps it from subscribing.
    if (CampaignArmyVisualManager* other = _current.get(); other && other != this) {
        Object::Destroy(gameObject());
        return;
    }
    _current = this;
    EnsureRoot();
}

// Subscribes once, however often the component is switched on, since _subscribed stays set until
// OnDisable has removed the same handlers. A handler added here needs its counterpart there.
void CampaignArmyVisualManager::OnEnable() {
    if (_current.get() != this) return;
    if (!_subscribed) {
        DiplomacyService::OnCampaignArmiesChanged.Add(this, &CampaignArmyVisualManager::QueueRefresh);
        DiplomacyService::OnSiegesChanged.Add(this, &CampaignArmyVisualManager::QueueRefresh);
        EventBusService::GameLoaded.Add(this, &CampaignArmyVisualManager::QueueRefresh);
        // The day's end takes the delayed route, unlike the other events, which set the flag
        // directly.
        EventBusService::OnDayEnd.Add(this, &CampaignArmyVisualManager::QueueRefreshNextFrame);
        WorldSaveContext::ActiveWorldChanged.Add(this, &CampaignArmyVisualManager::OnActiveWorldChanged);
        _subscribed = true;
    }
    // Changes made while the component was off raised no handler here, so the markers are rebuilt
    // each time it comes back on.
    _refreshQueued = true;
}

void CampaignArmyVisualManager::OnDisable() {
    if (!_subscribed) return;
    DiplomacyService::OnCampaignArmiesChanged.Remove(this, &CampaignArmyVisualManager::QueueRefresh);
    DiplomacyService::OnSiegesChanged.Remove(this, &CampaignArmyVisualManager::QueueRefresh);
    EventBusService::GameLoaded.Remove(this, &CampaignArmyVisualManager::QueueRefresh);
    EventBusService::OnDayEnd.Remove(this, &CampaignArmyVisualManager::QueueRefreshNextFrame);
    WorldSaveContext::ActiveWorldChanged.Remove(this, &CampaignArmyVisualManager::OnActiveWorldChanged);
    _subscribed = false;
}

// Only the registered instance clears the reference. A duplicate on its way out must leave the
// real one in place.
void CampaignArmyVisualManager::OnDestroy() {
    if (_current.get() == this) _current.Reset();
}

void CampaignArmyVisualManager::Update() {
    if (_refreshQueued) {
        // Lowered before the rebuild, not after: the rebuild can resolve arrivals, whose events
        // raise the flag again, and lowering it afterwards would lose that request.
        _refreshQueued = false;
        RefreshAllMarkers();
    }
    UpdateCampaignMarkerPositions();
    UpdateSiegeMarkerPositions();
}

// The wait needs a running component, so nothing is started while this one is inactive. OnEnable
// queues a rebuild of its own later.
void CampaignArmyVisualManager::QueueRefreshNextFrame() {
    if (isActiveAndEnabled()) StartRoutine(RefreshAfterFrame());
}

Routine CampaignArmyVisualManager::RefreshAfterFrame() {
    co_await NextFrame();
    _refreshQueued = true;
}

// The old world's markers go at once instead of waiting for the next Update. The flag must be
// raised after the clearing, because ClearAllMarkers lowers it.
void CampaignArmyVisualManager::OnActiveWorldChanged() {
    ClearAllMarkers();
    _refreshQueued = true;
}

// Also called before each rebuild, so a root that has been destroyed is made again before new
// markers are parented to it.
void CampaignArmyVisualManager::EnsureRoot() {
    if (markerRoot) return;
    markerRoot = GameObject::Create("Campaign Army Markers", &transform());
}

// Forgets everything tied to the shown world: markers, walked positions, snapshots, cached
// settlements and the warnings already given. It also drops a pending rebuild, so a caller that
// wants one must queue it afterwards.
void CampaignArmyVisualManager::ClearAllMarkers() {
    for (auto* table : {&_campaignMarkers, &_siegeMarkers}) {
        for (auto& [id, marker] : *table)
            if (CampaignArmyMarker* m = marker.get()) Object::Destroy(m->gameObject());
        table->clear();
    }
    _campaignVisualPositions.clear();
    _activeCampaigns.clear();
    _activeSieges.clear();
    _missingPositionWarnings.clear();
    _settlementsById.clear();
    _refreshQueued = false;
}

// ---- Queries ----

bool CampaignArmyVisualManager::TryGetCampaignMarkerPosition(const std::string& campaignId, Vector3& position) const {
    position = {0, 0, 0};
    if (campaignId.empty()) return false;
    if (auto it = _campaignMarkers.find(campaignId); it != _campaignMarkers.end())
        if (CampaignArmyMarker* marker = it->second.get(); marker && marker->gameObject()->activeInHierarchy()) {
            position = Flat(marker->transform().position());
            return true;
        }
    if (auto it = _campaignVisualPositions.find(campaignId); it != _campaignVisualPositions.end()) {
        position = Flat(it->second);
        return true;
    }
    return false;
}

// Sieges keep no stored position, so a hidden or missing marker means false, with the position set
// to zero.
bool CampaignArmyVisualManager::TryGetSiegeMarkerPosition(const std::string& siegeId, Vector3& position) const {
    position = {0, 0, 0};
    if (siegeId.empty()) return false;
    auto it = _siegeMarkers.find(siegeId);
    if (it == _siegeMarkers.end()) return false;
    CampaignArmyMarker* marker = it->second.get();
    if (!marker || !marker->gameObject()->activeInHierarchy()) return false;
    position = Flat(marker->transform().position());
    return true;
}

// Needs a loaded world, no switch under way and a map. The status object is tested first, before
// its other answers are asked for.
bool CampaignArmyVisualManager::CanShowMarkers() {
    return WorldSwitchStatus::Current() && WorldSwitchStatus::HasLoadedWorld() && !WorldSwitchStatus::IsSwitching() &&
           Map() != nullptr;
}

// The colour follows the player's relation to the owner. Every relation other than alliance and
// war gets the neutral colour.
Color CampaignArmyVisualManager::ResolveMarkerColor(OwnerType owner) const {
    if (owner == OwnerType::Player) return playerColor;
    switch (DiplomacyService::GetRelation(OwnerType::Player, owner)) {
        case DiplomacyRelationState::Alliance: return allyColor;
        case DiplomacyRelationState::War: return enemyColor;
        default: return neutralColor;
    }
}

// A stored count of 0 or less is taken as absent, and the soldiers are counted from the roster
// instead.
int CampaignArmyVisualManager::ResolveArmyCount(int storedCount, const std::vector<GarrisonUnitSave>& roster) {
    return storedCount > 0 ? storedCount : StrategicPowerCalculator::CalculateUnitCountFromSave(roster);
}

// ---- Refresh ----

void CampaignArmyVisualManager::RefreshAllMarkers() {
    // Markers are removed, not just left alone, when they may not be shown, so none lingers from a
    // world that is gone or being switched.
    if (!CanShowMarkers()) {
        ClearAllMarkers();
        return;
    }
    EnsureRoot();
    RefreshCampaignMarkers();
    RefreshSiegeMarkers();
}

// Null without a prefab, when the copy fails, or when the copy carries no marker component. The
// callers then leave the slot empty and skip the entry, so the next rebuild tries again.
CampaignArmyMarker* CampaignArmyVisualManager::CreateMarker(const std::string& id) {
    if (!markerPrefab) {
        Log::Error("CampaignArmyVisualManager: Marker prefab is missing. Assign markerPrefab in GameScene.");
        return nullptr;
    }
    GameObject* go = Instantiate(markerPrefab, markerRoot ? &markerRoot->transform() : &transform());
    if (!go) return nullptr;
    go->name = "CampaignArmyMarker - " + id;
    return go->GetComponent<CampaignArmyMarker>();
}

// Brings the markers into line with the record: those of ended campaigns are destroyed, surviving
// ones are reused and configured afresh, missing ones are created. The snapshot taken here is what
// the per-frame walk uses until the next rebuild.
void CampaignArmyVisualManager::RefreshCampaignMarkers() {
    _activeCampaigns = DiplomacyService::GetActiveCampaignsSnapshot();
    std::set<std::string, std::less<>> wanted;
    for (const CampaignArmySave& c : _activeCampaigns) wanted.insert(c.campaignId);
    std::erase_if(_campaignMarkers, [&](auto& entry) {
        if (wanted.contains(entry.first)) return false;
        if (CampaignArmyMarker* m = entry.second.get()) Object::Destroy(m->gameObject());
        return true;
    });
    // Only ended campaigns lose their walked position. The others keep theirs, so a rebuild does
    // not throw a marker back along its route.
    std::erase_if(_campaignVisualPositions, [&](auto& entry) { return !wanted.contains(entry.first); });
    std::string count;
    for (const CampaignArmySave& campaign : _activeCampaigns) {
        if (campaign.campaignId.empty()) continue;
        Ref<CampaignArmyMarker>& slot = _campaignMarkers[campaign.campaignId];
        // The lookup above makes an empty slot for a new id. A filled one keeps its object, so an
        // unchanged campaign is not created again.
        if (!slot) slot = CreateMarker(campaign.campaignId);
        CampaignArmyMarker* marker = slot.get();
        if (!marker) continue;
        const std::string id = campaign.campaignId;
        // Repeated on every rebuild, so that colour, count and the permission to intercept follow
        // changed relations and rosters. The click handler holds a bare pointer to this manager
        // and must not be called after its end.
        marker->Configure(id, CampaignArmyMarkerMode::Campaign, ResolveMarkerColor(campaign.owner),
                          CountText(ResolveArmyCount(campaign.attackerUnitCount, campaign.roster), count),
                          markerSortingOrder, DiplomacyService::CanPlayerInterceptCampaign(id),
                          [this](const std::string& campaignId) { return OnCampaignMarkerClicked(campaignId); });
    }
    // Places new markers straight away. This can also resolve campaigns that are already at their
    // target.
    UpdateCampaignMarkerPositions();
}

// The same reconciliation as for campaigns, without stored positions: a siege camp is placed from
// its settlement each time.
void CampaignArmyVisualManager::RefreshSiegeMarkers() {
    _activeSieges = DiplomacyService::GetActiveSiegesSnapshot();
    std::set<std::string, std::less<>> wanted;
    for (const SiegeSave& s : _activeSieges) wanted.insert(s.siegeId);
    std::erase_if(_siegeMarkers, [&](auto& entry) {
        if (wanted.contains(entry.first)) return false;
        if (CampaignArmyMarker* m = entry.second.get()) Object::Destroy(m->gameObject());
        return true;
    });
    std::string count;
    for (const SiegeSave& siege : _activeSieges) {
        if (siege.siegeId.empty()) continue;
        Ref<CampaignArmyMarker>& slot = _siegeMarkers[siege.siegeId];
        if (!slot) slot = CreateMarker(siege.siegeId);
        CampaignArmyMarker* marker = slot.get();
        if (!marker) continue;
        marker->Configure(siege.siegeId, CampaignArmyMarkerMode::Siege, ResolveMarkerColor(siege.attackerOwner),
                          CountText(ResolveArmyCount(siege.attackerUnitCount, siege.attackerRoster), count),
                          markerSortingOrder, true,
                          [this](const std::string& siegeId) { return OnSiegeMarkerClicked(siegeId); });
    }
    UpdateSiegeMarkerPositions();
}

// ---- Motion ----

bool CampaignArmyVisualManager::TryGetSettlementPosition(const std::string& settlementId, Vector3& position) {
    auto cached = _settlementsById.find(settlementId);
    SettlementController* settlement = cached != _settlementsById.end() ? cached->second.get() : nullptr;
    if (!settlement) {
        settlement = DiplomacyService::FindSettlementController(settlementId);
        if (!settlement) return false;
        _settlementsById[settlementId] = settlement;
    }
    position = Flat(settlement->transform().position());
    return true;
}

void CampaignArmyVisualManager::LogMissingPositionOnce(const std::string& key, const std::string& sourceId,
                                                       const std::string& targetId) {
    // The callers come here every frame while a settlement is missing. The set lets each key warn
    // once, until ClearAllMarkers empties it.
    if (!_missingPositionWarnings.insert(key).second) return;
    Log::Warning("CampaignArmyVisualManager: Cannot resolve marker position for " + key + ". Source='" + sourceId +
                 "', target='" + targetId + "'.");
}

// The elapsed share of the day, from 0 to 1: with 30 of 120 seconds left, 1 - 30 / 120 = 0.75.
// Without a manager the day counts as just begun.
float CampaignArmyVisualManager::GetCurrentDayFraction() {
    GameManager* manager = GameManager::Current();
    if (!manager) return 0;
    // At least one second, so the division below cannot meet a zero length.
    const float length = std::max(1.0f, manager->InGameDayLengthSeconds());
    const float left = std::clamp(manager->InGameDayRemainingMovementSeconds(), 0.0f, length);
    return 1.0f - left / length;
}

// Where the schedule puts the army, from 0 at the source to 1 at the target. With 4 days in total,
// 3 remaining and half of today gone: (0.5 + 1) / 4 = 0.375. No campaign, or a journey of no days,
// counts as arrived.
float CampaignArmyVisualManager::GetCampaignProgress(const CampaignArmySave* campaign) {
    if (!campaign || campaign->totalTravelDays <= 0) return 1;
    const float travelled = static_cast<float>(std::max(0, campaign->totalTravelDays - campaign->remainingDaysToArrival));
    return Clamp01((GetCurrentDayFraction() + travelled) / static_cast<float>(std::max(1, campaign->totalTravelDays)));
}

// Projects the position onto the route and returns the share covered. On a route from (0, 0) to
// (10, 0), the point (4, 3) gives 40 / 100 = 0.4; the sideways offset drops out. Source and target
// in nearly one place count as complete, which also avoids dividing by zero.
float CampaignArmyVisualManager::GetRouteProgress(Vector3 position, Vector3 source, Vector3 target) {
    const Vector3 route = target - source;
    const float length2 = route.x * route.x + route.y * route.y + route.z * route.z;
    if (length2 <= 0.0001f) return 1;
    const Vector3 along = position - source;
    return Clamp01((along.x * route.x + along.y * route.y + along.z * route.z) / length2);
}

// The distance walked this frame, zero while the party stands still. The terrain under the marker,
// not under the party, sets the pace: multiplier 0.5, speed 2 and a frame of 0.02 s give 0.02.
float CampaignArmyVisualManager::GetCampaignMoveStep(Vector3 current) const {
    PlayerController* party = Party();
    if (!party || !party->IsMoving()) return 0;
    MapManager* map = Map();
    const float terrain = map ? map->GetTerrainMovementMultiplier(current) : 1.0f;
    return terrain * campaignMoveSpeed * Time::deltaTime();
}

void CampaignArmyVisualManager::UpdateCampaignMarkerPositions() {
    if (_campaignMarkers.empty() || !CanShowMarkers()) return;
    // Arrivals are only collected during the walk and resolved after it, because their events
    // reach other code while the loop still holds references into the snapshot and the tables.
    _arrivedThisFrame.clear();
    for (const CampaignArmySave& campaign : _activeCampaigns) {
        auto found = _campaignMarkers.find(campaign.campaignId);
        if (found == _campaignMarkers.end()) continue;
        CampaignArmyMarker* marker = found->second.get();
        if (!marker) continue;
        Vector3 source, target;
        if (!TryGetSettlementPosition(campaign.sourceSettlementId, source) ||
            !TryGetSettlementPosition(campaign.targetSettlementId, target)) {
            LogMissingPositionOnce("campaign:" + campaign.campaignId, campaign.sourceSettlementId,
                                   campaign.targetSettlementId);
            // One unknown end is enough to hide the marker. Its stored position stays, and it
            // shows again once both settlements are found.
            marker->SetVisible(false);
            continue;
        }
        marker->SetVisible(true);
        // The schedule is a lower bound. On a route of length 10 at progress 0.5, a marker stored
        // at 3 is moved up to 5, while one stored at 6 stays there. Walking with the party can
        // thus put it ahead, but it never falls behind the calendar.
        const float progress = GetCampaignProgress(&campaign);
        Vector3 current = source + (target - source) * progress;
        auto stored = _campaignVisualPositions.find(campaign.campaignId);
        if (stored != _campaignVisualPositions.end() && GetRouteProgress(stored->second, source, target) >= progress)
            current = stored->second;
        const float step = GetCampaignMoveStep(current);
        const Vector3 toTarget = target - current;
        const float distance = toTarget.Magnitude();
        Vector3 next;
        // Stops at the target instead of overshooting, and keeps a zero distance out of the
        // division. With 5 to go and a step of 2, the marker covers 2 / 5 of the gap.
        if (distance == 0 || (step >= 0 && distance <= step))
            next = target;
        else
            next = current + toTarget * (step / distance);
        if (stored != _campaignVisualPositions.end())
            stored->second = next;
        else
            _campaignVisualPositions.emplace(campaign.campaignId, next);
        marker->SetMarkerPosition(next);
        // Arrival is judged by distance, not by remaining days, so a marker ahead of schedule can
        // arrive early. Squares are compared to spare a root. If resolving fails, the position is
        // kept and the next frame tries again.
        const Vector3 gap = next - target;
        if (gap.x * gap.x + gap.y * gap.y + gap.z * gap.z <= ArrivalResolveDistance * ArrivalResolveDistance)
            _arrivedThisFrame.push_back(campaign.campaignId);
    }
    // The arrivals change the record and raise its events, which queue the next frame's rebuild.
    for (const std::string& id : _arrivedThisFrame)
        if (DiplomacyService::TryResolveCampaignArrival(id)) _campaignVisualPositions.erase(id);
}

// ---- Siege placement ----

bool CampaignArmyVisualManager::FindMatchingCampaignSource(const SiegeSave& siege, Vector3& source) {
    // The siege's own source comes first. Failing that, the first active campaign of the same
    // attacker against the same target supplies the direction.
    if (TryGetSettlementPosition(siege.sourceSettlementId, source)) return true;
    for (const CampaignArmySave& campaign : _activeCampaigns)
        if (campaign.owner == siege.attackerOwner && campaign.targetSettlementId == siege.targetSettlementId)
            return TryGetSettlementPosition(campaign.sourceSettlementId, source);
    return false;
}

void CampaignArmyVisualManager::BuildSiegePositionCandidates(Vector3 target, Vector3 direction,
                                                             Vector3 (&out)[SiegeCandidateCount]) const {
    int n = 0;
    // The whole inner ring comes before the outer one, so a near spot on the far side is preferred
    // to a distant one facing the source.
    for (float radius : {siegeOffsetDistance, siegeOffsetDistance * SecondRingFactor})
        for (float angle : SiegeAngles) out[n++] = Flat(target) + NormalizedFlat(RotateZ(direction, angle)) * radius;
}

// A position counts when at least one tile layer puts it inside the world's cell bounds. If layers
// exist but none agrees, it is refused. The map's own check decides only when there are no bounds
// or no layers.
bool CampaignArmyVisualManager::IsValidWorldPosition(Vector3 position) {
    MapManager* map = Map();
    if (!map) return false;
    BoundsInt bounds;
    if (map->TryGetCurrentWorldCellBounds(bounds)) {
        bool anyLayer = false;
        for (Tilemap* layer : map->tilemaps) {
            if (!layer) continue;
            anyLayer = true;
            const Vector3Int cell = layer->WorldToCell(position);
            // The upper bounds are exclusive: with xMin 0 and xMax 10, cells 0 to 9 are inside.
            if (cell.x >= bounds.xMin() && cell.x < bounds.xMax() && cell.y >= bounds.yMin() && cell.y < bounds.yMax())
                return true;
        }
        if (anyLayer) return false;
    }
    return map->IsValidMapPosition(position);
}

// Puts the camp on the side the attacker came from, at the first candidate within the world.
// Without a source the fixed direction is used.
Vector3 CampaignArmyVisualManager::GetSiegePosition(Vector3 target, const Vector3* source) {
    Vector3 direction = FixedSiegeDirection;
    // A source almost on top of the target has no useful direction. Beyond this limit the vector
    // is long enough for NormalizedFlat not to return zero, which would put every candidate on the
    // settlement itself.
    if (source && FlatSqrDistance(*source, target) > 0.001f) direction = NormalizedFlat(*source - target);
    Vector3 candidates[SiegeCandidateCount];
    BuildSiegePositionCandidates(target, direction, candidates);
    for (const Vector3& candidate : candidates)
        if (IsValidWorldPosition(candidate)) return candidate;
    Log::Warning("{}: Failed to find valid siege offset near ({:.2f}, {:.2f}, {:.2f}); using fallback position.",
                 "CampaignArmyVisualManager", target.x, target.y, target.z);
    // The last resort is not checked against the map: with an offset of 2 and a target at (10,
    // 10), the camp stands at (8, 9).
    const float r = siegeOffsetDistance;
    return target + Vector3{-r, -0.5f * r, 0};
}

// Works the place out anew each frame from the settlement and the snapshot, so nothing about a
// camp's position has to be stored or reset.
void CampaignArmyVisualManager::UpdateSiegeMarkerPositions() {
    if (_siegeMarkers.empty() || !CanShowMarkers()) return;
    std::string count;
    for (const SiegeSave& siege : _activeSieges) {
        auto found = _siegeMarkers.find(siege.siegeId);
        if (found == _siegeMarkers.end()) continue;
        CampaignArmyMarker* marker = found->second.get();
        if (!marker) continue;
        Vector3 target;
        if (!TryGetSettlementPosition(siege.targetSettlementId, target)) {
            LogMissingPositionOnce("siege:" + siege.siegeId, "", siege.targetSettlementId);
            marker->SetVisible(false);
            continue;
        }
        // Filled only when a source is found. Otherwise a null pointer is passed on, which selects
        // the fixed direction.
        Vector3 source;
        const bool hasSource = FindMatchingCampaignSource(siege, source);
        const Vector3 position = GetSiegePosition(target, hasSource ? &source : nullptr);
        marker->SetVisible(true);
        marker->SetMarkerPosition(position);
        marker->SetCount(CountText(ResolveArmyCount(siege.attackerUnitCount, siege.attackerRoster), count));
    }
}

// ---- Clicks ----

bool CampaignArmyVisualManager::CanStartMarkerBattle(const char* markerType) {
    GameManager* manager = GameManager::Current();
    BattleFlow* flow = BattleFlow::Current();
    // A missing manager refuses the click, but a missing battle flow does not: it simply cannot be
    // busy.
    if (!manager || (flow && (flow->IsBattleFlowBusy() || flow->IsBattleResultPanelOpen()))) {
        Log::Warning("CampaignArmyVisualManager: {} marker click ignored while battle flow is busy.", markerType);
        return false;
    }
    if (WorldSwitchStatus::Current() && WorldSwitchStatus::IsSwitching()) {
        Log::Warning("CampaignArmyVisualManager: {} marker click ignored while world switch is in progress.", markerType);
        return false;
    }
    if (manager->openMenuCount <= 0) return true;
    // Outside the tutorial the settlement panel gives way to the battle, and the count is read
    // again. If the panel was the only menu, 1 falls to 0 and the click goes on; with another
    // popup, 2 falls to 1 and it is refused. In the tutorial open menus do not block.
    if (!manager->isTutorial) {
        manager->PopdownSettlementPanel();
        if (manager->openMenuCount <= 0) return true;
    } else {
        return true;
    }
    Log::Warning("CampaignArmyVisualManager: {} marker click ignored while a popup is open.", markerType);
    return false;
}

// True only when a battle was started. The service has the last word, even after the gate has let
// the click through, and an empty id fails without a warning.
bool CampaignArmyVisualManager::OnCampaignMarkerClicked(const std::string& campaignId) {
    if (!CanStartMarkerBattle("Campaign")) return false;
    if (DiplomacyService::TryStartCampaignInterceptBattle(campaignId)) return true;
    if (!campaignId.empty())
        Log::Warning("CampaignArmyVisualManager: Failed to start campaign intercept battle for '" + campaignId + "'.");
    return false;
}

bool CampaignArmyVisualManager::OnSiegeMarkerClicked(const std::string& siegeId) {
    if (!CanStartMarkerBattle("Siege")) return false;
    if (DiplomacyService::TryStartSiegeReliefBattle(siegeId)) return true;
    if (!siegeId.empty())
        Log::Warning("CampaignArmyVisualManager: Failed to start siege relief battle for '" + siegeId + "'.");
    return false;
}

// ---- The template ----

GameObject* BuildCampaignArmyMarkerTemplate(Transform* parent) {
    // Assembled while inactive and switched on at the end, once the marker's references to its
    // parts are set.
    GameObject* go = GameObject::CreateInactive("CampaignArmyMarker", parent);
    GameObject* circleObject = GameObject::Create("Circle", &go->transform());
    auto* circle = circleObject->AddComponent<SpriteRenderer>();
    circle->sprite = SpriteRegistry::Get("Sprites/Map/MarkerCircle");
    circle->SetSortingLayerName("Settlements");  // the orders set on configuring put it above them
    circleObject->transform().SetLocalScale({1.1f, 1.1f, 1});
    GameObject* flagObject = GameObject::Create("Flag", &go->transform());
    auto* flag = flagObject->AddComponent<SpriteRenderer>();
    flag->sprite = SpriteRegistry::Get("Sprites/Map/MarkerFlag");
    flag->SetSortingLayerName("Settlements");
    flagObject->transform().SetLocalPosition({0.05f, -0.1f, 0});
    flagObject->transform().SetLocalScale({1.6f, 1.6f, 1});
    GameObject* label = GameObject::Create("Label", &go->transform());
    label->transform().SetLocalPosition({0.3f, 2.0f, 0});
    // The contact circle: the party touches it to engage.
    auto* contact = go->AddComponent<CircleCollider2D>(0.6f);
    // A trigger reports the contact without blocking the party's way.
    contact->SetIsTrigger(true);
    auto* marker = go->AddComponent<CampaignArmyMarker>();
    // The marker reaches its parts through these references, so a part replaced above must be
    // assigned here as well.
    marker->circleRenderer = circle;
    marker->flagRenderer = flag;
    marker->labelPosition = label;
    marker->inputCollider = contact;
    go->SetActive(true);
    return go;
}

}  // namespace vask
