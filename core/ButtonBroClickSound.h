// Plays the audio hub's UI click on every click of the button on its object, unless the button has
// a sound of its own (purchases).
#pragma once

#include "engine/scene/Component.h"

namespace vask {

class Button;

class ButtonBroClickSound : public Component {
public:
    bool suppressUiClick = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleClick();
    Ref<Button> _button;
};

}  // namespace vask
