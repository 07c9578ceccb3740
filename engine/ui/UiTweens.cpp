// UI tweens on the generic getter/setter tweens.
#include "engine/ui/UiTweens.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace vask {

// The lambdas hold a plain pointer, which does not keep the rectangle alive. The target is passed
// as its Object base, as in the other tweens here.
Tween UiTweens::AnchorPos(RectTransform& rect, Vector2 end, float duration) {
    RectTransform* r = &rect;
    return Tweens::To<Vector2>([r] { return r->anchoredPosition(); }, [r](Vector2 v) { r->SetAnchoredPosition(v); }, end,
                               duration)
        .SetTarget(static_cast<Object*>(r));
}

Tween UiTweens::AnchorPosX(RectTransform& rect, float end, float duration) {
    RectTransform* r = &rect;
    // The setter reads y afresh at each step and writes it back, so an AnchorPosY tween can run on
    // the same rectangle at the same time.
    return Tweens::To<float>([r] { return r->anchoredPosition().x; },
                             [r](float x) { r->SetAnchoredPosition({x, r->anchoredPosition().y}); }, end, duration)
        .SetTarget(static_cast<Object*>(r));
}

Tween UiTweens::AnchorPosY(RectTransform& rect, float end, float duration) {
    RectTransform* r = &rect;
    return Tweens::To<float>([r] { return r->anchoredPosition().y; },
                             [r](float y) { r->SetAnchoredPosition({r->anchoredPosition().x, y}); }, end, duration)
        .SetTarget(static_cast<Object*>(r));
}

// The size delta is relative to the anchors: on a fully stretched rectangle an end of {0, 0} means
// the parent's size, not an empty one.
Tween UiTweens::SizeDelta(RectTransform& rect, Vector2 end, float duration) {
    RectTransform* r = &rect;
    return Tweens::To<Vector2>([r] { return r->sizeDelta(); }, [r](Vector2 v) { r->SetSizeDelta(v); }, end, duration)
        .SetTarget(static_cast<Object*>(r));
}

// Fades everything drawn under the group, since drawing multiplies the group's alpha into its
// subtree.
Tween UiTweens::Fade(CanvasGroup& group, float end, float duration) {
    CanvasGroup* g = &group;
    return Tweens::To<float>([g] { return g->alpha(); }, [g](float a) { g->SetAlpha(a); }, end, duration)
        .SetTarget(static_cast<Object*>(g));
}

// Changes only this graphic's own alpha and leaves its children and the other colour channels
// alone.
Tween UiTweens::Fade(Graphic& graphic, float end, float duration) {
    Graphic* g = &graphic;
    return Tweens::To<float>([g] { return g->color.a; }, [g](float a) { g->color.a = a; }, end, duration)
        .SetTarget(static_cast<Object*>(g));
}

Tween UiTweens::ColorTo(Graphic& graphic, Color end, float duration) {
    Graphic* g = &graphic;
    // Writes all four channels, so running it together with Fade on one graphic makes both set the
    // alpha.
    return Tweens::To<Color>([g] { return g->color; }, [g](Color c) { g->color = c; }, end, duration)
        .SetTarget(static_cast<Object*>(g));
}

Tween UiTweens::FillAmount(Image& image, float end, float duration) {
    Image* i = &image;
    // Goes through the image's setter, while the colour tweens write the field directly.
    return Tweens::To<float>([i] { return i->fillAmount(); }, [i](float f) { i->SetFillAmount(f); }, end, duration)
        .SetTarget(static_cast<Object*>(i));
}

}  // namespace vask
