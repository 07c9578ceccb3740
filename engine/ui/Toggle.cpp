// Toggles and toggle groups.
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/ui/Graphic.h"

namespace vask {

// Keeps an on/off flag per toggle and lets a group enforce which of its members may be on. A
// click, setter or group call ends in Toggle::Set, which stores the flag, consults the group,
// updates the graphic and then raises the event. Switching one toggle on makes the group call
// Set(false) on the others, so the two classes call each other. Membership follows enabling: a
// disabled toggle remembers its group but is not in the group's list.
void Toggle::SetGroup(ToggleGroup* group) {
    if (_group.get() == group) return;
    if (ToggleGroup* old = _group.get()) old->UnregisterToggle(this);
    _group = group;
    if (group && isActiveAndEnabled()) group->RegisterToggle(this);
    // Joining a group while on switches the group's other toggles off.
    if (group && _isOn && isActiveAndEnabled()) group->NotifyToggleOn(this);
}

void Toggle::Set(bool on, bool notify) {
    if (_isOn == on) return;
    _isOn = on;
    ToggleGroup* g = _group.get();
    // The flag is already changed here, so AnyTogglesOn sees the new state. When the last toggle
    // is switched off and the group forbids that, the flag goes back to true. It must also be true
    // before NotifyToggleOn, or the others would find none on and refuse to switch off.
    if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // The last one on stays on when the group needs one.
        if (_isOn || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            _isOn = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    ShowGraphic();
    // Passes the final flag, so a refused switch-off reports true.
    if (notify) onValueChanged.Invoke(_isOn);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.get()) g->CrossFadeAlpha(_isOn ? 1.0f : 0.0f, 0, true);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    SetIsOn(!_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // Registering twice is harmless, as the group ignores a toggle it already lists.
    if (ToggleGroup* g = _group.get()) g->RegisterToggle(this);
    ShowGraphic();
}

void Toggle::OnDisable() {
    // The group reference is kept, so OnEnable can register again; meanwhile the toggle does not
    // count in AnyTogglesOn.
    if (ToggleGroup* g = _group.get()) g->UnregisterToggle(this);
    Selectable::OnDisable();
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = _group.get()) g->UnregisterToggle(this);
    Selectable::OnDestroy();
}

// ---- groups -------------------------------------------------------------------------------------------

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (toggle && std::find(_toggles.begin(), _toggles.end(), toggle) == _toggles.end()) _toggles.push_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) { std::erase(_toggles, toggle); }

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(_toggles.begin(), _toggles.end(), [](const Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : _toggles)
        if (t->isOn()) out.push_back(t);
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (Toggle* t : _toggles)
        if (t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    // Copy: handlers may move toggles between groups.
    std::vector<Toggle*> others = _toggles;
    for (Toggle* t : others) {
        // Skipping toggles that are off also covers those that an earlier handler has just
        // switched off.
        if (t == toggle || !t->isOn()) continue;
        if (sendCallback) t->SetIsOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool keep = _allowSwitchOff;
    // Without this the last toggle would refuse to go off. The group's own setting is put back at
    // the end.
    _allowSwitchOff = true;
    std::vector<Toggle*> all = _toggles;
    for (Toggle* t : all) {
        if (sendCallback) t->SetIsOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
    _allowSwitchOff = keep;
}

void ToggleGroup::EnsureValidState() {
    if (!_allowSwitchOff && !AnyTogglesOn() && !_toggles.empty()) _toggles.front()->SetIsOn(true);
    std::vector<Toggle*> on = ActiveToggles();
    // Keeps the first toggle that is on, in registration order, and switches the rest off; this
    // runs even when switching all off is allowed.
    for (size_t i = 1; i < on.size(); ++i) on[i]->SetIsOn(false);
}

void ToggleGroup::OnDestroy() {
    // Clears the back references so that the toggles do not try to unregister from a destroyed
    // group.
    for (Toggle* t : _toggles) t->_group.Reset();
    _toggles.clear();
}

}  // namespace vask
