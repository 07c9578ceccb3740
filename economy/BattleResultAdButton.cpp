// The result panel's advertisement button and its once-per-result limit.
#include "economy/BattleResultAdButton.h"

#include "battle/BattleScreens.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace vask {

void ResultAdPayoutBlocker::Awake() {
    // InstallBattleResultAdButton sets the field before this runs; the lookup serves a blocker
    // placed on the same object without it.
    if (!buyButton) buyButton = GetComponent<BuyButton>();
    // Also while hidden: the next result's reason must start the count again.
    if (BuyButton* b = buyButton.get()) {
        b->AdReasonChanged.Add(this, &ResultAdPayoutBlocker::OnAdReasonChanged);
        b->PurchaseSucceeded.Add(this, &ResultAdPayoutBlocker::OnPurchaseSucceeded);
    }
}

void ResultAdPayoutBlocker::OnDestroy() {
    if (BuyButton* b = buyButton.get()) {
        b->AdReasonChanged.Remove(this, &ResultAdPayoutBlocker::OnAdReasonChanged);
        b->PurchaseSucceeded.Remove(this, &ResultAdPayoutBlocker::OnPurchaseSucceeded);
    }
}

// A change of reason marks a new result: the count returns to zero and the control shows only for
// the two battle rewards. BattleTripleReward turns it on, None or FreeGems turns it off.
void ResultAdPayoutBlocker::OnAdReasonChanged(BuyButton& button) {
    _payouts = 0;
    AdReason reason = button.adReason;
    bool offered = reason == AdReason::BattleTripleReward || reason == AdReason::BAttleRecoverLossReward;
    if (gameObject()->activeSelf() != offered) gameObject()->SetActive(offered);
}

void ResultAdPayoutBlocker::OnPurchaseSucceeded(BuyButton&) { ++_payouts; }

BuyButton* InstallBattleResultAdButton(BattleScreens& screens) {
    // Without the control or the panel nothing is changed and the caller gets null.
    Button* control = screens.adButton;
    if (!control || !screens.resultPanel) return nullptr;
    GameObject* go = control->gameObject();
    bool wasActive = go->activeSelf();
    go->SetActive(false);  // both wake together, the blocker seeing the button
    auto* buyButton = go->AddComponent<BuyButton>();
    buyButton->buyButton = control;
    buyButton->buyButtonImage = control->GetComponent<Image>();
    // The label is optional: without a child named Text, priceText keeps its default.
    if (Transform* t = control->transform().Find("Text")) buyButton->priceText = t->gameObject()->GetComponent<TextLabel>();
    buyButton->priceType = BuyPriceType::RewardedAd;
    go->AddComponent<ResultAdPayoutBlocker>()->buyButton = buyButton;
    screens.resultPanel->adButton = buyButton;
    // Restored only after both components have their fields, since waking them reads those. A
    // control that was hidden before stays hidden.
    go->SetActive(wasActive);
    return buyButton;
}

}  // namespace vask
