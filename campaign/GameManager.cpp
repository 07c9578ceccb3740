// The campaign manager's lifecycle, its unit-class registry, the live garrison registry, the
// player's garrison id, the menu count and the settlement panel. The garrison save table and its
// file live in GameManagerGarrisons.cpp.
#include "campaign/GameManager.h"

#include "campaign/BattleResult.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementsData.h"
#include "campaign/UnitClassSO.h"
#include "campaign/UnitStatSO.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/VaskGameAudio.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask {

GameManager* GameManager::Current() { return SingletonService::TryGet<GameManager>(); }

// ---- Lifecycle ----

void GameManager::Awake() {
    SingletonService::TryRegister<GameManager>(this);
    ICampaignManagerLink::SetCurrent(this);
    IPopupOverlayHost::SetCurrent(this);
    _inspectorCurrencyDefaults = _balances;
    ApplyProfileStartConfigSettings();
    EnsureUnitClassesFromResources();
    LoadReversedUnitClassDictionary();
    LoadGarrisonData();
    if (playerController) CaptureDefaultPlayerMapPosition();
}

void GameManager::Start() {
    EventBusService::PlayerChooseToStartBattle.Add(this, &GameManager::HandlePlayerChooseToStartBattle);
    EventBusService::PlayerChooseToRetreatFromBattle.Add(this, &GameManager::HandlePlayerChooseToRetreatFromBattle);
    EventBusService::BattleEnd.Add(this, &GameManager::HandleBattleEnd);
    _subscribed = true;
    // After the battle flow's subscriptions, so that on BattleEnd the battle flow runs first.
    if (CampaignLinks::Current().initializeDiplomacy) CampaignLinks::Current().initializeDiplomacy();
    CacheRestore(false);
    // The refill settles the time the app was closed before anything else writes ENERGY: a write
    // re-anchors an expired timer on now, and the points due since its end would be lost.
    ApplyPassiveEnergyRegenFromElapsedRealTime();
    ApplyInspectorBalancesAfterCacheRestore();
    SeedEnergyToMaxOnFirstRun();
    _resourceDataInitialized = true;
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlayAmbient();
}

void GameManager::OnDestroy() {
    if (_subscribed) {
        EventBusService::PlayerChooseToStartBattle.Remove(this, &GameManager::HandlePlayerChooseToStartBattle);
        EventBusService::PlayerChooseToRetreatFromBattle.Remove(this, &GameManager::HandlePlayerChooseToRetreatFromBattle);
        EventBusService::BattleEnd.Remove(this, &GameManager::HandleBattleEnd);
        _subscribed = false;
    }
    ICampaignManagerLink::ClearCurrent(this);
    IPopupOverlayHost::ClearCurrent(this);
    // Leaves no dangling entry behind in a registry that outlives this scene (tests rebuild scenes).
    if (SingletonService::Current() && SingletonService::Current()->Get<GameManager>() == this)
        SingletonService::Current()->SetManager<GameManager>(nullptr);
}

void GameManager::OnApplicationPause(bool paused) {
    if (!_resourceDataInitialized) return;
    if (paused) SaveLifecycleState();
    else ApplyPassiveEnergyRegenFromElapsedRealTime();
}

void GameManager::OnApplicationFocus(bool focused) {
    if (!_resourceDataInitialized) return;
    if (!focused) SaveLifecycleState();
    else ApplyPassiveEnergyRegenFromElapsedRealTime();
}

void GameManager::OnApplicationQuit() {
    // A quit before the start sequence has loaded the saved state would write the scene's
    // defaults over the player's files, so it saves only once that state is in memory.
    if (!_resourceDataInitialized) {
        Log::Info("[GameManager] Quit before the campaign state was loaded; nothing saved.");
        return;
    }
    SaveLifecycleState();
}

void GameManager::SaveLifecycleState() {
    if (!CanSaveActiveWorldState()) {
        // The active world was reset (or failed to load): its folder gets nothing of ours, while
        // the profile's balances still save.
        SaveCurrencyCache(ProfileCurrencyCacheFile, BuildCurrencyCacheSave(CurrencyScope::ProfileGlobal));
        return;
    }
    ResourceSave(false);
    SaveGarrionData();
    SavePlayerMapPosition();
    if (SettlementData::SettlementsData* registry = SettlementData::SettlementsData::Current()) registry->SaveState();
    if (CampaignLinks::Current().saveDiplomacy) CampaignLinks::Current().saveDiplomacy();
}

void GameManager::HandlePlayerChooseToStartBattle() {
    if (CampaignLinks::Current().onPlayerChooseToStartBattle) CampaignLinks::Current().onPlayerChooseToStartBattle();
}

void GameManager::HandlePlayerChooseToRetreatFromBattle() {
    if (CampaignLinks::Current().onPlayerChooseToRetreatFromBattle)
        CampaignLinks::Current().onPlayerChooseToRetreatFromBattle();
}

void GameManager::HandleBattleEnd(const BattleResult& result) {
    if (CampaignLinks::Current().onBattleEnd) CampaignLinks::Current().onBattleEnd(result);
}

// ---- Identity ----

std::string GameManager::ResolvePlayerGarrisonId() const {
    Component* token = playerController.get();
    if (!token) return _testPlayerGarrisonId;
    Garrison* garrison = token->GetComponent<Garrison>();
    if (!garrison) garrison = token->GetComponentInChildren<Garrison>(true);
    if (garrison && !garrison->garrisonId.empty()) return garrison->garrisonId;
    return _testPlayerGarrisonId;
}

void GameManager::RegisterAsPlayerController(Component* pc) {
    GameManager* gm = Current();
    if (!gm) return;
    gm->playerController = pc;
    gm->CaptureDefaultPlayerMapPosition();
    gm->ApplySavedPlayerMapPosition(pc, gm->_defaultPlayerMapPosition, false);
}

// ---- Unit classes ----

void GameManager::EnsureUnitClassesFromResources() {
    for (UnitClass unitClass : AllUnitClasses) {
        auto it = unitClasses.find(unitClass);
        if (it != unitClasses.end() && it->second) continue;  // the scene's mapping wins
        std::string path = UnitClassSO::AssetNameFor(unitClass);
        const UnitClassSO* loaded = Assets::Exists(path) ? UnitClassSO::Load(path) : nullptr;
        if (loaded) {
            unitClasses[unitClass] = loaded;
            continue;
        }
        Log::Warning("GameManager: Missing UnitClassSO at Resources/{} for {}. Map it on GameManager or add the asset.",
                     path, UnitClassName(unitClass));
    }
}

void GameManager::LoadReversedUnitClassDictionary() {
    unitClassesBySO.clear();
    for (const auto& [unitClass, asset] : unitClasses)
        if (asset) unitClassesBySO[asset] = unitClass;  // a later class sharing an asset wins
}

const UnitClassSO* GameManager::GetUnitClassSO(UnitClass unitClass) const {
    auto it = unitClasses.find(unitClass);
    return it == unitClasses.end() ? nullptr : it->second;
}

UnitClass GameManager::GetUnitClassEnum(const UnitClassSO* unitClass) const {
    if (!unitClass) return UnitClass::None;
    auto it = unitClassesBySO.find(unitClass);
    return it == unitClassesBySO.end() ? UnitClass::None : it->second;
}

// ---- Live garrisons ----

void GameManager::RegisterGarrison(Garrison* garrison) {
    if (!garrison || garrison->garrisonId.empty()) {
        Log::Warning("Attempted to register a garrison with null reference or empty ID. Registration skipped.");
        return;
    }
    auto it = garrisonsById.find(garrison->garrisonId);
    if (it != garrisonsById.end()) {
        if (it->second.get() == garrison) return;
        // Another object holds the id, live or destroyed without unregistering: either way two
        // garrisons claimed one id, which is worth a warning.
        Log::Warning("Garrison with ID '" + garrison->garrisonId +
                     "' is already registered. Overwriting with new reference.");
        it->second = garrison;
        return;
    }
    garrisonsById.emplace(garrison->garrisonId, garrison);
}

void GameManager::UnregisterLiveGarrison(Garrison* garrison) {
    if (!garrison) return;
    auto it = garrisonsById.find(garrison->garrisonId);
    if (it != garrisonsById.end() && (it->second.get() == garrison || !it->second)) garrisonsById.erase(it);
}

void GameManager::UnregisterGarrison(const std::string& garrisonId) {
    if (garrisonId.empty()) return;
    garrisonsById.erase(garrisonId);
    garrisonSaves.Remove(garrisonId);
}

Garrison* GameManager::GetGarrison(std::string_view garrisonId) const {
    if (garrisonId.empty()) return nullptr;
    auto it = garrisonsById.find(garrisonId);
    return it == garrisonsById.end() ? nullptr : it->second.get();
}

// ---- Menus and the settlement panel ----

void GameManager::ChangeMenuOverlaysCount(int delta) {
    if (delta != 1 && delta != -1) {
        Log::Warning("MenuCountChange was called with a delta of {}, but expected only 1 or -1. Ignoring.", delta);
        return;
    }
    openMenuCount = std::max(0, openMenuCount + delta);
}

void GameManager::PopupSettlementPanel(SettlementData::SettlementState* state, Component* settlement) {
    const CampaignLinks& links = CampaignLinks::Current();
    if (links.isBattleFlowBusy && links.isBattleFlowBusy()) return;
    if (settlementPanel) settlementPanel->ShowForSettlement(state, settlement);
    if (links.notifyPanelOpened) links.notifyPanelOpened(settlement);
}

void GameManager::PopdownSettlementPanel() {
    if (settlementPanel) settlementPanel->Hide();
}

void GameManager::RefreshOpenSettlementPanelForSettlement(const std::string& settlementId) {
    if (settlementPanel) settlementPanel->TryRefreshForSettlement(settlementId);
}

float GameManager::StationedGarrisonUpkeepMultiplier() const {
    float m = _stationedGarrisonUpkeepMultiplier;
    if (!(m > 0.0f)) return 0.0f;
    return m > 1.0f ? 1.0f : m;
}

GameManager* BuildGameManagerObject() {
    GameObject* go = GameObject::CreateInactive("GameManager");
    auto* gm = go->AddComponent<GameManager>();
    // The stat keys are the packaged stats the unit classes name, the same objects.
    gm->statHealth = UnitStatSO::Load("Stats/Health");
    gm->statDamage = UnitStatSO::Load("Stats/Damage");
    gm->statAttackSpeed = UnitStatSO::Load("Stats/AttackSpeed");
    gm->statMoveSpeed = UnitStatSO::Load("Stats/MoveSpeed");
    gm->statCoinConsumption = UnitStatSO::Load("Stats/CoinConsumption");
    gm->statFoodConsumption = UnitStatSO::Load("Stats/FoodConsumption");
    gm->defaultUnitSprite = "Sprites/Units/Warrior";  // a plain soldier stands for any line
    go->SetActive(true);
    return gm;
}

}  // namespace vask
