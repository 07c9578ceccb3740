// The army button's press, pulse, count roll and idle breathing.
#include "map/PlayerUnitsButtonAnim.h"

#include "campaign/GameManager.h"
#include "core/EventBusService.h"
#include "core/ui/NumberRollup.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiTweens.h"

namespace vask {

void PlayerUnitsButtonAnim::Awake() {
    if (!target) target = GetComponent<RectTransform>();
    // Resting scale and tint are taken before any tween runs; every later effect is measured from
    // them and returns to them.
    _restingScale = target ? target->transform().localScale() : Vector3{1, 1, 1};
    _hasTint = static_cast<bool>(tintImage);
    if (_hasTint) _baseTint = tintImage->color;
}

void PlayerUnitsButtonAnim::OnEnable() {
    EventBusService::OnPlayerArmyCountChanged.Add(this, &PlayerUnitsButtonAnim::OnArmyCountChanged);
    EventBusService::OnBalanceChanged.Add(this, &PlayerUnitsButtonAnim::OnBalanceChanged);
    // The count may have changed while the button was disabled and not listening, so it is set at
    // once, without a roll.
    if (GameManager* gm = GameManager::Current(); gm && countLabel) countLabel->SetText(std::to_string(gm->GetPlayerArmyCount()));
    EvaluateIdle();
}

void PlayerUnitsButtonAnim::OnDisable() {
    EventBusService::OnPlayerArmyCountChanged.Remove(this, &PlayerUnitsButtonAnim::OnArmyCountChanged);
    EventBusService::OnBalanceChanged.Remove(this, &PlayerUnitsButtonAnim::OnBalanceChanged);
    StopIdle();
    _pressTween.Kill();
    _pulseScaleTween.Kill();
    _pulseColorTween.Kill();
    // Killing a tween leaves its value midway, so scale and tint are put back by hand after all
    // the kills.
    if (target) target->transform().SetLocalScale(_restingScale);
    if (_hasTint && tintImage) tintImage->color = _baseTint;
}

void PlayerUnitsButtonAnim::SetScale(float factor) {
    if (target) target->transform().SetLocalScale(_restingScale * factor);
}

void PlayerUnitsButtonAnim::OnPointerDown(PointerEventData&) {
    if (!target) return;
    // Set before StopIdle, which then leaves the scale alone, so the squeeze starts from the
    // current breath rather than jumping to rest first.
    _isPressed = true;
    StopIdle();
    _pressTween.Kill();
    _pressTween = Tweens::Scale(target->transform(), _restingScale * pressedScale, pressDuration).SetEase(Ease::InOutSine);
    _pressTween.SetLink(this);
}

void PlayerUnitsButtonAnim::OnPointerUp(PointerEventData&) { Release(); }

void PlayerUnitsButtonAnim::OnPointerExit(PointerEventData&) {
    // Leaving without a press, or after the release was handled, must not play the release again.
    if (_isPressed) Release();
}

void PlayerUnitsButtonAnim::Release() {
    // Cleared before EvaluateIdle, which starts no breathing while the button is pressed.
    _isPressed = false;
    if (target) {
        _pressTween.Kill();
        _pressTween = Tweens::Scale(target->transform(), _restingScale, releaseDuration).SetEase(Ease::OutBack);
        _pressTween.SetLink(this);
    }
    EvaluateIdle();
}

void PlayerUnitsButtonAnim::OnArmyCountChanged(int oldCount, int newCount) {
    if (oldCount == newCount) {
        NumberRollup::TweenInt(countLabel.get(), newCount, newCount, numberRollupDuration, Ease::OutCubic);
        return;
    }
    // Going from 12 to 15 flashes the gain colour, and from 15 to 12 the loss colour. While
    // pressed, the pulse is skipped but the number still rolls.
    Pulse(newCount > oldCount ? gainColor : lossColor);
    NumberRollup::TweenInt(countLabel.get(), oldCount, newCount, numberRollupDuration, Ease::OutCubic);
}

void PlayerUnitsButtonAnim::Pulse(Color flashColor) {
    if (!target || _isPressed) return;
    StopIdle();
    _pulseScaleTween.Kill(true);
    // The punch is relative to the scale it starts from, so the button is set to rest first to
    // keep repeated pulses from adding up.
    SetScale(1);
    Vector3 punch = _restingScale * pulsePunch;
    _pulseScaleTween = Tweens::PunchScale(target->transform(), punch, pulseDuration, 6, 0.6f).OnComplete([this] {
        // If a press began during the pulse, the scale now belongs to the press tween.
        if (!_isPressed) SetScale(1);
        EvaluateIdle();
    });
    _pulseScaleTween.SetLink(this);
    if (_hasTint && tintImage && pulseColorFade > 0) {
        _pulseColorTween.Kill(true);
        // The tint jumps to the flash colour and only the way back to the base tint is animated.
        tintImage->color = flashColor;
        _pulseColorTween = UiTweens::ColorTo(*tintImage, _baseTint, pulseColorFade).SetEase(Ease::OutCubic);
    }
}

void PlayerUnitsButtonAnim::OnBalanceChanged(const std::string& currencyId, int64_t, int64_t) {
    if (currencyId == "XP") EvaluateIdle();
}

void PlayerUnitsButtonAnim::EvaluateIdle() {
    GameManager* gm = GameManager::Current();
    if (!_isPressed && gm && gm->GetResourceBalance("XP", 0) > 0) StartIdle();
    else StopIdle();
}

void PlayerUnitsButtonAnim::StartIdle() {
    // Repeated calls while breathing do nothing, so each XP change does not restart the rhythm.
    if (_idleActive || !target || idleAmplitude <= 0) return;
    _idleActive = true;
    SetScale(1);
    // One loop is half a breath: with the defaults, 0.65 seconds up to 1.04 times the resting
    // scale and 0.65 back, repeated without end.
    _idleTween = Tweens::Scale(target->transform(), _restingScale * (1 + idleAmplitude), idleDuration * 0.5f)
                     .SetEase(idleEase)
                     .SetLoops(-1, LoopType::Yoyo);
    _idleTween.SetLink(this);
}

void PlayerUnitsButtonAnim::StopIdle() {
    // With no breathing to stop, the scale must stay untouched; otherwise a release without XP to
    // spend would snap to rest instead of easing there.
    if (!_idleActive && !_idleTween.valid()) return;
    _idleActive = false;
    _idleTween.Kill();
    _idleTween.Reset();
    if (target && !_isPressed) SetScale(1);
}

}  // namespace vask
