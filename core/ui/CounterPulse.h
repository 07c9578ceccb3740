// A short punch of a counter's icon and a colour flash that fades back, played when the counter's
// value rises (gain) or falls (loss).
#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace vask {

class Image;
class RectTransform;

class CounterPulse : public Component {
public:
    // The rectangle to punch; the component's own rectangle when not set.
    Ref<RectTransform> iconRect;
    // The image to flash.
    Ref<Image> iconImage;
    float punchStrength = 0.12f;
    float punchDuration = 0.25f;
    int punchVibrato = 6;
    float punchElasticity = 0.6f;
    Color gainColor{0.35f, 0.82f, 0.42f, 1};
    Color lossColor{0.92f, 0.32f, 0.32f, 1};
    float colorFadeDuration = 0.35f;

    void PlayGain();
    void PlayLoss();
    void Play(Color flashColor);
    // Restarts the punch from scale 1.
    void PlayPunch();
    // Restarts the flash from flashColor, fading back to the base colour.
    void PlayColorFlash(Color flashColor);

    Color baseColor() const { return _baseColor; }

    void Awake() override;
    void OnDisable() override;

private:
    Color _baseColor = Color::White();
    bool _hasImage = false;
    Tween _scaleTween;
    Tween _colorTween;
};

}  // namespace vask
