// The click sound add-on of buttons.
#include "core/ButtonBroClickSound.h"

#include "core/VaskGameAudio.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"

namespace vask {

// Ties a click handler to the button on the same object while the component is enabled, and plays
// the hub's click sound unless suppressed.
void ButtonBroClickSound::Awake() { _button = GetComponent<Button>(); }

void ButtonBroClickSound::OnEnable() {
    if (!_button) _button = GetComponent<Button>();
    if (_button) {
        // Removing first keeps a single subscription, since a handler added twice would run twice
        // per click.
        _button->onClick.RemoveListener(this, &ButtonBroClickSound::HandleClick);
        _button->onClick.AddListener(this, &ButtonBroClickSound::HandleClick);
    }
}

void ButtonBroClickSound::OnDisable() {
    if (_button) _button->onClick.RemoveListener(this, &ButtonBroClickSound::HandleClick);
}

void ButtonBroClickSound::HandleClick() {
    if (suppressUiClick) return;
    if (VaskGameAudio* hub = VaskGameAudio::Instance()) hub->PlayUiClick();
}

}  // namespace vask
