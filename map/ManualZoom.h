// A zoom slider over the map camera's lens, with an optional value text; it follows every lens
// change without feeding it back into a zoom.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class CameraController;
class Slider;
class TextLabel;

class ManualZoom : public Component {
public:
    Ref<CameraController> controller;  // CameraController::Instance() when unset
    Ref<Slider> slider;
    Ref<TextLabel> valueText;
    std::string format = "0.0";  // digits after the point are the zeros after "."

    void SyncUI(float size);
    void OnSliderChanged(float targetSize);

    void OnEnable() override;
    void OnDisable() override;

private:
    CameraController* Controller() const;
    int _sliderListener = -1;
    bool _subscribed = false;
};

}  // namespace vask
