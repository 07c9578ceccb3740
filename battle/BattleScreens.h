// The battle's screens as the scenes set them up: the battle canvas with the planning HUD, the
// start panel and the result panel (its reward row template and its advertisement button), and
// the battle flow on the campaign manager's object.
#pragma once

#include "battle/BattleResultPanel.h"

namespace vask {

class BattleManager;
class BattlePlanningUIBinder;
class Button;
class Canvas;
class StartBattlePanel;

struct BattleScreens {
    Canvas* canvas = nullptr;
    BattlePlanningUIBinder* hud = nullptr;
    StartBattlePanel* startPanel = nullptr;
    BattleResultPanel* resultPanel = nullptr;
    // The result panel's advertisement control; the scene assembly makes it the panel's
    // advertisement button (the economy's buy button). Until then the panel has none.
    Button* adButton = nullptr;
    Button* resultCloseButton = nullptr;
};

// One listed reward line of the result panel: its icon and amount (the panel's row template).
BattleRewardElement* MakeBattleRewardRow(Transform* parent);

// Builds the battle canvas and its three screens for the controller, and hands the panels to the
// battle flow when there is one.
BattleScreens BuildBattleScreens(BattleManager* battleManager);

}  // namespace vask
