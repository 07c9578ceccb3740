// The strategic layer's static service. It owns the active world's strategic record ("diplomacy.json"
// in the world's folder): one relation per unordered pair of factions, the faction AI's decision
// days, the player's custom faction names, and the campaign armies and sieges under way. Every public
// operation that reads or changes the record loads the active world's record first (EnsureLoaded);
// Save writes only a record already held, to the world active at the call.
//
// Not built yet: war, peace, alliances and truces (every pair stays at Peace, so the battle checks
// always allow a fight and never declare war), the day-end tick, the ownership handler, and the
// intercept and relief battles. Nothing fills the campaign and siege lists or the transient battle
// garrison tables yet.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "campaign/OwnerType.h"
#include "campaign/SettlementState.h"
#include "core/Event.h"
#include "core/JsonDataService.h"
#include "engine/scene/Object.h"
#include "strategy/DiplomacyBalanceSO.h"
#include "strategy/DiplomacySaveFile.h"

namespace vask {

struct BattleResult;
struct SettlementOwnershipChange;
class GameObject;
class SettlementController;

class DiplomacyService {
public:
    using OwnerType = Relationships::OwnerType;

    static constexpr const char* SaveFileName = "diplomacy.json";
    static constexpr int MaxCustomNameUnits = 32;  // UTF-16 code units

    // Every value but None.
    static bool IsValidFaction(OwnerType faction) { return faction != OwnerType::None; }

    // The balance in use: the packaged record, else built-in defaults (with one warning per run).
    static const DiplomacyBalanceSO& Balance();
    static bool AlliancesEnabled() { return Balance().AlliancesEnabled(); }

    // Registers the four bus handlers, each once however often it is called; loads the record only
    // when a settlement registry is installed and the world switch reports a loaded world.
    static void Initialize();
    // Makes the held record that of the active world: read from its file (a fresh one when there is
    // none or it cannot be used), reconciled with the map's factions, and saved at once when the
    // reconcile changed it or no file existed.
    static void EnsureLoaded();
    // Forgets the record, loads the active world's, resyncs the settlements' relationship cache and
    // raises both list events. The world switch calls it once the new world's settlements exist.
    static void ReloadForActiveWorld();
    // Tears down the transient battle garrisons and forgets the record without saving; raises both
    // list events. The file is not touched.
    static void ClearActiveWorldCache();
    // Writes the held record (version 1, the active world's id) to the active world's file.
    static void Save();
    // Adds the map's factions and every missing decision day and pair; true when anything changed.
    // Factions are never removed.
    static bool ReconcileActiveFactions();

    // Alliance for a faction with itself (no pair made); otherwise the pair's relation, a missing
    // pair being added at Peace (saved with the next save).
    static DiplomacyRelationState GetRelation(OwnerType a, OwnerType b);
    // The pair of the two (in either order), appended at Peace with zero counters when missing.
    // The reference holds until the next pair is added.
    static DiplomacyPairSave& GetOrCreatePair(OwnerType a, OwnerType b, bool& created);
    // The record's factions in stored (ascending) order, the player included.
    static std::vector<OwnerType> GetActiveFactions();

    // The trimmed custom name; "" when there is none or for None.
    static std::string GetCustomFactionName(OwnerType faction);
    // Stores, replaces or (for a blank name) removes the name, trimmed and cut to 32 UTF-16 code
    // units without splitting a character; saves when it changed. The name now in force, or "".
    static std::string SetCustomFactionName(OwnerType faction, const std::string& customName);

    // Deep copies of the campaigns and sieges in list order.
    static std::vector<CampaignArmySave> GetActiveCampaignsSnapshot();
    static std::vector<SiegeSave> GetActiveSiegesSnapshot();
    // The faction's campaigns plus the sieges it leads.
    static int GetActiveStrategicArmyCount(OwnerType faction);

    // A number in [minInclusive, maxInclusive] that depends only on the active world's id and the
    // key; minInclusive when the range is empty or a single value.
    static int StableRange(const std::string& key, int minInclusive, int maxInclusive);

    // Raise the list events when anyone is subscribed.
    static void NotifyCampaignArmiesChanged();
    static void NotifySiegesChanged();
    static inline Event<> OnCampaignArmiesChanged;
    static inline Event<> OnSiegesChanged;

    // The normalised active world id ("default" when empty), its record's path relative to the
    // data folder, and that path in the data folder.
    static std::string GetActiveWorldId();
    static std::string GetActiveSaveRelativePath();
    static std::string GetActiveSaveAbsolutePath();

    // The map's live settlement whose id is exactly this; null without a map or for an empty id.
    static SettlementController* FindSettlementController(const std::string& settlementId);
    // The coin upkeep of the faction's marching and besieging rosters, at least 0.
    static int CalculateActiveArmyUpkeep(OwnerType faction);
    // The power of the settlement's live city garrison, else of what its defence template seeds.
    static int GetSettlementDefenderPower(const SettlementData::SettlementState* state);

    // Deep copies; a copy's unit count is recounted from its roster when the stored one is 0 or less.
    static CampaignArmySave CloneCampaign(const CampaignArmySave& source);
    static SiegeSave CloneSiege(const SiegeSave& source);
    static std::vector<GarrisonUnitSave> CloneRoster(const std::vector<GarrisonUnitSave>& source);

    // Sets each settlement's relationship to the player from diplomacy (Player for the player's
    // own); saves the settlement file and refreshes the map's looks only when one changed.
    static void SyncVisualRelationshipCache();
    static Relationships::RelationshipType ToRelationshipType(DiplomacyRelationState relation);

    // Whether the player may attack the garrison; every pair is at Peace for now, so always true
    // with an empty reason. Changes nothing.
    static bool CanPlayerStartBattleAgainst(const std::string& enemyGarrisonId, std::string& blockReason);
    // Meant to declare the player's war on the garrison's faction from Peace; always false for now.
    static bool TryDeclarePlayerWarForGarrison(const std::string& enemyGarrisonId, const std::string& reason);

    // Unregisters every transient interception ("campaign:" + id) and relief ("siege:" + id) battle
    // garrison, destroys its object and drops its entries, without writing survivors back.
    static void CleanupTransientBattleGarrisons();
    // The transient battle garrisons by garrison id: their campaign or siege, and their objects.
    static inline std::map<std::string, std::string, std::less<>> SiegeBattleByGarrisonId;
    static inline std::map<std::string, std::string, std::less<>> CampaignBattleByGarrisonId;
    static inline std::map<std::string, Ref<GameObject>, std::less<>> SiegeBattleObjectsByGarrisonId;
    static inline std::map<std::string, Ref<GameObject>, std::less<>> CampaignBattleObjectsByGarrisonId;

    // The record in memory, or null while none is loaded (does not load).
    static const DiplomacySaveFile* LoadedRecord() { return _save ? &*_save : nullptr; }
    static DiplomacySaveFile* MutableLoadedRecord() { return _save ? &*_save : nullptr; }
    // Back to the start of a run: no record, no handlers' flag, the balance unresolved (tests).
    static void ResetForTests();

private:
    static void RegisterEvents();
    static void HandleDayEnd();
    static void HandleBattleEnd(const BattleResult& result);
    static void HandleRetreat();
    static void HandleOwnershipChanged(const SettlementOwnershipChange& change);

    static JsonDataService& DataService();

    static inline const DiplomacyBalanceSO* _balance = nullptr;
    static inline std::optional<DiplomacySaveFile> _save;
    static inline std::string _loadedWorldId;
    static inline bool _eventsRegistered = false;
    static inline bool _isHandlingOwnershipChange = false;
    static inline bool _loggedMissingBalance = false;
};

}  // namespace vask
