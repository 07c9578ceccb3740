// The settlement registry: states from definitions, the world's settlement file in every shape it
// has had (rewritten as version 5), the legacy root file, owner changes, names and offer counters.
#include "campaign/SettlementsData.h"

#include "engine/platform/Strings.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

#include "campaign/WorldSettlementLayoutSO.h"
#include "core/EventBusService.h"
#include "core/JsonDataService.h"
#include "core/WorldSaveContext.h"
#include "engine/assets/Assets.h"
#include "engine/math/Math.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask::SettlementData {

using Relationships::OwnerType;
using Relationships::RelationshipType;

namespace {
// Holds the current registry of settlement states, builds them from definitions, lays the world's
// save file over them and writes them back after changes. SetCurrent and ReloadForActiveWorld keep
// one order: defaults, then LoadState, then the relationship sync, which also saves. The defaults
// must come first because ApplySaveState fills in states it finds by id and creates none. Lookups
// by id go through TryGet, which normalises the id, and the overloads taking an old settlement
// name turn it into an id first. The methods that change a state save it themselves.
JsonDataService& DataService() {
    static JsonDataService service;
    return service;
}

// Reads a saved value of the settlement file: a number that fits (whole and in range for an
// integer) or a text. What does not fit is reported, counted as a misfit and left alone.
template <class T>
bool ReadValue(const Json& value, T& out, const char* what, const std::string& settlementId) {
    bool read = false;
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string()) {
            out = value.get<std::string>();
            read = true;
        }
    } else {
        read = record_detail::ReadNumber(value, out);
    }
    if (!read) {
        // The count matters beyond the log: TryLoadStateFrom reads it to decide whether the file
        // must be copied aside before it is overwritten.
        record_detail::NoteMisfit();
        Log::Warning("[SettlementsData] Ignored saved {} {} of '{}': it does not fit.", what, value.dump(), settlementId);
    }
    return read;
}

// Counts the values of a saved runtime record that loading clamps or drops.
void NoteRuntimeMisfits(const SettlementRuntimeSave& save, const std::string& settlementId) {
    auto stacksDropped = [](const std::vector<SettlementRuntimeGarrisonStack>& stacks) {
        for (const auto& stack : stacks)
            if (stack.unitCount < 1) return true;
        return false;
    };
    // The fraction is tested as "not at least 0" instead of "below 0" so that NaN, which fails
    // every ordered comparison, is counted too. The stack test matches the filter of
    // CloneTemplate, which drops stacks below 1.
    if (save.baseGarrison < 0 || save.baseIncome < 0 || !(save.mercDailyRefillFraction >= 0.0f) ||
        save.mercDailyRefillFraction > 1.0f || !IsDefinedSettlementType(save.settlementType) ||
        stacksDropped(save.cityDefenseTemplate) || stacksDropped(save.mercRecruitTemplate)) {
        record_detail::NoteMisfit();
        Log::Warning("[SettlementsData] The saved economy of '{}' held values out of range; they were brought into it.",
                     settlementId);
    }
}
}  // namespace

void SettlementsData::SetCurrent(const SettlementsData* asset) {
    if (!asset) throw std::invalid_argument("Value cannot be null. (Parameter 'asset')");
    // The states are built in a copy, so the asset passed in stays as it was loaded.
    _current = std::make_unique<SettlementsData>(*asset);
    _current->InitializeRuntimeFromDefaults();
    _current->LoadState();
    // Runs last because the owners read from the file decide which relationships need correcting.
    _current->SyncPlayerOwnedSettlementRelationships();
}

void SettlementsData::LoadForWorld(const WorldSettlementLayoutSO* layout) {
    if (!_current) return;
    // Without a layout the list is empty. The reload then builds no states, and SaveStateTo
    // refuses to write, so the world's saved settlements are not replaced by nothing.
    _current->_defaultSettlements =
        layout ? layout->GetSettlementDefinitions() : std::vector<const SettlementDataSO*>{};
    _current->ReloadForActiveWorld();
}

void SettlementsData::ReloadForActiveWorld() {
    InitializeRuntimeFromDefaults();
    LoadState();
    SyncPlayerOwnedSettlementRelationships();
    // Raised after the sync, so handlers see the final states. Pointers they took before the
    // reload refer to the detached states and must be fetched again.
    if (EventBusService::OnSettlementsStateReloaded.HasHandlers()) EventBusService::OnSettlementsStateReloaded.Raise();
}

void SettlementsData::InitializeRuntimeFromDefaults() {
    // Handlers and controllers may still hold the old states (an ownership handler can reload the
    // registry under the raise): they stay alive, detached, for the rest of the run.
    for (auto& old : _runtimeSettlements) _detachedSettlements.push_back(std::move(old));
    // Moving the pointers out left null entries behind, so the vector has to be emptied before it
    // is refilled. The id map holds raw pointers to the old states and is cleared with it.
    _runtimeSettlements.clear();
    _runtimeSettlements.reserve(_defaultSettlements.size());
    _byId.clear();
    // Set even when no definition follows: it says that a build has run, not that there are
    // settlements. SaveStateTo tests for an empty list separately.
    _built = true;
    for (const SettlementDataSO* def : _defaultSettlements) {
        // LoadPackaged keeps a null entry for a definition that did not load.
        if (!def) continue;
        std::string id = def->SettlementId();
        if (IsBlank(id)) {
            Log::Error("Settlement '{}' has no settlement id.", def->assetName);
            continue;
        }
        // The first definition with an id wins; later ones are logged and left out, so the map and
        // the list hold the same settlements.
        if (_byId.count(id)) {
            Log::Error("Duplicate settlement id: {}", id);
            continue;
        }
        auto state = std::make_shared<SettlementState>(CreateInitialState(def));
        // Must come before the move below, which empties the shared pointer. The state itself
        // stays where it is on the heap, so the raw pointer in the map remains good while the list
        // owns it.
        _byId.emplace(state->settlementId, state.get());
        _runtimeSettlements.push_back(std::move(state));
    }
}

SettlementState SettlementsData::CreateInitialState(const SettlementDataSO* def) {
    SettlementState s;
    if (!def) return s;
    s.settlementId = def->SettlementId();
    s.legacySettlementName = def->settlementName;
    s.defaultDisplayName = def->DefaultDisplayName();
    s.ownerType = def->ownerType;
    s.relationshipType = RelationshipType::Neutral;
    s.settlementType = def->settlementType;
    s.baseGarrison = def->GetRuntimeGarrisonCount();
    s.baseIncome = def->GetRuntimeBaseIncome();
    s.mercDailyRefillFraction = def->mercDailyRefillFraction;
    // Both templates start from the same defence seeds but are separate lists, so a save can give
    // the city and the mercenaries different stacks later.
    s.cityDefenseTemplate = BuildRuntimeTemplate(def);
    s.mercRecruitTemplate = BuildRuntimeTemplate(def);
    return s;
}

std::vector<SettlementRuntimeGarrisonStack> SettlementsData::BuildRuntimeTemplate(const SettlementDataSO* def) {
    std::vector<SettlementRuntimeGarrisonStack> out;
    if (!def) return out;
    for (size_t i = 0; i < def->defenseStackSeeds.size(); ++i) {
        const SettlementGarrisonStackSeed& seed = def->defenseStackSeeds[i];
        if (seed.unitCount < 1) continue;
        // The index is the seed's place in the definition, not in the output. With seeds of 0, 12
        // and 8 soldiers the first is skipped, and the 12 is still asked for as seed 1.
        int count = def->GetRuntimeDefenseSeedCount(static_cast<int>(i), seed.unitCount);
        // Checked again because the count used at run time can differ from the seed's own count
        // tested above.
        if (count < 1) continue;
        out.push_back({count, seed.stackUnitClass, seed.tier0Choice, seed.tier1Choice, seed.tier2Choice,
                       seed.tier3Choice});
    }
    // When no seed gave a stack, the plain garrison size becomes one stack of warriors with no
    // tier chosen. A garrison below 1 leaves the template empty.
    if (out.empty() && def->garrison >= 1)
        out.push_back({def->GetRuntimeGarrisonCount(), UnitClass::Warrior, -1, -1, -1, -1});
    return out;
}

std::vector<SettlementRuntimeGarrisonStack> SettlementsData::CloneTemplate(
    const std::vector<SettlementRuntimeGarrisonStack>& source) {
    std::vector<SettlementRuntimeGarrisonStack> out;
    // Used both when writing and when reading a save, so a stack of 0 soldiers neither reaches the
    // file nor comes back from it.
    for (const auto& stack : source)
        if (stack.unitCount >= 1) out.push_back(stack.Clone());
    return out;
}

SettlementRuntimeSave SettlementsData::CreateRuntimeSave(const SettlementState& state) {
    SettlementRuntimeSave save;
    save.defaultDisplayName = state.defaultDisplayName;
    // Stored as a plain number, which lets ApplyRuntimeSave check a saved value before turning it
    // into the enumeration.
    save.settlementType = static_cast<int>(state.settlementType);
    save.baseGarrison = state.baseGarrison;
    save.baseIncome = state.baseIncome;
    save.mercDailyRefillFraction = state.mercDailyRefillFraction;
    save.cityDefenseTemplate = CloneTemplate(state.cityDefenseTemplate);
    save.mercRecruitTemplate = CloneTemplate(state.mercRecruitTemplate);
    return save;
}

void SettlementsData::ApplyRuntimeSave(SettlementState& state, const SettlementRuntimeSave& save) {
    // A blank name or an unknown type keeps what the definition gave. Numbers are brought into
    // range instead: an income of -50 becomes 0 and a refill fraction of 1.5 becomes 1.
    if (!IsBlank(save.defaultDisplayName)) state.defaultDisplayName = Trim(save.defaultDisplayName);
    if (IsDefinedSettlementType(save.settlementType)) state.settlementType = static_cast<SettlementType>(save.settlementType);
    state.baseGarrison = std::max(0, save.baseGarrison);
    state.baseIncome = std::max(0, save.baseIncome);
    state.mercDailyRefillFraction = Mathf::Clamp01(save.mercDailyRefillFraction);
    state.cityDefenseTemplate = CloneTemplate(save.cityDefenseTemplate);
    state.mercRecruitTemplate = CloneTemplate(save.mercRecruitTemplate);
}

std::string SettlementsData::SanitizeCustomName(const std::string& customName) {
    if (IsBlank(customName)) return {};
    std::string s = customName;
    // Line breaks become spaces before trimming, so those at the ends disappear and those inside
    // keep the words apart. A carriage return with a line feed leaves two spaces.
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    s = Trim(s);
    std::string kept = KeepUtf16Units(s, MaxCustomNameLength);
    // A cut can fall right after a space inside the name, so a shortened name is trimmed once
    // more. One that was not shortened is already trimmed.
    return kept.size() < s.size() ? Trim(kept) : s;
}

std::string SettlementsData::GetActiveWorldSaveFile() {
    // Worked out on each call because the path follows the active world, which can change between
    // calls.
    return WorldSaveContext::ActiveWorldRelativePath() + "/" + SaveFileName;
}

void SettlementsData::LoadState() {
    try {
        // Goes first because a migration writes the very file that the next line reads. If either
        // step throws, the states keep the defaults plus whatever had been applied by then.
        TryMigrateLegacySaveIfNeeded();
        TryLoadStateFrom(GetActiveWorldSaveFile(), true);
    } catch (const std::exception& e) {
        Log::Warning("[SettlementsData] Failed to load state: {}", e.what());
    }
}

void SettlementsData::TryMigrateLegacySaveIfNeeded() {
    if (WorldSaveContext::ActiveWorldId() != WorldSaveContext::DefaultWorldId) return;
    LoadedSettlementSave current;
    // A readable file in the default world ends the matter, so the legacy file cannot overwrite
    // newer progress.
    if (TryReadSettlementSave(GetDefaultWorldSaveFile(), current)) return;
    LoadedSettlementSave legacy;
    if (!TryReadSettlementSave(LegacySaveFile, legacy)) return;
    // The states serve as a converter here: the old values are laid over the defaults and written
    // out in the new shape. They are then rebuilt from the definitions, so the load that follows
    // starts clean and reads the migrated file like any other.
    ApplySaveState(legacy);
    SaveStateTo(GetDefaultWorldSaveFile());
    InitializeRuntimeFromDefaults();
    Log::Info("Migrated legacy settlements.json into default world settlement state.");
}

bool SettlementsData::TryLoadStateFrom(const std::string& saveFile, bool saveUpgrade) {
    LoadedSettlementSave save;
    if (!TryReadSettlementSave(saveFile, save)) return false;
    // Opened just before the values are applied, so that it counts the misfits noted by
    // ApplySaveState and the helpers it calls.
    record_detail::MisfitScope misfits;
    ApplySaveState(save);
    // Every load is followed by a save of the states, which drops what did not fit: keep the
    // player's file first.
    if (misfits.Count() > 0) DataService().KeepCopyAside(saveFile, "settlement values that do not fit were left out");
    // Before any world is loaded the file stays in its old shape; the world's load upgrades it.
    if (saveUpgrade && save.shouldUpgradeToV5 && WorldSaveContext::CanWriteActiveWorldFolder()) SaveStateTo(saveFile);
    // True means that the file was read, even if some of its values were left out.
    return true;
}

namespace {
// A dictionary member that is a JSON object; null when it is missing or of another type.
Json ObjectMember(const Json& file, const char* name) {
    auto it = file.find(name);
    // The null result makes ApplySaveState skip that dictionary, so a missing table leaves the
    // states' values alone.
    if (it == file.end() || !it->is_object()) return nullptr;
    return *it;
}

// The file's version, or the shape's default when it has none (or not a whole number).
int VersionOf(const Json& file, int shapeDefault) {
    auto it = file.find("version");
    // A file without a version passes the test of the first shape it is tried against, since each
    // caller gives its own number as the default. With an owner table it is therefore read as
    // version 5.
    if (it == file.end() || !it->is_number_integer()) return shapeDefault;
    return it->get<int>();
}

// The bare shape: every member an integer owner.
bool IsBareOwnerMap(const Json& file) {
    // An empty object passes too and counts as an old file with no owners.
    for (auto it = file.begin(); it != file.end(); ++it)
        if (!it.value().is_number_integer()) return false;
    return true;
}
}  // namespace

bool SettlementsData::TryReadSettlementSave(const std::string& saveFile, LoadedSettlementSave& save) {
    // Starts from an empty record, so nothing from the caller's earlier read can mix with this
    // one.
    save = LoadedSettlementSave{};
    DataLoadStatus status = DataLoadStatus::NoFile;
    std::optional<Json> json = DataService().LoadJson(saveFile, false, &status);
    if (!json || json->is_null()) return false;  // no file; one that does not parse was kept aside
    if (json->is_object()) {
        const Json& file = *json;
        // The shapes are tried from newest to oldest, and the owners are moved out only in a
        // branch that returns. A file marked 4 fails the first test and passes the second; one
        // marked 7 is read as version 5.
        Json owners = ObjectMember(file, "ownerBySettlementId");
        // Version 5: every dictionary, keys are settlement ids.
        if (!owners.is_null() && VersionOf(file, 5) >= 5) {
            save.ownerBySettlementId = std::move(owners);
            save.relationshipBySettlementId = ObjectMember(file, "relationshipBySettlementId");
            save.offerPurchasesBySettlementId = ObjectMember(file, "offerPurchasesBySettlementId");
            save.customNameBySettlementId = ObjectMember(file, "customNameBySettlementId");
            save.runtimeBySettlementId = ObjectMember(file, "runtimeBySettlementId");
            return true;
        }
        // Version 4: no economy yet.
        if (!owners.is_null() && VersionOf(file, 4) >= 4) {
            save.ownerBySettlementId = std::move(owners);
            save.relationshipBySettlementId = ObjectMember(file, "relationshipBySettlementId");
            save.offerPurchasesBySettlementId = ObjectMember(file, "offerPurchasesBySettlementId");
            save.customNameBySettlementId = ObjectMember(file, "customNameBySettlementId");
            // Makes TryLoadStateFrom rewrite the file as version 5. No economy is taken here, so
            // it stays as the definitions give it.
            save.shouldUpgradeToV5 = true;
            return true;
        }
        // Version 3: keys are the numbers of the old settlement names.
        if (!owners.is_null() && VersionOf(file, 3) >= 3) {
            save.ownerBySettlementId = std::move(owners);
            save.relationshipBySettlementId = ObjectMember(file, "relationshipBySettlementId");
            save.offerPurchasesBySettlementId = ObjectMember(file, "offerPurchasesBySettlementId");
            save.keysAreLegacyEnumValues = true;
            save.shouldUpgradeToV5 = true;
            return true;
        }
        // The first shape of all: old settlement number -> owner.
        if (IsBareOwnerMap(file)) {
            // The whole object is the owner table: {"34": 1} gives owner 1 to settlement 34, which
            // resolves to "main.ctr_pinacolada".
            save.ownerBySettlementId = file;
            save.keysAreLegacyEnumValues = true;
            save.shouldUpgradeToV5 = true;
            return true;
        }
    }
    // It parses, but as none of the shapes: keep it for the player before a save replaces it.
    DataService().KeepUnreadableAside(saveFile, std::string("the settlement file is a JSON ") + json->type_name() +
                                                    " of no known shape");
    save = LoadedSettlementSave{};
    return false;
}

bool SettlementsData::TryResolveSavedSettlementId(const std::string& savedKey, bool keyIsLegacyEnumValue,
                                                  std::string& settlementId) {
    settlementId.clear();
    if (IsBlank(savedKey)) return false;
    if (keyIsLegacyEnumValue) {
        std::string trimmed = Trim(savedKey);
        int number = 0;
        auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
        // The number must take up the whole key. "51" is a number but no legacy settlement, so it
        // fails here, while "34x" goes on and is treated as an id.
        if (error == std::errc() && end == trimmed.data() + trimmed.size() && !trimmed.empty())
            return SettlementIds::TryGetLegacySettlementId(number, settlementId);
    }
    // Keys are normalised like ids passed to TryGet, so one that differs in case or outer spaces
    // still finds its settlement.
    settlementId = SettlementIds::Normalize(savedKey);
    return !IsBlank(settlementId);
}

void SettlementsData::ApplySaveState(const LoadedSettlementSave& save) {
    // Shared walk over one table: resolves each key and hands the matching state and value to the
    // callback. Keys that cannot be resolved, or that match no settlement of this registry, are
    // skipped without counting as misfits.
    auto each = [this, &save](const Json& dictionary, auto apply) {
        if (!dictionary.is_object()) return;
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
            std::string id;
            if (!TryResolveSavedSettlementId(it.key(), save.keysAreLegacyEnumValues, id)) continue;
            auto found = _byId.find(id);
            if (found != _byId.end()) apply(*found->second, it.value());
        }
    };
    each(save.runtimeBySettlementId, [](SettlementState& s, const Json& v) {
        if (!v.is_object()) {
            record_detail::NoteMisfit();
            Log::Warning("[SettlementsData] Ignored the saved economy of '{}': it is a JSON {}.", s.settlementId,
                         v.type_name());
            return;
        }
        SettlementRuntimeSave runtime;
        from_json(v, runtime);
        // Must run before the templates are filled in from the state, so that it judges just what
        // the file held.
        NoteRuntimeMisfits(runtime, s.settlementId);
        // A template the save lacks keeps the state's own.
        if (!v.contains("cityDefenseTemplate") || v["cityDefenseTemplate"].is_null())
            runtime.cityDefenseTemplate = s.cityDefenseTemplate;
        // Only a missing or null template falls back to the state's. An empty list in the file is
        // a real value and leaves the settlement without recruits.
        if (!v.contains("mercRecruitTemplate") || v["mercRecruitTemplate"].is_null())
            runtime.mercRecruitTemplate = s.mercRecruitTemplate;
        ApplyRuntimeSave(s, runtime);
    });
    // Owner and relationship numbers outside their enumerations would make a settlement nobody's
    // (or everybody's), so the definition's value stands.
    each(save.ownerBySettlementId, [](SettlementState& s, const Json& v) {
        int owner;
        if (!ReadValue(v, owner, "owner", s.settlementId)) return;
        // Tested as an int before the cast, so a number outside the enumeration never reaches the
        // state.
        if (!Relationships::IsDefinedOwnerType(owner)) {
            record_detail::NoteMisfit();
            Log::Warning("[SettlementsData] Ignored saved owner {} of '{}': not an owner; kept {}.", owner,
                         s.settlementId, Relationships::OwnerTypeName(s.ownerType));
            return;
        }
        s.ownerType = static_cast<OwnerType>(owner);
    });
    each(save.relationshipBySettlementId, [](SettlementState& s, const Json& v) {
        int relationship;
        if (!ReadValue(v, relationship, "relationship", s.settlementId)) return;
        if (!Relationships::IsDefinedRelationshipType(relationship)) {
            record_detail::NoteMisfit();
            Log::Warning("[SettlementsData] Ignored saved relationship {} of '{}': not a relationship; kept {}.",
                         relationship, s.settlementId, Relationships::RelationshipTypeName(s.relationshipType));
            return;
        }
        // For a settlement owned by the player this may not be final: the sync after loading sets
        // it to Player.
        s.relationshipType = static_cast<RelationshipType>(relationship);
    });
    each(save.offerPurchasesBySettlementId, [](SettlementState& s, const Json& v) {
        // The saved counters replace the old ones instead of adding to them. A null entry
        // therefore means no purchases.
        s.purchasesByOfferId.clear();
        if (v.is_null()) return;
        if (!v.is_object()) {
            record_detail::NoteMisfit();
            Log::Warning("[SettlementsData] Ignored the saved offer counters of '{}': they are a JSON {}.",
                         s.settlementId, v.type_name());
            return;
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
            int count;
            // Each counter is judged alone, so one bad value does not cost the settlement its
            // other counters.
            if (ReadValue(it.value(), count, "offer counter", s.settlementId)) s.purchasesByOfferId[it.key()] = count;
        }
    });
    each(save.customNameBySettlementId, [](SettlementState& s, const Json& v) {
        std::string name;
        // The same cleaning as in SetCustomName, so a name edited in the file cannot bring in line
        // breaks or excess length.
        if (ReadValue(v, name, "custom name", s.settlementId)) s.customName = SanitizeCustomName(name);
    });
}

void SettlementsData::SyncPlayerOwnedSettlementRelationships() {
    if (!_built) return;
    // Owner and relationship are loaded from separate tables and can disagree: a settlement saved
    // as owned by the player but Neutral becomes Player here.
    for (auto& state : _runtimeSettlements)
        if (state->ownerType == OwnerType::Player && state->relationshipType != RelationshipType::Player)
            state->relationshipType = RelationshipType::Player;
    // Saves even when nothing was corrected, so each load ends with the file in line with the
    // states.
    SaveState();
}

void SettlementsData::SaveState() const {
    // At the menu before any world is loaded, the active world is a placeholder: its folder stays
    // as the player left it (the world's load saves its states).
    if (!WorldSaveContext::CanWriteActiveWorldFolder()) return;
    SaveStateTo(GetActiveWorldSaveFile());
}

void SettlementsData::SaveStateTo(const std::string& saveFile) const {
    if (!_built) return;
    // States built from no settlement at all (a world whose layout placed none) hold nothing of the
    // player's: written, they would replace the saved settlements with empty tables.
    if (_runtimeSettlements.empty()) {
        // Warns only if there is a file being spared; a new world without settlements stays quiet.
        if (Files::Exists(DataService().GetCombinedPath(saveFile)))
            Log::Warning("[SettlementsData] No settlement is loaded; {} is kept as it is.", saveFile);
        return;
    }
    try {
        SettlementsSaveFileV5 save;
        // The tables start as objects so that one without entries is written as {} and not as
        // null. That matters most for custom names, which many worlds may not have.
        save.ownerBySettlementId = Json::object();
        save.relationshipBySettlementId = Json::object();
        save.offerPurchasesBySettlementId = Json::object();
        save.customNameBySettlementId = Json::object();
        save.runtimeBySettlementId = Json::object();
        for (const auto& state : _runtimeSettlements) {
            const std::string& id = state->settlementId;
            save.ownerBySettlementId[id] = static_cast<int>(state->ownerType);
            save.relationshipBySettlementId[id] = static_cast<int>(state->relationshipType);
            Json offers = Json::object();
            for (const auto& [offer, count] : state->purchasesByOfferId) offers[offer] = count;
            save.offerPurchasesBySettlementId[id] = std::move(offers);
            // Unnamed settlements are left out, and on loading a missing entry keeps the empty
            // name of a new state.
            if (!IsBlank(state->customName)) save.customNameBySettlementId[id] = SanitizeCustomName(state->customName);
            save.runtimeBySettlementId[id] = CreateRuntimeSave(*state);
        }
        DataService().SaveData(saveFile, save, false);
    } catch (const std::exception& e) {
        // A failed write is logged and goes no further: the change stays in memory, and the next
        // save tries again with the full states.
        Log::Error("[SettlementsData] Failed to save state: {}", e.what());
    }
}

bool SettlementsData::TryGet(const std::string& settlementId, SettlementState*& state) const {
    // Cleared first so that the caller gets null on each failing path.
    state = nullptr;
    std::string id = SettlementIds::Normalize(settlementId);
    if (IsBlank(id) || !_built) return false;
    auto it = _byId.find(id);
    if (it == _byId.end()) return false;
    // The pointer is to the live state, which the registry owns. After a reload it still points to
    // a valid object, but a detached one, whose changes are no longer saved, so look the
    // settlement up again instead of keeping it.
    state = it->second;
    return true;
}

SettlementState* SettlementsData::Get(const std::string& settlementId) const {
    SettlementState* state = nullptr;
    // The logging form of TryGet, for ids that are expected to exist. Use TryGet where a missing
    // settlement is a normal outcome.
    if (TryGet(settlementId, state)) return state;
    Log::Error("Settlement not found: {}. Check if this settlement's SO was created and added to the SettlementsData!",
               settlementId);
    return nullptr;
}

std::string SettlementsData::GetDisplayName(const std::string& settlementId) const {
    SettlementState* state = Get(settlementId);
    return state ? state->DisplayName() : "Settlement";
}

int SettlementsData::CountSettlementsOwnedBy(OwnerType ownerType) const {
    int count = 0;
    for (const auto& state : _runtimeSettlements)
        if (state->ownerType == ownerType) ++count;
    return count;
}

int SettlementsData::GetTotalPlayerIncome() const {
    int total = 0;
    // Sums by owner alone: incomes of 120 and 80 for the player and 50 for another owner give 200.
    for (const auto& state : _runtimeSettlements)
        if (state->ownerType == OwnerType::Player) total += state->baseIncome;
    return total;
}

bool SettlementsData::TryGet(SettlementName name, SettlementState*& state) const {
    // None and numbers outside the enumeration give an empty id, which TryGet turns down.
    return TryGet(SettlementIds::GetLegacySettlementId(name), state);
}

SettlementState* SettlementsData::Get(SettlementName name) const {
    return Get(SettlementIds::GetLegacySettlementId(name));
}

// ---- Changes ----

void SettlementsData::ChangeSettlementOwnership(const std::string& settlementId, OwnerType newOwner,
                                                ConquestReason reason, OwnerType actor) {
    SettlementState* state = Get(settlementId);
    if (!state) return;
    // Taken before the change, since the detailed event reports both the old and the new owner.
    OwnerType oldOwner = state->ownerType;
    if (newOwner == OwnerType::Player) {
        // Owner and relationship must both match to stop here. A settlement the player already
        // owns with another relationship is still corrected, saved and announced, with the player
        // as both old and new owner.
        if (state->ownerType == OwnerType::Player && state->relationshipType == RelationshipType::Player) return;
        state->ownerType = OwnerType::Player;
        state->relationshipType = RelationshipType::Player;
    } else {
        if (newOwner == state->ownerType) return;
        // The relationship is re-derived from diplomacy by the strategic layer.
        state->ownerType = newOwner;
    }
    // Saved before the events because a handler may reload the registry, which reads the file
    // again and would otherwise bring back the old owner.
    SaveState();
    if (EventBusService::OnSettlementOwnershipChanged.HasHandlers())
        EventBusService::OnSettlementOwnershipChanged.Raise(state);
    if (EventBusService::OnSettlementOwnershipChangedDetailed.HasHandlers()) {
        // A handler of the first event may have reloaded the registry. The state is still readable
        // then because InitializeRuntimeFromDefaults keeps the old ones alive.
        SettlementOwnershipChange change(state->settlementId, oldOwner, newOwner, reason, actor, state);
        EventBusService::OnSettlementOwnershipChangedDetailed.Raise(change);
    }
}

void SettlementsData::ChangeSettlementOwnership(const std::string& settlementId, OwnerType newOwner) {
    ChangeSettlementOwnership(settlementId, newOwner, ConquestReason::Unknown, OwnerType::None);
}

void SettlementsData::ChangeSettlementOwnership(SettlementName name, OwnerType newOwner) {
    ChangeSettlementOwnership(SettlementIds::GetLegacySettlementId(name), newOwner, ConquestReason::Unknown,
                              OwnerType::None);
}

void SettlementsData::SetCustomName(const std::string& settlementId, const std::string& customName) {
    SettlementState* state = Get(settlementId);
    if (!state) return;
    // A blank name removes the custom one, and DisplayName goes back to the default name.
    state->customName = SanitizeCustomName(customName);
    SaveState();
}

void SettlementsData::DeclareHostilityTowardsFaction(OwnerType faction) {
    // The player's own settlements and those without an owner cannot be declared hostile.
    if (faction == OwnerType::Player || faction == OwnerType::None) return;
    bool changed = false;
    for (auto& state : _runtimeSettlements) {
        if (state->ownerType != faction || state->relationshipType == RelationshipType::Enemy) continue;
        state->relationshipType = RelationshipType::Enemy;
        changed = true;
    }
    // Writes once after the loop, and not at all if the faction's settlements were already
    // enemies.
    if (changed) SaveState();
}

int SettlementsData::GetOfferPurchases(const std::string& settlementId, const std::string& offerId) const {
    if (offerId.empty()) return 0;
    SettlementState* state = Get(settlementId);
    if (!state) return 0;
    // Looks up with find, because the index operator would add a zero counter that the next save
    // would write out.
    auto it = state->purchasesByOfferId.find(offerId);
    return it == state->purchasesByOfferId.end() ? 0 : it->second;
}

int SettlementsData::GetOfferPurchases(SettlementName name, const std::string& offerId) const {
    return GetOfferPurchases(SettlementIds::GetLegacySettlementId(name), offerId);
}

void SettlementsData::IncrementOfferPurchases(const std::string& settlementId, const std::string& offerId,
                                              int amount) {
    if (amount <= 0 || offerId.empty()) return;
    SettlementState* state = Get(settlementId);
    if (!state) return;
    // A missing counter starts at 0, so a first purchase of 3 gives 3. Amounts of 0 or less were
    // refused above, so this call cannot lower a counter.
    state->purchasesByOfferId[offerId] += amount;
    SaveState();
}

void SettlementsData::IncrementOfferPurchases(SettlementName name, const std::string& offerId, int amount) {
    IncrementOfferPurchases(SettlementIds::GetLegacySettlementId(name), offerId, amount);
}

std::shared_ptr<SettlementsData> SettlementsData::LoadPackaged(const std::string& name, std::string* problem) {
    // Gives the failing paths one form: the reason goes to the caller if it asked for one, and the
    // result is null.
    auto fail = [&](std::string why) -> std::shared_ptr<SettlementsData> {
        if (problem) *problem = std::move(why);
        return nullptr;
    };
    std::string path = Assets::PathOf(name, ".json");
    std::optional<std::string> text = Files::ReadText(path);
    if (!text) return fail("the packaged settlement registry \"" + name + "\" is missing (" + path + ")");
    // Parsing is set not to throw; broken text gives a discarded value, which is tested next.
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) return fail("the packaged settlement registry \"" + name + "\" is not valid JSON");
    // For JSON that is not an object the iterator is just a filler. The test below checks the type
    // first, so it is not dereferenced.
    auto list = json.is_object() ? json.find("_defaultSettlements") : json.end();
    if (!json.is_object() || list == json.end() || !list->is_array())
        return fail("the packaged settlement registry \"" + name + "\" has no \"_defaultSettlements\" list");
    auto record = std::make_shared<SettlementsData>();
    bool anyDefinition = false;
    for (const Json& entry : *list) {
        if (!entry.is_string()) {
            Log::Error("SettlementsData: an entry of \"{}\" is a JSON {}, not a definition name; skipped", name,
                       entry.type_name());
            continue;
        }
        const SettlementDataSO* def = SettlementDataSO::Load(entry.get<std::string>());
        anyDefinition = anyDefinition || def;
        // A definition that failed to load is added as null, which building the states skips. One
        // readable definition is enough for the registry to be accepted.
        record->_defaultSettlements.push_back(def);
    }
    // With no settlement at all, installing would write the player's settlements over with nothing.
    if (!anyDefinition)
        return fail("the packaged settlement registry \"" + name + "\" names no readable settlement definition");
    // The record holds definitions but no states yet; SetCurrent copies it and builds them.
    return record;
}

}  // namespace vask::SettlementData
