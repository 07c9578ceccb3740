// How an engagement ended, what it gave and cost, and which armies of which world fought: the
// payload of the bus event BattleEnd.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/Record.h"
#include "engine/math/Math.h"

namespace vask {

enum class BattleOutcome : int { None = 0, Victory = 1, Defeat = 2 };

enum class BattleRewardType : int { None = 0, Resource = 1, Unit = 2 };

// One consequence of a battle: a change of a currency balance, or the player's unit losses.
struct BattleReward {
    BattleRewardType rewardType = BattleRewardType::None;
    int amount = 0;                // positive for a gain, negative for a cost or a loss
    std::string icon;              // sprite name of the line's picture
    Color iconColor = Color::White();
    std::string data;              // the currency id of a Resource line; empty for a Unit line
    int numberData = 0;            // unused
    bool overrideColors = false;   // nothing sets it, so every line keeps its element's look
    Color outlineColor = HexToColor("436A6D");
    Color backgroundColor = HexToColor("C8E1E3");

    // Adds `amount` to the balance of the currency `data` through the campaign manager, which writes
    // both currency files. A line that is not a Resource line, has no currency, or finds no campaign
    // manager changes nothing. Applying a line twice applies it twice.
    void ApplyReward() const;

    // "RRGGBB" or "RRGGBBAA", with or without a leading '#'; opaque white for anything else.
    static Color HexToColor(const std::string& hex);
};

struct BattleResult {
    BattleOutcome outcome = BattleOutcome::None;
    std::vector<BattleReward> rewards;  // in the order they are listed and applied
    std::string PlayerGarrisonId;
    std::string EnemyGarrisonId;       // for a settlement, its city garrison
    std::string WorldId;               // results of another world than the active one are ignored
};

VASK_RECORD(BattleReward, rewardType, amount, icon, iconColor, data, numberData, overrideColors, outlineColor,
            backgroundColor)
VASK_RECORD(BattleResult, outcome, rewards, PlayerGarrisonId, EnemyGarrisonId, WorldId)

}  // namespace vask
