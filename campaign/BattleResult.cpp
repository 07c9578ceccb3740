// Applying reward lines and reading their colour texts.
#include "campaign/BattleResult.h"

#include "campaign/CampaignManagerLink.h"

namespace vask {

// Applies a Resource line by reading the currency's balance, adding the signed amount and writing
// the sum back, and parses colour texts.
void BattleReward::ApplyReward() const {
    ICampaignManagerLink* gm = ICampaignManagerLink::Current();
    if (!gm || rewardType != BattleRewardType::Resource || data.empty()) return;
    // Nothing clamps the sum here: a balance of 20 with an amount of -30 passes -10 on.
    int64_t value = gm->GetResourceBalance(data, 0) + static_cast<int64_t>(amount);
    gm->SetResourceBalance(data, value, false);
}

Color BattleReward::HexToColor(const std::string& hex) {
    Color c;
    if (Color::TryParseHtml(hex.c_str(), c)) return c;
    return Color::White();
}

}  // namespace vask
