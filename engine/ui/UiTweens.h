// Tweens of UI values: anchored position and size of rectangles, canvas group alpha, graphic colour
// and alpha, image fill. Each is targeted at the component it moves (so Tweens::Kill(component)
// reaches it) and ends silently when that component is destroyed.
//
//   UiTweens::AnchorPos(*panel, {0, 0}, 0.2f).SetEase(Ease::OutQuad);
//   UiTweens::Fade(*group, 0.0f, 0.16f).SetUnscaledTime().OnComplete([go] { go->SetActive(false); });
#pragma once

#include "engine/math/Math.h"
#include "engine/tween/Tween.h"

namespace vask {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

class UiTweens {
public:
    static Tween AnchorPos(RectTransform& rect, Vector2 end, float duration);
    static Tween AnchorPosX(RectTransform& rect, float end, float duration);
    static Tween AnchorPosY(RectTransform& rect, float end, float duration);
    static Tween SizeDelta(RectTransform& rect, Vector2 end, float duration);
    static Tween Fade(CanvasGroup& group, float end, float duration);
    static Tween Fade(Graphic& graphic, float end, float duration);
    static Tween ColorTo(Graphic& graphic, Color end, float duration);
    static Tween FillAmount(Image& image, float end, float duration);
};

}  // namespace vask
