// The battle result panel's advertisement button as the scene assembly sets it up: a buy button
// priced by a rewarded advertisement on the panel's advertisement control, whose reason the panel
// sets for the result shown. Without an offer the buy button keeps no count, and the panel sets no
// limit, so a small blocker on the same object lets it pay once per result shown.
#pragma once

#include <string>

#include "economy/BuyButton.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

struct BattleScreens;

// Pays at most `maxPayoutsPerResult` times per result (each SetAdReason starts again), and shows
// the button only for the results that offer an advertisement: a victory or a defeat.
class ResultAdPayoutBlocker : public Component, public IBuyButtonBlocker {
public:
    Ref<BuyButton> buyButton;  // found on the same object when unset
    int maxPayoutsPerResult = 1;

    bool IsBlocked() const override { return _payouts >= maxPayoutsPerResult; }
    // The dimmed button keeps its caption.
    std::string GetBlockedText() const override { return {}; }
    int payouts() const { return _payouts; }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnAdReasonChanged(BuyButton& button);
    void OnPurchaseSucceeded(BuyButton& button);
    int _payouts = 0;
};

// Makes the screens' advertisement control the result panel's advertisement button; null when
// the screens have no control or no panel.
BuyButton* InstallBattleResultAdButton(BattleScreens& screens);

}  // namespace vask
