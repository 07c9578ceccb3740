// The HUD currency counter and the day counter.
#include "campaign/ResourceCounter.h"

#include <cmath>
#include <cstdio>

#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "core/ui/CounterPulse.h"
#include "core/ui/NumberRollup.h"
#include "engine/scene/GameObject.h"
#include "engine/platform/Strings.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiTweens.h"

namespace vask {

// Drives one currency's HUD counter and the day's countdown. Balance changes roll the shown number
// and pulse it, and a denied purchase in the same currency shakes the counter and flashes its
// text. The badge has two states, open and collapsed, and its tweens restart only when the state
// or colour changes. For energy the badge is fed by a per-second update from the regeneration
// timer; for other currencies it is fed through SetDayDelta.
void ResourceCounter::OnEnable() {
    if (!_subscribed) {
        EventBusService::OnPurchaseDenied.Add(this, &ResourceCounter::OnPurchaseDenied);
        _subscribed = true;
    }
}

void ResourceCounter::Start() {
    if (!isEnergy()) return;
    UpdateManagerSCRIPT::RegisterPerSecondUpdatableObserver(this);
    _registeredPerSecond = true;
    ShowEnergyTime();
}

void ResourceCounter::OnDisable() {
    if (_subscribed) {
        EventBusService::OnPurchaseDenied.Remove(this, &ResourceCounter::OnPurchaseDenied);
        _subscribed = false;
    }
    if (_registeredPerSecond) {
        UpdateManagerSCRIPT::UnregisterPerSecondUpdatableObserver(this);
        _registeredPerSecond = false;
    }
    // The tweens are stopped before the badge state is forgotten, since they may leave the badge
    // half open.
    _deltaSequence.Kill();
    _shakeTween.Kill();
    _colorTween.Kill();
    // With no known state, the next ShowDelta or HideDelta runs its tweens even if it asks for the
    // same look as before. Clearing the shown delta likewise lets the campaign manager pass the
    // same value again.
    _badgeState = -1;
    shownDayDelta.reset();
}

void ResourceCounter::OnDestroy() {
    // The campaign manager keeps plain pointers to its counters: this one takes itself out.
    if (GameManager* gm = GameManager::Current())
        std::erase(gm->resCounters, static_cast<IResourceCounter*>(this));
}

void ResourceCounter::ApplyBalanceChange(int64_t oldBalance, int64_t newBalance) {
    // The first balance is only put on show: rolling up from 0 with a gain pulse would look like
    // income.
    if (!_hasBeenSeeded) {
        NumberRollup::Snap(resAmountText.get(), newBalance);
        _displayedAmount = newBalance;
        _hasBeenSeeded = true;
        return;
    }
    // Rolls from the last amount given to this counter, not from oldBalance, so the number
    // continues from what the label was heading for.
    NumberRollup::TweenInt(resAmountText.get(), _displayedAmount, newBalance, numberRollupDuration, Ease::OutCubic);
    _displayedAmount = newBalance;
    if (CounterPulse* p = pulse.get(); p && newBalance != oldBalance) {
        if (newBalance > oldBalance) p->PlayGain();
        else p->PlayLoss();
    }
}

void ResourceCounter::SetAmount(int64_t value) {
    NumberRollup::Snap(resAmountText.get(), value);
    _displayedAmount = value;
    _hasBeenSeeded = true;
}

void ResourceCounter::SetDayDelta(const std::string& text, Color color) {
    if (isEnergy()) return;
    if (TextLabel* label = dayDeltaText.get(); label && label->text() != text) label->SetText(text);
    if (TrimView(text).empty()) HideDelta();
    else ShowDelta(color);
}

namespace {
Sequence BadgeSequence(RectTransform* rect, Image* background, float height, Color color, float duration) {
    Sequence sequence = Tweens::NewSequence();
    // Only the height is animated; the width stays as it is when the tween is built.
    if (rect) sequence.Join(UiTweens::SizeDelta(*rect, {rect->sizeDelta().x, height}, duration));
    if (background) sequence.Join(UiTweens::ColorTo(*background, color, duration));
    return sequence;
}
}  // namespace

void ResourceCounter::ShowDelta(Color color) {
    // The badge is asked every frame; only a change of its state starts its tweens again.
    if (_badgeState == 1 && _badgeColor == color) return;
    _badgeState = 1;
    _badgeColor = color;
    _deltaSequence.Kill();
    _deltaSequence = BadgeSequence(deltaRT.get(), deltaBackground.get(), DeltaExpandedHeight, color, actionTime);
    _deltaSequence.SetLink(this);
}

void ResourceCounter::HideDelta() {
    if (_badgeState == 0) return;
    _badgeState = 0;
    _deltaSequence.Kill();
    _deltaSequence = BadgeSequence(deltaRT.get(), deltaBackground.get(), DeltaCollapsedHeight, normalFieldColor, actionTime);
    _deltaSequence.SetLink(this);
}

std::string ResourceCounter::FormatEnergyTime(int64_t totalSeconds) {
    if (totalSeconds < 0) totalSeconds = 0;
    char text[16];
    // For 3725 seconds, 3725 / 60 = 62 and 62 % 60 = 2 minutes, with 3725 % 60 = 5 seconds left,
    // so the text is "02:05".
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>((totalSeconds / 60) % 60),
                  static_cast<int>(totalSeconds % 60));
    return text;
}

void ResourceCounter::ShowEnergyTime() {
    if (!isEnergy()) return;
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    const int64_t energy = gm->GetResourceBalance("ENERGY", 0);
    if (energy >= gm->MaxEnergyForPassiveRegenCap()) {
        if (TextLabel* label = dayDeltaText.get()) label->SetText(std::to_string(energy));
        HideDelta();
        return;
    }
    // Stays at zero without a timer manager, and the badge then reads "00:00".
    TimeSpan left(0);
    if (TimerManager* timers = SingletonService::TryGet<TimerManager>()) left = timers->RemainingTime(EnergyRegenTimerId);
    int64_t seconds = left.count() / WallClock::TicksPerSecond;
    if (TextLabel* label = dayDeltaText.get()) label->SetText(FormatEnergyTime(seconds));
    ShowDelta(normalFieldColor);
}

void ResourceCounter::OnPurchaseDenied(const std::string& deniedCurrencyId) {
    if (deniedCurrencyId.empty() || resId.empty() || deniedCurrencyId != resId) return;
    PlayDenialShake();
}

void ResourceCounter::PlayDenialShake() {
    RectTransform* target = denialShakeTarget ? denialShakeTarget.get() : GetComponent<RectTransform>();
    if (target && denialShakeStrength > 0 && denialShakeDuration > 0) {
        _shakeTween.Kill(true);
        // The tween's callbacks hold a checked reference and not the raw pointer, because the
        // target may be destroyed while the shake still runs.
        Ref<RectTransform> shaken(target);
        _shakeTween = Tweens::Shake(
            [shaken] { Vector2 p = shaken ? shaken->anchoredPosition() : Vector2{}; return Vector3{p.x, p.y, 0}; },
            [shaken](Vector3 v) { if (shaken) shaken->SetAnchoredPosition({v.x, v.y}); },
            denialShakeDuration, {denialShakeStrength, 0, 0}, denialShakeVibrato, 90, true);
        _shakeTween.SetTarget(static_cast<Object*>(target));
    }
    // The flash does not depend on the shake: it runs even without a target or with a strength of
    // 0. The text jumps to the negative colour and fades back to the normal one.
    if (TextLabel* label = resAmountText.get(); label && denialShakeDuration > 0) {
        _colorTween.Kill(true);
        label->color = negativeColor;
        _colorTween = UiTweens::ColorTo(*label, normalTextColor, denialShakeDuration).SetEase(Ease::OutCubic);
    }
}

void ResourceCounter::ManagedPerSecondUpdate() { ShowEnergyTime(); }

// ---- Day counter ----

int DayCounter::SecondsShown(float remainingSeconds) {
    // Rounded up, so 0.2 seconds left shows 1 and the counter reads 0 only when no time is left;
    // -3 also shows 0.
    return static_cast<int>(std::ceil(std::max(0.0f, remainingSeconds)));
}

void DayCounter::LateUpdate() {
    TextLabel* label = _countdownText.get();
    GameManager* gm = GameManager::Current();
    if (!label || !gm) return;
    std::string text = std::to_string(SecondsShown(gm->InGameDayRemainingMovementSeconds()));
    // Runs every frame, but the text changes about once a second, so the label is touched only
    // then.
    if (label->text() != text) label->SetText(std::move(text));
}

}  // namespace vask
