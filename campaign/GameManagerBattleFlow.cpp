// The campaign manager's battle-flow queries and the opening of the start panel. The panel and the
// checks before it belong to the battle flow, which plugs in through CampaignLinks.
#include "campaign/GameManager.h"

#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask {

bool GameManager::PlayerArmyHasUnitsForBattle() const {
    Garrison* player = GetGarrison(ResolvePlayerGarrisonId());
    return player && player->HasUnits();
}

bool GameManager::BattleAgainstEnemyRequiresEnergy(const std::string& enemyGarrisonId) const {
    if (enemyGarrisonId.empty()) return false;
    Garrison* enemy = GetGarrison(enemyGarrisonId);
    if (!enemy) return false;
    SettlementController* settlement = enemy->GetComponent<SettlementController>();
    if (!settlement || !settlement->State()) return false;
    return settlement->State()->ownerType != Relationships::OwnerType::Player;
}

bool GameManager::PopUpBattlePanel(const std::string& enemyGarrisonId) {
    const CampaignLinks& links = CampaignLinks::Current();
    if (!links.popUpBattlePanel) {
        Log::Warning("[GameManager] Cannot open battle: the start panel is not available.");
        return false;
    }
    return links.popUpBattlePanel(enemyGarrisonId);
}

}  // namespace vask
