// The campaign manager's start values: the designer's default balances after a restore, the
// profile's first-run seeding with its seeded flag ("/profile_seeded.json"), the world's seeding
// of COIN, FOOD and XP, and the start configurations with the player's start army.
#include <algorithm>
#include <cctype>

#include "campaign/GameManager.h"
#include "campaign/ProfileStartConfigSO.h"
#include "campaign/SettlementIds.h"
#include "campaign/WorldDefinitionSO.h"
#include "campaign/WorldStartConfigSO.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "core/WorldSaveContext.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"

namespace vask {

// ---- The designer's default balances ----

void GameManager::ApplyInspectorBalancesAfterCacheRestore() {
    // Nothing to do without designer defaults, or with both switches off.
    if (_inspectorCurrencyDefaults.empty()) return;
    if (!applyInspectorDefaultWhenCurrencyMissingFromCache && !applyInspectorDefaultWhenCachedNotPositive) return;
    for (const auto& [id, defaultValue] : _inspectorCurrencyDefaults) {
        CurrencyScope scope = CurrencyIds::GetScope(id);
        if (scope == CurrencyScope::NotPersisted) continue;
        // Splits on whether a file held this currency at all. One that was held is replaced only
        // if its balance is 0 or less, the default is positive and its scope is not yet seeded:
        // with a default of 100, a cached 0 becomes 100 and a cached 5 stays.
        if (_currencyKeysLoadedFromCacheFile.count(id)) {
            if (defaultValue <= 0 || !applyInspectorDefaultWhenCachedNotPositive) continue;
            if (GetResourceBalance(id, 0) > 0) continue;
            // A seeded scope's 0 is the player's own.
            if (scope == CurrencyScope::WorldLocal && _worldLocalSeededFromCache) continue;
            if (scope == CurrencyScope::ProfileGlobal && IsProfileSeeded()) continue;
            SetResourceBalance(id, defaultValue, true);
        } else if (applyInspectorDefaultWhenCurrencyMissingFromCache) {
            // Unlike the branch above, this one does not look at the sign, so a default of 0 is
            // written and recorded too.
            SetResourceBalance(id, defaultValue, true);
            // From here on the balance is the player's: a later world load must not put the
            // default back over a profile currency that no file held at start-up.
            RecordLoadedCurrency(id, defaultValue, scope);
        }
    }
}

// ---- The profile's seeded flag ----

bool GameManager::IsProfileSeeded() {
    // The file is the main record and the preference the older one. Finding only the preference
    // moves the flag into the file on the way, so this query can write.
    std::optional<ProfileSeededSave> save = dataService.LoadData<ProfileSeededSave>(ProfileSeededFile, encryptionEnabled);
    if (save && save->seeded) return true;
    if (!Prefs::HasKey(PrefsEnergyProfileSeededKey)) return false;
    // A profile from before the file existed: the preference goes only once the file holds the flag.
    if (dataService.SaveData(ProfileSeededFile, ProfileSeededSave{true}, encryptionEnabled)) {
        Prefs::DeleteKey(PrefsEnergyProfileSeededKey);
        Prefs::Save();
    }
    // True even if the write failed: the preference alone proves the seeding, and since it was
    // kept, the next call tries the move again.
    return true;
}

void GameManager::MarkProfileSeeded() {
    bool written = dataService.SaveData(ProfileSeededFile, ProfileSeededSave{true}, encryptionEnabled);
    // The preference is dropped only after a successful write, otherwise both records of the
    // seeding could be lost.
    if (written && Prefs::HasKey(PrefsEnergyProfileSeededKey)) {
        Prefs::DeleteKey(PrefsEnergyProfileSeededKey);
        Prefs::Save();
    }
}

// A scope that is not persisted reports seeded, so a caller asking whether to seed it leaves it
// alone.
bool GameManager::IsScopeSeeded(CurrencyScope scope) {
    switch (scope) {
        case CurrencyScope::WorldLocal: return _worldLocalSeededFromCache;
        case CurrencyScope::ProfileGlobal: return IsProfileSeeded();
        case CurrencyScope::NotPersisted: return true;
    }
    return true;
}

// ---- Seeding ----

void GameManager::SeedEnergyToMaxOnFirstRun() {
    // The cap has to be settled first, because without a configuration the starting energy is
    // taken from it.
    ApplyProfileStartConfigSettings();
    if (maxEnergyForPassiveRegen <= 0) maxEnergyForPassiveRegen = ProfileStartConfigSO::FallbackEnergy;
    // Held back during the seeding so that writes of ENERGY don't move the refill timer;
    // SyncEnergyTimerAfterSeeding does that once, from the final balance. The catch block lifts
    // the hold as well, or the timer would stay unsynced after an exception.
    _suppressEnergyTimerSync = true;
    try {
        // A seeded profile gets only what is absent, while a fresh one also has balances of 0
        // filled.
        if (IsProfileSeeded()) {
            ApplyBootstrapProfileResourcesWhenMissingFromBalances();
        } else {
            ApplyBootstrapProfileResourcesWhenNonPositive();
            // Set after the grants, so an exception during them leaves the profile unseeded and
            // the next run tries again.
            MarkProfileSeeded();
        }
        SeedWorldLocalResources();
    } catch (...) {
        _suppressEnergyTimerSync = false;
        throw;
    }
    _suppressEnergyTimerSync = false;
    SyncEnergyTimerAfterSeeding();
    ResourceSave(false);
}

void GameManager::ApplyBootstrapProfileResourcesWhenMissingFromBalances() {
    // Asking with -1 as the default tells absent from empty: a player who has spent all energy has
    // 0 and keeps it, while a missing entry reads as -1 and is filled.
    if (GetResourceBalance(CurrencyIds::Energy, -1) < 0)
        SetResourceBalance(CurrencyIds::Energy, GetProfileStartingEnergy(), true);
    int64_t gem = GetProfileStartingGem();
    if (gem > 0 && GetResourceBalance(CurrencyIds::Gem, -1) < 0) SetResourceBalance(CurrencyIds::Gem, gem, true);
}

void GameManager::ApplyBootstrapProfileResourcesWhenNonPositive() {
    // Energy is written whatever the starting amount is, whereas gems are written only for a
    // positive one.
    if (GetResourceBalance(CurrencyIds::Energy, -1) <= 0)
        SetResourceBalance(CurrencyIds::Energy, GetProfileStartingEnergy(), true);
    int64_t gem = GetProfileStartingGem();
    if (gem > 0 && GetResourceBalance(CurrencyIds::Gem, 0) <= 0) SetResourceBalance(CurrencyIds::Gem, gem, true);
}

// The first pass for an unseeded world fills balances of 0 or less and then sets the flag; later
// passes fill only missing entries, so coin spent down to 0 is not handed out again.
void GameManager::SeedWorldLocalResources() {
    const WorldStartConfigSO* config = ResolveActiveWorldStartConfig();
    if (_worldLocalSeededFromCache) {
        ApplyWorldStartResourcesWhenMissingFromBalances(config);
        return;
    }
    ApplyWorldStartResourcesWhenNonPositive(config);
    _worldLocalSeededFromCache = true;
}

void GameManager::ApplyWorldStartResourcesWhenNonPositive(const WorldStartConfigSO* config) {
    ApplyWorldStartResourceWhenNonPositive(CurrencyIds::Coin, config ? config->StartingCoin() : _bootstrapCoinWhenFresh);
    ApplyWorldStartResourceWhenNonPositive(CurrencyIds::Food, config ? config->StartingFood() : _bootstrapFoodWhenFresh);
    // There is no fallback amount for XP: without a configuration it is 0, which the helper
    // ignores.
    ApplyWorldStartResourceWhenNonPositive(CurrencyIds::Xp, config ? config->StartingExperience() : 0);
}

void GameManager::ApplyWorldStartResourcesWhenMissingFromBalances(const WorldStartConfigSO* config) {
    ApplyWorldStartResourceWhenMissing(CurrencyIds::Coin, config ? config->StartingCoin() : _bootstrapCoinWhenFresh);
    ApplyWorldStartResourceWhenMissing(CurrencyIds::Food, config ? config->StartingFood() : _bootstrapFoodWhenFresh);
    ApplyWorldStartResourceWhenMissing(CurrencyIds::Xp, config ? config->StartingExperience() : 0);
}

// With an amount of 50, a balance of 0 or a missing one becomes 50 and a balance of 7 stays. An
// amount of 0 writes nothing, so a missing entry stays missing.
void GameManager::ApplyWorldStartResourceWhenNonPositive(const std::string& currencyId, int64_t amount) {
    if (amount > 0 && GetResourceBalance(currencyId, 0) <= 0) SetResourceBalance(currencyId, amount, true);
}

// The stricter twin: with an amount of 50, a missing balance becomes 50 but a balance of 0 stays.
void GameManager::ApplyWorldStartResourceWhenMissing(const std::string& currencyId, int64_t amount) {
    if (amount > 0 && GetResourceBalance(currencyId, -1) < 0) SetResourceBalance(currencyId, amount, true);
}

void GameManager::SyncEnergyTimerAfterSeeding() {
    TimerManager* timers = SingletonService::TryGet<TimerManager>();
    if (!timers) return;
    // At the cap there is nothing to refill, so the timer goes. A negative balance counts as 0.
    if (std::max<int64_t>(0, GetResourceBalance(CurrencyIds::Energy, 0)) >= maxEnergyForPassiveRegen) {
        timers->DeleteTimer(EnergyRegenTimerId);
        return;
    }
    std::optional<Timer> timer = timers->GetTimer(EnergyRegenTimerId);
    // A running timer is left alone, so the time already waited towards the next point is not
    // lost.
    if (timer && timer->IsRunningUtc()) return;
    SyncEnergyRegenTimer();
}

// ---- The profile start configuration ----

const ProfileStartConfigSO* GameManager::ResolveProfileStartConfig() {
    // An assigned configuration takes precedence over the packaged one, even after the latter was
    // cached.
    if (profileStartConfig) return profileStartConfig;
    if (_cachedProfileStartConfig) return _cachedProfileStartConfig;
    // Packaged data does not change during a run, and the energy refill asks every frame, so the
    // record is looked up once.
    if (!_profileStartConfigLookedUp) {
        // Set before the load, so a failed lookup is not repeated either.
        _profileStartConfigLookedUp = true;
        _cachedProfileStartConfig = ProfileStartConfigSO::Load(ProfileStartConfigSO::PackagedName);
        if (_cachedProfileStartConfig) return _cachedProfileStartConfig;
    }
    if (!_loggedMissingProfileStartConfig) {
        _loggedMissingProfileStartConfig = true;
        Log::Warning("[GameManager] ProfileStartConfigSO is missing at Resources/ProfileStartConfig. Using legacy "
                     "GameManager profile start fallbacks.");
    }
    return nullptr;
}

// Without a configuration the cap keeps its value; callers then replace one of 0 or less with the
// fallback.
void GameManager::ApplyProfileStartConfigSettings() {
    if (const ProfileStartConfigSO* config = ResolveProfileStartConfig()) maxEnergyForPassiveRegen = config->MaxEnergy();
}

int64_t GameManager::GetProfileStartingGem() {
    const ProfileStartConfigSO* config = ResolveProfileStartConfig();
    return config ? config->StartingGem() : _bootstrapGemWhenFresh;
}

// The fallback is the cap itself, a full bar, so the cap must be valid by the time this is called.
int GameManager::GetProfileStartingEnergy() {
    const ProfileStartConfigSO* config = ResolveProfileStartConfig();
    return config ? config->StartingEnergy() : maxEnergyForPassiveRegen;
}

// ---- The world start configuration ----

const WorldStartConfigSO* GameManager::ResolveActiveWorldStartConfig() {
    // The cache is returned without comparing world ids, so a change of world has to go through
    // SetActiveWorldStartConfig. A null result is not remembered, and the search then runs again
    // on the next call.
    if (_activeWorldStartConfig) return _activeWorldStartConfig;
    std::string worldId = SettlementData::SettlementIds::Normalize(WorldSaveContext::ActiveWorldId());
    // An id that normalises to nothing stands for the default world.
    if (worldId.empty()) worldId = WorldSaveContext::DefaultWorldId;
    for (const WorldDefinitionSO* world : WorldDefinitionSO::LoadAll()) {
        if (world->ToRuntime().WorldId() != worldId) continue;
        _activeWorldStartConfig = WorldStartConfigSO::Load(world->worldStartConfig);
        ValidateWorldStartConfig(worldId, _activeWorldStartConfig);
        return _activeWorldStartConfig;
    }
    LogMissingWorldStartConfigOnce(worldId, "No WorldDefinitionSO found for active world.");
    return nullptr;
}

void GameManager::SetActiveWorldStartConfig(const WorldDefinitionRuntime* world) {
    // A null world leaves the current configuration in force. Any other replaces it, even with
    // null if the load finds none.
    if (!world) return;
    _activeWorldStartConfig = WorldStartConfigSO::Load(world->worldStartConfig);
    ValidateWorldStartConfig(world->WorldId(), _activeWorldStartConfig);
}

// Only warns: a configuration without seeds stays in use, and its callers cope with the missing
// amounts.
void GameManager::ValidateWorldStartConfig(const std::string& worldId, const WorldStartConfigSO* config) {
    if (!config) {
        LogMissingWorldStartConfigOnce(worldId, "WorldDefinitionSO has no WorldStartConfigSO assigned.");
        return;
    }
    if (!config->HasPlayerGarrisonSeed())
        Log::Warning("[GameManager] World '" + worldId + "' WorldStartConfigSO has no player garrison seed.");
    if (!config->HasAnyWorldLocalResourceSeed())
        Log::Warning("[GameManager] World '" + worldId + "' WorldStartConfigSO has no positive COIN/FOOD/XP seed.");
}

void GameManager::LogMissingWorldStartConfigOnce(const std::string& worldId, const std::string& reason) {
    bool blank = std::all_of(worldId.begin(), worldId.end(), [](unsigned char c) { return std::isspace(c); });
    // A blank id is logged as the default world, so both share one entry in the set.
    std::string id = blank ? std::string(WorldSaveContext::DefaultWorldId) : worldId;
    // Insertion fails for an id already present, which limits the warning to one per world. A
    // second reason for the same world is therefore not logged.
    if (!_loggedMissingWorldStartConfigWorldIds.insert(id).second) return;
    Log::Warning("[GameManager] " + reason + " World '" + id + "' will use legacy scene/default start fallbacks.");
}

bool GameManager::TryCreatePlayerStartGarrisonSave(GarrisonSave& save) {
    // Cleared first, so that no earlier contents remain in the output when no seed exists.
    save = GarrisonSave{};
    const WorldStartConfigSO* config = ResolveActiveWorldStartConfig();
    if (!config || !config->HasPlayerGarrisonSeed()) return false;
    save = config->CreatePlayerGarrisonSave();
    // A seed that produces no units counts as no start army.
    return save.garrisonUnitsSave && !save.garrisonUnitsSave->empty();
}

}  // namespace vask
