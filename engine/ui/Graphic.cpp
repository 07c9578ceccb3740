// Graphics: transition colours and registration with the object's rectangle.
#include "engine/ui/Graphic.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace vask {

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    RectTransform* rt = rectTransform();
    return rt ? rt->rootCanvas() : nullptr;
}

void Graphic::SetTint(Color c) {
    _fade.Kill();
    _tint = c;
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    // An earlier fade has to stop first, or its callback would go on writing _tint over the new
    // one.
    _fade.Kill();
    // Without useAlpha the fade keeps the alpha the tint has at this moment, even if a killed fade
    // had left it halfway.
    Color end = useAlpha ? target : target.WithAlpha(_tint.a);
    if (duration <= 0 || !isActiveAndEnabled()) {
        _tint = end;
        return;
    }
    _fade = Tweens::FromTo<Color>(_tint, end, duration, [this](Color c) { _tint = c; })
                .SetEase(Ease::Linear)
                .SetUnscaledTime(ignoreTimeScale)
                .SetLink(this);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    CrossFadeColor(_tint.WithAlpha(alpha), duration, ignoreTimeScale, true);
}

void Graphic::Awake() {
    RectTransform* rt = RectTransform::Ensure(gameObject());
    // The first graphic to wake on an object takes the slot, and a later one leaves it alone. The
    // raycaster's walk tests just the graphic in this slot.
    if (!rt->_graphic) rt->_graphic = this;
}

void Graphic::OnDestroy() {
    _fade.Kill();
    // A second graphic on the same object must not clear a slot the first one still holds.
    if (auto* rt = gameObject()->GetComponent<RectTransform>(); rt && rt->_graphic.get() == this) rt->_graphic.Reset();
}

}  // namespace vask
