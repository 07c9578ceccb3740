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

// The result panel's advertisement button. It pays at most `maxRewardsPerShowing` times for one
// result shown (a new SetAdReason starts the count again), so a victory can be tripled once.
class BattleResultAdButton : public Component, public IRewardedAdButton {
public:
    Ref<Button> button;
    int maxRewardsPerShowing = 1;

    void Awake() override;
    void OnDestroy() override;
    void SetAdReason(AdReason reason) override;
    void OnClicked();
    AdReason reason() const { return _reason; }
    int rewardsThisShowing() const { return _paid; }

private:
    void HandleRewardedAdSuccess(AdReason reason);
    AdReason _reason = AdReason::None;
    int _paid = 0;
    bool _requested = false;
};

struct BattleScreens {
    Canvas* canvas = nullptr;
    BattlePlanningUIBinder* hud = nullptr;
    StartBattlePanel* startPanel = nullptr;
    BattleResultPanel* resultPanel = nullptr;
    BattleResultAdButton* adButton = nullptr;
    Button* resultCloseButton = nullptr;
};

// One listed reward line of the result panel: its icon and amount (the panel's row template).
BattleRewardElement* MakeBattleRewardRow(Transform* parent);

// Builds the battle canvas and its three screens for the controller, and hands the panels to the
// battle flow when there is one.
BattleScreens BuildBattleScreens(BattleManager* battleManager);

}  // namespace vask
