// The map runtime: registration and the overlay child, the settlement registry and its walks,
// spawning settlements from a layout, the grid layer cache, and the world teardown.
#include "map/MapManager.h"

#include <cmath>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/WorldSettlementLayoutSO.h"
#include "core/SingletonService.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/PartyLabelService.h"
#include "map/SettlementTemplates.h"
#include "map/TerritoryOverlayRenderer.h"

namespace vask {

// ---- Registration and the overlay ----

void MapManager::Awake() {
    // Registered by type, so other systems can look the map up with `Get<MapManager>()`; OnDestroy
    // makes that same lookup before giving the entry up.
    if (SingletonService* registry = SingletonService::Current()) registry->SetManager<MapManager>(this);
    // The campaign reaches the map through these links (the map sits above it).
    CampaignLinks& links = CampaignLinks::Current();
    // The callbacks below capture this manager as a bare pointer, so they are usable only until
    // OnDestroy resets them. The campaign passes a plain Component: one that is not a
    // SettlementController casts to null, which RegisterAsSettlement ignores.
    links.registerSettlementWithMap = [this](Component* settlement) {
        RegisterAsSettlement(dynamic_cast<SettlementController*>(settlement));
    };
    links.refreshAllSettlementVisuals = [this] { RefreshAllSettlementVisuals(); };
    links.notifyInGameDayRollover = [this] { NotifyInGameDayRollover(); };
    links.notifyPanelOpened = [this](Component* settlement) {
        NotifyPanelOpened(dynamic_cast<SettlementController*>(settlement));
    };
    EnsureTerritoryOverlayRenderer();
}

void MapManager::OnDestroy() {
    CampaignLinks& links = CampaignLinks::Current();
    // Each slot holds a lambda with this manager's pointer inside; left filled, the campaign's
    // next call would run on a destroyed object.
    links.registerSettlementWithMap = nullptr;
    links.refreshAllSettlementVisuals = nullptr;
    links.notifyInGameDayRollover = nullptr;
    links.notifyPanelOpened = nullptr;
    // The registry entry is cleared only when it still names this manager, so another one
    // registered since then keeps its place.
    if (SingletonService::Current() && SingletonService::Current()->Get<MapManager>() == this)
        SingletonService::Current()->SetManager<MapManager>(nullptr);
}

TerritoryOverlayRenderer* MapManager::TerritoryOverlay() const { return territoryOverlayRenderer.get(); }

// Finds the overlay in three steps: the reference already held, then one under a child object,
// then a newly created child. Whichever step supplies it, Initialize runs on every call, so an
// overlay placed in the scene is bound to this manager just like a created one.
void MapManager::EnsureTerritoryOverlayRenderer() {
    if (!territoryOverlayRenderer) {
        // Children only: the manager's own object does not count as its overlay's holder.
        for (Transform* child : transform().children()) {
            // The flag includes inactive objects, so a switched-off overlay is reused instead of
            // gaining a twin.
            if (auto* found = child->gameObject()->GetComponentInChildren<TerritoryOverlayRenderer>(true)) {
                territoryOverlayRenderer = found;
                break;
            }
        }
    }
    if (!territoryOverlayRenderer) {
        GameObject* overlayObject = GameObject::Create(OverlayObjectName);
        overlayObject->transform().SetParent(&transform(), false);
        territoryOverlayRenderer = overlayObject->AddComponent<TerritoryOverlayRenderer>();
    }
    territoryOverlayRenderer->Initialize(this);
}

// ---- The settlement registry ----

void MapManager::RegisterAsSettlement(SettlementController* settlement) {
    if (!settlement) return;
    // Compares by object identity. A settlement can arrive both through the campaign link and from
    // SpawnSettlements, and a second entry would make the day rollover replenish it twice.
    for (const Ref<SettlementController>& listed : _settlementsControllers)
        if (listed.get() == settlement) return;
    _settlementsControllers.emplace_back(settlement);
}

void MapManager::NotifyPanelOpened(SettlementController* openedSettlement) {
    if (OnSettlementPanelOpened.HasHandlers()) OnSettlementPanelOpened.Raise(openedSettlement);
}

void MapManager::NotifyInGameDayRollover() {
    // A copy: a day's refill may register or destroy settlements.
    std::vector<Ref<SettlementController>> settlements = _settlementsControllers;
    for (const Ref<SettlementController>& ref : settlements) {
        SettlementController* settlement = ref.get();
        // A settlement destroyed by an earlier turn of this loop is either already gone from its
        // Ref or still waiting for the frame's end; both are skipped. One registered during the
        // loop is not in the copy and gets its first refill at the next rollover.
        if (!settlement || settlement->isDestroying()) continue;
        settlement->ReplenishNpcCityGarrisonIfNeeded();
        settlement->ReplenishMercRecruitsForDay();
    }
}

void MapManager::RefreshAllSettlementVisuals() {
    // Walks a copy, as the day rollover does, so a refresh that changes the registry cannot
    // invalidate the loop.
    std::vector<Ref<SettlementController>> settlements = _settlementsControllers;
    for (const Ref<SettlementController>& ref : settlements)
        if (SettlementController* settlement = ref.get(); settlement && !settlement->isDestroying())
            settlement->RefreshVisualsFromState();
}

// ---- Layers ----

void MapManager::FillGridLayers() {
    // Rebuilt from nothing, taking only the direct children of each grid. The order matters:
    // DetectMapTile asks the last layer first, so with one grid holding A then B, the list is A, B
    // and a tile in B hides the one in A. The cache holds bare pointers, so refill it after layers
    // are added or removed.
    tilemaps.clear();
    for (const Ref<Grid>& ref : grids) {
        Grid* grid = ref.get();
        if (!grid) continue;
        for (Transform* child : grid->transform().children())
            if (Tilemap* layer = child->gameObject()->GetComponent<Tilemap>()) tilemaps.push_back(layer);
    }
}

// ---- Settlements ----

Transform* MapManager::settlementRuntimeRoot() const {
    // Null before the first spawn and again after ClearCurrentWorldRuntime.
    GameObject* root = _settlementRuntimeRoot.get();
    return root ? &root->transform() : nullptr;
}

void MapManager::SpawnSettlements(const WorldSettlementLayoutSO* layout) {
    if (!layout) return;
    // Later calls share one root. A root already marked for destruction cannot be reused, since
    // anything spawned under it would go with it at the end of the frame.
    if (!_settlementRuntimeRoot || _settlementRuntimeRoot->isDestroying()) {
        GameObject* root = GameObject::Create(SettlementRootName);
        root->transform().SetParent(&transform(), false);
        _settlementRuntimeRoot = root;
    }
    Transform* root = &_settlementRuntimeRoot->transform();
    // Without a campaign manager the settlements are still placed; only the registration of their
    // garrisons is skipped.
    GameManager* gm = SingletonService::Current() ? SingletonService::Current()->Get<GameManager>() : nullptr;
    for (const WorldSettlementLayoutEntry& entry : layout->Entries()) {
        // An entry with no template name or no data is passed over silently; a name that finds no
        // usable template is logged below. Neither stops the remaining entries.
        if (entry.settlementTemplate.empty() || !entry.settlementData) continue;
        const ObjectTemplate* objectTemplate = SettlementTemplates::Find(entry.settlementTemplate);
        if (!objectTemplate || !*objectTemplate) {
            Log::Warning("MapManager: No settlement template '" + entry.settlementTemplate + "' for '" +
                         entry.SettlementId() + "'; the settlement is not placed.");
            continue;
        }
        GameObject* go = Instantiate(*objectTemplate, root);
        if (!go) continue;
        go->transform().SetPosition(entry.position);
        // The map is flat, so only the turn around z is taken from the entry.
        go->transform().SetRotation(entry.rotation.z);
        go->name = entry.settlementData->DefaultDisplayName();
        const Vector3 s = entry.scale;
        // Compares the squared length of the scale: (0, 0, 0) gives 0 and leaves the template's
        // own scale, while (1, 1, 1) gives 3 and is applied.
        if (s.x * s.x + s.y * s.y + s.z * s.z >= 9.9999994e-11f) go->transform().SetLocalScale(s);
        if (auto* controller = go->GetComponent<SettlementController>()) {
            // Configured before it is registered here, so this step lists a settlement that
            // already has its data and garrison ids.
            controller->ConfigureRuntime(entry.settlementData, entry.CityGarrisonId(), entry.MercGarrisonId());
            RegisterAsSettlement(controller);
        }
        if (gm) {
            std::vector<Garrison*> garrisons;
            // Searches the whole spawned object, inactive parts included, and runs after
            // ConfigureRuntime has handed over the garrison ids.
            go->GetComponentsInChildren(garrisons, true);
            for (Garrison* garrison : garrisons) gm->RegisterGarrison(garrison);
        }
    }
}

// ---- Teardown ----

void MapManager::ClearCurrentWorldRuntime() {
    // The strategic layer cleans up first, while the settlements and their garrisons still exist.
    MapRuntimeLinks& strategic = MapRuntimeLinks::Current();
    if (strategic.clearCampaignMarkers) strategic.clearCampaignMarkers();
    if (strategic.clearThreatIndicators) strategic.clearThreatIndicators();
    if (strategic.cleanupTransientBattleGarrisons) strategic.cleanupTransientBattleGarrisons();

    if (SingletonService* registry = SingletonService::Current())
        if (PartyLabelService* labels = registry->Get<PartyLabelService>()) labels->ClearNonPlayerLabels();

    // The settlements go at the end of the frame, while the next world spawns its own in this one
    // (the same ids, when the world reloads): their garrisons leave the live registry now.
    GameManager* gm = SingletonService::Current() ? SingletonService::Current()->Get<GameManager>() : nullptr;
    std::vector<Garrison*> garrisons;
    for (const Ref<SettlementController>& ref : _settlementsControllers) {
        SettlementController* settlement = ref.get();
        if (!settlement) continue;
        if (gm) {
            garrisons.clear();
            settlement->gameObject()->GetComponentsInChildren(garrisons, true);
            for (Garrison* garrison : garrisons) gm->UnregisterLiveGarrison(garrison);
        }
        // Destroy takes effect only at the end of the frame; switching the object off hides it at
        // once, so the old and new worlds do not show together.
        settlement->gameObject()->SetActive(false);
        Object::Destroy(settlement->gameObject());
    }
    // Emptied in this frame, so the next world's settlements register into a clean list.
    _settlementsControllers.clear();

    // Also removes spawned objects that have no SettlementController and so were never in the
    // registry walked above.
    if (GameObject* root = _settlementRuntimeRoot.get()) {
        root->SetActive(false);
        Object::Destroy(root);
    }
    // With the reference dropped, the next SpawnSettlements creates a fresh root even within this
    // same frame.
    _settlementRuntimeRoot.Reset();

    if (strategic.findAmbientSquadsToClear)
        for (GameObject* squad : strategic.findAmbientSquadsToClear()) {
            if (!squad) continue;
            squad->SetActive(false);
            Object::Destroy(squad);
        }

    if (GameObject* shapes = generatedShapes.get()) {
        const std::vector<Transform*>& children = shapes->transform().children();
        // Counts down so the remaining indices stay valid if the list shrinks. The parent object
        // itself is kept for the next world's shapes; those destroyed here may still be present
        // during a rebuild in this frame, which skips them.
        for (size_t i = children.size(); i-- > 0;) Object::Destroy(children[i]->gameObject());
    }

    // Only the overlay's content goes; the child object stays and serves the next world.
    if (TerritoryOverlayRenderer* overlay = territoryOverlayRenderer.get()) overlay->ClearOverlay();

    // The next load decides its garrison reseed from its own file.
    SettlementController::ResetGarrisonReseedDecision();
}

}  // namespace vask
