// The campaign manager's balances and their two cache files: the profile's
// "/currency_global_cache.json" (GEM, ENERGY) and the active world's "currency_cache.json" (COIN,
// FOOD, XP, the day clock and the world's seeded flag), the restore at start-up, the split of the
// root file from before worlds existed, and the currency half of loading another world.
#include <cctype>
#include <charconv>
#include <limits>

#include "campaign/GameManager.h"

#include "engine/platform/Strings.h"
#include "core/EventBusService.h"
#include "core/WorldSaveContext.h"
#include "engine/math/Math.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {
// A whole number as the invariant integer style reads it: blanks around it and one leading sign
// allowed, nothing else.
bool TryParseInt64(std::string_view text, int64_t& value) {
    // The value is written only on full success, so a caller's default survives a failed parse.
    // Blanks go before the sign is looked for; a blank between sign and digits, as in "- 5", still
    // fails because from_chars skips no whitespace.
    text = TrimView(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    // The digits are read unsigned so the lowest int64 fits, as its magnitude is one more than the
    // highest positive value. from_chars takes no sign for an unsigned type, so a second sign as
    // in "--5" is refused.
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Refuses overflow, and also text left over after the digits: "12x" parses 12 but stops before
    // the end.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    constexpr uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative && magnitude > maxPositive) return false;
    if (negative && magnitude > maxPositive + 1) return false;
    // Negation is done in unsigned arithmetic, which wraps instead of overflowing. For "-5" the
    // magnitude 5 becomes 2^64 - 5, and the cast turns that into -5.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// "true" or "false" in any letter case, blanks around it allowed.
bool TryParseBool(std::string_view text, bool& value) {
    text = TrimView(text);
    // Only the first argument is lowered, so the second must already be lower case. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    auto equalsIgnoringCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
        return true;
    };
    if (equalsIgnoringCase(text, "true")) value = true;
    else if (equalsIgnoringCase(text, "false")) value = false;
    else return false;
    return true;
}

// Sets a flag for the length of one call chain and puts back what it was.
class FlagScope {
public:
    // Saves the old value before setting the flag, so nested scopes work: an inner one puts back
    // true, and only the outermost restores the original. The destructor also runs when an
    // exception leaves the scope.
    explicit FlagScope(bool& flag) : _flag(flag), _previous(flag) { _flag = true; }
    ~FlagScope() { _flag = _previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    // Held by reference, so the flag must outlive this object.
    bool& _flag;
    bool _previous;
};
}  // namespace

// ---- The file record ----

const std::string* GameManager::CurrencyCacheSave::FindMetadata(std::string_view key) const {
    // Linear search over a list of pairs. The pointer leads into the record and is good only until
    // the metadata list changes; null means the key is absent.
    for (const auto& [k, v] : metadata)
        if (k == key) return &v;
    return nullptr;
}

// Replaces the first entry with this key or appends a new one, so setting a key twice leaves no
// duplicate.
void GameManager::CurrencyCacheSave::SetMetadata(const std::string& key, const std::string& value) {
    for (auto& [k, v] : metadata) {
        if (k == key) {
            v = value;
            return;
        }
    }
    metadata.emplace_back(key, value);
}

// Turns the two lists into JSON objects keyed by id. If a list holds the same key twice, the later
// entry wins.
void to_json(Json& j, const GameManager::CurrencyCacheSave& v) {
    Json balances = Json::object();
    for (const auto& [id, value] : v.balances) balances[id] = value;
    Json metadata = Json::object();
    for (const auto& [key, value] : v.metadata) metadata[key] = value;
    j = Json::object();
    j["balances"] = std::move(balances);
    j["metadata"] = std::move(metadata);
}

// Lenient by line: one bad entry is logged, counted through NoteMisfit and passed over while the
// rest still loads. ReadCurrencyCache uses that count to decide whether to keep a copy of the
// file.
void from_json(const Json& j, GameManager::CurrencyCacheSave& v) {
    v.balances.clear();
    v.metadata.clear();
    if (!j.is_object()) return;
    if (auto it = j.find("balances"); it != j.end() && it->is_object()) {
        for (auto line = it->begin(); line != it->end(); ++line) {
            const Json& value = line.value();
            // The JSON parser stores a non-negative whole number as unsigned and a negative one as
            // signed, and is_number_integer is true for both. Parsed negatives therefore land
            // here, and ordinary balances take the next branch, which checks that they fit in
            // int64. Fractions such as 12.5 fall through to the skip.
            if (value.is_number_integer() && !value.is_number_unsigned()) {
                v.balances.emplace_back(line.key(), value.get<int64_t>());
                // No balance goes below zero: the start rules reset one, and the file is kept first.
                if (value.get<int64_t>() < 0) {
                    record_detail::NoteMisfit();
                    Log::Warning("[GameManager] Currency cache line '" + line.key() + "' holds " + value.dump() +
                                 ", below zero; the balance is reset.");
                }
            } else if (value.is_number_unsigned() &&
                       value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
                v.balances.emplace_back(line.key(), static_cast<int64_t>(value.get<uint64_t>()));
            } else {
                record_detail::NoteMisfit();
                Log::Warning("[GameManager] Currency cache line '" + line.key() + "' holds " + value.dump() +
                             ", not a whole number; the line is skipped.");
            }
        }
    }
    if (auto it = j.find("metadata"); it != j.end() && it->is_object()) {
        for (auto pair = it->begin(); pair != it->end(); ++pair) {
            const Json& value = pair.value();
            // A hand-edited number or flag reads as its text.
            if (value.is_string()) {
                v.metadata.emplace_back(pair.key(), value.get<std::string>());
            } else if (value.is_number_integer() || value.is_boolean()) {
                // dump gives the plain text of the value, so 1 becomes "1" and true becomes
                // "true", both of which ApplyCurrencyCacheMetadata accepts for the seeded flag.
                v.metadata.emplace_back(pair.key(), value.dump());
            } else {
                record_detail::NoteMisfit();
                Log::Warning("[GameManager] Currency cache metadata '" + pair.key() + "' holds a JSON " +
                             std::string(value.type_name()) + ", not a text; it is skipped.");
            }
        }
    }
}

// ---- Balances ----

int64_t GameManager::GetResourceBalance(const std::string& currencyId, int64_t fallback) const {
    // The fallback stands for an id with no entry; a stored zero is returned as zero. That lets a
    // caller tell "never set" from "empty".
    if (currencyId.empty()) return fallback;
    auto it = _balances.find(currencyId);
    return it == _balances.end() ? fallback : it->second;
}

bool GameManager::IsNonNegativeCurrency(std::string_view currencyId) {
    // Only these ids are raised to zero in SetResourceBalance; a negative value for another id is
    // stored as given.
    return currencyId == CurrencyIds::Food || currencyId == CurrencyIds::Coin;
}

// The single path for changing a balance: clamp, store, update the counter, raise the event, then
// save. With dirty set, the change stays in memory and the caller must call ResourceSave later;
// without it, each call writes the cache files at once.
void GameManager::SetResourceBalance(const std::string& currencyId, int64_t value, bool dirty) {
    if (currencyId.empty()) {
        Log::Warning("[GameManager] SetResourceBalance called with null or empty currency id.");
        return;
    }
    // Read before the map changes, since the counter and the event both need the old amount. A
    // missing entry counts as 0.
    int64_t old = GetResourceBalance(currencyId, 0);
    if (IsNonNegativeCurrency(currencyId) && value < 0) value = 0;
    if (auto it = _balances.find(currencyId); it != _balances.end()) it->second = value;
    else _balances.emplace(currencyId, value);
    // The map already holds the new value here, so a listener that asks for the balance sees the
    // same number it was handed. The clamped value is what gets reported: setting COIN from 30 to
    // -5 reports 30 to 0. The event is raised even when nothing changed.
    ApplyBalanceToCounter(currencyId, old, value);
    EventBusService::OnBalanceChanged.Raise(currencyId, old, value);
    // Restores and world loads set _suppressEnergyTimerSync, so an ENERGY value read from a file
    // does not touch the regen timer halfway through loading.
    if (currencyId == CurrencyIds::Energy && !_suppressEnergyTimerSync) SyncEnergyRegenTimer();
    if (!dirty) ResourceSave(false);
}

void GameManager::ApplyBalanceToCounter(const std::string& currencyId, int64_t oldBalance, int64_t newBalance) {
    // Stops at the first counter with this id, so a second counter for the same currency would not
    // be updated. Null entries and counters without an id are passed over.
    for (IResourceCounter* counter : resCounters) {
        if (!counter || counter->ResId().empty() || counter->ResId() != currencyId) continue;
        counter->ApplyBalanceChange(oldBalance, newBalance);
        return;
    }
}

void GameManager::RemoveBalancesByScope(CurrencyScope scope, bool notify) {
    // The ids are collected first because erasing inside the loop over _balances would invalidate
    // its iterator, and listeners called below may change the map as well.
    std::vector<std::string> ids;
    for (const auto& [id, value] : _balances)
        if (CurrencyIds::GetScope(id) == scope) ids.push_back(id);
    for (const std::string& id : ids) {
        int64_t old = GetResourceBalance(id, 0);
        // The entry is erased, not set to zero, so later reads give the caller's fallback and the
        // next save leaves the id out. Listeners are still told the balance fell to 0.
        _balances.erase(id);
        if (!notify) continue;
        ApplyBalanceToCounter(id, old, 0);
        EventBusService::OnBalanceChanged.Raise(id, old, 0);
    }
}

// ---- Cache files ----

std::string GameManager::GetActiveWorldCurrencyCacheFile() {
    // Built anew on each call, so the path follows the active world as soon as WorldSaveContext
    // switches.
    return WorldSaveContext::ActiveWorldRelativePath() + "/" + WorldCurrencyCacheFileName;
}

// Takes a snapshot of one scope from memory. The day clock and the seeded flag go only into the
// world record, so the profile file carries no metadata.
GameManager::CurrencyCacheSave GameManager::BuildCurrencyCacheSave(CurrencyScope scope) const {
    CurrencyCacheSave save;
    for (const auto& [id, value] : _balances)
        if (!id.empty() && CurrencyIds::GetScope(id) == scope) save.balances.emplace_back(id, value);
    if (scope == CurrencyScope::WorldLocal) {
        // Stored as whole milliseconds, rounded instead of cut: 12.3456 seconds is written as
        // "12346". ApplyCurrencyCacheMetadata divides by 1000 to get seconds back.
        auto ms = static_cast<int64_t>(Mathf::Round(_inGameDayRemainingMovementSeconds * 1000.0f));
        save.metadata.emplace_back(InGameDayRemainingMsKey, std::to_string(ms));
        save.metadata.emplace_back(WorldLocalSeededKey, _worldLocalSeededFromCache ? "1" : "0");
    }
    return save;
}

bool GameManager::SaveCurrencyCache(const std::string& filePath, const CurrencyCacheSave& save) {
    // Uses the same encryptionEnabled flag as ReadCurrencyCache; the two must agree or a written
    // file could not be read back.
    return dataService.SaveData(filePath, save, encryptionEnabled);
}

// An empty optional means nothing usable was found, while a record with no lines means the file
// was there but empty. TryMigrateLegacyCurrencyCacheIfNeeded depends on that difference.
std::optional<GameManager::CurrencyCacheSave> GameManager::ReadCurrencyCache(const std::string& filePath) {
    std::optional<Json> json = dataService.LoadJson(filePath, encryptionEnabled, nullptr);
    if (!json || json->is_null()) return std::nullopt;  // no file; an unparsable one was kept aside
    // An absent or null member is fine and reads as empty. Another type, such as "balances": [],
    // marks the whole file as the wrong shape.
    auto wrongMember = [&](const char* name) {
        auto it = json->find(name);
        return it != json->end() && !it->is_null() && !it->is_object();
    };
    if (!json->is_object() || wrongMember("balances") || wrongMember("metadata")) {
        // Valid JSON of another shape: keep it for the player before a save replaces it.
        dataService.KeepUnreadableAside(filePath, "the currency cache is not a record of balances and metadata");
        return std::nullopt;
    }
    CurrencyCacheSave save;
    // Must be in place before from_json runs, because it counts the misfits noted during that
    // call.
    record_detail::MisfitScope misfits;
    from_json(*json, save);
    // The next save drops what did not fit; a copy keeps the file as the player left it.
    if (misfits.Count() > 0) dataService.KeepCopyAside(filePath, "currency lines that do not fit were skipped");
    return save;
}

// Writes each scope to its own file. A failed write is logged and the loop goes on, so a bad world
// file does not stop the profile from saving; an exception ends the whole save. A skipped world
// file does not count as a failure.
bool GameManager::ResourceSave(bool /*saveToWeb*/) {
    bool saved = true;
    try {
        for (CurrencyScope scope : {CurrencyScope::ProfileGlobal, CurrencyScope::WorldLocal}) {
            // A deleted world's folder, or the placeholder world of the menu before any world is
            // loaded, gets no world file; the profile's balances still save.
            if (scope == CurrencyScope::WorldLocal &&
                (_activeWorldFilesDeleted || !WorldSaveContext::CanWriteActiveWorldFolder()))
                continue;
            std::string path = scope == CurrencyScope::ProfileGlobal ? std::string(ProfileCurrencyCacheFile)
                                                                      : GetActiveWorldCurrencyCacheFile();
            if (!SaveCurrencyCache(path, BuildCurrencyCacheSave(scope))) {
                Log::Error("Failed to save currency cache to " + path);
                saved = false;
            }
        }
    } catch (const std::exception& e) {
        Log::Error("Failed to save currency cache: {}", e.what());
        return false;
    }
    return saved;
}

// ---- Restore ----

void GameManager::ResetCacheRestoreState() {
    _restoredDayRemaining = false;
    _worldLocalSeededFromCache = false;
    _currencyKeysLoadedFromCacheFile.clear();
    _worldCurrencyKeysLoadedFromCacheFile.clear();
}

bool GameManager::CacheRestore(bool clearFirst) {
    // Covers the whole restore, including the balances set through SetResourceBalance, and is
    // undone on every way out.
    FlagScope suppress(_suppressEnergyTimerSync);
    std::string folder = WorldSaveContext::ActiveWorldRelativePath();
    try {
        // At start-up the designer's defaults stay in place until the saved files override them.
        if (clearFirst) _balances.clear();
        ResetCacheRestoreState();
        // Has to come before the two reads below, since it may create the very files they look
        // for.
        TryMigrateLegacyCurrencyCacheIfNeeded();
        std::optional<CurrencyCacheSave> profile = ReadCurrencyCache(ProfileCurrencyCacheFile);
        std::optional<CurrencyCacheSave> world = ReadCurrencyCache(GetActiveWorldCurrencyCacheFile());
        // Both files are read before either is applied, and each is filtered by its scope. The
        // count covers balance lines only; metadata does not add to it.
        int loaded = ApplyCurrencyCacheSave(profile ? &*profile : nullptr, CurrencyScope::ProfileGlobal);
        loaded += ApplyCurrencyCacheSave(world ? &*world : nullptr, CurrencyScope::WorldLocal);
        // With no saved clock, the day starts at full length. This runs after the world record is
        // applied, which is what sets _restoredDayRemaining.
        if (!_restoredDayRemaining) _inGameDayRemainingMovementSeconds = InGameDayLengthSeconds();
        _inGameDayRemainingMovementSeconds =
            Mathf::Clamp(_inGameDayRemainingMovementSeconds, 0.0f, InGameDayLengthSeconds());
        // Writes the merged result back, so defaults that no file overrode are now in the cache
        // too.
        ResourceSave(false);
        if (loaded >= 1) {
            Log::Info("Cache restored: {} currency entries loaded for world '{}'.", loaded, folder);
            return true;
        }
        Log::Warning("Currency cache file was empty or missing.");
        return false;
    } catch (const std::exception& e) {
        Log::Warning("Failed to restore currency cache for world '" + folder + "'.");
        Log::Exception(e.what());
        // A restore that broke off must not claim that currencies came from a file, so the seeded
        // flag and both key sets are cleared.
        _worldLocalSeededFromCache = false;
        _currencyKeysLoadedFromCacheFile.clear();
        _worldCurrencyKeysLoadedFromCacheFile.clear();
        return false;
    }
}

int GameManager::ApplyCurrencyCacheSave(const CurrencyCacheSave* save, CurrencyScope expectedScope) {
    if (!save) return 0;
    int applied = 0;
    for (const auto& [id, value] : save->balances) {
        // A currency in the wrong file is ignored, so a GEM line in a world's cache cannot
        // override the profile's balance.
        if (id.empty() || CurrencyIds::GetScope(id) != expectedScope) continue;
        // Passes dirty as true, so loading many lines does not rewrite the cache files once per
        // line. Callers save once at the end.
        SetResourceBalance(id, value, true);
        RecordLoadedCurrency(id, value, expectedScope);
        ++applied;
    }
    if (expectedScope == CurrencyScope::WorldLocal) ApplyCurrencyCacheMetadata(save->metadata);
    return applied;
}

void GameManager::RecordLoadedCurrency(const std::string& currencyId, int64_t /*value*/, CurrencyScope scope) {
    // World ids go into both sets: the first holds all loaded ids, the second lets
    // ResetWorldLocalRestoreState take out just the world's share.
    _currencyKeysLoadedFromCacheFile.insert(currencyId);
    if (scope == CurrencyScope::WorldLocal) _worldCurrencyKeysLoadedFromCacheFile.insert(currencyId);
}

void GameManager::ApplyCurrencyCacheMetadata(const std::vector<std::pair<std::string, std::string>>& metadata) {
    for (const auto& [key, value] : metadata) {
        if (key.empty() || value.empty()) continue;
        if (key == InGameDayRemainingMsKey) {
            int64_t ms = 0;
            if (!TryParseInt64(value, ms)) continue;  // the day restarts at full length
            _restoredDayRemaining = true;
            // "90500" gives 90.5 seconds. The clamp handles edited files and a day length that has
            // since become shorter: a negative value becomes 0, a too large one the full day.
            _inGameDayRemainingMovementSeconds =
                Mathf::Clamp(static_cast<float>(ms) / 1000.0f, 0.0f, InGameDayLengthSeconds());
        } else if (key == WorldLocalSeededKey) {
            bool seeded = false;
            // Accepts "1", which BuildCurrencyCacheSave writes, and "true" in any case. Other
            // text, "0" included, means not seeded.
            _worldLocalSeededFromCache = value == "1" || (TryParseBool(value, seeded) && seeded);
        }
    }
}

void GameManager::ResetWorldLocalRestoreState() {
    _restoredDayRemaining = false;
    _worldLocalSeededFromCache = false;
    // Uses the world set to clean the combined one, so it must run before the world set is
    // cleared. Ids loaded from the profile file stay recorded.
    for (const std::string& id : _worldCurrencyKeysLoadedFromCacheFile) _currencyKeysLoadedFromCacheFile.erase(id);
    _worldCurrencyKeysLoadedFromCacheFile.clear();
}

// ---- The legacy root file ----

GameManager::CurrencyCacheSave GameManager::BuildCurrencyCacheSaveFromSource(const CurrencyCacheSave* source,
                                                                              CurrencyScope scope) {
    // A null source gives an empty record. Ids of the other scope are left out, so calling this
    // once per scope splits the old file in two.
    CurrencyCacheSave save;
    if (!source) return save;
    for (const auto& [id, value] : source->balances)
        if (!id.empty() && CurrencyIds::GetScope(id) == scope) save.balances.emplace_back(id, value);
    // The world part keeps the old day clock.
    if (scope == CurrencyScope::WorldLocal)
        for (const auto& [key, value] : source->metadata)
            if (!key.empty()) save.metadata.emplace_back(key, value);
    return save;
}

// Fills in only what is missing: a profile or default-world file that reads properly is not
// overwritten. The old balances go to the default world, whichever world is active. The root file
// is read only if one of the two is absent, and is left in place here.
void GameManager::TryMigrateLegacyCurrencyCacheIfNeeded() {
    std::optional<CurrencyCacheSave> profile = ReadCurrencyCache(ProfileCurrencyCacheFile);
    std::optional<CurrencyCacheSave> defaultWorld = ReadCurrencyCache(GetDefaultWorldCurrencyCacheFile());
    if (profile && defaultWorld) return;
    std::optional<CurrencyCacheSave> legacy = ReadCurrencyCache(LegacyCurrencyCacheFile);
    if (!legacy) return;
    if (!profile) {
        SaveCurrencyCache(ProfileCurrencyCacheFile, BuildCurrencyCacheSaveFromSource(&*legacy, CurrencyScope::ProfileGlobal));
        MarkProfileSeeded();
    }
    if (!defaultWorld) {
        CurrencyCacheSave world = BuildCurrencyCacheSaveFromSource(&*legacy, CurrencyScope::WorldLocal);
        // The old file's currencies were the player's, so the default world is not seeded over them.
        world.SetMetadata(WorldLocalSeededKey, "1");
        SaveCurrencyCache(GetDefaultWorldCurrencyCacheFile(), world);
    }
    Log::Info("Migrated legacy currency_cache.json into missing profile-global/default-world caches.");
}

// ---- Another world ----

void GameManager::LoadActiveWorldCurrencies() {
    FlagScope suppress(_suppressEnergyTimerSync);
    // Notifies, so counters fall to 0 before the new values arrive; a currency the new world's
    // file lacks does not go on showing the old world's amount.
    RemoveBalancesByScope(CurrencyScope::WorldLocal, true);
    ResetWorldLocalRestoreState();
    std::optional<CurrencyCacheSave> world = ReadCurrencyCache(GetActiveWorldCurrencyCacheFile());
    ApplyCurrencyCacheSave(world ? &*world : nullptr, CurrencyScope::WorldLocal);
    if (!_restoredDayRemaining) _inGameDayRemainingMovementSeconds = InGameDayLengthSeconds();
    _inGameDayRemainingMovementSeconds = Mathf::Clamp(_inGameDayRemainingMovementSeconds, 0.0f, InGameDayLengthSeconds());
    // These two steps run after the file is applied, when the loaded key sets and the seeded flag
    // describe the new world. The save comes last so that it holds their results.
    ApplyInspectorBalancesAfterCacheRestore();
    SeedWorldLocalResources();
    ResourceSave(false);
}

}  // namespace vask
