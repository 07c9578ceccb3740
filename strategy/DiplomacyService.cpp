// The strategic record of the active world: loading, repairing, reconciling and saving it, relations
// and pairs, custom faction names, stable ranges, snapshots and the relationship cache.
#include "strategy/DiplomacyService.h"

#include <algorithm>
#include <set>

#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementIds.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"
#include "engine/platform/Strings.h"
#include "engine/scene/GameObject.h"
#include "map/MapManager.h"
#include "strategy/ActiveFactionSource.h"
#include "strategy/StrategicPowerCalculator.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::RelationshipType;
using SettlementData::SettlementIds;
using SettlementData::SettlementsData;

namespace {
constexpr const char* MissingBalanceWarning =
    "[Diplomacy] Missing balance asset at Resources/diplomacy/DefaultDiplomacyBalance. Using built-in defaults.";

// A number of the owner enumeration, None included: a lookup of a settlement without owner makes a
// pair with None, which the record keeps.
bool IsKnownOwner(OwnerType owner) { return Relationships::IsDefinedOwnerType(static_cast<int>(owner)); }
// The number is tested because a relation read from a file can hold any int. A state added beyond
// 3 would be reset to Peace on every load until this range is widened.
bool IsKnownRelation(DiplomacyRelationState relation) {
    int n = static_cast<int>(relation);
    return n >= 0 && n <= 3;
}

// A custom name as it is stored: blank gives "", else trimmed and cut without splitting a character.
std::string SanitizeFactionName(const std::string& name) {
    // Trimming comes first so that leading blanks do not use up the permitted units, and again
    // after the cut, which can end right behind a space inside the name.
    if (IsBlank(name)) return {};
    return Trim(KeepUtf16Units(TrimView(name), DiplomacyService::MaxCustomNameUnits));
}

// Brings a record read from a file back within what the game writes: what names no owner goes,
// relations and counters outside their ranges are reset. True when anything was changed; each kind
// of change is logged once.
bool RepairLoadedRecord(DiplomacySaveFile& save, const std::string& path) {
    std::vector<std::string> repairs;
    if (save.currentDay < 0) {
        save.currentDay = 0;
        repairs.push_back("a negative day");
    }
    size_t before = save.activeFactions.size();
    // None counts as a defined owner and passes this test; ReconcileActiveFactions takes it out of
    // the list later.
    std::erase_if(save.activeFactions,
                  [](int f) { return !Relationships::IsDefinedOwnerType(f); });
    if (save.activeFactions.size() != before) repairs.push_back("faction numbers that name no faction");

    before = save.pairs.size();
    bool pairValues = false;
    std::vector<DiplomacyPairSave> pairs;
    for (DiplomacyPairSave pair : save.pairs) {
        // A pair with an unknown owner, or with the same faction on both sides, is skipped. The
        // size comparison after the loop notices the loss, so no flag is needed here.
        if (!IsKnownOwner(pair.factionA) || !IsKnownOwner(pair.factionB) || pair.factionA == pair.factionB) continue;
        // GetOrCreatePair searches with the lower number first, so a reversed pair would never be
        // found and a fresh one would be made beside it. The captures are swapped too, so each
        // count stays with its faction: factions 5 and 2 with captures 3 and 1 become 2 and 5 with
        // 1 and 3.
        if (pair.factionA > pair.factionB) {
            std::swap(pair.factionA, pair.factionB);
            std::swap(pair.capturesByA, pair.capturesByB);
            pairValues = true;
        }
        // An unknown relation falls back to Peace, and its truce days are cleared with it because
        // they belonged to a state that can no longer be told.
        if (!IsKnownRelation(pair.relation)) {
            pair.relation = DiplomacyRelationState::Peace;
            pair.truceDaysRemaining = 0;
            pairValues = true;
        }
        // The loop goes over pointers so that one check covers all four counters. Only negative
        // values are reset; there is no upper limit.
        for (int* counter : {&pair.truceDaysRemaining, &pair.capturesByA, &pair.capturesByB, &pair.warsDeclared}) {
            if (*counter < 0) {
                *counter = 0;
                pairValues = true;
            }
        }
        pairs.push_back(pair);
    }
    if (pairs.size() != before) repairs.push_back("pairs of no two owners");
    if (pairValues) repairs.push_back("pair values out of range");
    save.pairs = std::move(pairs);

    before = save.factions.size();
    std::erase_if(save.factions, [](const FactionRuntimeSave& f) { return !IsKnownOwner(f.faction); });
    if (save.factions.size() != before) repairs.push_back("decision days of no owner");

    bool names = false;
    std::vector<FactionNameSave> kept;
    for (FactionNameSave entry : save.factionNames) {
        std::string clean = SanitizeFactionName(entry.customName);
        // The search covers only names already kept, so the first usable name of a faction wins,
        // and a blank one ahead of it does not block it.
        bool duplicate = std::any_of(kept.begin(), kept.end(),
                                     [&](const FactionNameSave& k) { return k.faction == entry.faction; });
        if (!IsKnownOwner(entry.faction) || clean.empty() || duplicate) {
            names = true;
            continue;
        }
        // This comparison must come before the move below, which takes the cleaned text away. A
        // name that only needed trimming is kept, but still counts as a repair.
        if (clean != entry.customName) names = true;
        entry.customName = std::move(clean);
        kept.push_back(std::move(entry));
    }
    if (names) repairs.push_back("custom names out of shape");
    save.factionNames = std::move(kept);

    before = save.activeCampaigns.size();
    std::erase_if(save.activeCampaigns, [](const CampaignArmySave& c) { return !IsKnownOwner(c.owner); });
    bool targets = false;
    // An army whose owner is unknown is removed, but an unknown target owner only becomes None, so
    // the army itself stays on its way.
    for (CampaignArmySave& campaign : save.activeCampaigns) {
        if (!Relationships::IsDefinedOwnerType(static_cast<int>(campaign.targetOwnerAtLaunch))) {
            campaign.targetOwnerAtLaunch = OwnerType::None;
            targets = true;
        }
    }
    if (save.activeCampaigns.size() != before || targets) repairs.push_back("campaigns of no owner");
    before = save.activeSieges.size();
    std::erase_if(save.activeSieges, [](const SiegeSave& s) { return !IsKnownOwner(s.attackerOwner); });
    if (save.activeSieges.size() != before) repairs.push_back("sieges of no owner");

    for (const std::string& repair : repairs)
        Log::Warning("[Diplomacy] {} held {}; they were brought back into range.", path, repair);
    // The result makes EnsureLoaded keep a copy of the file as it was and then save the repaired
    // record.
    return !repairs.empty();
}
}  // namespace

JsonDataService& DiplomacyService::DataService() {
    // The store is created on first use and shared by every caller for the rest of the run.
    static JsonDataService service;
    return service;
}

// ---- Balance ----

const DiplomacyBalanceSO& DiplomacyService::Balance() {
    // The pointer is cached, built-in defaults included, so after a failed load the asset is not
    // looked for again until ResetForTests clears it. The defaults are static because the pointer
    // outlives this call.
    if (!_balance) _balance = DiplomacyBalanceSO::Load();
    if (!_balance) {
        static const DiplomacyBalanceSO defaults;
        _balance = &defaults;
        if (!_loggedMissingBalance) {
            _loggedMissingBalance = true;
            Log::Warning(std::string_view(MissingBalanceWarning));
        }
    }
    return *_balance;
}

// ---- Lifecycle ----

void DiplomacyService::Initialize() {
    // Loading is left out while there is no settlement registry or no loaded world. Nothing is
    // lost by that, as the queries call EnsureLoaded themselves.
    RegisterEvents();
    if (SettlementsData::Current() && WorldSwitchStatus::Current() && WorldSwitchStatus::HasLoadedWorld())
        EnsureLoaded();
}

void DiplomacyService::RegisterEvents() {
    // The handlers are taken off before they are added again, so a repeated Initialize leaves one
    // of each. Otherwise a single day end would be handled twice.
    if (_eventsRegistered) {
        EventBusService::OnDayEnd.Remove(&DiplomacyService::HandleDayEnd);
        EventBusService::OnSettlementOwnershipChangedDetailed.Remove(&DiplomacyService::OnSettlementOwnershipChanged);
        EventBusService::BattleEnd.Remove(&DiplomacyService::OnBattleEnd);
        EventBusService::PlayerChooseToRetreatFromBattle.Remove(&DiplomacyService::OnPlayerRetreatedFromBattle);
    }
    EventBusService::OnDayEnd.Add(&DiplomacyService::HandleDayEnd);
    EventBusService::OnSettlementOwnershipChangedDetailed.Add(&DiplomacyService::OnSettlementOwnershipChanged);
    EventBusService::BattleEnd.Add(&DiplomacyService::OnBattleEnd);
    EventBusService::PlayerChooseToRetreatFromBattle.Add(&DiplomacyService::OnPlayerRetreatedFromBattle);
    _eventsRegistered = true;
}

void DiplomacyService::EnsureLoaded() {
    const std::string worldId = GetActiveWorldId();
    // This early return makes it cheap to call from every query. When the active world's id
    // differs from the loaded one, the record is read anew and replaces the one in memory without
    // saving it, so changes must be saved when they are made.
    if (_save && _loadedWorldId == worldId) return;
    _loadedWorldId = worldId;
    const std::string relativePath = GetActiveSaveRelativePath();

    DataLoadStatus status = DataLoadStatus::NoFile;
    // The scope has to exist before LoadData runs, since it counts the misfits noted while the
    // file is being read.
    record_detail::MisfitScope misfits;
    std::optional<DiplomacySaveFile> loaded = DataService().LoadData<DiplomacySaveFile>(relativePath, false, &status);
    // The store keeps a copy of a file whose values did not all fit; one copy per load is enough.
    bool copyKept = status == DataLoadStatus::Loaded && misfits.Count() > 0;
    bool saveNow = false;
    // With a current version of 1, a file of version 0 is discarded, version 1 passes both
    // branches untouched, and version 2 is read and then saved as 1.
    if (loaded && loaded->version <= 0) {
        // A discarded record is saved over at once; what the player had stays in a kept copy.
        if (!copyKept)
            DataService().KeepCopyAside(relativePath, "version " + std::to_string(loaded->version) + " is not read");
        Log::Warning("[Diplomacy] {} has version {}; a new record replaces it.", relativePath, loaded->version);
        loaded.reset();
        saveNow = true;
    } else if (loaded && loaded->version > DiplomacySaveFile::CurrentVersion) {
        // Written by a newer game: read as far as this one understands it, and kept as it was
        // before the next save stamps it with this game's version.
        if (!copyKept)
            DataService().KeepCopyAside(relativePath, "version " + std::to_string(loaded->version) + " is newer");
        Log::Warning("[Diplomacy] {} has version {}; it is read as version {}.", relativePath, loaded->version,
                     DiplomacySaveFile::CurrentVersion);
        copyKept = true;
        saveNow = true;
    }
    // This also runs on a record from a newer version, for which copyKept is already true, so a
    // single load does not leave two copies.
    if (loaded && RepairLoadedRecord(*loaded, relativePath)) {
        if (!copyKept) DataService().KeepCopyAside(relativePath, "values out of range were brought back into it");
        saveNow = true;
    }
    // Reached with no record when nothing could be loaded or when an old version was discarded
    // above; both start from an empty record.
    if (!loaded) {
        loaded.emplace();
        loaded->version = DiplomacySaveFile::CurrentVersion;
        loaded->worldId = worldId;
    }
    // The record and the world id must both be in place before reconciling.
    // ReconcileActiveFactions calls GetOrCreatePair, which calls EnsureLoaded again, and only the
    // early return at the top stops that from loading a second time.
    _save = std::move(loaded);
    _save->worldId = worldId;

    bool changed = ReconcileActiveFactions();
    // The check for the file gives a new world its save even when reconciling changed nothing.
    // Reconciling stands on its own line above, so it runs whatever the other conditions are.
    if (changed || saveNow || !Files::Exists(GetActiveSaveAbsolutePath())) Save();
}

// The handlers are told last, so that whoever reads a snapshot in response already sees the new
// world's record and relations.
void DiplomacyService::ReloadForActiveWorld() {
    _save.reset();
    _loadedWorldId.clear();
    EnsureLoaded();
    SyncVisualRelationshipCache();
    NotifyCampaignArmiesChanged();
    NotifySiegesChanged();
}

// Battle garrisons are torn down first, while the record is still in memory. Nothing is saved
// here, and the next query loads the record of whichever world is active by then.
void DiplomacyService::ClearActiveWorldCache() {
    CleanupTransientBattleGarrisons();
    _save.reset();
    _loadedWorldId.clear();
    NotifyCampaignArmiesChanged();
    NotifySiegesChanged();
}

void DiplomacyService::Save() {
    // The path and the id come from the world active now, so the record in memory has to be that
    // world's. Callers make sure of it by going through EnsureLoaded first.
    if (!_save) return;
    _save->version = DiplomacySaveFile::CurrentVersion;
    _save->worldId = GetActiveWorldId();
    DataService().SaveData(GetActiveSaveRelativePath(), *_save, false);
}

bool DiplomacyService::ReconcileActiveFactions() {
    if (!_save) return false;
    DiplomacySaveFile& save = *_save;
    bool changed = false;
    // Factions found now are joined with those stored earlier, and none but None is dropped, so a
    // faction that lost its last settlement keeps its relations. The set makes the numbers
    // distinct and ascending.
    std::set<int> factions;
    for (OwnerType faction : ActiveFactionSource::GetActiveFactions())
        if (faction != OwnerType::None) factions.insert(static_cast<int>(faction));
    for (int stored : save.activeFactions) {
        if (stored == static_cast<int>(OwnerType::None)) {
            changed = true;
            continue;
        }
        factions.insert(stored);
    }
    std::vector<int> listed(factions.begin(), factions.end());
    std::vector<int> stored = save.activeFactions;
    std::sort(stored.begin(), stored.end());
    // Duplicates show up as a difference: a stored 1, 1, 3 against a listed 1, 3 replaces the
    // list.
    if (stored != listed) {
        save.activeFactions = listed;
        changed = true;
    }
    for (int number : listed) {
        auto faction = static_cast<OwnerType>(number);
        bool known = std::any_of(save.factions.begin(), save.factions.end(),
                                 [&](const FactionRuntimeSave& f) { return f.faction == faction; });
        if (known) continue;
        FactionRuntimeSave entry;
        entry.faction = faction;
        const std::string key = std::string(Relationships::OwnerTypeName(faction)) + ":decision";
        // The first decision falls 1 to 4 days ahead, so that factions need not all decide on the
        // same day: on day 10 it is one of the days 11 to 14. The sum is made in a wider type and
        // brought back into int by Saturate, so a huge day does not overflow.
        entry.nextDecisionDay = StrategicPowerCalculator::Saturate(static_cast<long long>(save.currentDay) +
                                                                   StableRange(key, 0, 3) + 1);
        save.factions.push_back(entry);
        changed = true;
    }
    for (size_t i = 0; i < listed.size(); ++i) {
        // Starting behind i visits each unordered pair once and never a faction with itself: four
        // factions give six pairs.
        for (size_t j = i + 1; j < listed.size(); ++j) {
            bool created = false;
            GetOrCreatePair(static_cast<OwnerType>(listed[i]), static_cast<OwnerType>(listed[j]), created);
            changed |= created;
        }
    }
    return changed;
}

// ---- Relations ----

DiplomacyRelationState DiplomacyService::GetRelation(OwnerType a, OwnerType b) {
    EnsureLoaded();
    // A faction counts as its own ally, and no pair is stored for it. For two different factions a
    // first lookup adds a pair at Peace in memory, without saving.
    if (a == b) return DiplomacyRelationState::Alliance;
    bool created = false;
    return GetOrCreatePair(a, b, created).relation;
}

// The reference points into the vector of pairs. It must not be held across another call that may
// add a pair or load a world, because either can move or replace the elements.
DiplomacyPairSave& DiplomacyService::GetOrCreatePair(OwnerType a, OwnerType b, bool& created) {
    EnsureLoaded();
    created = false;
    // Both orders of the arguments lead to the same entry, which is what keeps one record per
    // pair.
    OwnerType low = std::min(a, b), high = std::max(a, b);
    for (DiplomacyPairSave& pair : _save->pairs)
        if (pair.factionA == low && pair.factionB == high) return pair;
    DiplomacyPairSave pair;
    pair.factionA = low;
    pair.factionB = high;
    _save->pairs.push_back(pair);
    created = true;
    return _save->pairs.back();
}

std::vector<OwnerType> DiplomacyService::GetActiveFactions() {
    EnsureLoaded();
    std::vector<OwnerType> factions;
    for (int number : _save->activeFactions)
        if (number != static_cast<int>(OwnerType::None)) factions.push_back(static_cast<OwnerType>(number));
    return factions;
}

// ---- Custom names ----

std::string DiplomacyService::GetCustomFactionName(OwnerType faction) {
    if (faction == OwnerType::None) return {};
    EnsureLoaded();
    for (const FactionNameSave& entry : _save->factionNames)
        if (entry.faction == faction) return IsBlank(entry.customName) ? std::string() : Trim(entry.customName);
    return {};
}

std::string DiplomacyService::SetCustomFactionName(OwnerType faction, const std::string& customName) {
    if (faction == OwnerType::None) return {};
    EnsureLoaded();
    // The name is cleaned before it is compared, so " Reds " set over a stored "Reds" counts as
    // unchanged and writes no file. The caller gets the stored form back, not its own input.
    const std::string name = SanitizeFactionName(customName);
    std::vector<FactionNameSave>& names = _save->factionNames;
    auto entry = std::find_if(names.begin(), names.end(), [&](const FactionNameSave& e) { return e.faction == faction; });
    if (!name.empty()) {
        if (entry != names.end() && entry->customName == name) return name;
        if (entry != names.end()) entry->customName = name;
        else names.push_back(FactionNameSave{faction, name});
        Save();
        return name;
    }
    // A blank name removes the custom one. The file is written only if there was an entry to
    // remove.
    if (entry != names.end()) {
        names.erase(entry);
        Save();
    }
    return {};
}

// ---- Campaigns and sieges ----

std::vector<CampaignArmySave> DiplomacyService::GetActiveCampaignsSnapshot() {
    // Callers receive copies, so they can keep or change them while the armies in the record move
    // on.
    EnsureLoaded();
    std::vector<CampaignArmySave> copies;
    copies.reserve(_save->activeCampaigns.size());
    for (const CampaignArmySave& campaign : _save->activeCampaigns) copies.push_back(CloneCampaign(campaign));
    return copies;
}

std::vector<SiegeSave> DiplomacyService::GetActiveSiegesSnapshot() {
    EnsureLoaded();
    std::vector<SiegeSave> copies;
    copies.reserve(_save->activeSieges.size());
    for (const SiegeSave& siege : _save->activeSieges) copies.push_back(CloneSiege(siege));
    return copies;
}

int DiplomacyService::GetActiveStrategicArmyCount(OwnerType faction) {
    EnsureLoaded();
    auto campaigns = std::count_if(_save->activeCampaigns.begin(), _save->activeCampaigns.end(),
                                   [&](const CampaignArmySave& c) { return c.owner == faction; });
    auto sieges = std::count_if(_save->activeSieges.begin(), _save->activeSieges.end(),
                                [&](const SiegeSave& s) { return s.attackerOwner == faction; });
    // An army counts both on the march and while it besieges, so starting a siege does not free a
    // place by itself.
    return static_cast<int>(campaigns + sieges);
}

CampaignArmySave DiplomacyService::CloneCampaign(const CampaignArmySave& source) {
    CampaignArmySave copy = source;
    copy.roster = CloneRoster(source.roster);
    // The missing count is filled in on the copy alone; the stored campaign keeps its zero.
    if (copy.attackerUnitCount <= 0) copy.attackerUnitCount = StrategicPowerCalculator::CalculateUnitCountFromSave(copy.roster);
    return copy;
}

SiegeSave DiplomacyService::CloneSiege(const SiegeSave& source) {
    SiegeSave copy = source;
    copy.attackerRoster = CloneRoster(source.attackerRoster);
    if (copy.attackerUnitCount <= 0)
        copy.attackerUnitCount = StrategicPowerCalculator::CalculateUnitCountFromSave(copy.attackerRoster);
    return copy;
}

std::vector<GarrisonUnitSave> DiplomacyService::CloneRoster(const std::vector<GarrisonUnitSave>& source) {
    std::vector<GarrisonUnitSave> copy;
    copy.reserve(source.size());
    for (const GarrisonUnitSave& stack : source) copy.push_back(stack.Clone());
    return copy;
}

int DiplomacyService::CalculateActiveArmyUpkeep(OwnerType faction) {
    EnsureLoaded();
    // Upkeep is worked out from the rosters on each call, for marching and besieging armies alike.
    // The sum is kept in a wider type, then limited to what an int holds and to no less than zero.
    long long total = 0;
    for (const CampaignArmySave& campaign : _save->activeCampaigns)
        if (campaign.owner == faction) total += StrategicPowerCalculator::CalculateCoinUpkeepFromSave(campaign.roster);
    for (const SiegeSave& siege : _save->activeSieges)
        if (siege.attackerOwner == faction)
            total += StrategicPowerCalculator::CalculateCoinUpkeepFromSave(siege.attackerRoster);
    return std::max(0, StrategicPowerCalculator::Saturate(total));
}

void DiplomacyService::NotifyCampaignArmiesChanged() {
    if (OnCampaignArmiesChanged.HasHandlers()) OnCampaignArmiesChanged.Raise();
}

void DiplomacyService::NotifySiegesChanged() {
    if (OnSiegesChanged.HasHandlers()) OnSiegesChanged.Raise();
}

// ---- Settlements ----

SettlementController* DiplomacyService::FindSettlementController(const std::string& settlementId) {
    MapManager* map = SingletonService::TryGet<MapManager>();
    // An empty id is refused up front, as it would otherwise match a controller that has no id
    // yet. The pointer returned does not keep the controller alive.
    if (!map || settlementId.empty()) return nullptr;
    for (const Ref<SettlementController>& settlement : map->RegisteredSettlements())
        if (SettlementController* controller = settlement.get(); controller && controller->SettlementId() == settlementId)
            return controller;
    return nullptr;
}

int DiplomacyService::GetSettlementDefenderPower(const SettlementData::SettlementState* state) {
    if (!state) return 0;
    // A settlement present on the map is judged by its live garrison. One without a controller is
    // judged by the defence template and base garrison in its saved state.
    if (SettlementController* controller = FindSettlementController(state->settlementId))
        return StrategicPowerCalculator::CalculateBattlePower(controller->CityGarrison());
    return StrategicPowerCalculator::CalculateBattlePower(
        StrategicPowerCalculator::FromRuntimeTemplate(state->cityDefenseTemplate, state->baseGarrison));
}

RelationshipType DiplomacyService::ToRelationshipType(DiplomacyRelationState relation) {
    switch (relation) {
        case DiplomacyRelationState::War: return RelationshipType::Enemy;
        case DiplomacyRelationState::Alliance: return RelationshipType::Ally;
        // Every state other than War and Alliance ends up here, so a truce looks the same as peace
        // on the map.
        default: return RelationshipType::Neutral;
    }
}

void DiplomacyService::SyncVisualRelationshipCache() {
    SettlementsData* registry = SettlementsData::Current();
    if (!registry) return;
    bool changed = false;
    for (const auto& state : registry->DebugGetRuntimeSettlements()) {
        if (!state) continue;
        // The player's own settlements are handled apart, because GetRelation would answer
        // Alliance for the player with itself and they would be shown as allied.
        RelationshipType wanted = state->ownerType == OwnerType::Player
                                      ? RelationshipType::Player
                                      : ToRelationshipType(GetRelation(OwnerType::Player, state->ownerType));
        if (state->relationshipType == wanted) continue;
        state->relationshipType = wanted;
        changed = true;
    }
    // Saving and redrawing wait until the loop is done and happen once, and only if some
    // settlement really changed.
    if (!changed) return;
    registry->SaveState();
    if (MapManager* map = SingletonService::TryGet<MapManager>()) map->RefreshAllSettlementVisuals();
}

// ---- Stable ranges and paths ----

int DiplomacyService::StableRange(const std::string& key, int minInclusive, int maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // The same world and key give the same number in every run. The span is taken in a wider type
    // because the full int range has more values than an int can count. For 0 to 3 the span is 4,
    // and a hash of 10 gives 2; the remainder stays in range for hashes of zero or more.
    long long span = static_cast<long long>(maxInclusive) - minInclusive + 1;
    int hash = SettlementIds::StableHash(GetActiveWorldId() + ":" + key);
    return static_cast<int>(minInclusive + hash % span);
}

std::string DiplomacyService::GetActiveWorldId() {
    std::string id = SettlementIds::Normalize(WorldSaveContext::ActiveWorldId());
    // An id that is empty after normalizing falls back to the default world, so the comparison in
    // EnsureLoaded and the hash keys have a name to work with.
    return id.empty() ? WorldSaveContext::DefaultWorldId : id;
}

std::string DiplomacyService::GetActiveSaveRelativePath() {
    std::string folder = WorldSaveContext::ActiveWorldRelativePath();
    // Without a folder from the world context the path is built from the id: a world "north" is
    // saved under "worlds/north/".
    if (IsBlank(folder)) folder = "worlds/" + GetActiveWorldId();
    return folder + "/" + SaveFileName;
}

std::string DiplomacyService::GetActiveSaveAbsolutePath() {
    return DataService().GetCombinedPath(GetActiveSaveRelativePath());
}

// ---- Battles ----

void DiplomacyService::CleanupTransientBattleGarrisons() {
    // Copies of the keys: each teardown drops its entries from the live tables.
    std::vector<std::string> keys;
    for (const auto& [garrisonId, campaignId] : CampaignBattleByGarrisonId) keys.push_back(garrisonId);
    // Objects without a battle entry are added too. The contains check keeps a garrison that
    // stands in both tables from being torn down twice.
    for (const auto& [garrisonId, object] : CampaignBattleObjectsByGarrisonId)
        if (!CampaignBattleByGarrisonId.contains(garrisonId)) keys.push_back(garrisonId);
    for (const std::string& key : keys) CleanupCampaignBattleGarrison(key, false);
    keys.clear();
    for (const auto& [garrisonId, siegeId] : SiegeBattleByGarrisonId) keys.push_back(garrisonId);
    for (const auto& [garrisonId, object] : SiegeBattleObjectsByGarrisonId)
        if (!SiegeBattleByGarrisonId.contains(garrisonId)) keys.push_back(garrisonId);
    for (const std::string& key : keys) CleanupSiegeBattleGarrison(key);
}

// ---- Tests ----

void DiplomacyService::ResetForTests() {
    // The handlers are removed whatever the flag says. Clearing the flag alone would make the next
    // RegisterEvents skip its removal and add a second set.
    EventBusService::OnDayEnd.Remove(&DiplomacyService::HandleDayEnd);
    EventBusService::OnSettlementOwnershipChangedDetailed.Remove(&DiplomacyService::OnSettlementOwnershipChanged);
    EventBusService::BattleEnd.Remove(&DiplomacyService::OnBattleEnd);
    EventBusService::PlayerChooseToRetreatFromBattle.Remove(&DiplomacyService::OnPlayerRetreatedFromBattle);
    _balance = nullptr;
    _save.reset();
    _loadedWorldId.clear();
    _eventsRegistered = false;
    _isHandlingOwnershipChange = false;
    _loggedMissingBalance = false;
    // The battle tables are only emptied here; the teardown functions that
    // CleanupTransientBattleGarrisons calls do not run.
    SiegeBattleByGarrisonId.clear();
    CampaignBattleByGarrisonId.clear();
    SiegeBattleObjectsByGarrisonId.clear();
    CampaignBattleObjectsByGarrisonId.clear();
    OnCampaignArmiesChanged.Clear();
    OnSiegesChanged.Clear();
}

}  // namespace vask
