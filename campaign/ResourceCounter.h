// The HUD counter of one currency: a rolling amount with a gain or loss pulse, a shake when the
// player cannot afford something, and a badge that shows the coming daily change (or, for energy,
// the time to the next refill point). Also the day counter: the seconds left in the day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "campaign/GameManager.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"

namespace vask {

class CounterPulse;
class Image;
class RectTransform;
class TextLabel;

class ResourceCounter : public Component, public IResourceCounter, public IPerSecondUpdatable {
public:
    static constexpr float DeltaCollapsedHeight = 24.0f;
    static constexpr float DeltaExpandedHeight = 84.0f;
    static constexpr const char* EnergyRegenTimerId = "energy_regen";
    // The ids the editor offers, in its order.
    static constexpr const char* CurrenciesList[] = {"COIN", "GEM", "FOOD", "ENERGY", "XP"};

    std::string resId;
    Ref<TextLabel> resAmountText;
    Ref<TextLabel> dayDeltaText;
    Ref<RectTransform> deltaRT;
    Ref<Image> deltaBackground;
    float actionTime = 0.2f;
    Color positiveColor{0.35f, 0.82f, 0.42f, 1};
    Color negativeColor{0.92f, 0.32f, 0.32f, 1};
    Color normalTextColor{230 / 255.0f, 230 / 255.0f, 222 / 255.0f, 1};
    Color normalFieldColor{230 / 255.0f, 230 / 255.0f, 222 / 255.0f, 1};
    Ref<CounterPulse> pulse;
    float numberRollupDuration = 0.35f;
    Ref<RectTransform> denialShakeTarget;
    float denialShakeStrength = 6;
    float denialShakeDuration = 0.35f;
    int denialShakeVibrato = 15;

    // The daily change the badge shows now; the campaign manager passes on only a new one.
    std::optional<int64_t> shownDayDelta;

    bool isEnergy() const { return resId == "ENERGY"; }
    const std::string& ResId() const override { return resId; }
    bool hasBeenSeeded() const { return _hasBeenSeeded; }
    int64_t displayedAmount() const { return _displayedAmount; }

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

    void ApplyBalanceChange(int64_t oldBalance, int64_t newBalance) override;
    void SetAmount(int64_t value);
    // A blank text collapses the badge; any other opens it in the colour. Energy counters ignore it.
    void SetDayDelta(const std::string& text, Color color);
    void ShowDelta(Color color);
    void HideDelta();
    // The refill countdown as "mm:ss" (hours dropped), or the count at the cap.
    void ShowEnergyTime();
    void OnPurchaseDenied(const std::string& deniedCurrencyId);
    void PlayDenialShake();
    void ManagedPerSecondUpdate() override;

    // "mm:ss" of a time span in seconds: minutes and seconds components, hours dropped, negatives as 0.
    static std::string FormatEnergyTime(int64_t totalSeconds);

private:
    Sequence _deltaSequence;
    Tween _shakeTween;
    Tween _colorTween;
    int64_t _displayedAmount = 0;
    bool _hasBeenSeeded = false;
    bool _registeredPerSecond = false;
    bool _subscribed = false;
    int _badgeState = -1;  // -1 not yet shown, 0 collapsed, 1 open
    Color _badgeColor;
};

class DayCounter : public Component {
public:
    Ref<TextLabel> _countdownText;
    void LateUpdate() override;
    // ceil(max(0, seconds)) as an integer.
    static int SecondsShown(float remainingSeconds);
};

}  // namespace vask
