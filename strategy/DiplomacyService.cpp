// The strategic layer's static service. Faction relations arrive with the strategic layer's own
// record; until then no faction is at war, in truce or allied with the player.
#include "strategy/DiplomacyService.h"

#include "core/EventBusService.h"

namespace vask {

void DiplomacyService::Initialize() {
    EventBusService::OnDayEnd.Remove(&DiplomacyService::HandleDayEnd);
    EventBusService::OnSettlementOwnershipChangedDetailed.Remove(&DiplomacyService::HandleOwnershipChanged);
    EventBusService::BattleEnd.Remove(&DiplomacyService::HandleBattleEnd);
    EventBusService::PlayerChooseToRetreatFromBattle.Remove(&DiplomacyService::HandleRetreat);
    EventBusService::OnDayEnd.Add(&DiplomacyService::HandleDayEnd);
    EventBusService::OnSettlementOwnershipChangedDetailed.Add(&DiplomacyService::HandleOwnershipChanged);
    EventBusService::BattleEnd.Add(&DiplomacyService::HandleBattleEnd);
    EventBusService::PlayerChooseToRetreatFromBattle.Add(&DiplomacyService::HandleRetreat);
}

void DiplomacyService::Save() {
    if (!_recordLoaded) return;
}

void DiplomacyService::ReloadForActiveWorld() {}
void DiplomacyService::ClearActiveWorldCache() { _recordLoaded = false; }
void DiplomacyService::CleanupTransientBattleGarrisons() {}

bool DiplomacyService::CanPlayerStartBattleAgainst(const std::string& /*enemyGarrisonId*/, std::string& blockReason) {
    blockReason.clear();
    return true;
}

bool DiplomacyService::TryDeclarePlayerWarForGarrison(const std::string& /*enemyGarrisonId*/,
                                                      const std::string& /*reason*/) {
    return false;
}

void DiplomacyService::SyncVisualRelationshipCache() {
    // Without a faction record there is nothing to derive relationships from; the saved ones stay.
    if (!_recordLoaded) return;
}

void DiplomacyService::HandleDayEnd() {}
void DiplomacyService::HandleBattleEnd(const BattleResult& /*result*/) {}
void DiplomacyService::HandleRetreat() {}
void DiplomacyService::HandleOwnershipChanged(const SettlementOwnershipChange& /*change*/) {}

}  // namespace vask
