// Why a rewarded advertisement is shown; stored and compared as its integer.
#pragma once

namespace vask {

enum class AdReason : int {
    None = 0,
    FreeGems = 1,
    FreeEnergy = 2,
    BattleTripleReward = 3,
    BAttleRecoverLossReward = 4,
    UnlockWorld = 5,
};

// The member's name as the logs write it; the number for a value outside the enumeration.
inline const char* AdReasonName(AdReason reason) {
    switch (reason) {
        case AdReason::None: return "None";
        case AdReason::FreeGems: return "FreeGems";
        case AdReason::FreeEnergy: return "FreeEnergy";
        case AdReason::BattleTripleReward: return "BattleTripleReward";
        case AdReason::BAttleRecoverLossReward: return "BAttleRecoverLossReward";
        case AdReason::UnlockWorld: return "UnlockWorld";
    }
    return "?";
}

}  // namespace vask
