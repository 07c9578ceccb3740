// Shows a slider's value as a row of lit bars (volume and quality settings).
#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace vask {

class GameObject;
class Image;
class Slider;

class SegmentedSlider : public Component {
public:
    Ref<Slider> slider;
    Ref<GameObject> barsHolder;  // its children are the bars
    std::vector<Ref<Image>> bars;  // first to last
    bool roundInsteadOfFloor = false;

    // How many of n bars a value lights: t = (value - min) / (max - min) clamped to 0..1 (0 when
    // min equals max), then t x n rounded half to even or down.
    static int LitBarCount(float value, float min, float max, int n, bool roundInsteadOfFloor);

    void Refresh();
    // The count always comes from the slider's own state; the argument is what the slider reported.
    void Refresh(float normalizedValue);
    // Authoring aid: bars = the images of barsHolder's children, in child order.
    void FillBars();
    // Looks the slider up on the same object (a freshly added component).
    void ResetToDefaults();
    // After a scene or tool changed the fields: listen again and refresh.
    void OnValidate();

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnSliderValueChanged(float value) { Refresh(value); }
};

}  // namespace vask
