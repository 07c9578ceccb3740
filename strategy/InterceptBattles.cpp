// Intercept and relief battles: the player fights a marching campaign or a siege through a
// transient battle garrison built from the army's saved roster, and the result is written back.
#include <string>
#include <vector>

#include "battle/BattleFlow.h"
#include "campaign/BattleResult.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/PersistentId.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "strategy/CampaignArmyService.h"
#include "strategy/DiplomacyService.h"
#include "strategy/StrategicPowerCalculator.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::OwnerTypeName;
using SettlementData::SettlementsData;
using SettlementData::SettlementState;
using CampaignArmyService = DiplomacyService::CampaignArmyService;
using SiegeService = DiplomacyService::SiegeService;

namespace {

// The object that carries one transient battle garrison, placed at `at`, its garrison registered.
GameObject* CreateTransientBattleGarrison(const std::string& name, const std::string& garrisonId, Vector3 at,
                                          const std::vector<GarrisonUnitPtr>& stacks, GameManager& manager) {
    // Builds the garrison fully before handing it over: the id goes on both the PersistentId and
    // the Garrison, then the stacks, and registration comes last, so the manager receives a
    // garrison that already has its id and units.
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(at);
    go->AddComponent<PersistentId>()->SetRuntimeCustomId(garrisonId);
    Garrison* garrison = go->AddComponent<Garrison>();
    garrison->SetRuntimeId(garrisonId);
    garrison->SetAmbientUnitsNoSave(&stacks);
    manager.RegisterGarrison(garrison);
    return go;
}

// The battle flow refuses a start while busy or without soldiers to deploy; the start then fails
// silently and the caller logs.
bool BattleFlowCanStart() {
    BattleFlow* flow = BattleFlow::Current();
    if (flow && flow->IsBattleFlowBusy()) return false;
    // Without a battle flow the campaign manager answers instead and is dereferenced untested, so
    // callers must have checked that GameManager::Current() is set. Both start methods do so first
    // in the same condition.
    return flow ? flow->PlayerArmyHasCombatUnitsForBattle() : GameManager::Current()->PlayerArmyHasUnitsForBattle();
}

Garrison* RegisteredGarrison(const std::string& garrisonId) {
    GameManager* manager = GameManager::Current();
    // Null once the garrison is unregistered or the manager is gone. The roster sync takes null as
    // nothing to write back, so this has to be called before the cleanup.
    return manager ? manager->GetGarrison(garrisonId) : nullptr;
}

bool TryGetSettlementObjectPosition(const std::string& settlementId, Vector3& position) {
    SettlementController* settlement = DiplomacyService::FindSettlementController(settlementId);
    // On failure `position` is left untouched, so the caller's starting value, the origin, stays
    // in force.
    if (!settlement) return false;
    position = settlement->transform().position();
    return true;
}

}  // namespace

// ---- The intercept rule ----

bool DiplomacyService::CanPlayerInterceptCampaign(const std::string& campaignId) {
    // The record has to be loaded before the campaign is looked up. This form drops the reason and
    // only answers yes or no.
    EnsureLoaded();
    std::string ignored;
    return CanPlayerInterceptCampaign(FindCampaign(campaignId), ignored);
}

bool DiplomacyService::CanPlayerInterceptCampaign(const CampaignArmySave* campaign, std::string& blockReason) {
    // The reason is cleared first and set by the first test that fails, so it is empty exactly
    // when the result is true. The null test must lead, since the later ones read the campaign.
    blockReason.clear();
    if (!campaign) {
        blockReason = "campaign not found";
        return false;
    }
    if (campaign->owner == OwnerType::Player || campaign->owner == OwnerType::None) {
        blockReason = "invalid attacker " + std::string(OwnerTypeName(campaign->owner));
        return false;
    }
    // Ownership is tested twice: at launch here, and as it stands now further down. A settlement
    // the player gained after the army set out fails this test; one the player has lost since
    // fails the later one.
    if (campaign->targetOwnerAtLaunch != OwnerType::Player) {
        blockReason = "campaign " + campaign->campaignId + " was not launched against a player settlement";
        return false;
    }
    SettlementsData* registry = SettlementsData::Current();
    SettlementState* target = nullptr;
    if (!registry || !registry->TryGet(campaign->targetSettlementId, target) || !target) {
        blockReason = "target settlement " + campaign->targetSettlementId + " is missing";
        return false;
    }
    if (target->ownerType != OwnerType::Player) {
        blockReason = "target settlement " + campaign->targetSettlementId + " is no longer player-owned";
        return false;
    }
    if (GetRelation(OwnerType::Player, campaign->owner) != DiplomacyRelationState::War) {
        blockReason = "player is not at war with " + std::string(OwnerTypeName(campaign->owner));
        return false;
    }
    // Counts the saved stacks without resolving their classes, so a roster made up only of unknown
    // classes passes here. The start method therefore tests again after the conversion to live
    // stacks.
    if (StrategicPowerCalculator::CalculateUnitCountFromSave(campaign->roster) <= 0) {
        blockReason = "campaign " + campaign->campaignId + " has no units";
        return false;
    }
    return true;
}

// ---- Starting a battle ----

bool DiplomacyService::TryStartCampaignInterceptBattle(const std::string& campaignId) {
    EnsureLoaded();
    const CampaignArmySave* campaign = FindCampaign(campaignId);
    std::string reason;
    if (!CanPlayerInterceptCampaign(campaign, reason)) {
        if (!reason.empty()) Log::Warning("[Diplomacy] Campaign intercept blocked: {}", reason);
        return false;
    }
    GameManager* manager = GameManager::Current();
    // All refusals come before anything is created, so a start that fails leaves no object,
    // registration or map entry behind.
    if (!manager || !BattleFlowCanStart()) return false;
    const std::vector<GarrisonUnitPtr> stacks = StrategicPowerCalculator::FromSave(campaign->roster);
    if (stacks.empty()) return false;

    // Copies: the campaign record may move once objects are made and events run.
    const std::string id = campaign->campaignId;
    const std::string targetId = campaign->targetSettlementId;
    const std::string garrisonId = CampaignBattleGarrisonId(id);
    // Clears what an earlier attempt under the same garrison id may have left. Nothing is synced
    // back, because the stacks for this battle were already built from the saved roster and an old
    // garrison must not overwrite it.
    CleanupCampaignBattleGarrison(garrisonId, false);

    Vector3 at{0, 0, 0};
    // The battle takes place where the player's party stands. Without a party it falls back to the
    // target settlement, and without that to the origin.
    if (Component* party = manager->playerController.get())
        at = party->transform().position();
    else
        TryGetSettlementObjectPosition(targetId, at);
    GameObject* go = CreateTransientBattleGarrison("Campaign Intercept Battle - " + id, garrisonId, at, stacks, *manager);
    // Both entries must exist before the panel opens: OnBattleEnd and the retreat find the
    // campaign only through the garrison id, and the cleanup finds the object to destroy the same
    // way.
    CampaignBattleByGarrisonId[garrisonId] = id;
    CampaignBattleObjectsByGarrisonId[garrisonId] = go;

    // The panel's own gates pass once the checks above did, so a start counts from the request.
    manager->PopUpBattlePanel(garrisonId);
    Log::Info("[Diplomacy] Started campaign intercept battle for {} using transient garrison {}.", id, garrisonId);
    return true;
}

bool DiplomacyService::TryStartSiegeReliefBattle(const std::string& siegeId) {
    EnsureLoaded();
    // Follows the same order as the campaign intercept: look up, refuse, copy the ids, clear
    // leftovers, create, enter in the maps, open the panel. The siege pointer is not used after
    // the ids are copied.
    const SiegeSave* siege = SiegeService::FindSiege(MutableLoadedRecord(), siegeId);
    if (!siege) return false;
    GameManager* manager = GameManager::Current();
    if (!manager || !BattleFlowCanStart()) return false;
    const std::vector<GarrisonUnitPtr> stacks = StrategicPowerCalculator::FromSave(siege->attackerRoster);
    if (stacks.empty()) return false;

    const std::string id = siege->siegeId;
    const std::string targetId = siege->targetSettlementId;
    const std::string garrisonId = SiegeBattleGarrisonId(id);
    CleanupSiegeBattleGarrison(garrisonId);

    Vector3 at{0, 0, 0};
    // A relief battle is placed at the besieged settlement and not at the party. The result is
    // ignored because a missing settlement leaves the origin in `at`.
    TryGetSettlementObjectPosition(targetId, at);
    GameObject* go = CreateTransientBattleGarrison("Siege Relief Battle - " + id, garrisonId, at, stacks, *manager);
    SiegeBattleByGarrisonId[garrisonId] = id;
    SiegeBattleObjectsByGarrisonId[garrisonId] = go;

    manager->PopUpBattlePanel(garrisonId);
    Log::Info("[Diplomacy] Started siege relief battle for {} using transient garrison {}.", id, garrisonId);
    return true;
}

// ---- Outcomes ----

void DiplomacyService::OnBattleEnd(const BattleResult& result) {
    const std::string enemyId = result.EnemyGarrisonId;
    if (enemyId.empty()) return;
    // The enemy garrison id tells which kind of battle ended. An id in neither map belongs to a
    // battle that was not started here, and the method then returns without saving.
    if (auto campaign = CampaignBattleByGarrisonId.find(enemyId); campaign != CampaignBattleByGarrisonId.end()) {
        // Copied out of the map, because the cleanup below erases the entry it comes from.
        const std::string campaignId = campaign->second;
        EnsureLoaded();
        // The result is resolved before the cleanup, since the survivors are read from the
        // garrison while it is still registered. The cleanup then gets false, as the roster has
        // already been written back.
        CampaignArmyService::ResolveInterceptBattle(MutableLoadedRecord(), campaignId, &result, RegisteredGarrison(enemyId));
        CleanupCampaignBattleGarrison(enemyId, false);
    } else if (auto siege = SiegeBattleByGarrisonId.find(enemyId); siege != SiegeBattleByGarrisonId.end()) {
        const std::string siegeId = siege->second;
        EnsureLoaded();
        // Any outcome other than defeat or victory leaves the siege as it was; only the transient
        // garrison goes.
        if (result.outcome == BattleOutcome::Defeat)
            SiegeService::ResolveSiegeAsPlayerDefeat(MutableLoadedRecord(), siegeId);
        else if (result.outcome == BattleOutcome::Victory)
            SiegeService::ResolveSiegeAsPlayerVictory(MutableLoadedRecord(), siegeId);
        CleanupSiegeBattleGarrison(enemyId);
    } else {
        return;
    }
    // One save covers the resolved result and comes after the cleanup; the resolving methods do
    // not call Save themselves.
    Save();
}

void CampaignArmyService::ResolveInterceptBattle(DiplomacySaveFile* save, const std::string& campaignId,
                                                 const BattleResult* result, const Garrison* transientGarrison) {
    if (!save || !result || campaignId.empty()) return;
    const CampaignArmySave* campaign = FindCampaign(campaignId);
    if (!campaign) return;
    // A victory removes the whole campaign, whatever stacks the garrison still holds. Every other
    // outcome keeps the army marching with its survivors.
    if (result->outcome == BattleOutcome::Victory) {
        // `campaign` must not be used after the removal, which is why the log line takes the id
        // from the parameter.
        RemoveCampaign(save, *campaign);
        NotifyCampaignArmiesChanged();
        Log::Info("[Diplomacy] Campaign intercepted and destroyed by player: {}.", campaignId);
        return;
    }
    SyncCampaignRosterFromTransientGarrison(save, campaignId, transientGarrison);
    Log::Info("[Diplomacy] Campaign intercept failed; campaign continues: {}.", campaignId);
}

void CampaignArmyService::SyncCampaignRosterFromTransientGarrison(DiplomacySaveFile* save, const std::string& campaignId,
                                                                  const Garrison* transientGarrison) {
    // Without a garrison to read, the campaign keeps its saved roster unchanged instead of being
    // taken for wiped out.
    if (!save || !transientGarrison || campaignId.empty()) return;
    CampaignArmySave* campaign = FindCampaign(campaignId);
    if (!campaign) return;
    const std::vector<GarrisonUnitPtr> stacks = transientGarrison->GetGarrisonUnits();
    const int count = StrategicPowerCalculator::CalculateUnitCount(stacks);
    // An army without units is removed at once, so no empty campaign marches on.
    if (count <= 0) {
        RemoveCampaign(save, *campaign);
        NotifyCampaignArmiesChanged();
        Log::Info("[Diplomacy] Campaign removed after losing all units: {}.", campaignId);
        return;
    }
    // Roster, count and power are replaced together from the same stacks, so they cannot disagree.
    // An army of 10 units priced at 50 each that keeps 6 is stored with count 6 and power 300.
    campaign->roster = StrategicPowerCalculator::ToSave(stacks);
    campaign->attackerUnitCount = count;
    campaign->attackerPower = StrategicPowerCalculator::CalculateBattlePower(stacks);
    NotifyCampaignArmiesChanged();
}

bool SiegeService::ResolveSiegeAsPlayerVictory(DiplomacySaveFile* save, const std::string& siegeId) {
    const SiegeSave* siege = FindSiege(save, siegeId);
    if (!siege) return false;
    // Copied before the removal, because `siege` points into the saved list and the log still
    // needs the settlement. Ownership is not touched here: relief only lifts the siege.
    const std::string targetId = siege->targetSettlementId;
    RemoveSiege(save, siegeId);
    NotifySiegesChanged();
    Log::Info("[Diplomacy] Siege relieved by player victory: {}.", targetId);
    return true;
}

bool SiegeService::ResolveSiegeAsPlayerDefeat(DiplomacySaveFile* save, const std::string& siegeId) {
    // A siege that is already gone gives false and changes nothing, so resolving the same battle
    // twice has no second effect.
    const SiegeSave* siege = FindSiege(save, siegeId);
    if (!siege) return false;
    // A copy: the capture removes the siege from the list it points into.
    const SiegeSave copy = CloneSiege(*siege);
    CaptureBySiege(save, copy, ConquestReason::AiSiegeBattleDefeat);
    return true;
}

// ---- Declined battles and teardown ----

void DiplomacyService::OnPlayerRetreatedFromBattle() {
    // With no battle of either kind open, the retreat concerns some other fight, and neither a
    // save nor a notification is due.
    if (CampaignBattleByGarrisonId.empty() && SiegeBattleByGarrisonId.empty()) return;
    // The ids are collected first because each cleanup erases from the map, which would invalidate
    // the iterator of a loop running over it.
    std::vector<std::string> keys;
    for (const auto& [garrisonId, campaignId] : CampaignBattleByGarrisonId) keys.push_back(garrisonId);
    // Passing true writes the campaign's remaining stacks back, so losses taken before the retreat
    // last. Sieges have no such step and keep their saved attacker roster.
    for (const std::string& key : keys) CleanupCampaignBattleGarrison(key, true);
    keys.clear();
    for (const auto& [garrisonId, siegeId] : SiegeBattleByGarrisonId) keys.push_back(garrisonId);
    for (const std::string& key : keys) CleanupSiegeBattleGarrison(key);
    Save();
    NotifyCampaignArmiesChanged();
}

void DiplomacyService::CleanupCampaignBattleGarrison(const std::string& garrisonId, bool syncBackToCampaign) {
    // An id without entries is fine: the lookups find nothing and the erases do nothing, which
    // lets the start method call this before every battle.
    if (garrisonId.empty()) return;
    if (syncBackToCampaign)
        if (auto entry = CampaignBattleByGarrisonId.find(garrisonId); entry != CampaignBattleByGarrisonId.end()) {
            const std::string campaignId = entry->second;
            CampaignArmyService::SyncCampaignRosterFromTransientGarrison(MutableLoadedRecord(), campaignId,
                                                                         RegisteredGarrison(garrisonId));
        }
    // Has to follow the sync above, which finds the garrison through its registration.
    if (GameManager* manager = GameManager::Current()) manager->UnregisterGarrison(garrisonId);
    if (auto object = CampaignBattleObjectsByGarrisonId.find(garrisonId); object != CampaignBattleObjectsByGarrisonId.end())
        if (GameObject* go = object->second.get()) Object::Destroy(go);
    // `garrisonId` must not refer to a key inside these maps: the first erase would destroy the
    // string before the second one reads it. Callers pass their own copies.
    CampaignBattleByGarrisonId.erase(garrisonId);
    CampaignBattleObjectsByGarrisonId.erase(garrisonId);
}

void DiplomacyService::CleanupSiegeBattleGarrison(const std::string& garrisonId) {
    if (garrisonId.empty()) return;
    if (GameManager* manager = GameManager::Current()) manager->UnregisterGarrison(garrisonId);
    // The handle is tested as well as the entry, since the object may already be gone while its
    // entry remains.
    if (auto object = SiegeBattleObjectsByGarrisonId.find(garrisonId); object != SiegeBattleObjectsByGarrisonId.end())
        if (GameObject* go = object->second.get()) Object::Destroy(go);
    SiegeBattleByGarrisonId.erase(garrisonId);
    SiegeBattleObjectsByGarrisonId.erase(garrisonId);
}

}  // namespace vask
