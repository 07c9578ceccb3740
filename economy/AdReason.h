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

}  // namespace vask
