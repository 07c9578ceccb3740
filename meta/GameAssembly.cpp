// The game assembled: the scenes and, in each, the objects every subsystem contributes, in order.
// This is the one place that knows every subsystem, so it also hands start-up its three records.
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "battle/BattleFlow.h"
#include "battle/BattleLinks.h"
#include "battle/BattleNPCData.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattlefieldScene.h"
#include "battle/BattleScreens.h"
#include "campaign/GameManager.h"
#include "core/ui/PopupImage.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementsData.h"
#include "campaign/WorldDefinitionSO.h"
#include "map/MapManager.h"
#include "map/MapTile.h"
#include "core/GameInitiator.h"
#include "core/EventBusService.h"
#include "core/GameScenes.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "economy/AdManager.h"
#include "economy/BattleResultAdButton.h"
#include "economy/EconomyScenes.h"
#include "economy/MarketScenes.h"
#include "economy/ShopOffers.h"
#include "economy/ShopScreen.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/BoxVolume.h"
#include "engine/scene/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"
#include "map/MapHud.h"
#include "map/MapScene.h"
#include "map/SettlementTemplates.h"
#include "map/CameraController.h"
#include "map/PartyScene.h"
#include "map/PlayerController.h"
#include "engine/physics/Collider2D.h"
#include "meta/WorldSwitchService.h"
#include "strategy/AmbientSquadController.h"
#include "strategy/AmbientSquadTemplates.h"
#include "strategy/StrategyPresenters.h"
#include "strategy/ThreatIndicatorPanel.h"
#include "core/MainMenuStatus.h"
#include "meta/CloudServicesManager.h"
#include "meta/MainMenuManager.h"
#include "meta/MainMenuScene.h"
#include "meta/SettingsPanel.h"
#include "meta/TutorialScene.h"
#include "meta/WorldCompletionService.h"
#include "strategy/DiplomacyPanelController.h"
#include "strategy/DiplomacyPanelScene.h"
#include "strategy/DiplomacyService.h"

namespace vask {

namespace {
// The owner colour palette: the packaged record itself becomes current.
class RelationShipDataRecord : public IStartupRecord {
public:
    void InstallAsCurrent() override {
        Relationships::RelationShipData::SetCurrent(Relationships::RelationShipData::LoadPackaged());
    }
};

// The soldier constants: the packaged record itself becomes current.
class BattleNPCDataRecord : public IStartupRecord {
public:
    void InstallAsCurrent() override { NPCData::BattleNPCData::SetCurrent(NPCData::BattleNPCData::LoadPackaged()); }
};

// The settlement registry: a run-time copy of the packaged record becomes current. The world
// start-up enters is checked first, since its layout replaces the registry's settlements: a world
// that cannot be played would write the player's settlements over with nothing.
class SettlementsDataRecord : public IStartupRecord {
public:
    void InstallAsCurrent() override {
        std::string problem;
        if (!WorldDefinitionSO::LoadPlayable(StartWorldRecordName(), problem)) throw std::invalid_argument(problem);
        std::shared_ptr<SettlementData::SettlementsData> record =
            SettlementData::SettlementsData::LoadPackaged(SettlementData::SettlementsData::RecordName, &problem);
        if (!record) throw std::invalid_argument(problem + ". (Parameter 'asset')");
        SettlementData::SettlementsData::SetCurrent(record.get());
    }
};

// The battle steers the one map camera through this; without a map camera every call does nothing.
class MapCameraForBattle final : public IBattleCameraController {
public:
    void SetFollowPlayerWhileMoving(bool follow) override {
        if (CameraController* c = CameraController::Instance()) c->SetFollowPlayerWhileMoving(follow);
    }
    void ConfineToBattlefield() override {
        if (CameraController* c = CameraController::Instance()) c->SetConfiner(c->battleConfiner.get());
    }
    void ForceChangeCameraPos(Vector2 position, float time) override {
        if (CameraController* c = CameraController::Instance()) c->ForceChangeCameraPos(position, time);
    }
    void ForceChangeCameraZoom(float size, float time) override {
        if (CameraController* c = CameraController::Instance()) c->ForceChangeCameraZoom(size, time);
    }
    void SetPanEnabled(bool enabled) override {
        if (CameraController* c = CameraController::Instance()) c->SetPanEnabled(enabled);
    }
    void RestorePrevCameraState() override {
        if (CameraController* c = CameraController::Instance()) c->RestorePrevCameraState();
    }
    bool TryScreenToGameplayPlane(Vector2 screenPosition, Vector3& world) const override {
        CameraController* c = CameraController::Instance();
        return c ? c->TryScreenToGameplayPlane(screenPosition, world)
                 : IBattleCameraController::TryScreenToGameplayPlane(screenPosition, world);
    }
    std::optional<Bounds> BattleConfinerBounds() const override {
        CameraController* c = CameraController::Instance();
        BoxVolume* box = c ? c->battleConfiner.get() : nullptr;
        return box ? std::optional<Bounds>(box->bounds()) : std::nullopt;
    }
};

// The battle tints its ground by the map tile under the party through this. Each terrain record
// gets one lasting entry, so the tile the battle holds stays valid for the whole battle.
class MapTilesForBattle final : public IBattleMapTileSource {
public:
    const BattleMapTile* DetectMapTile(Vector3 worldPosition) const override {
        MapManager* map = SingletonService::TryGet<MapManager>();
        const MapTile* tile = map ? map->DetectMapTile(worldPosition) : nullptr;
        if (!tile || !tile->tileData) return nullptr;
        auto [it, added] = _entries.try_emplace(tile->tileData);
        Entry& entry = it->second;
        entry.data.terrainColor = tile->tileData->terrainColor;
        entry.tile.data = &entry.data;
        return &entry.tile;
    }

private:
    struct Entry {
        BattleTileData data;
        BattleMapTile tile;
    };
    mutable std::unordered_map<const TileSO*, Entry> _entries;
};

void BuildMainMenuScene() {
    // The menu's settings button opens the game scene's settings popup, drawn over the menu.
    MainMenuScene menu = BuildMainMenuObjects();
    AddSettingsButton(menu.settingsButtonSlot, {0.5f, 0.5f}, {0, 0});
    GameObject::Create("CloudServicesManager")->AddComponent<CloudServicesManager>();
}

// The completion service and its popup, on a canvas above the map's HUD (whose screen lock dims
// the map behind a Main popup) and below the battle's.
void BuildWorldCompletionObjects() {
    Canvas* canvas = UiFactory::CreateCanvas("World Completion", {1920, 1080}, 15);
    WorldCompletionPanel* panel = WorldCompletionPanel::Build(canvas->rectTransform());
    GameObject* go = GameObject::CreateInactive("WorldCompletionService");
    go->AddComponent<WorldCompletionService>()->completionPanel = panel;
    go->SetActive(true);
}

// The full-screen blocker behind main popups: it dims the map and takes every tap that misses the
// popup, so nothing behind an open popup moves. It sits over the HUD's panels and under its first
// main popup (the later ones are added after it); popups on canvases above the HUD stay over it.
void BuildScreenLock(RectTransform* hudRoot) {
    Image* lock = UiFactory::CreateImage("Screen Lock", hudRoot, {100, 100}, Color{0, 0, 0, 0});
    lock->rectTransform()->StretchToParent();
    lock->raycastTarget = true;
    Transform& root = hudRoot->transform();
    int index = root.childCount() - 1;
    for (int i = 0; i < root.childCount(); ++i)
        if (PopupImage* popup = root.GetChild(i)->gameObject()->GetComponent<PopupImage>();
            popup && popup->popupType == PopupType::Main) {
            index = i;
            break;
        }
    lock->transform().SetSiblingIndex(index);
    lock->gameObject()->SetActive(false);
    if (GameManager* gm = GameManager::Current()) gm->screenLock = lock;
}

void BuildGameScene() {
    BuildBattleFlow(BuildGameManagerObject());
    BuildCoreGameSceneObjects();
    BuildMapGameSceneObjects();
    // Every settlement kind sends out roaming squads.
    RegisterSettlementTemplatesWithSquadSpawners();
    BuildPartyAndMapCameraObjects();
    static MapCameraForBattle mapCameraForBattle;
    IBattleCameraController::Current() = &mapCameraForBattle;
    static MapTilesForBattle mapTilesForBattle;
    IBattleMapTileSource::Current() = &mapTilesForBattle;
    MapHud hud = BuildMapHudObjects();
    // The threat indicators, the HUD's first child: the rest of the HUD draws over them.
    BuildThreatIndicatorPanel(hud.canvas->rectTransform());
    // The map HUD is the campaign's main canvas; the diplomacy panel opens over it.
    if (GameManager* gm = GameManager::Current()) gm->mainCanvas = hud.canvas->gameObject();
    BuildDiplomacyPanelObjects(hud.canvas->rectTransform(), hud.fixedPanels->GetComponent<RectTransform>());
    BuildShopScreenObjects(hud.canvas->rectTransform(), hud.fixedPanels->GetComponent<RectTransform>(), hud.besideCounters);
    BuildScreenLock(hud.canvas->rectTransform());
    // The campaign and siege markers, drawn above the settlements.
    GameObject* markers = GameObject::CreateInactive("CampaignArmyVisualManager");
    markers->AddComponent<CampaignArmyVisualManager>()->markerPrefab = &BuildCampaignArmyMarkerTemplate;
    markers->SetActive(true);
    BuildEconomyGameSceneObjects();
    BuildMarketAndArmyMenuObjects(hud.canvas->rectTransform());
    BuildWorldCompletionObjects();
    // The settings popup starts with the game scene (a stored language applies at once); its
    // button sits below the day counter and slides away with the other map panels.
    BuildSettingsPopup();
    AddSettingsButton(hud.fixedPanels->GetComponent<RectTransform>(), {1, 1}, {-48, -160});
    BuildTutorialObjects(hud);
}

// The result panel's advertisement button is the economy's buy button.
void BuildBattlefieldScene() {
    BattleScreens screens = BuildBattleScreens(BuildBattlefield());
    InstallBattleResultAdButton(screens);
}

// The map's teardown reaches the strategic layer through these.
void LinkMapToStrategicLayer() {
    MapRuntimeLinks& links = MapRuntimeLinks::Current();
    links.clearCampaignMarkers = [] {
        if (CampaignArmyVisualManager* markers = CampaignArmyVisualManager::Current()) markers->ClearAllMarkers();
    };
    links.clearThreatIndicators = [] {
        if (ThreatIndicatorPanel* indicators = ThreatIndicatorPanel::Current()) indicators->ClearAllIndicators();
    };
    links.cleanupTransientBattleGarrisons = &DiplomacyService::CleanupTransientBattleGarrisons;
    // A tap on the map picks chase targets of the strategic layer through these.
    PartyChaseLinks::Current().interactableCampaignArmyOf = [](Collider2D& collider) -> Transform* {
        for (Transform* t = &collider.transform(); t; t = t->parent())
            if (auto* marker = t->gameObject()->GetComponent<CampaignArmyMarker>())
                return marker->CanPlayerInteract() ? &marker->transform() : nullptr;
        return nullptr;
    };
    PartyChaseLinks::Current().engageableSquadOf = [](Collider2D& collider) -> Transform* {
        for (Transform* t = &collider.transform(); t; t = t->parent())
            if (auto* squad = t->gameObject()->GetComponent<AmbientSquadController>())
                return squad->CanPlayerEngageInMap() ? &squad->transform() : nullptr;
        return nullptr;
    };
    links.findAmbientSquadsToClear = &AmbientSquadController::SquadsToClearOnWorldTeardown;
}
// The campaign manager asks the map about points and settlements through these.
void LinkCampaignToMap() {
    CampaignLinks& links = CampaignLinks::Current();
    links.isValidMapPosition = [](const Vector3& position) {
        MapManager* map = SingletonService::TryGet<MapManager>();
        return !map || map->IsValidMapPosition(position);
    };
    links.mapSettlements = []() -> const std::vector<Ref<SettlementController>>* {
        MapManager* map = SingletonService::TryGet<MapManager>();
        return map ? &map->RegisteredSettlements() : nullptr;
    };
    links.isPartyMoving = [] {
        GameManager* gm = GameManager::Current();
        auto* party = gm ? dynamic_cast<PlayerController*>(gm->playerController.get()) : nullptr;
        return party && party->IsMoving();
    };
    links.openAdTestSuite = [] {
        if (AdManager* ads = SingletonService::TryGet<AdManager>()) ads->OpenTestSuite();
    };
    links.snapMapCameraToPlayer = [] {
        if (CameraController* camera = CameraController::Instance()) camera->SnapMapCameraToPlayer();
    };
}
}  // namespace

std::string& StartWorldRecordName() {
    static std::string name = "worlds/default";
    return name;
}

void RegisterGameScenes() {
    // The campaign calls up into the strategic layer through these links (libraries link one way).
    CampaignLinks::Current().initializeDiplomacy = &DiplomacyService::Initialize;
    CampaignLinks::Current().saveDiplomacy = &DiplomacyService::Save;
    CampaignLinks::Current().canPlayerStartBattleAgainst = &DiplomacyService::CanPlayerStartBattleAgainst;
    CampaignLinks::Current().tryDeclarePlayerWarForGarrison = &DiplomacyService::TryDeclarePlayerWarForGarrison;
    CampaignLinks::Current().hideDiplomacyPanelInstant = &DiplomacyPanelController::HideCurrentInstant;
    LinkMapToStrategicLayer();
    SettlementTemplates::loadShopOffer = &ShopOfferSO::Load;
    LinkCampaignToMap();
    LinkTutorialToGame();
    MainMenuStatus::Install([] {
        MainMenuManager* menu = SingletonService::TryGet<MainMenuManager>();
        return menu && menu->IsMainMenuVisible();
    });
    BattleResultPanel::showPendingWorldCompletion = &WorldCompletionService::TryShowPendingCompletion;
    BattleFlow::originFactionOf = [](GameObject* go) -> std::optional<Relationships::OwnerType> {
        auto* squad = go ? go->GetComponent<AmbientSquadController>() : nullptr;
        return squad ? std::optional(squad->OriginFaction()) : std::nullopt;
    };
    SceneManager::Register(BootstrapSceneName, [](Scene&) {
        // The game opens at the menu with no world loaded: until a world switch commits one, no
        // world's folder is written (a world's card would show a save no one played).
        WorldSaveContext::BeginWithNoWorldCommitted();
        BootstrapSetup setup;
        setup.relationShipData = std::make_shared<RelationShipDataRecord>();
        setup.battleNPCData = std::make_shared<BattleNPCDataRecord>();
        setup.settlementsData = std::make_shared<SettlementsDataRecord>();
        BuildBootstrapScene(setup);
    });
    SceneManager::Register(MainMenuSceneName, [](Scene&) { BuildMainMenuScene(); });
    SceneManager::Register(GameSceneName, [](Scene&) { BuildGameScene(); });
    SceneManager::Register(BattlefieldSceneName, [](Scene&) { BuildBattlefieldScene(); });
}

}  // namespace vask
