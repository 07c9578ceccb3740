// Buttons.
#include "engine/ui/Button.h"

namespace vask {

// Turns a left click into onClick while the control accepts input.
void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace vask
