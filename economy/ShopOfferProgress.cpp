// The store of shop offer purchase progress.
#include "economy/ShopOfferProgress.h"

#include <unordered_set>

#include "campaign/GameManager.h"
#include "campaign/SettlementIds.h"
#include "core/JsonDataService.h"
#include "core/WorldSaveContext.h"
#include "engine/platform/SaveJson.h"
#include "engine/platform/Strings.h"

namespace vask {

namespace {
// Keeps how often and when each offer was bought, in one cache for the profile and one for the
// active world, each backed by a JSON file. A getter or setter picks the cache by whether the
// additional id is blank, builds the key and looks the record up. A setter then calls Save, which
// writes the whole file at once or, inside a SaveBatch, only notes that it is due. Caches fill on
// first access, and filling the world cache runs the legacy migration first. The caches and the
// batch bookkeeping share one State, reached through S().
constexpr std::string_view KeySeparator = "__";
constexpr const char* MigratedLine =
    "Migrated legacy settlement shop offer progress into default world shop_offer_progress.json.";

struct State {
    JsonDataService dataService;
    // Means something only once profileLoaded is true; an empty map may be a loaded but empty
    // profile.
    ShopOfferProgressStorage::Cache profileCache;
    bool profileLoaded = false;
    // Unset means not loaded. A world without records is a set but empty map, so it is not read
    // again on every access.
    std::optional<ShopOfferProgressStorage::Cache> worldCache;
    // The path worldCache was read from. The two are set and cleared together, and a difference
    // from the active path is what triggers a reload.
    std::string worldCacheFile;
    // Writes held back by open batches: the profile file, and the world file by its path.
    int batchDepth = 0;
    bool profileDirty = false;
    // Empty while no world write is held back.
    std::string dirtyWorldFile;
};

// A file parsed into a tree-keyed object, with the order of the top-level members noted on the way
// and the save store's nesting limit. The order-keeping object looks every key up one by one, and
// the parser's filter callback rescans each object as it closes: either made a file of 10,000 keys
// take a good part of a second.
using TreeJson = nlohmann::json;
// Passes the parser's events on to the library's tree builder, adding a depth count and the key
// order. A handler that returns false stops the parse.
class OrderNotingParser {
public:
    // Keeps references to both targets, so they have to outlive the parser.
    OrderNotingParser(TreeJson& out, std::vector<std::string>& order) : _dom(out, false), _order(order) {}
    bool tooDeep = false;
    std::string error;

    bool null() { return _dom.null(); }
    bool boolean(bool v) { return _dom.boolean(v); }
    bool number_integer(TreeJson::number_integer_t v) { return _dom.number_integer(v); }
    bool number_unsigned(TreeJson::number_unsigned_t v) { return _dom.number_unsigned(v); }
    bool number_float(TreeJson::number_float_t v, const std::string& s) { return _dom.number_float(v, s); }
    bool string(std::string& v) { return _dom.string(v); }
    bool binary(TreeJson::binary_t& v) { return _dom.binary(v); }
    bool start_object(std::size_t n) { return Deeper() && _dom.start_object(n); }
    bool end_object() {
        --_depth;
        return _dom.end_object();
    }
    bool start_array(std::size_t n) { return Deeper() && _dom.start_array(n); }
    bool end_array() {
        --_depth;
        return _dom.end_array();
    }
    bool key(std::string& k) {
        // The root object raises the depth to 1, so only its own keys are noted: {"a":{"b":1}}
        // yields just "a". A repeated key is noted each time it occurs.
        if (_depth == 1) _order.push_back(k);
        return _dom.key(k);
    }
    // Returning false makes sax_parse report failure without throwing; the message is kept for the
    // caller.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error = e.what();
        return false;
    }

private:
    bool Deeper() {
        // Counts objects and arrays alike. The level past the limit is refused before the tree
        // builder sees it, which ends the parse without a call to parse_error, so tooDeep is the
        // only trace of the cause.
        if (++_depth > MaxSaveNestingDepth) tooDeep = true;
        return !tooDeep;
    }
    nlohmann::detail::json_sax_dom_parser<TreeJson> _dom;
    std::vector<std::string>& _order;
    int _depth = 0;
};

State& S() {
    static State state;
    return state;
}

// A missing file becomes an empty cache and null entries are dropped, so a null member disappears
// from the file at its next save. Should a key occur twice, the later record wins.
ShopOfferProgressStorage::Cache ToCache(const std::optional<ShopOfferProgressStorage::Entries>& entries) {
    ShopOfferProgressStorage::Cache cache;
    if (!entries) return cache;
    for (const auto& [key, record] : *entries)
        if (record) cache.insert_or_assign(key, *record);
    return cache;
}

// The reference points into State. A world switch, InvalidateWorldCache or ResetForTests discards
// the records behind it, so use it at once and don't store it.
ShopOfferProgressStorage::Cache& GetCache(const std::string& additionalId) {
    return ShopOfferProgressStorage::IsWorldLocal(additionalId) ? ShopOfferProgressStorage::EnsureWorldLoaded()
                                                                 : ShopOfferProgressStorage::EnsureProfileLoaded();
}

// The record under the key, made (0, 0) when there is none; null for an empty key. Writes nothing.
ShopOfferProgressSave* GetOrCreate(const std::string& offerId, const std::string& additionalId) {
    ShopOfferProgressStorage::Cache& cache = GetCache(additionalId);
    std::string key = ShopOfferProgressStorage::BuildKey(offerId, additionalId);
    if (key.empty()) return nullptr;
    // An existing record is left as it is. Map nodes don't move, so the pointer survives later
    // insertions, though not a reload of the cache.
    return &cache.try_emplace(key).first->second;
}

// Unlike GetOrCreate this never inserts, so asking about an offer that was never bought adds no
// record to the next save.
const ShopOfferProgressSave* Find(const std::string& offerId, const std::string& additionalId) {
    ShopOfferProgressStorage::Cache& cache = GetCache(additionalId);
    std::string key = ShopOfferProgressStorage::BuildKey(offerId, additionalId);
    if (key.empty()) return nullptr;
    auto it = cache.find(key);
    return it == cache.end() ? nullptr : &it->second;
}

void SaveWorld(const std::string& path) {
    ShopOfferProgressStorage::SaveEntries(path, ShopOfferProgressStorage::EnsureWorldLoaded());
}

void Save(const std::string& additionalId) {
    State& s = S();
    // The same test as in GetCache, so the write goes to the scope whose cache the caller has just
    // changed.
    if (!ShopOfferProgressStorage::IsWorldLocal(additionalId)) {
        if (s.batchDepth > 0) {
            // The change is already in the cache, so a flag is enough; the outermost batch writes
            // whatever the cache holds by then.
            s.profileDirty = true;
            return;
        }
        ShopOfferProgressStorage::SaveEntries(ShopOfferProgressStorage::ProfileFile,
                                              ShopOfferProgressStorage::EnsureProfileLoaded());
        return;
    }
    std::string path = ShopOfferProgressStorage::GetActiveWorldSaveFile();
    if (s.batchDepth == 0) {
        SaveWorld(path);
        return;
    }
    // A batch spans one world; should the active world change inside it, the earlier one is written first.
    if (!s.dirtyWorldFile.empty() && s.dirtyWorldFile != path) SaveWorld(s.dirtyWorldFile);
    s.dirtyWorldFile = path;
}
}  // namespace

// ---- batches --------------------------------------------------------------------------------------

ShopOfferProgressStorage::SaveBatch::SaveBatch() { ++S().batchDepth; }

ShopOfferProgressStorage::SaveBatch::~SaveBatch() {
    State& s = S();
    // Only the outermost batch goes on. With two nested batches the inner one brings the depth
    // from 2 to 1 and returns, the outer one from 1 to 0 and writes.
    if (--s.batchDepth > 0) return;
    if (s.profileDirty) SaveEntries(ProfileFile, EnsureProfileLoaded());
    if (!s.dirtyWorldFile.empty() && s.dirtyWorldFile == GetActiveWorldSaveFile()) SaveWorld(s.dirtyWorldFile);
    s.profileDirty = false;
    s.dirtyWorldFile.clear();
}

// ---- files ----------------------------------------------------------------------------------------

std::optional<ShopOfferProgressStorage::Entries> ShopOfferProgressStorage::LoadEntries(const std::string& path) {
    // The migration tells nullopt from an empty list: a file holding {} gives an empty list and
    // counts as present, while a missing or blank file, or one holding null, gives nullopt.
    JsonDataService& store = S().dataService;
    std::string file = store.GetCombinedPath(path);
    if (!Files::Exists(file)) return std::nullopt;
    std::optional<std::string> text = Files::ReadText(file);
    if (!text) {
        Log::Error("Failed to load data due to: cannot read {} ", file);
        return std::nullopt;
    }
    // A blank file counts as absent, not as damaged, so nothing is set aside.
    if (IsBlank(*text)) return std::nullopt;
    TreeJson json;
    std::vector<std::string> order;
    OrderNotingParser parser(json, order);
    bool parsed = false;
    try {
        // Syntax errors and excess depth come back as false; the catch is for what is thrown while
        // the tree is being built. The tree is complete only when this returns true.
        parsed = TreeJson::sax_parse(*text, &parser);
    } catch (const std::exception& e) {
        store.KeepUnreadableAside(path, e.what());
        return std::nullopt;
    }
    if (!parsed) {
        // Depth is asked about first because in that case parser.error is still empty.
        store.KeepUnreadableAside(path, parser.tooDeep ? "the text nests deeper than " + std::to_string(MaxSaveNestingDepth) +
                                                             " levels"
                                                       : parser.error);
        return std::nullopt;
    }
    if (json.is_null()) return std::nullopt;
    // A root of [] is reported as "the file holds a JSON array, not progress records".
    if (!json.is_object()) {
        store.KeepUnreadableAside(path, "the file holds a JSON " + std::string(json.type_name()) + ", not progress records");
        return std::nullopt;
    }
    Entries entries;
    entries.reserve(json.size());
    // The views point into the strings of order, which must not change while this set is in use.
    std::unordered_set<std::string_view> seen;
    int misfits = 0;
    for (const std::string& key : order) {
        if (!seen.insert(key).second) continue;  // a repeated key holds its last value, in its first place
        // The key came from this same tree, so operator[] finds it and inserts nothing.
        const TreeJson& value = json[key];
        if (value.is_null()) {
            entries.emplace_back(key, std::nullopt);
            continue;
        }
        if (!value.is_object()) {
            // The entry is left out, but the rest of the file still loads.
            ++misfits;
            continue;
        }
        record_detail::MisfitScope scope;
        ShopOfferProgressSave record;
        // A missing or null member is no misfit; the field keeps its default of 0.
        if (auto it = value.find("purchasesMade"); it != value.end() && !it->is_null()) {
            // A number that doesn't fit is counted, yet the record itself is still added below.
            if (!record_detail::ReadNumber(*it, record.purchasesMade)) record_detail::NoteMisfit();
        }
        if (auto it = value.find("lastPurchaseTimeBinary"); it != value.end() && !it->is_null()) {
            if (!record_detail::ReadNumber(*it, record.lastPurchaseTimeBinary)) record_detail::NoteMisfit();
        }
        misfits += scope.Count();
        entries.emplace_back(key, record);
    }
    // The next save writes only what was loaded, so the copy preserves the content that was left
    // out. One copy serves the whole file, however many misfits it had.
    if (misfits > 0) store.KeepCopyAside(path, "progress records that do not fit were left out");
    return entries;
}

// Replaces the file's content with the cache; nothing is merged with what is on disk. As the cache
// is a sorted map, the saved members come out in key order, whatever order the file had.
bool ShopOfferProgressStorage::SaveEntries(const std::string& path, const Cache& cache) {
    // The keys are unique already, so they go straight in, in the cache's order.
    Json json = Json::object();
    auto& members = json.get_ref<Json::object_t&>();
    members.reserve(cache.size());
    // The vector's own emplace_back appends without looking for an equal key, which keeps a large
    // save linear.
    for (const auto& [key, record] : cache) members.std::vector<Json::object_t::value_type>::emplace_back(key, Json(record));
    return S().dataService.SaveJson(path, json, false);
}

// ---- keys and scopes ------------------------------------------------------------------------------

std::string ShopOfferProgressStorage::BuildKey(const std::string& offerId, const std::string& additionalId) {
    if (IsBlank(offerId)) return {};
    if (IsBlank(additionalId)) return offerId;
    // Offer "gems" with additional id "a.b" gives "gems__a.b". Keys are later split at their first
    // separator, so an offer id must not contain "__" itself, whereas an additional id may.
    return offerId + std::string(KeySeparator) + additionalId;
}

bool ShopOfferProgressStorage::IsWorldLocal(const std::string& additionalId) { return !IsBlank(additionalId); }

// Built anew on each call, so a world switch shows up as a path that differs from worldCacheFile.
std::string ShopOfferProgressStorage::GetActiveWorldSaveFile() {
    return WorldSaveContext::ActiveWorldRelativePath() + "/" + FileName;
}

ShopOfferProgressStorage::Cache& ShopOfferProgressStorage::EnsureProfileLoaded() {
    State& s = S();
    if (!s.profileLoaded) {
        s.profileCache = ToCache(LoadEntries(ProfileFile));
        // Set even when the file was missing or damaged, so the attempt is not repeated on every
        // access.
        s.profileLoaded = true;
    }
    return s.profileCache;
}

ShopOfferProgressStorage::Cache& ShopOfferProgressStorage::EnsureWorldLoaded() {
    State& s = S();
    std::string path = GetActiveWorldSaveFile();
    if (!s.worldCache || s.worldCacheFile != path) {
        // Has to come before the read: the migration may rewrite the default world's file, which
        // can be the very file loaded next. It uses LoadEntries and SaveEntries directly, so it
        // doesn't call back into this method.
        TryMigrateLegacyWorldOfferProgressIfNeeded();
        s.worldCache = ToCache(LoadEntries(path));
        s.worldCacheFile = path;
    }
    return *s.worldCache;
}

// batchDepth stays as it is, since batches still open will count it down when they end.
void ShopOfferProgressStorage::ResetForTests() {
    State& s = S();
    s.profileCache.clear();
    s.profileLoaded = false;
    s.worldCache.reset();
    s.worldCacheFile.clear();
}

// ---- progress -------------------------------------------------------------------------------------

int ShopOfferProgressStorage::GetPurchasesMade(const std::string& offerId, const std::string& additionalId) {
    const ShopOfferProgressSave* record = Find(offerId, additionalId);
    return record ? record->purchasesMade : 0;
}

void ShopOfferProgressStorage::SetPurchasesMade(const std::string& offerId, int value, const std::string& additionalId) {
    ShopOfferProgressSave* record = GetOrCreate(offerId, additionalId);
    if (!record) return;
    // Stored as given, without a range check; an equal value is written again too.
    record->purchasesMade = value;
    Save(additionalId);
}

int64_t ShopOfferProgressStorage::GetLastPurchaseTime(const std::string& offerId, const std::string& additionalId) {
    const ShopOfferProgressSave* record = Find(offerId, additionalId);
    return record && record->lastPurchaseTimeBinary != 0 ? UnpackUtcTicks(record->lastPurchaseTimeBinary) : 0;
}

void ShopOfferProgressStorage::SetLastPurchaseTime(const std::string& offerId, int64_t utcTicks,
                                                   const std::string& additionalId) {
    ShopOfferProgressSave* record = GetOrCreate(offerId, additionalId);
    if (!record) return;
    // Ticks of 0 stay 0 and so mean never bought. Ticks of 5 are stored as 2^62 + 5, and
    // GetLastPurchaseTime masks that back to 5.
    record->lastPurchaseTimeBinary = PackUtcTicks(utcTicks);
    Save(additionalId);
}

void ShopOfferProgressStorage::MigrateAdditionalId(const std::string& offerId, const std::string& oldAdditionalId,
                                                   const std::string& newAdditionalId) {
    if (IsBlank(offerId) || IsBlank(oldAdditionalId) || IsBlank(newAdditionalId) || oldAdditionalId == newAdditionalId)
        return;
    Cache& cache = EnsureWorldLoaded();
    auto old = cache.find(BuildKey(offerId, oldAdditionalId));
    if (old == cache.end()) return;
    // Passing a record of the same map is fine, as inserting into a std::map invalidates no
    // references. The old record stays, and a repeated call stops here without saving.
    if (!cache.try_emplace(BuildKey(offerId, newAdditionalId), old->second).second) return;
    Save(newAdditionalId);
}

void ShopOfferProgressStorage::InvalidateWorldCache(const std::string& worldId) {
    State& s = S();
    if (!IsBlank(worldId)) {
        // Compared as text with the path the cache was loaded from, so both must be built in the
        // same form. With no world cache loaded that path is empty and nothing matches.
        std::string path = "worlds/" + SettlementData::SettlementIds::Normalize(worldId) + "/" + FileName;
        if (path != s.worldCacheFile) return;
    }
    s.worldCache.reset();
    s.worldCacheFile.clear();
}

// ---- legacy progress ------------------------------------------------------------------------------

std::string ShopOfferProgressStorage::RemapLegacyDefaultWorldSettlementKey(const std::string& key) {
    // Without a separator the key belongs to the profile and is returned unchanged, as is a key
    // whose suffix is no legacy garrison id.
    size_t at = key.find(KeySeparator);
    if (at == std::string::npos) return key;
    std::string settlementId;
    if (!GameManager::TryGetDefaultSettlementIdFromLegacyGarrisonId(key.substr(at + KeySeparator.size()), settlementId))
        return key;
    return BuildKey(key.substr(0, at), settlementId);
}

bool ShopOfferProgressStorage::TryRemapLegacyDefaultWorldSettlementKeys(const Entries* source, Entries& remapped) {
    remapped.clear();
    if (!source) return false;
    std::unordered_set<std::string> sourceKeys, taken;
    // All keys are gathered beforehand, so a current key wins over a legacy one even when it comes
    // later in the file.
    for (const auto& entry : *source) sourceKeys.insert(entry.first);
    bool changed = false;
    for (const auto& [key, record] : *source) {
        if (IsBlank(key) || !record) continue;
        std::string newKey = RemapLegacyDefaultWorldSettlementKey(key);
        bool keyChanged = newKey != key;
        // Noted before the skips below, so a file whose legacy key loses to a current one is still
        // rewritten without the legacy key.
        changed |= keyChanged;
        // What is already stored under the new key wins, and so does the first legacy key for it.
        if (keyChanged && sourceKeys.contains(newKey)) continue;
        if (!taken.insert(newKey).second) continue;
        remapped.emplace_back(std::move(newKey), record);
    }
    return changed;
}

// Runs before each world cache load, whichever world is active, and works on the files, not the
// caches. Repeating it is harmless: once the keys are in the default world's file, nothing counts
// as changed and nothing is written.
void ShopOfferProgressStorage::TryMigrateLegacyWorldOfferProgressIfNeeded() {
    std::optional<Entries> world = LoadEntries(DefaultWorldFile);
    std::optional<Entries> working;
    bool changed = false;
    if (world) {
        Entries remapped;
        if (TryRemapLegacyDefaultWorldSettlementKeys(&*world, remapped)) {
            working = std::move(remapped);
            changed = true;
        } else {
            working = std::move(*world);
        }
    }
    std::optional<Entries> profile = LoadEntries(ProfileFile);
    auto write = [](const Entries& entries) {
        SaveEntries(DefaultWorldFile, ToCache(entries));
        Log::Info(MigratedLine);
    };
    if (profile) {
        Entries map = working ? std::move(*working) : Entries{};
        std::unordered_set<std::string> held;
        // Records already in the world file take precedence over the profile's.
        for (const auto& entry : map) held.insert(entry.first);
        for (const auto& [key, record] : *profile) {
            // Plain offer ids stay in the profile. Scoped keys are copied even if their suffix
            // needs no remapping, and the profile file itself is left untouched.
            if (IsBlank(key) || !record || key.find(KeySeparator) == std::string::npos) continue;
            std::string newKey = RemapLegacyDefaultWorldSettlementKey(key);
            if (!held.insert(newKey).second) continue;
            map.emplace_back(std::move(newKey), record);
            changed = true;
        }
        // Without a world file one is written even if the map is empty, so later runs find it and
        // have nothing to do.
        if (changed || !world) write(map);
    } else if (changed) {
        // Here changed can only come from the remap above, which also filled working.
        write(*working);
    }
}

bool ShopOfferProgressStorage::IsLegacySettlementScopedProfileKey(const std::string& key) {
    size_t at = key.find(KeySeparator);
    // A key that ends with the separator, such as "gems__", has no additional id: 4 + 2 reaches
    // its length of 6.
    if (at == std::string::npos || at + KeySeparator.size() >= key.size()) return false;
    std::string suffix = key.substr(at + KeySeparator.size());
    std::string normalized = SettlementData::SettlementIds::Normalize(suffix);
    // Either a valid settlement id containing a dot or a known legacy garrison id qualifies; keys
    // with another suffix stay in the profile.
    if (normalized.find('.') != std::string::npos && SettlementData::SettlementIds::IsValid(normalized)) return true;
    std::string settlementId;
    return GameManager::TryGetDefaultSettlementIdFromLegacyGarrisonId(suffix, settlementId);
}

// The migration reads these records from the profile file, so a world load has to come first;
// otherwise they are gone before they are copied.
int ShopOfferProgressStorage::DeleteLegacySettlementScopedProfileProgress() {
    Cache& cache = EnsureProfileLoaded();
    if (cache.empty()) return 0;
    int removed = 0;
    for (auto it = cache.begin(); it != cache.end();) {
        if (IsLegacySettlementScopedProfileKey(it->first)) {
            // erase returns the following element, as the erased iterator can't be advanced.
            it = cache.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    // The empty id directs the save to the profile file, and an open batch holds it back like any
    // other.
    if (removed > 0) Save({});
    return removed;
}

}  // namespace vask
