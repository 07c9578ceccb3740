// The one entry point for a change of a settlement's owner, the reasons a change happens, and the
// payload of the detailed ownership event. The entry point refuses any change that takes a
// settlement from the player while the tutorial runs, and one that would leave the player with none.
#pragma once

#include <string>
#include <string_view>

#include "campaign/OwnerType.h"

namespace vask {

namespace SettlementData {
struct SettlementState;
}

enum class ConquestReason : int {
    Unknown = 0,
    PlayerBattle = 1,
    AiInstantConquest = 2,
    AiSiegeExpired = 3,
    AiSiegeBattleDefeat = 4,
    DevTools = 5,
};

constexpr std::string_view ConquestReasonName(ConquestReason reason) {
    switch (reason) {
        case ConquestReason::Unknown: return "Unknown";
        case ConquestReason::PlayerBattle: return "PlayerBattle";
        case ConquestReason::AiInstantConquest: return "AiInstantConquest";
        case ConquestReason::AiSiegeExpired: return "AiSiegeExpired";
        case ConquestReason::AiSiegeBattleDefeat: return "AiSiegeBattleDefeat";
        case ConquestReason::DevTools: return "DevTools";
    }
    return "Unknown";
}

// A value record, copied into each handler of the detailed ownership event.
struct SettlementOwnershipChange {
    std::string settlementId;  // normalised
    Relationships::OwnerType oldOwner = Relationships::OwnerType::None;
    Relationships::OwnerType newOwner = Relationships::OwnerType::None;
    ConquestReason reason = ConquestReason::Unknown;
    Relationships::OwnerType actor = Relationships::OwnerType::None;
    SettlementData::SettlementState* state = nullptr;  // the changed state

    SettlementOwnershipChange() = default;
    SettlementOwnershipChange(std::string settlementId_, Relationships::OwnerType oldOwner_,
                              Relationships::OwnerType newOwner_, ConquestReason reason_,
                              Relationships::OwnerType actor_, SettlementData::SettlementState* state_)
        : settlementId(std::move(settlementId_)),
          oldOwner(oldOwner_),
          newOwner(newOwner_),
          reason(reason_),
          actor(actor_),
          state(state_) {}
};

class ConquestService {
public:
    // True when the owner was changed. The registry saves the file and raises both ownership
    // events; the map then redraws the settlements and an open panel of that settlement refreshes.
    static bool ChangeSettlementOwner(const std::string& settlementId, Relationships::OwnerType newOwner,
                                      ConquestReason reason, Relationships::OwnerType actor);

private:
    static bool CanConquerPlayerSettlement(const SettlementData::SettlementState* state,
                                           Relationships::OwnerType newOwner, ConquestReason reason);
};

}  // namespace vask
