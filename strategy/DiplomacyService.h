// The strategic layer's static service. It owns the active world's strategic record ("diplomacy.json"
// in the world's folder): one relation per unordered pair of factions, the faction AI's decision
// days, the player's custom faction names, and the campaign armies and sieges under way. Every public
// operation that reads or changes the record loads the active world's record first (EnsureLoaded);
// Save writes only a record already held, to the world active at the call.
//
// Relations change through DeclareWar, MakePeace, CreateAlliance and BreakAlliance, each saved at
// once, mirrored into the settlements' relationship cache and announced on the bus. At every day end
// the record's day advances, truces run down, sieges and campaigns tick (CampaignArmyService.h) and
// the faction AI decides (FactionAiService.h).
//
// The player fights a campaign or siege through a transient battle garrison ("campaign:" or "siege:"
// + the army's id), built from the saved roster and torn down when its battle ends or is declined
// (InterceptBattles.cpp).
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
class Garrison;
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

    // ---- Diplomatic actions (each loads the record; None or a faction twice is refused quietly) ----
    // Peace to War: saves, resyncs the cache, raises the war events and logs; a pair in Alliance or
    // Truce is refused with a warning, one already at War quietly.
    static bool DeclareWar(OwnerType attacker, OwnerType defender, const std::string& reason);
    // War to Truce of the balance's length, ending the pair's campaigns and sieges; charges nothing.
    static bool MakePeace(OwnerType a, OwnerType b);
    // Only while the balance enables alliances; from any relation.
    static bool CreateAlliance(OwnerType a, OwnerType b);
    // Alliance to Peace; false without a message for any other relation.
    static bool BreakAlliance(OwnerType a, OwnerType b);
    // The coins the player pays for peace: base plus a modifier per capture by either side, capped.
    static int GetPeacePrice(OwnerType a, OwnerType b);
    // Both real factions, different, and at War.
    static bool CanAttack(OwnerType attacker, OwnerType defender);

    // The faction of a live garrison: its settlement's owner, else its roaming squad's origin. False
    // (and None) for an empty or unregistered id and for garrisons with neither (the player's army,
    // transient battle garrisons).
    static bool TryGetFactionForGarrison(const std::string& garrisonId, OwnerType& faction);
    // Whether the player may attack the garrison: refused with a reason during a truce or against an
    // ally; a garrison whose faction cannot be told is never refused. Changes nothing.
    static bool CanPlayerStartBattleAgainst(const std::string& enemyGarrisonId, std::string& blockReason);
    // Declares the player's war on the garrison's computer faction, only from Peace; true when it did.
    static bool TryDeclarePlayerWarForGarrison(const std::string& enemyGarrisonId, const std::string& reason);

    // Removes the campaigns and sieges fought between the two (by the target's current owner), tears
    // down their transient battle garrisons and logs each; raises the list events; does not save.
    static void CancelActiveConflictBetween(OwnerType a, OwnerType b, const std::string& reason);
    // The owner of the settlement in the registry; None without a registry or such a settlement.
    static OwnerType ResolveSettlementOwner(const std::string& settlementId);
    // The target's current owner, else its owner at launch.
    static OwnerType ResolveCampaignTargetOwner(const CampaignArmySave* campaign);
    // Raises the general event, then the specific one, each only when it has handlers; the specific
    // event's handlers are those it held before the general event ran.
    static void EmitRelationChange(OwnerType factionA, OwnerType factionB, DiplomacyRelationState oldRelation,
                                   DiplomacyRelationState newRelation, const std::string& reason,
                                   Event<const DiplomacyRelationChange&>& specificEvent);
    // One day off every truce; a truce that reaches 0 becomes Peace. Neither saves nor resyncs.
    static void TickTruces();

    // ---- Intercept and relief battles ----
    // The intercept rule for the loaded record's campaign (loaded first when needed).
    static bool CanPlayerInterceptCampaign(const std::string& campaignId);
    // The intercept rule: false with the first failing check's reason; the reason starts empty.
    static bool CanPlayerInterceptCampaign(const CampaignArmySave* campaign, std::string& blockReason);
    // True once the transient garrison is registered and the start panel was asked to open.
    static bool TryStartCampaignInterceptBattle(const std::string& campaignId);
    // Any listed siege can be relieved; otherwise as the intercept.
    static bool TryStartSiegeReliefBattle(const std::string& siegeId);
    // Bus handlers: apply an intercept's or relief's outcome, or undo a declined one; both save.
    static void OnBattleEnd(const BattleResult& result);
    static void OnPlayerRetreatedFromBattle();
    // One transient battle garrison by its garrison id: unregistered, its object destroyed and its
    // entries dropped; a campaign's may first write its stacks back. Nothing for an empty id.
    static void CleanupCampaignBattleGarrison(const std::string& garrisonId, bool syncBackToCampaign);
    static void CleanupSiegeBattleGarrison(const std::string& garrisonId);
    static std::string CampaignBattleGarrisonId(const std::string& campaignId) { return "campaign:" + campaignId; }
    static std::string SiegeBattleGarrisonId(const std::string& siegeId) { return "siege:" + siegeId; }

    // ---- Campaigns (CampaignArmyService.h) and the faction AI (FactionAiService.h) ----
    class CampaignArmyService;
    class SiegeService;
    class FactionAiService;
    // Resolves a campaign's arrival now (its marker reached the target); saves when one was resolved.
    static bool TryResolveCampaignArrival(const std::string& campaignId);
    // The first campaign with the id in the loaded record; null for an empty id or without a record.
    static CampaignArmySave* FindCampaign(const std::string& campaignId);
    // The faction's settlement whose city garrison is strongest (the earlier on equal power).
    static bool TrySelectSourceSettlement(OwnerType faction, SettlementController*& source);
    // A campaign army sized by two days of the faction's net income, in the source garrison's mix,
    // topped up with level-one Warriors to the minimum; empty when the faction cannot afford one.
    static std::vector<GarrisonUnitPtr> BuildStrategicArmyRoster(OwnerType faction, const Garrison* sourceGarrison);
    // Adds `count` to the first Warrior stack without upgrades, else appends one.
    static void AddLevelOneWarriorFiller(std::vector<GarrisonUnitPtr>& roster, int count);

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
    // Tunes the strategic layer with this balance in place of the packaged one (tests).
    static void SetBalanceForTests(const DiplomacyBalanceSO* balance) { _balance = balance; }

private:
    static void RegisterEvents();
    static void HandleDayEnd();
    // Counts a capture at war, cancels the campaigns the change made pointless, saves and resyncs; a
    // change raised while it runs is not handled again.
    static void OnSettlementOwnershipChanged(const SettlementOwnershipChange& change);

    static JsonDataService& DataService();

    static inline const DiplomacyBalanceSO* _balance = nullptr;
    static inline std::optional<DiplomacySaveFile> _save;
    static inline std::string _loadedWorldId;
    static inline bool _eventsRegistered = false;
    static inline bool _isHandlingOwnershipChange = false;
    static inline bool _loggedMissingBalance = false;
};

}  // namespace vask
