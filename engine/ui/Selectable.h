// The base of the controls (buttons, toggles, sliders, text fields, drop-downs): interactable or not
// (also through the canvas groups above), highlighted while the pointer is over it, pressed while
// held, selected after a press; each state tints the target graphic with its colour.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventData.h"

namespace vask {

class Graphic;
class Image;
class RectTransform;

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    bool operator==(const ColorBlock&) const = default;
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None, ColorTint };

    Transition transition = Transition::ColorTint;
    // The graphic the state colours tint (the first graphic on the object unless set).
    Ref<Graphic> targetGraphic;

    const ColorBlock& colors() const { return _colors; }
    void SetColors(const ColorBlock& colors);

    bool interactable() const { return _interactable; }
    void SetInteractable(bool on);
    // Interactable itself, active, and allowed by every canvas group above it.
    bool IsInteractable() const;

    SelectionState currentSelectionState() const;
    bool IsPressed() const { return _pointerDown && _pointerInside; }
    bool IsHighlighted() const { return _pointerInside; }
    // Makes this the event system's selected object.
    void Select();

    Image* image() const;
    RectTransform* rectTransform() const;

    // Every enabled control (the UI pass re-checks their states after canvas group changes).
    static const std::vector<Selectable*>& AllSelectables();
    static void RefreshAllStates();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

protected:
    // Shows the current state (at once, or fading over the colour block's duration).
    void EvaluateAndTransition(bool instant);
    virtual void DoStateTransition(SelectionState state, bool instant);

    bool _pointerInside = false, _pointerDown = false, _hasSelection = false;

private:
    ColorBlock _colors;
    bool _interactable = true;
    bool _lastInteractable = true;
};

}  // namespace vask
