// Counter feedback: punch and flash, each restarted cleanly when played again.
#include "core/ui/CounterPulse.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"

namespace vask {

// Plays a scale punch and a colour flash on a counter's icon, each with its own tween handle, so
// one still plays when the other lacks a target or a positive duration. Awake records the image's
// colour as the one flashes fade back to, so the resting colour has to be set before then.
// OnDisable ends both effects and restores the resting look.
void CounterPulse::Awake() {
    if (!iconRect) iconRect = GetComponent<RectTransform>();
    _hasImage = static_cast<bool>(iconImage);
    if (_hasImage) _baseColor = iconImage->color;
}

void CounterPulse::PlayGain() {
    PlayPunch();
    PlayColorFlash(gainColor);
}

void CounterPulse::PlayLoss() {
    PlayPunch();
    PlayColorFlash(lossColor);
}

void CounterPulse::Play(Color flashColor) {
    PlayPunch();
    PlayColorFlash(flashColor);
}

void CounterPulse::PlayPunch() {
    RectTransform* rect = iconRect.get();
    if (!rect || punchStrength <= 0 || punchDuration <= 0) return;
    _scaleTween.Kill(true);
    // Starting from exactly 1 keeps quick repeats from building on a scale left by the previous
    // punch.
    rect->transform().SetLocalScale({1, 1, 1});
    _scaleTween = Tweens::PunchScale(rect->transform(), {punchStrength, punchStrength, punchStrength}, punchDuration,
                                     punchVibrato, punchElasticity);
}

void CounterPulse::PlayColorFlash(Color flashColor) {
    Image* image = iconImage.get();
    if (!_hasImage || !image || colorFadeDuration <= 0) return;
    _colorTween.Kill(true);
    image->color = flashColor;
    // The fade aims at the recorded colour, not the image's current one, so a flash that
    // interrupts another still ends at the resting colour.
    _colorTween = UiTweens::ColorTo(*image, _baseColor, colorFadeDuration).SetEase(Ease::OutCubic);
}

void CounterPulse::OnDisable() {
    _scaleTween.Kill(true);
    _colorTween.Kill(true);
    _scaleTween.Reset();
    _colorTween.Reset();
    if (RectTransform* rect = iconRect.get()) rect->transform().SetLocalScale({1, 1, 1});
    if (Image* image = iconImage.get(); _hasImage && image) image->color = _baseColor;
}

}  // namespace vask
