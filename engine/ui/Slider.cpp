// Sliders: values, visuals and dragging.
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace vask {

float Slider::ClampValue(float v) const {
    // The limits may be given in either order; 10 and 0 clamp the same way as 0 and 10.
    float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
    float c = Mathf::Clamp(v, lo, hi);
    if (_wholeNumbers) c = Mathf::Round(c);
    return c;
}

void Slider::Set(float v, bool notify) {
    float c = ClampValue(v);
    // An unchanged value raises no event but is still redrawn, because the limits may have moved
    // under it.
    if (c == _value) {
        UpdateVisuals();
        return;
    }
    _value = c;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(_value);
}

void Slider::SetMinValue(float v) {
    if (v == _minValue) return;
    _minValue = v;
    // Clamps the stored value again and notifies if that moved it: with value 2 in 0..10, a new
    // minimum of 5 makes it 5.
    Set(_value, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (v == _maxValue) return;
    _maxValue = v;
    Set(_value, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    if (on == _wholeNumbers) return;
    _wholeNumbers = on;
    Set(_value, true);
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    _direction = d;
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // Equal limits leave no span to divide by, so the fraction is taken as 0.
    if (Mathf::Approximately(_minValue, _maxValue)) return 0;
    return Mathf::InverseLerp(_minValue, _maxValue, _value);
}

void Slider::SetNormalizedValue(float t) { SetValue(Mathf::Lerp(_minValue, _maxValue, t)); }

void Slider::UpdateVisuals() {
    int a = axis();
    float t = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        Vector2 amin{0, 0}, amax{1, 1};
        // A filled image shows the value by its fill amount; otherwise the rectangle stretches.
        Image* img = fill->gameObject()->GetComponent<Image>();
        if (img && img->type == ImageType::Filled) {
            // The anchors stay at the full 0..1 here, so the value is not applied twice.
            img->SetFillAmount(t);
        } else if (reversed()) {
            (a == 0 ? amin.x : amin.y) = 1 - t;
        } else {
            (a == 0 ? amax.x : amax.y) = t;
        }
        fill->SetAnchors(amin, amax);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 amin{0, 0}, amax{1, 1};
        // Both anchors along the axis get the same point, so the handle moves without stretching.
        // At t = 0.25 a right-to-left slider puts it at 0.75.
        float p = reversed() ? 1 - t : t;
        (a == 0 ? amin.x : amin.y) = p;
        (a == 0 ? amax.x : amax.y) = p;
        handle->SetAnchors(amin, amax);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    Set(_value, false);
    UpdateVisuals();
}

// Checked on each drag event as well as on the press, so a slider switched off in mid-drag stops
// following the pointer.
bool Slider::MayDrag(const PointerEventData& e) const {
    return isActiveAndEnabled() && IsInteractable() && e.button == PointerButton::Left;
}

void Slider::UpdateDrag(PointerEventData& e) {
    // The track: the handle's parent, else the fill's parent, else the slider itself.
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect.get()) track = h->parentRect();
    if (!track)
        if (RectTransform* f = fillRect.get()) track = f->parentRect();
    if (!track) track = rectTransform();
    if (!track) return;
    Vector2 local;
    if (!track->ScreenPointToLocalPoint(e.position, local)) return;
    Rect r = track->rect();
    int a = axis();
    float length = a == 0 ? r.width : r.height;
    if (length <= 0) return;
    // Distance from the track's start as a fraction. With r.x = -100, width 200, local x 50 and no
    // offset this is 150 / 200 = 0.75, which a reversed slider turns into 0.25.
    float pos = (a == 0 ? local.x - _offset.x - r.x : local.y - _offset.y - r.y) / length;
    float t = Mathf::Clamp01(pos);
    SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    _offset = {0, 0};
    // Grabbing the handle keeps it under the finger instead of jumping its centre there.
    RectTransform* h = handleRect.get();
    // A press on the handle leaves the value alone and only remembers the distance from its
    // centre, which UpdateDrag subtracts later. A press elsewhere moves the value at once, with a
    // zero offset.
    if (h && h->ContainsScreenPoint(e.position)) {
        Vector2 local;
        if (h->ScreenPointToLocalPoint(e.position, local)) {
            Rect hr = h->rect();
            _offset = local - hr.center();
        }
    } else {
        UpdateDrag(e);
    }
}

void Slider::OnDrag(PointerEventData& e) {
    if (!MayDrag(e)) return;
    UpdateDrag(e);
}

}  // namespace vask
