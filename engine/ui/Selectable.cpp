// Control states and colour transitions.
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace vask {

namespace {
// Keeps three input flags (pointer inside, pointer down, selected) per control and turns them,
// with interactability, into one state that tints the target graphic. The event handlers each
// change a flag and then call EvaluateAndTransition, which works out the state and passes it to
// DoStateTransition. Enabled controls sit in a shared registry, which RefreshAllStates walks to
// catch changes of interactability that came from outside the control, such as a canvas group.
// Subclasses that override OnEnable or OnDisable must call these versions, or the registry and
// flags go stale.
std::vector<Selectable*>& Registry() {
    static std::vector<Selectable*> list;
    return list;
}
}  // namespace

const std::vector<Selectable*>& Selectable::AllSelectables() { return Registry(); }

void Selectable::RefreshAllStates() {
    auto& list = Registry();
    // The size is read again on each pass, so the index stays in bounds if a transition changes
    // the registry. Controls whose interactability is unchanged are skipped, which leaves their
    // running fades alone.
    for (size_t i = 0; i < list.size(); ++i) {
        Selectable* s = list[i];
        bool now = s->IsInteractable();
        if (now != s->_lastInteractable) s->EvaluateAndTransition(true);
    }
}

Image* Selectable::image() const { return dynamic_cast<Image*>(targetGraphic.get()); }
RectTransform* Selectable::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

void Selectable::SetColors(const ColorBlock& colors) {
    _colors = colors;
    EvaluateAndTransition(true);
}

void Selectable::SetInteractable(bool on) {
    if (_interactable == on) return;
    _interactable = on;
    // The flag is already false here, so a state evaluated while the selection is being dropped
    // comes out as Disabled.
    if (!on) {
        // A switched-off control gives up its selection.
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransition(false);
}

bool Selectable::IsInteractable() const {
    return _interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(gameObject());
}

SelectionState Selectable::currentSelectionState() const {
    // The order of the tests is the priority. A selected control under the pointer shows Selected,
    // not Highlighted, and one held with the pointer dragged off it is no longer Pressed and falls
    // back to Selected.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (IsPressed()) return SelectionState::Pressed;
    if (_hasSelection) return SelectionState::Selected;
    if (_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // Does nothing while the event system is in the middle of changing the selection, so a select
    // handler cannot start a nested change.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::EvaluateAndTransition(bool instant) {
    // Recorded before the early return so that RefreshAllStates compares against the latest
    // evaluation.
    _lastInteractable = IsInteractable();
    if (!isActiveAndEnabled()) return;
    DoStateTransition(currentSelectionState(), instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (transition != Transition::ColorTint) return;
    Graphic* g = targetGraphic.get();
    if (!g) return;
    Color c;
    switch (state) {
        case SelectionState::Normal: c = _colors.normalColor; break;
        case SelectionState::Highlighted: c = _colors.highlightedColor; break;
        case SelectionState::Pressed: c = _colors.pressedColor; break;
        case SelectionState::Selected: c = _colors.selectedColor; break;
        case SelectionState::Disabled: c = _colors.disabledColor; break;
    }
    c = c * _colors.colorMultiplier;
    g->CrossFadeColor(c, instant ? 0 : _colors.fadeDuration, true, true);
}

void Selectable::Awake() {
    RectTransform::Ensure(gameObject());
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    auto& list = Registry();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    // OnDisable cleared the flag, so a control that is still the selected object takes it back
    // here.
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
        _hasSelection = true;
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    std::erase(Registry(), this);
    // No exit or release event can be counted on while disabled, so the flags are reset; otherwise
    // the control could come back looking pressed.
    _pointerInside = _pointerDown = _hasSelection = false;
    if (transition == Transition::ColorTint)
        if (Graphic* g = targetGraphic.get()) g->CrossFadeColor(_colors.normalColor * _colors.colorMultiplier, 0, true);
}

void Selectable::OnDestroy() { std::erase(Registry(), this); }

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    // Pressing selects, so the control gets the deselect event when the player presses elsewhere.
    if (IsInteractable()) Select();
    _pointerDown = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    // Selection is left as it is, so a released control normally settles on Selected.
    _pointerDown = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    _pointerInside = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    _pointerInside = false;
    EvaluateAndTransition(false);
}

void Selectable::OnSelect(BaseEventData&) {
    _hasSelection = true;
    EvaluateAndTransition(false);
}

void Selectable::OnDeselect(BaseEventData&) {
    _hasSelection = false;
    EvaluateAndTransition(false);
}

}  // namespace vask
