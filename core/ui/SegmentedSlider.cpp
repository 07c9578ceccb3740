// Lit bars that follow a slider while enabled.
#include "core/ui/SegmentedSlider.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

namespace vask {

// Turns a slider's value into a number of lit bars and enables or disables the bar images to
// match. The slider's event, enabling and validation all end in Refresh(float), which rereads the
// slider and passes its range to LitBarCount. OnEnable adds the listener and OnDisable removes it.
int SegmentedSlider::LitBarCount(float value, float min, float max, int n, bool roundInsteadOfFloor) {
    if (n <= 0) return 0;
    // Equal ends would divide by zero.
    float t = max == min ? 0.0f : Mathf::Clamp01((value - min) / (max - min));
    float scaled = t * static_cast<float>(n);
    // With 10 bars, 0.75 of the range scales to 7.5, which rounds to 8 but floors to 7; 0.25 gives
    // 2.5 and 2 either way.
    int lit = roundInsteadOfFloor ? Mathf::RoundToInt(scaled) : Mathf::FloorToInt(scaled);
    return std::clamp(lit, 0, n);
}

void SegmentedSlider::Refresh() {
    if (Slider* s = slider.get()) Refresh(s->normalizedValue());
}

void SegmentedSlider::Refresh(float) {
    if (bars.empty()) return;
    Slider* s = slider.get();
    int n = static_cast<int>(bars.size());
    // Without a slider every bar goes dark.
    int lit = s ? LitBarCount(s->value(), s->minValue(), s->maxValue(), n, roundInsteadOfFloor) : 0;
    for (int i = 0; i < n; ++i)
        if (Image* bar = bars[static_cast<size_t>(i)].get()) bar->SetEnabled(i < lit);
}

void SegmentedSlider::FillBars() {
    bars.clear();
    GameObject* holder = barsHolder.get();
    if (!holder) return;
    // Children without an image are skipped, so bar and child indexes can differ.
    for (Transform* child : holder->transform().children())
        if (Image* image = child->gameObject()->GetComponent<Image>()) bars.emplace_back(image);
}

void SegmentedSlider::ResetToDefaults() { slider = GetComponent<Slider>(); }

void SegmentedSlider::OnValidate() {
    if (Slider* s = slider.get()) {
        // Removing first keeps repeated validation from stacking listeners.
        s->onValueChanged.RemoveListener(this, &SegmentedSlider::OnSliderValueChanged);
        s->onValueChanged.AddListener(this, &SegmentedSlider::OnSliderValueChanged);
    }
    Refresh();
}

void SegmentedSlider::OnEnable() {
    Slider* s = slider.get();
    if (!s) return;
    s->onValueChanged.AddListener(this, &SegmentedSlider::OnSliderValueChanged);
    Refresh();
}

void SegmentedSlider::OnDisable() {
    if (Slider* s = slider.get()) s->onValueChanged.RemoveListener(this, &SegmentedSlider::OnSliderValueChanged);
}

}  // namespace vask
