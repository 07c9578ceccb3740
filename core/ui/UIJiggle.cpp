// Pointer jiggles.
#include "core/ui/UIJiggle.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace vask {

// Punches a rectangle's scale away from its resting size and back; Awake records that size, so it
// must run before the first Giggle.
void UIJiggle::Awake() {
    if (RectTransform* r = rt.get()) originalScale = r->transform().localScale();
}

void UIJiggle::Giggle() {
    if (tween.IsActive() && tween.IsPlaying()) return;
    tween.Kill(false);
    RectTransform* r = rt.get();
    if (!r) return;
    float s = jiggleRelative;
    if (!isJiggleRelative) {
        float h = r->rect().height;
        // A height of 50 plus 10 gives 60 / 50 = 1.2, a punch of 0.2.
        s = h > 0 ? (jiggleAdditional + h) / h : 1.0f;
    }
    jiggleScale = s;
    r->transform().SetLocalScale(originalScale);
    float p = s - 1;
    tween = Tweens::PunchScale(r->transform(), {p, p, p}, jiggleTime, 8, 0).SetEase(Ease::OutCubic);
}

void UIJiggle::OnDestroy() { tween.Kill(false); }

}  // namespace vask
