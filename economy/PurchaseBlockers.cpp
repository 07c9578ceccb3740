// The purchase-delay and purchase-limit blockers of buy buttons.
#include "economy/PurchaseBlockers.h"

#include <fmt/format.h>

#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "economy/ShopManager.h"
#include "economy/ShopOffers.h"
#include "engine/platform/Strings.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace vask {

// Turns a remaining wait into countdown text and decides from an offer's progress whether its buy
// button is blocked. The block test and the text are worked out afresh at each query, with no
// result kept in between. Both blockers look up a missing button in Awake, start a once-a-second
// redraw in OnEnable and cancel it in OnDisable. The limit blocker also listens for the restock
// while enabled.
std::string FormatDuration(TimeSpan time) {
    using namespace std::chrono;
    int64_t totalSeconds = duration_cast<seconds>(time).count();
    int64_t days = totalSeconds / 86'400;
    // The remainder drops the whole days already counted: 93,784 seconds is 26 whole hours, so 1
    // day and 2 hours, then 3 minutes and 4 seconds.
    int64_t hours = totalSeconds / 3'600 % 24;
    int64_t minutes = totalSeconds / 60 % 60;
    int64_t secs = totalSeconds % 60;
    if (days > 0) return fmt::format("{}d {}h {}m {}s", days, hours, minutes, secs);
    if (hours > 0) return fmt::format("{}h {}m {}s", hours, minutes, secs);
    if (minutes > 0) return fmt::format("{}m {}s", minutes, secs);
    return fmt::format("{}s", secs);
}

// ---- Delay between purchases ----

TimeSpan PurchaseDelayBuyButtonBlocker::GetRemainingDelay() const {
    if (!offerData || offerData->delayBetweenPurchases <= 0) return TimeSpan::zero();
    // The running timer takes precedence over the stored purchase time, which is used when the id
    // is blank or no TimerManager exists.
    if (offerData->isTimerManaged && !IsBlank(timerId))
        if (TimerManager* timers = SingletonService::TryGet<TimerManager>()) return timers->RemainingTime(timerId);
    int64_t last = offerData->GetLastPurchaseTime(progressAdditionalId);
    // This is now minus last, done with saturating steps so that an extreme stored time can't
    // overflow the subtraction.
    int64_t elapsed = Timer::SaturatingAdd(WallClock::UtcNowTicks(), Timer::SaturatingNegate(last));
    if (elapsed >= offerData->delayBetweenPurchases) return TimeSpan::zero();
    return TimeSpan(offerData->delayBetweenPurchases - elapsed);
}

bool PurchaseDelayBuyButtonBlocker::IsBlocked() const { return GetRemainingDelay().count() > 0; }

std::string PurchaseDelayBuyButtonBlocker::GetBlockedText() const {
    TimeSpan remaining = GetRemainingDelay();
    // The test is on the raw span, not on whole seconds, so the last fraction of a second still
    // blocks and reads "0s".
    return remaining.count() > 0 ? FormatDuration(remaining) : std::string();
}

void PurchaseDelayBuyButtonBlocker::RefreshButton() {
    if (BuyButton* b = buyButton.get()) b->RefreshVisuals();
}

void PurchaseDelayBuyButtonBlocker::Awake() {
    if (!buyButton) buyButton = GetComponent<BuyButton>();
}

void PurchaseDelayBuyButtonBlocker::OnEnable() {
    InvokeRepeating(&PurchaseDelayBuyButtonBlocker::RefreshButton, 0.0f, 1.0f);
}

void PurchaseDelayBuyButtonBlocker::OnDisable() { CancelInvoke(&PurchaseDelayBuyButtonBlocker::RefreshButton); }

// ---- Purchase limit until the restock ----

bool PurchaseLimitRefreshBuyButtonBlocker::IsBlocked() const {
    // A negative limit means the offer has no limit.
    if (!offerData || offerData->maxPurchaseCount < 0) return false;
    return offerData->GetPurchasesMade(progressAdditionalId) >= offerData->maxPurchaseCount;
}

std::string PurchaseLimitRefreshBuyButtonBlocker::GetBlockedText() const {
    if (!IsBlocked()) return {};
    ShopManager* shop = SingletonService::TryGet<ShopManager>();
    if (!shop) return {};
    TimeSpan left = shop->TimeUntilNextRefresh();
    return left.count() > 0 ? FormatDuration(left) : std::string();
}

void PurchaseLimitRefreshBuyButtonBlocker::RefreshButton() {
    if (BuyButton* b = buyButton.get()) b->RefreshVisuals();
}

void PurchaseLimitRefreshBuyButtonBlocker::OnRestockTimePassed() {
    // The count is cleared before the redraw, so the button is refreshed against the new count.
    if (offerData && offerData->maxPurchaseCount >= 0) offerData->ResetPurchaseProgress(progressAdditionalId);
    RefreshButton();
}

void PurchaseLimitRefreshBuyButtonBlocker::Awake() {
    if (!buyButton) buyButton = GetComponent<BuyButton>();
}

void PurchaseLimitRefreshBuyButtonBlocker::OnEnable() {
    InvokeRepeating(&PurchaseLimitRefreshBuyButtonBlocker::RefreshButton, 0.0f, 1.0f);
    // The flag keeps a repeated enable from subscribing twice.
    if (!_listening) EventBusService::OnRestockTimePassed.Add(this, &PurchaseLimitRefreshBuyButtonBlocker::OnRestockTimePassed);
    _listening = true;
}

void PurchaseLimitRefreshBuyButtonBlocker::OnDisable() {
    CancelInvoke(&PurchaseLimitRefreshBuyButtonBlocker::RefreshButton);
    if (_listening) EventBusService::OnRestockTimePassed.Remove(this, &PurchaseLimitRefreshBuyButtonBlocker::OnRestockTimePassed);
    _listening = false;
}

}  // namespace vask
