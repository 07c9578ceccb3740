// The campaign manager: one component of the game scene that holds the running campaign's state:
// the currency balances with their two cache files and the start seeding, the unit-class registry,
// the live garrisons by id and the table of their saved forms ("garrisons.json"), the player's
// garrison id, the count of open menus, and the saves made when the app is paused, loses focus or
// quits. Registered in the service registry when created.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "campaign/BalanceTable.h"
#include "campaign/CampaignManagerLink.h"
#include "campaign/CurrencyIds.h"
#include "campaign/GarrisonSaveTable.h"
#include "campaign/GarrisonUnit.h"
#include "campaign/UnitClass.h"
#include "core/IService.h"
#include "core/JsonDataService.h"
#include "core/ui/PopupOverlayHost.h"
#include "engine/scene/Component.h"
#include "engine/math/Math.h"
#include "engine/scene/Object.h"

namespace vask {

class BattleResultPanel;
class Garrison;
class SettlementController;
struct BattleResult;
struct UnitStatSO;
struct ProfileStartConfigSO;
struct WorldStartConfigSO;
struct WorldDefinitionRuntime;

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
    // The battle flow's start panel against a garrison (an empty id: the test battle); false when
    // it refused to open.
    std::function<bool(const std::string& enemyGarrisonId)> popUpBattlePanel;
    // The strategic layer's checks and declaration before a settlement attack.
    std::function<bool(const std::string& enemyGarrisonId, std::string& blockReason)> canPlayerStartBattleAgainst;
    std::function<bool(const std::string& enemyGarrisonId, const std::string& reason)> tryDeclarePlayerWarForGarrison;
    // The map's settlement registry (a settlement registers itself when it starts).
    std::function<void(Component* settlement)> registerSettlementWithMap;
    // The map resets and tops up every settlement's garrisons at an in-game day's roll-over.
    std::function<void()> notifyInGameDayRollover;
    // Takes the battle triggers off a copied battle marker (and its children), so it only shows.
    std::function<void(GameObject* marker)> removeBattlePoints;
    // The party token walks this frame (the day clock runs only then).
    std::function<bool()> isPartyMoving;
    // The map accepts the point (a map tile lies there); an empty slot: no map, every point counts.
    std::function<bool(const Vector3& position)> isValidMapPosition;
    // The map's settlement controllers; null without a map.
    std::function<const std::vector<Ref<SettlementController>>*()> mapSettlements;
    std::function<void()> snapMapCameraToPlayer;
    // The battle controller is registered and plans or fights; the result panel is open.
    std::function<bool()> isBattleInPlanningOrCombat;
    std::function<bool()> isBattleResultPanelOpen;
    // The battle flow re-announces the army size; cancels its pending switch of the screen UI.
    std::function<void()> refreshPlayerArmyCountUI;
    std::function<void()> cancelPendingBattleUiSwitch;
    std::function<void()> hideDiplomacyPanelInstant;
    std::function<void()> openAdTestSuite;  // the rewarded-ad service's test suite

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

// A HUD counter of one currency as the campaign manager feeds it (the HUD's resource counter).
class IResourceCounter {
public:
    virtual ~IResourceCounter() = default;
    virtual const std::string& ResId() const = 0;
    virtual void ApplyBalanceChange(int64_t oldBalance, int64_t newBalance) = 0;
};

class GameManager : public Component, public IService, public ICampaignManagerLink, public IPopupOverlayHost {
public:
    // The currency cache files. The profile file lands at the data folder's root; the world file
    // lies in the active world's folder.
    static constexpr const char* LegacyCurrencyCacheFile = "/currency_cache.json";
    static constexpr const char* ProfileCurrencyCacheFile = "/currency_global_cache.json";
    static constexpr const char* WorldCurrencyCacheFileName = "currency_cache.json";
    static constexpr const char* EnergyRegenTimerId = "energy_regen";
    static constexpr const char* InGameDayRemainingMsKey = "__IN_GAME_DAY_REMAINING_MS__";
    static constexpr const char* WorldLocalSeededKey = "__WORLD_LOCAL_SEEDED__";
    static constexpr const char* PrefsEnergyProfileSeededKey = "Vask_EnergyProfileSeeded";
    static constexpr const char* ProfileSeededFile = "/profile_seeded.json";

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
    Ref<Image> screenLock;        // dims the screen behind main popups
    Ref<GameObject> mainCanvas;
    ISettlementPanel* settlementPanel = nullptr;
    Ref<Component> playerController;  // the party token, set when it registers
    Ref<BattleResultPanel> battleResultPanel;  // used by the battle flow and the tutorial
    // Icon of a unit line whose class has no icon (battle rewards, world cards); a sprite name.
    std::string defaultUnitSprite;
    // The six standard stat keys: soldiers read the first four, the unit menu the two consumptions.
    const UnitStatSO* statHealth = nullptr;
    const UnitStatSO* statDamage = nullptr;
    const UnitStatSO* statAttackSpeed = nullptr;
    const UnitStatSO* statMoveSpeed = nullptr;
    const UnitStatSO* statCoinConsumption = nullptr;
    const UnitStatSO* statFoodConsumption = nullptr;

    // --- Garrisons and units ---
    std::string _testPlayerGarrisonId = "Player";
    // Classes the scene maps; completed from the packaged records at creation.
    std::map<UnitClass, const UnitClassSO*> unitClasses;
    std::map<const UnitClassSO*, UnitClass> unitClassesBySO;
    std::map<std::string, Ref<Garrison>, std::less<>> garrisonsById;
    GarrisonSaveTable garrisonSaves;

    // One currency cache file: balances of one scope in table order, and (in a world file) the
    // day clock and the world's seeded flag as texts. Lines keep their file order.
    struct CurrencyCacheSave {
        std::vector<std::pair<std::string, int64_t>> balances;
        std::vector<std::pair<std::string, std::string>> metadata;

        const std::string* FindMetadata(std::string_view key) const;
        void SetMetadata(const std::string& key, const std::string& value);
    };
    // "/profile_seeded.json".
    struct ProfileSeededSave {
        bool seeded = false;
    };

    // --- Currency balances by id (the scene's values are the designer's defaults) ---
    BalanceTable _balances;
    BalanceTable _inspectorCurrencyDefaults;
    // The HUD counters; a counter takes itself out before it goes.
    std::vector<IResourceCounter*> resCounters;
    // Ids the player holds a balance for since the last full restore: read from either cache file,
    // or given their designer default because no file held them. The world set is the part that
    // belongs to the active world's file and is forgotten when another world loads.
    std::set<std::string, std::less<>> _currencyKeysLoadedFromCacheFile;
    std::set<std::string, std::less<>> _worldCurrencyKeysLoadedFromCacheFile;
    bool _worldLocalSeededFromCache = false;  // the active world got its start values; kept in its file
    bool applyInspectorDefaultWhenCurrencyMissingFromCache = true;
    bool applyInspectorDefaultWhenCachedNotPositive = true;
    // Start values when no start configuration is found (scene).
    int64_t _bootstrapCoinWhenFresh = 0;
    int64_t _bootstrapFoodWhenFresh = 0;
    int64_t _bootstrapGemWhenFresh = 0;
    const WorldStartConfigSO* _activeWorldStartConfig = nullptr;
    std::set<std::string, std::less<>> _loggedMissingWorldStartConfigWorldIds;

    // --- Day clock (its count-down and roll-over are the daily economy's) ---
    float inGameDayLengthSeconds = 160.0f;  // seconds of party movement per day; at least 1
    float _inGameDayRemainingMovementSeconds = 160.0f;
    bool _restoredDayRemaining = false;  // the last read world file gave the remaining day
    int _armyLossDivisorPerShortage = 10;  // a shortage costs units / divisor (at least 1)
    float _stationedGarrisonUpkeepMultiplier = 0.4f;  // share of the cities' upkeep the player pays
    int energyDeltaDevTest = 1;                       // the developer energy button's amount

    // --- Energy ---
    float energyRecoveryIntervalMinutes = 30.0f;
    int maxEnergyForPassiveRegen = 7;  // replaced by the profile start configuration's cap
    const ProfileStartConfigSO* profileStartConfig = nullptr;  // scene; may be empty
    const ProfileStartConfigSO* _cachedProfileStartConfig = nullptr;
    bool _loggedMissingProfileStartConfig = false;
    // While true, writes of ENERGY leave the refill timer alone (restores, seeding, world loads).
    bool _suppressEnergyTimerSync = false;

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
    void ChangeMenuOverlaysCount(int delta) override;
    int OpenMenuCount() const override { return openMenuCount; }
    Image* ScreenLock() const override { return screenLock.get(); }
    GameObject* MainCanvas() const override { return mainCanvas.get(); }
    void PopupSettlementPanel(SettlementData::SettlementState* state, Component* settlement);
    void PopdownSettlementPanel();
    void RefreshOpenSettlementPanelForSettlement(const std::string& settlementId);

    // --- Balances ---
    // The stored balance; `fallback` for an empty id or an id without a balance (callers pass -1
    // to tell a missing balance from a real one).
    int64_t GetResourceBalance(const std::string& currencyId, int64_t fallback) const override;
    // Writes one balance (COIN and FOOD never below 0), updates its HUD counter and raises
    // OnBalanceChanged, also for an unchanged value. With `dirty` false both cache files are written
    // at once; with `dirty` true the caller saves later.
    void SetResourceBalance(const std::string& currencyId, int64_t value, bool dirty) override;
    static bool IsNonNegativeCurrency(std::string_view currencyId);
    void ApplyBalanceToCounter(const std::string& currencyId, int64_t oldBalance, int64_t newBalance);
    // Drops every balance of one scope; with `notify` each is reported as old -> 0. Nothing is saved.
    void RemoveBalancesByScope(CurrencyScope scope, bool notify);

    // --- Cache files ---
    // Writes both cache files; true when both were written. The flag has no effect.
    bool ResourceSave(bool saveToWeb);
    CurrencyCacheSave BuildCurrencyCacheSave(CurrencyScope scope) const;
    bool SaveCurrencyCache(const std::string& filePath, const CurrencyCacheSave& save);
    // Nothing for a missing file; an unreadable one is kept aside by the store.
    std::optional<CurrencyCacheSave> ReadCurrencyCache(const std::string& filePath);
    static std::string GetActiveWorldCurrencyCacheFile();
    static std::string GetDefaultWorldCurrencyCacheFile() { return "worlds/default/currency_cache.json"; }

    // --- Restore ---
    // The start-up restore of both files; true when at least one balance was read.
    bool CacheRestore(bool clearFirst);
    void ResetCacheRestoreState();
    // Applies the lines of one scope (the events of each write are raised, nothing is saved); a
    // world file also gives the day clock and the seeded flag. Returns the lines applied.
    int ApplyCurrencyCacheSave(const CurrencyCacheSave* save, CurrencyScope expectedScope);
    void RecordLoadedCurrency(const std::string& currencyId, int64_t value, CurrencyScope scope);
    void ApplyCurrencyCacheMetadata(const std::vector<std::pair<std::string, std::string>>& metadata);
    // Forgets what the world file restored (before another world's file is read).
    void ResetWorldLocalRestoreState();
    // Splits the root file from before worlds existed into the profile file and the default
    // world's file, each only while it is missing. The root file stays.
    void TryMigrateLegacyCurrencyCacheIfNeeded();
    static CurrencyCacheSave BuildCurrencyCacheSaveFromSource(const CurrencyCacheSave* source, CurrencyScope scope);
    // The currency half of loading another world: drops the old world's balances, reads the new
    // world's file, applies the defaults, seeds the world and writes both files.
    void LoadActiveWorldCurrencies();

    // --- Defaults and seeding ---
    void ApplyInspectorBalancesAfterCacheRestore();
    void SeedEnergyToMaxOnFirstRun();
    void SeedWorldLocalResources();
    void ApplyBootstrapProfileResourcesWhenNonPositive();
    void ApplyBootstrapProfileResourcesWhenMissingFromBalances();
    void ApplyWorldStartResourcesWhenNonPositive(const WorldStartConfigSO* config);
    void ApplyWorldStartResourcesWhenMissingFromBalances(const WorldStartConfigSO* config);
    void ApplyWorldStartResourceWhenNonPositive(const std::string& currencyId, int64_t amount);
    void ApplyWorldStartResourceWhenMissing(const std::string& currencyId, int64_t amount);
    void SyncEnergyTimerAfterSeeding();
    bool IsProfileSeeded();
    void MarkProfileSeeded();
    bool IsScopeSeeded(CurrencyScope scope);

    // --- Start configurations ---
    const ProfileStartConfigSO* ResolveProfileStartConfig();
    void ApplyProfileStartConfigSettings();
    int64_t GetProfileStartingGem();
    int GetProfileStartingEnergy();
    const WorldStartConfigSO* ResolveActiveWorldStartConfig();
    // Makes a loaded world's configuration the active one; without a world the previous one stays.
    void SetActiveWorldStartConfig(const WorldDefinitionRuntime* world);
    void ValidateWorldStartConfig(const std::string& worldId, const WorldStartConfigSO* config);
    void LogMissingWorldStartConfigOnce(const std::string& worldId, const std::string& reason);
    // The active world's start army; false when there is no configuration with a valid seed.
    bool TryCreatePlayerStartGarrisonSave(GarrisonSave& save);
    float InGameDayLengthSeconds() const { return inGameDayLengthSeconds < 1.0f ? 1.0f : inGameDayLengthSeconds; }

    // --- Energy refill over real time ---
    float EnergyRecoveryIntervalMinutes() const {
        return energyRecoveryIntervalMinutes <= 0.0f ? 30.0f : energyRecoveryIntervalMinutes;
    }
    // The cap, read from the profile start configuration first; 0 or less reads as 7.
    int MaxEnergyForPassiveRegenCap();
    void ApplyPassiveEnergyRegenFromElapsedRealTime();
    // Re-anchors the "energy_regen" timer on its present end (now when there is none).
    void SyncEnergyRegenTimer();
    // Keeps a future end; moves a passed one to the first later boundary of the same interval grid.
    void SyncEnergyRegenTimer(int64_t previousTimerEndUtcTicks, int64_t nowUtcTicks);
    // Adds (or with a negative amount subtracts) energy, never above the cap; saves both files.
    void AddEnergy(int addAmount) override;
    void EnsureEnergySettingsValid();

    // --- Day clock and daily economy ---
    void Update() override;
    float InGameDayRemainingMovementSeconds() const { return _inGameDayRemainingMovementSeconds; }
    // The multiplier in [0, 1]; a value that is not a number reads as 0 (it would poison the coin sums).
    float StationedGarrisonUpkeepMultiplier() const;
    // income - (army upkeep + city upkeep x multiplier clamped into [0, 1]), in single precision,
    // rounded half to even.
    static int64_t DailyNetCoin(float income, float armyUpkeep, float cityUpkeep, float multiplier);
    // Units lost per shortage: units / divisor rounded half to even, at least 1.
    static int ShortageLoss(int units, int divisor);
    void TickInGameDayMovement(float deltaTime);
    void ApplyInGameDayRollover();
    int64_t GetLiveDailyNetCoin() const;
    int64_t GetLiveDailyNetFood() const;
    int64_t GetDayDelta(const std::string& resId) const;
    float CalculateOwnedSettlementCityUpkeep() const;
    static float CalculatePlayerArmyFoodUpkeep(const Garrison* garrison);
    void ApplyShortageArmyPenalty(int64_t foodUnclamped, int64_t coinUnclamped);
    void RefreshDayTempUi();
    void OpenTestSuite();
    void DevTestAddEnergy() { AddEnergy(energyDeltaDevTest); }

    // --- The party's map position ---
    Vector3 _defaultPlayerMapPosition;
    Vector3 _lastKnownValidPlayerMapPosition;
    bool _hasLastKnownValidPlayerMapPosition = false;
    Vector3 _battleFlowPlayerMapPosition;  // set and cleared by the battle flow
    bool _hasBattleFlowPlayerMapPosition = false;
    // From a world load until the world's saved position is applied to the token: the token still
    // stands where the previous world (or the scene) left it, and a save would replace the
    // player's position with that.
    bool _playerMapPositionAwaitingApply = false;
    // The battle recovery cache (the battle flow fills it at Start).
    std::string _cachedPlayerBattleGarrisonId;
    std::optional<GarrisonSave> _cachedPlayerBattleGarrisonSave;

    static constexpr const char* PlayerMapPositionFileName = "player_map_position.json";
    static constexpr const char* LegacyPlayerMapPositionFile = "/player_map_position.json";
    void CaptureDefaultPlayerMapPosition();
    void ApplySavedPlayerMapPosition(Component* pc, Vector3 fallbackPosition, bool validateAgainstMap);
    void ApplySavedPlayerMapPosition(Component* pc) { ApplySavedPlayerMapPosition(pc, _defaultPlayerMapPosition, false); }
    void ApplyDefaultPlayerMapPosition(Component* pc, Vector3 fallbackPosition);
    void ApplyDefaultPlayerMapPosition(Component* pc) { ApplyDefaultPlayerMapPosition(pc, _defaultPlayerMapPosition); }
    void SavePlayerMapPosition();
    bool TryResolvePlayerMapPositionForSave(Vector3& position);
    bool ShouldUseStableMapPositionForSave() const;
    bool TryGetCurrentValidPlayerMapPosition(Vector3& position) const;
    void RememberValidPlayerMapPosition(Vector3 position);
    void ClearPlayerMapPositionRuntimeSnapshots();
    void TryMigrateLegacyPlayerMapPositionIfNeeded();
    static std::string GetActiveWorldPlayerMapPositionFile();
    static std::string GetDefaultWorldPlayerMapPositionFile() { return "worlds/default/player_map_position.json"; }

    // --- World switch hooks ---
    void SaveActiveWorldState();
    // Throws on to the switch when a step fails; the old world's state is then never saved into
    // the new world's folder.
    void LoadActiveWorldStateBeforeRuntimeObjects(const WorldDefinitionRuntime* world);
    void ApplyActiveWorldStateToRuntimeObjects(const WorldDefinitionRuntime* world);
    void ApplyActiveWorldStateToRuntimeObjects(const WorldDefinitionRuntime* world, Vector3 fallbackPlayerPosition);
    void ClearActiveWorldLocalRuntimeStateAfterReset();
    void HideAllGamePopupsForMainMenu();
    void ApplyActiveWorldGarrisonSavesToRegisteredGarrisons();
    // False while the active world's folder must not receive this manager's world state: at the
    // menu before any world is loaded, after a reset of that world, and after a world load that
    // failed part-way, until a load succeeds.
    bool CanSaveActiveWorldState() const;
    // The world switch's part of that guard: a world whose map failed to load after it became active.
    void MarkActiveWorldStateUnsaveable() { _activeWorldStateUnsaveable = true; }

    // --- Battle flow queries and the start panel (the panel itself is the battle flow's link) ---
    // The player's garrison is registered and has units.
    bool PlayerArmyHasUnitsForBattle() const;
    // Only a registered garrison on a settlement whose state is not the player's costs energy.
    bool BattleAgainstEnemyRequiresEnergy(const std::string& enemyGarrisonId) const;
    // Opens the start panel against the garrison (through the battle flow's link); false when it
    // refused.
    bool PopUpBattlePanel(const std::string& enemyGarrisonId);
    bool PopUpBattlePanel() { return PopUpBattlePanel(std::string()); }

    // The soldiers in the player's army (0 without its garrison).
    int GetPlayerArmyCount() const;
    // Re-announces the army size to the HUD as an unchanged count (the battle flow's own when it
    // fills CampaignLinks::refreshPlayerArmyCountUI).
    void RefreshPlayerArmyCountUI();

    bool garrisonDataLoaded() const { return _garrisonDataLoaded; }

private:
    // The five saves of pause, focus loss and quit, in their order.
    void SaveLifecycleState();
    void HandlePlayerChooseToStartBattle();
    void HandlePlayerChooseToRetreatFromBattle();
    void HandleBattleEnd(const BattleResult& result);
    std::optional<GarrisonSaveTable> ReadGarrisonTable(const std::string& path);
    bool _profileStartConfigLookedUp = false;
    bool _activeWorldStateUnsaveable = false;
    // The active world's files were deleted by a reset: every balance save (a gem or energy change
    // at the menu) writes the profile's file alone until a world loads again.
    bool _activeWorldFilesDeleted = false;
    bool _startupEnergyRefillDone = false;

    bool _garrisonDataLoaded = false;
    bool _subscribed = false;
};

// The campaign manager's object in the game scene, made with the values the scene sets. The game
// scene's builder calls it before the other managers of that scene.
GameManager* BuildGameManagerObject();

void to_json(Json& j, const GameManager::CurrencyCacheSave& v);
// Lines whose value is not a whole 64-bit number are left out with a warning.
void from_json(const Json& j, GameManager::CurrencyCacheSave& v);
VASK_RECORD(GameManager::ProfileSeededSave, seeded)

}  // namespace vask
