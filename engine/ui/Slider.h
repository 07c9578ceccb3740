// A slider: a value between minValue and maxValue (optionally whole numbers) shown by a fill
// rectangle and a handle, set by pressing or dragging along the track. onValueChanged is raised on
// every change, except through SetValueWithoutNotify.
#pragma once

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace vask {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // The fill grows from the start of its parent's rectangle; the handle moves along its parent's.
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    Direction direction() const { return _direction; }
    void SetDirection(Direction d);
    float minValue() const { return _minValue; }
    float maxValue() const { return _maxValue; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return _wholeNumbers; }
    void SetWholeNumbers(bool on);

    float value() const { return _value; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0..1 between min and max (0 when they are equal).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    // Places the fill and handle for the current value (after changing their rectangles by hand).
    void UpdateVisuals();

    void OnEnable() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    int axis() const { return _direction == Direction::LeftToRight || _direction == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return _direction == Direction::RightToLeft || _direction == Direction::TopToBottom; }
    void UpdateDrag(PointerEventData& e);
    bool MayDrag(const PointerEventData& e) const;

    Direction _direction = Direction::LeftToRight;
    float _minValue = 0, _maxValue = 1, _value = 0;
    bool _wholeNumbers = false;
    Vector2 _offset{0, 0};  // where on the handle it was grabbed
};

}  // namespace vask
