// The zoom slider.
#include "map/ManualZoom.h"

#include <cstdio>

#include "core/EventBusService.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "map/CameraController.h"

namespace vask {

namespace {
// "0.0" -> one decimal, "0" -> none, "0.00" -> two.
std::string FormatSize(float size, const std::string& format) {
    size_t point = format.find('.');
    // Every character after the first point counts as a decimal, whatever it is. With "0.00" the
    // point is at 1 and the length is 4, so 4 - 1 - 1 = 2 and 14 prints as 14.00.
    int decimals = point == std::string::npos ? 0 : static_cast<int>(format.size() - point - 1);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(size));
    return buffer;
}
}  // namespace

CameraController* ManualZoom::Controller() const {
    if (CameraController* c = controller.get()) return c;
    return CameraController::Instance();
}

void ManualZoom::OnEnable() {
    CameraController* c = Controller();
    if (!c || !c->vcam) return;
    if (Slider* s = slider.get()) {
        // The range is set before the listener is added, so a value clamped to the new limits
        // cannot start a zoom.
        s->SetMinValue(c->minOrthoSize);
        s->SetMaxValue(c->maxOrthoSize);
        _sliderListener = s->onValueChanged.AddListener([this](float v) { OnSliderChanged(v); });
    }
    EventBusService::OnCameraSizeChanged.Add(this, &ManualZoom::SyncUI);
    _subscribed = true;
    SyncUI(c->lensSize());
}

void ManualZoom::OnDisable() {
    // An id of -1 means no listener was added, as when OnEnable returned early.
    if (Slider* s = slider.get(); s && _sliderListener >= 0) s->onValueChanged.RemoveListener(_sliderListener);
    _sliderListener = -1;
    if (_subscribed) EventBusService::OnCameraSizeChanged.Remove(this, &ManualZoom::SyncUI);
    _subscribed = false;
}

void ManualZoom::SyncUI(float size) {
    // A notifying write would call OnSliderChanged and turn each reported lens change into a new
    // zoom request.
    if (Slider* s = slider.get()) s->SetValueWithoutNotify(size);
    if (TextLabel* t = valueText.get()) t->SetText(FormatSize(size, format));
}

void ManualZoom::OnSliderChanged(float targetSize) {
    // The slider gives no point on the map, so the zoom is anchored at the screen's centre: (960,
    // 540) on a 1920 by 1080 screen.
    if (CameraController* c = Controller())
        c->ZoomToSizeFromUI(targetSize, {Screen::width() * 0.5f, Screen::height() * 0.5f});
}

}  // namespace vask
