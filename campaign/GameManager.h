// The campaign manager: one component of the game scene that holds the running campaign's state:
// the unit-class registry, the live garrisons by id and the table of their saved forms
// ("garrisons.json"), the player's garrison id, the count of open menus, and the saves made when
// the app is paused, loses focus or quits. Registered in the service registry when created.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign/CampaignManagerLink.h"
#include "campaign/GarrisonSaveTable.h"
#include "campaign/GarrisonUnit.h"
#include "campaign/UnitClass.h"
#include "core/IService.h"
#include "core/JsonDataService.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Garrison;
struct BattleResult;

namespace SettlementData {
struct SettlementState;
}

// What the campaign manager asks of the subsystems above it (strategic layer, map, battle). They
// fill these in when the game is assembled; an empty slot does nothing (or answers false).
struct CampaignLinks {
    std::function<void()> initializeDiplomacy;  // registers the diplomacy bus handlers
    std::function<void()> saveDiplomacy;
    std::function<void()> refreshAllSettlementVisuals;  // the map redraws every settlement's look
    std::function<void(Component* settlement)> notifyPanelOpened;  // the map hears of an opened panel
    // The battle flow's handlers of the three battle-flow events.
    std::function<void()> onPlayerChooseToStartBattle;
    std::function<void()> onPlayerChooseToRetreatFromBattle;
    std::function<void(const BattleResult&)> onBattleEnd;
    std::function<bool()> isBattleFlowBusy;

    static CampaignLinks& Current() {
        static CampaignLinks links;
        return links;
    }
};

// The settlement popup as the campaign manager drives it; the map's settlement panel implements it.
class ISettlementPanel {
public:
    virtual ~ISettlementPanel() = default;
    virtual void ShowForSettlement(SettlementData::SettlementState* state, Component* settlement) = 0;
    virtual void Hide() = 0;
    // Refreshes itself when it shows that settlement.
    virtual void TryRefreshForSettlement(const std::string& settlementId) = 0;
};

class GameManager : public Component, public IService, public ICampaignManagerLink {
public:
    static constexpr const char* LegacyGarrisonSaveFile = "/garrisons.json";
    static constexpr const char* GarrisonSaveFileName = "garrisons.json";
    static constexpr const char* TutorialNpcGarrisonId = "TutorialNPC";
    // The old generated ids of the default world's garrisons and their current ids, as data.
    static constexpr const char* LegacyGarrisonIdsRecord = "Garrisons/LegacyDefaultWorldGarrisonIds";

    // The registered campaign manager; null before it registered.
    static GameManager* Current();

    // --- Scene references and state other components read ---
    bool isTutorial = false;  // set by the tutorial while it is pending or runs
    int openMenuCount = 0;
    ISettlementPanel* settlementPanel = nullptr;
    Ref<Component> playerController;  // the party token, set when it registers

    // --- Garrisons and units ---
    std::string _testPlayerGarrisonId = "Player";
    // Classes the scene maps; completed from the packaged records at creation.
    std::map<UnitClass, const UnitClassSO*> unitClasses;
    std::map<const UnitClassSO*, UnitClass> unitClassesBySO;
    std::map<std::string, Ref<Garrison>, std::less<>> garrisonsById;
    GarrisonSaveTable garrisonSaves;

    // --- Currency balances by id (the scene's values are the designer's defaults) ---
    std::map<std::string, int64_t, std::less<>> _balances;
    std::map<std::string, int64_t, std::less<>> _inspectorCurrencyDefaults;

    // --- Persistence ---
    JsonDataService dataService;
    bool encryptionEnabled = false;  // passed to the store, which ignores it
    // True once the start sequence has run; guards every lifecycle save (a quit before the saved
    // state was loaded must not write designer defaults over the player's files).
    bool _resourceDataInitialized = false;

    // Lifecycle.
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;

    // --- Identity ---
    std::string PlayerGarrisonId() const { return ResolvePlayerGarrisonId(); }
    std::string ResolvePlayerGarrisonId() const;
    // The party token registers itself when it starts.
    static void RegisterAsPlayerController(Component* playerController);

    // --- Unit classes ---
    const UnitClassSO* GetUnitClassSO(UnitClass unitClass) const override;
    UnitClass GetUnitClassEnum(const UnitClassSO* unitClass) const override;
    void EnsureUnitClassesFromResources();
    void LoadReversedUnitClassDictionary();

    // --- Live garrisons ---
    void RegisterGarrison(Garrison* garrison);
    void UnregisterLiveGarrison(Garrison* garrison);
    // Drops the id from the live registry and from the save table (no file is written).
    void UnregisterGarrison(const std::string& garrisonId);
    Garrison* GetGarrison(std::string_view garrisonId) const;

    // --- Garrison saves ---
    void LoadGarrisonData();
    // Writes the whole table to the active world's file (the name is spelled so on purpose).
    void SaveGarrionData();
    static std::string GetActiveWorldGarrisonSaveFile();
    static std::string GetDefaultWorldGarrisonSaveFile() { return "worlds/default/garrisons.json"; }
    // The stored list itself; null for a transient or empty id and for a missing entry.
    std::vector<GarrisonUnitSave>* GetGarrisonSaveData(std::string_view garrisonId);
    void SetSaveGarrisonData(const std::string& garrisonId, const GarrisonSave& save);
    void RemoveTransientGarrisonSaves();
    static bool IsTransientRuntimeGarrisonId(std::string_view garrisonId);

    // --- Legacy garrison ids of the default world ---
    void TryMigrateLegacyGarrisonDataIfNeeded();
    static bool TryRemapLegacyDefaultWorldGarrisonIds(const GarrisonSaveTable* source, GarrisonSaveTable& remapped,
                                                      int& remappedCount);
    static GarrisonSaveTable RemapLegacyDefaultWorldGarrisonIds(const GarrisonSaveTable* source, int& remappedCount);
    static bool TryGetDefaultSettlementIdFromLegacyGarrisonId(const std::string& legacyGarrisonId,
                                                              std::string& settlementId);
    static bool TryGetLegacyDefaultWorldCityGarrisonId(const std::string& settlementId, std::string& legacyGarrisonId);
    // The table in its data order: old generated id -> current garrison id.
    static const std::vector<std::pair<std::string, std::string>>& LegacyDefaultWorldGarrisonIds();
    // Reads the table again from the packaged data (tests that swap the data folder).
    static void ReloadLegacyDefaultWorldGarrisonIds();

    // --- Menus and the settlement panel ---
    void ChangeMenuOverlaysCount(int delta);
    void PopupSettlementPanel(SettlementData::SettlementState* state, Component* settlement);
    void PopdownSettlementPanel();
    void RefreshOpenSettlementPanelForSettlement(const std::string& settlementId);

    // --- Currencies (what stacks and rewards need) ---
    int64_t GetResourceBalance(const std::string& currencyId, int64_t fallback) const override;
    void SetResourceBalance(const std::string& currencyId, int64_t value, bool skipSave) override;

    // --- Start and save steps owned by the currency, energy and map-position code ---
    void ApplyProfileStartConfigSettings();
    void CacheRestore(bool clearFirst);
    void ApplyInspectorBalancesAfterCacheRestore();
    void ApplyPassiveEnergyRegenFromElapsedRealTime();
    void SeedEnergyToMaxOnFirstRun();
    bool ResourceSave(bool skipProfile);
    void SavePlayerMapPosition();
    void CaptureDefaultPlayerMapPosition();
    void ApplySavedPlayerMapPosition();

    bool garrisonDataLoaded() const { return _garrisonDataLoaded; }

private:
    // The five saves of pause, focus loss and quit, in their order.
    void SaveLifecycleState();
    void HandlePlayerChooseToStartBattle();
    void HandlePlayerChooseToRetreatFromBattle();
    void HandleBattleEnd(const BattleResult& result);
    std::optional<GarrisonSaveTable> ReadGarrisonTable(const std::string& path);

    bool _garrisonDataLoaded = false;
    bool _subscribed = false;
};

// The campaign manager's object in the game scene, made with the values the scene sets. The game
// scene's builder calls it before the other managers of that scene.
GameManager* BuildGameManagerObject();

}  // namespace vask
