// The two blockers that sit on a buy button's object and refuse purchases for a while, writing a
// countdown on the button instead of its price: one while the offer's delay between purchases
// runs, one once the offer's purchase limit is reached, until the daily restock resets the count.
// Both refresh their button once a second while enabled.
#pragma once

#include <string>

#include "core/Timer.h"
#include "economy/BuyButton.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

struct ShopOfferSO;

// "1d 2h 3m 4s", "2h 0m 5s", "1m 29s" or "0s": the leading unit is the largest non-zero one;
// the parts are whole units, cut toward zero.
std::string FormatDuration(TimeSpan time);

class PurchaseDelayBuyButtonBlocker : public Component, public IBuyButtonBlocker {
public:
    const ShopOfferSO* offerData = nullptr;
    Ref<BuyButton> buyButton;
    std::string timerId;
    std::string progressAdditionalId;

    // What is left of the delay after the last purchase: a timer-managed offer's countdown, else
    // the delay measured from the stored last purchase time. Zero when nothing delays.
    TimeSpan GetRemainingDelay() const;
    bool IsBlocked() const override;
    std::string GetBlockedText() const override;
    void RefreshButton();

    void SetOfferData(const ShopOfferSO* newOfferData) { offerData = newOfferData; }
    void SetTimerId(const std::string& newTimerId) { timerId = newTimerId; }
    void SetProgressAdditionalId(const std::string& id) { progressAdditionalId = id; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

class PurchaseLimitRefreshBuyButtonBlocker : public Component, public IBuyButtonBlocker {
public:
    const ShopOfferSO* offerData = nullptr;
    Ref<BuyButton> buyButton;
    std::string progressAdditionalId;

    // The offer's count has reached its limit (a limit of 0 blocks from the start).
    bool IsBlocked() const override;
    // The time until the next restock; empty without the shop's clock.
    std::string GetBlockedText() const override;
    void RefreshButton();
    // Resets the progress of the offer and id held now, and only while enabled.
    void OnRestockTimePassed();

    void SetOfferData(const ShopOfferSO* newOfferData) { offerData = newOfferData; }
    void SetProgressAdditionalId(const std::string& id) { progressAdditionalId = id; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool _listening = false;
};

}  // namespace vask
