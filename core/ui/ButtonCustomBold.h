// Makes the sibling buttons of a group behave like a selector: the pressed one grows and its filler
// bar sweeps in, while the others collapse their fillers and fall back in colour.
#pragma once

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/EventData.h"

namespace vask {

class Image;

class ButtonCustomBold : public Component, public IPointerDownHandler, public IDeselectHandler {
public:
    Ref<GameObject> buttonGroup;  // its children are the group's buttons; the parent when not set
    Ref<Image> fillerImage;       // sweeps in horizontally when selected
    Color defaultColor = Color::White();
    Color selectedColor = Color::White();
    Color deselectedColor = Color::White();
    float changeSpeed = 0.1f;
    float selectScale = 1.1f;

    Ref<Image> mainImage;  // the button's own image

    void BackgroundFadeOut();
    void BackgroundFadeIn();

    void Awake() override;
    void OnDestroy() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

private:
    bool Ready() const { return mainImage && fillerImage && buttonGroup; }
    void StopTweens();
    void Collapse(Color background);
};

}  // namespace vask
