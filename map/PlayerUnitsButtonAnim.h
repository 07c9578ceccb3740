// The army button's animation on the map's screen: it squeezes while pressed, pulses and flashes
// green or red when the player's army grows or shrinks, rolls its count to the new number, and
// breathes slowly while the player has XP to spend.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventData.h"

namespace vask {

class Image;
class RectTransform;
class TextLabel;

class PlayerUnitsButtonAnim : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerExitHandler {
public:
    Ref<RectTransform> target;
    Ref<Image> tintImage;
    Ref<TextLabel> countLabel;
    float pressedScale = 0.92f;
    float pressDuration = 0.08f;
    float releaseDuration = 0.18f;
    float pulsePunch = 0.15f;
    float pulseDuration = 0.3f;
    Color gainColor{0.35f, 0.82f, 0.42f, 1};
    Color lossColor{0.92f, 0.32f, 0.32f, 1};
    float pulseColorFade = 0.35f;
    float idleAmplitude = 0.04f;
    float idleDuration = 1.3f;
    Ease idleEase = Ease::InOutSine;
    float numberRollupDuration = 0.35f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    void OnArmyCountChanged(int oldCount, int newCount);
    void OnBalanceChanged(const std::string& currencyId, int64_t oldBalance, int64_t newBalance);
    bool isBreathing() const { return _idleActive; }
    bool isPressed() const { return _isPressed; }

private:
    void Release();
    void Pulse(Color flashColor);
    void EvaluateIdle();
    void StartIdle();
    void StopIdle();
    void SetScale(float factor);

    Vector3 _restingScale{1, 1, 1};
    Color _baseTint = Color::White();
    bool _hasTint = false;
    bool _isPressed = false;
    bool _idleActive = false;
    Tween _pressTween, _pulseScaleTween, _pulseColorTween, _idleTween;
};

}  // namespace vask
