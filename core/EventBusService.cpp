// The event bus instance and the reset of its handler lists.
#include "core/EventBusService.h"

namespace vask {

// Replaces the held instance and empties the class-wide handler lists. The events are static
// members, so a second Initialize frees the earlier instance and leaves existing subscriptions in
// place; a full reset takes ClearAllHandlers.
void EventBusService::Initialize() { _current = std::make_unique<EventBusService>(); }

// The list is kept by hand and matches the 32 events of the header one for one. A newly declared
// event needs its own Clear here, or its handlers outlive the reset.
void EventBusService::ClearAllHandlers() {
    GameLoaded.Clear();
    OnCameraSizeChanged.Clear();
    OnForcedUI.Clear();
    OnRestockTimePassed.Clear();
    RequestRewardedAd.Clear();
    RewardedAdSuccess.Clear();
    OnBalanceChanged.Clear();
    OnPurchaseDenied.Clear();
    OnDayEnd.Clear();
    OnDiplomacyRelationChanged.Clear();
    OnDiplomacyWarDeclared.Clear();
    OnDiplomacyPeaceMade.Clear();
    OnDiplomacyAllianceChanged.Clear();
    OnDiplomacyTruceExpired.Clear();
    OnUnitSelected.Clear();
    OnPlayerArmyCountChanged.Clear();
    PlayerStartedMoving.Clear();
    OnPlayerEngagementStarted.Clear();
    OnSettlementsStateReloaded.Clear();
    OnSettlementOwnershipChanged.Clear();
    OnSettlementOwnershipChangedDetailed.Clear();
    OnWorldCompleted.Clear();
    OnCityMarketOpened.Clear();
    OnSettlementInteractionOpened.Clear();
    OnSettlementAttackChosen.Clear();
    OnMarketUnitBought.Clear();
    OnMarketUnitSelected.Clear();
    PlayerChooseToStartBattle.Clear();
    PlayerChooseToRetreatFromBattle.Clear();
    OnPlayerPlacedUnit.Clear();
    OnBattleStarted.Clear();
    BattleEnd.Clear();
}

}  // namespace vask
