// The game's event bus: 32 class-wide events through which the subsystems tell each other what
// happened. Whoever owns a change raises its event synchronously, after checking HasHandlers();
// handlers run in the order they subscribed (see core/Event.h for the list rules).
//
// Payload types live with their subsystems; this header only names them, so a raiser or handler
// includes the payload's own header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Event.h"
#include "core/IService.h"
#include "core/ui/PopupType.h"

namespace vask {

enum class AdReason : int;  // economy/AdReason.h
struct DiplomacyRelationChange;  // strategy/DiplomacyRelationChange.h
struct GarrisonUnit;             // campaign
namespace SettlementData {
struct SettlementState;  // campaign/SettlementState.h
}
struct SettlementOwnershipChange;  // campaign
class SettlementController;      // campaign
struct BattleResult;             // campaign/BattleResult.h

class EventBusService : public IService {
public:
    // Makes the one instance (nothing reads it; the events are class-wide).
    static void Initialize();
    static EventBusService* Current() { return _current.get(); }
    // Drops every handler of every event (tests; a run never needs it).
    static void ClearAllHandlers();

    // In declaration order.
    static inline Event<> GameLoaded;                                          // 1
    static inline Event<float> OnCameraSizeChanged;                            // 2 new orthographic size
    static inline Event<PopupType, bool> OnForcedUI;                           // 3 type, hide
    static inline Event<> OnRestockTimePassed;                                 // 4
    static inline Event<AdReason, int> RequestRewardedAd;                      // 5 reason, amount
    static inline Event<AdReason> RewardedAdSuccess;                           // 6
    static inline Event<const std::string&, int64_t, int64_t> OnBalanceChanged;  // 7 id, old, new
    static inline Event<const std::string&> OnPurchaseDenied;                  // 8 currency id
    static inline Event<> OnDayEnd;                                            // 9
    static inline Event<const DiplomacyRelationChange&> OnDiplomacyRelationChanged;  // 10
    static inline Event<const DiplomacyRelationChange&> OnDiplomacyWarDeclared;      // 11
    static inline Event<const DiplomacyRelationChange&> OnDiplomacyPeaceMade;        // 12
    static inline Event<const DiplomacyRelationChange&> OnDiplomacyAllianceChanged;  // 13
    static inline Event<const DiplomacyRelationChange&> OnDiplomacyTruceExpired;     // 14
    static inline Event<GarrisonUnit*> OnUnitSelected;                         // 15 the picked stack
    static inline Event<int, int> OnPlayerArmyCountChanged;                    // 16 old, new count
    static inline Event<> PlayerStartedMoving;                                 // 17
    static inline Event<> OnPlayerEngagementStarted;                           // 18
    static inline Event<> OnSettlementsStateReloaded;                          // 19
    static inline Event<SettlementData::SettlementState*> OnSettlementOwnershipChanged;       // 20
    static inline Event<const SettlementOwnershipChange&> OnSettlementOwnershipChangedDetailed;  // 21
    static inline Event<const std::string&> OnWorldCompleted;                  // 22 world id
    static inline Event<SettlementController*> OnCityMarketOpened;             // 23
    static inline Event<> OnSettlementInteractionOpened;                       // 24
    static inline Event<> OnSettlementAttackChosen;                            // 25
    static inline Event<> OnMarketUnitBought;                                  // 26
    static inline Event<> OnMarketUnitSelected;                                // 27
    static inline Event<> PlayerChooseToStartBattle;                           // 28
    static inline Event<> PlayerChooseToRetreatFromBattle;                     // 29
    static inline Event<> OnPlayerPlacedUnit;                                  // 30
    static inline Event<> OnBattleStarted;                                     // 31
    static inline Event<const BattleResult&> BattleEnd;                        // 32

    static constexpr int EventCount = 32;

private:
    static inline std::unique_ptr<EventBusService> _current;
};

}  // namespace vask
