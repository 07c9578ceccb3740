// The garrison save table and "garrisons.json": loading with the legacy id repair of the default
// world and the copy of the root file from before worlds existed, saving, and the legacy lookups.
#include <cctype>
#include <unordered_map>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"

#include "engine/platform/Strings.h"
#include "campaign/SettlementIds.h"
#include "core/WorldSaveContext.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {
// The legacy table in data order, with a lookup by old id.
struct LegacyIdTable {
    // Kept beside the map because the reverse search, from current id to old id, takes the first
    // match and so needs a fixed order.
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_map<std::string, std::string> byKey;
};

// A missing or misshapen record yields an empty table, with which remapping changes no id and both
// lookups return false.
LegacyIdTable LoadLegacyIdTable() {
    LegacyIdTable table;
    std::optional<Json> json = Assets::LoadJson(GameManager::LegacyGarrisonIdsRecord);
    const Json* ids = nullptr;
    if (json && json->is_object()) {
        auto it = json->find("legacyDefaultWorldGarrisonIds");
        if (it != json->end() && it->is_object()) ids = &*it;
    }
    if (!ids) {
        Log::Warning("[GameManager] The legacy garrison id table \"{}\" is missing or has no "
                     "\"legacyDefaultWorldGarrisonIds\" object; old default-world ids stay as they are.",
                     GameManager::LegacyGarrisonIdsRecord);
        return table;
    }
    for (auto it = ids->begin(); it != ids->end(); ++it) {
        if (!it.value().is_string() || IsBlank(it.key())) continue;
        // The first entry for an old id wins, and the check keeps the list and the map holding the
        // same pairs.
        if (table.byKey.count(it.key())) continue;
        table.entries.emplace_back(it.key(), it.value().get<std::string>());
        table.byKey.emplace(it.key(), it.value().get<std::string>());
    }
    return table;
}

// Loaded on first use and handed out as a mutable reference, so a reload replaces the contents in
// place. Iterators and element references taken before a reload must not be used after it.
LegacyIdTable& LegacyIds() {
    static LegacyIdTable table = LoadLegacyIdTable();
    return table;
}
}  // namespace

const std::vector<std::pair<std::string, std::string>>& GameManager::LegacyDefaultWorldGarrisonIds() {
    return LegacyIds().entries;
}

void GameManager::ReloadLegacyDefaultWorldGarrisonIds() { LegacyIds() = LoadLegacyIdTable(); }

// The path follows the active world at the moment of the call, so the world has to be set before
// loading or saving.
std::string GameManager::GetActiveWorldGarrisonSaveFile() {
    return WorldSaveContext::ActiveWorldRelativePath() + "/" + GarrisonSaveFileName;
}

// Ids that must not enter the save table. The prefix match is case-sensitive and only looks at the
// start: "siege:7" is transient, "old.siege:7" is not.
bool GameManager::IsTransientRuntimeGarrisonId(std::string_view garrisonId) {
    if (garrisonId == TutorialNpcGarrisonId) return true;
    if (garrisonId.empty()) return false;
    return garrisonId.starts_with("siege:") || garrisonId.starts_with("campaign:");
}

// ---- The table ----

std::vector<GarrisonUnitSave>* GameManager::GetGarrisonSaveData(std::string_view garrisonId) {
    // The result points at the units held in garrisonSaves, so edits through it reach the next
    // save. LoadGarrisonData replaces the table, so don't keep the pointer across a load.
    if (garrisonId.empty() || IsTransientRuntimeGarrisonId(garrisonId)) return nullptr;
    GarrisonSave* save = garrisonSaves.Find(garrisonId);
    if (!save || !save->garrisonUnitsSave) return nullptr;
    return &*save->garrisonUnitsSave;
}

void GameManager::SetSaveGarrisonData(const std::string& garrisonId, const GarrisonSave& save) {
    if (garrisonId.empty() || IsTransientRuntimeGarrisonId(garrisonId)) return;
    // The exclusion flag lives on the live garrison, so it blocks the write only while one exists
    // under this id; without one the save is stored.
    if (const Garrison* live = GetGarrison(garrisonId); live && live->excludedFromSaves) return;
    garrisonSaves.Set(garrisonId, save);
}

void GameManager::RemoveTransientGarrisonSaves() { garrisonSaves.Remove(TutorialNpcGarrisonId); }

// ---- The file ----

std::optional<GarrisonSaveTable> GameManager::ReadGarrisonTable(const std::string& path) {
    DataLoadStatus status = DataLoadStatus::NoFile;
    std::optional<Json> json = dataService.LoadJson(path, encryptionEnabled, &status);
    if (!json || json->is_null()) return std::nullopt;  // no file; an unparsable one was kept aside
    if (!json->is_object()) {
        // Valid JSON of the wrong shape: keep it for the player before anything is written over it.
        dataService.KeepUnreadableAside(path, "the garrison table is a JSON " + std::string(json->type_name()) +
                                                  ", not an object");
        return std::nullopt;
    }
    GarrisonSaveTable table;
    // Has to exist before the conversion below, as its count covers the entries that did not fit
    // while it was in scope.
    record_detail::MisfitScope misfits;
    from_json(*json, table);
    // The table is rewritten as the game reads it; a copy keeps what the player had.
    if (misfits.Count() > 0) dataService.KeepCopyAside(path, "garrison entries that do not fit were normalised");
    return table;
}

void GameManager::LoadGarrisonData() {
    std::string folder = WorldSaveContext::ActiveWorldRelativePath();
    try {
        // Runs before the read: when the active world is the default one, the line below must find
        // the file already repaired or migrated.
        TryMigrateLegacyGarrisonDataIfNeeded();
        std::optional<GarrisonSaveTable> loaded = ReadGarrisonTable(GetActiveWorldGarrisonSaveFile());
        // No readable file means an empty table, so entries of a previously loaded world don't
        // linger.
        garrisonSaves = loaded ? std::move(*loaded) : GarrisonSaveTable{};
        RemoveTransientGarrisonSaves();
        Log::Info("Garrison data loaded successfully for world '" + folder + "'.");
    } catch (const std::exception& e) {
        garrisonSaves.Clear();
        Log::Warning("Garrison data couldn't be loaded! {}", e.what());
    }
    // Set after a failed load too: the empty table then counts as the loaded state.
    _garrisonDataLoaded = true;
}

void GameManager::SaveGarrionData() {
    std::string folder = WorldSaveContext::ActiveWorldRelativePath();
    if (dataService.SaveData(GetActiveWorldGarrisonSaveFile(), garrisonSaves, encryptionEnabled))
        Log::Info("Garrison data saved successfully for world '" + folder + "'.");
    else
        Log::Error("Garrisons data couldn't be saved!");
}

// ---- Legacy ids ----

void GameManager::TryMigrateLegacyGarrisonDataIfNeeded() {
    // Works on the default world's file whichever world is active, because the legacy ids belong
    // to that world alone.
    const std::string defaultFile = GetDefaultWorldGarrisonSaveFile();
    if (std::optional<GarrisonSaveTable> current = ReadGarrisonTable(defaultFile)) {
        int count = 0;
        GarrisonSaveTable remapped = RemapLegacyDefaultWorldGarrisonIds(&*current, count);
        // The file is rewritten only if some id was old, so a current file is left untouched on
        // each load.
        if (count > 0) {
            dataService.SaveData(defaultFile, remapped, encryptionEnabled);
            Log::Info("Repaired {} legacy default-world garrison id(s).", count);
        }
        return;
    }
    // Reached only without a readable default file. The root file is not deleted; once the copy
    // exists, the branch above returns first and the root is no longer read.
    std::optional<GarrisonSaveTable> root = ReadGarrisonTable(LegacyGarrisonSaveFile);
    if (!root) return;
    int count = 0;
    GarrisonSaveTable remapped = RemapLegacyDefaultWorldGarrisonIds(&*root, count);
    // Written even when no id was remapped, since the file itself has to come into being.
    dataService.SaveData(defaultFile, remapped, encryptionEnabled);
    Log::Info("Migrated legacy garrisons.json into default world garrison state. Remapped {} legacy settlement "
              "garrison id(s).",
              count);
}

// Suppose the table maps "a1" to "oak.city". A source holding only "a1" comes out with "oak.city";
// one holding both keeps the "oak.city" entry and drops "a1". The count is 1 in both cases.
// Entries with an empty key are dropped, and a null source gives an empty table.
GarrisonSaveTable GameManager::RemapLegacyDefaultWorldGarrisonIds(const GarrisonSaveTable* source, int& remappedCount) {
    remappedCount = 0;
    GarrisonSaveTable result;
    if (!source) return result;
    const auto& byKey = LegacyIds().byKey;
    for (const auto& [key, save] : source->Entries()) {
        if (key.empty()) continue;
        std::string id = key;
        if (auto it = byKey.find(key); it != byKey.end()) {
            id = it->second;
            // Counted before the twin check, so that a dropped twin also makes the caller write
            // the cleaned file.
            ++remappedCount;
            // The entry under the current id wins over its old twin.
            if (source->Contains(id)) continue;
        }
        result.Add(id, save);  // the first entry for an id wins
    }
    return result;
}

// The output is filled even when the result is false; it then holds the source's entries under
// their own ids.
bool GameManager::TryRemapLegacyDefaultWorldGarrisonIds(const GarrisonSaveTable* source, GarrisonSaveTable& remapped,
                                                        int& remappedCount) {
    remapped = RemapLegacyDefaultWorldGarrisonIds(source, remappedCount);
    return remappedCount > 0;
}

bool GameManager::TryGetDefaultSettlementIdFromLegacyGarrisonId(const std::string& legacyGarrisonId,
                                                                std::string& settlementId) {
    settlementId.clear();
    if (IsBlank(legacyGarrisonId)) return false;
    const auto& byKey = LegacyIds().byKey;
    auto it = byKey.find(legacyGarrisonId);
    if (it == byKey.end()) return false;
    std::string id = it->second;
    // Both suffixes are five characters long, so "oak.city" and "oak.merc" each become "oak". An
    // id with neither suffix is returned whole.
    if (id.ends_with(".city")) id.resize(id.size() - 5);
    else if (id.ends_with(".merc")) id.resize(id.size() - 5);
    if (IsBlank(id)) return false;
    settlementId = std::move(id);
    return true;
}

// The reverse direction, for city garrisons only: a ".merc" value can't equal the text built here.
// If several old ids lead to the same city, the first in table order is returned. The output is
// empty whenever the result is false.
bool GameManager::TryGetLegacyDefaultWorldCityGarrisonId(const std::string& settlementId,
                                                         std::string& legacyGarrisonId) {
    legacyGarrisonId.clear();
    std::string normalized = SettlementData::SettlementIds::Normalize(settlementId);
    if (IsBlank(normalized)) return false;
    std::string city = normalized + ".city";
    for (const auto& [key, value] : LegacyIds().entries) {
        if (value == city) {
            legacyGarrisonId = key;
            return true;
        }
    }
    return false;
}

}  // namespace vask
