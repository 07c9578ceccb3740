// A toggle: a tap flips it on or off and raises onValueChanged; its graphic (the check mark) shows
// while it is on. Toggles of one ToggleGroup switch each other off, so at most one is on, and
// exactly one unless the group allows switching all off.
#pragma once

#include <vector>

#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace vask {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    // Shown while the toggle is on.
    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    bool isOn() const { return _isOn; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    ToggleGroup* group() const { return _group.get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();

    bool _isOn = false;
    Ref<ToggleGroup> _group;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff() const { return _allowSwitchOff; }
    void SetAllowSwitchOff(bool allow) { _allowSwitchOff = allow; }

    bool AnyTogglesOn() const;
    // The toggles of the group that are on.
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Switches the other toggles off because this one came on.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    // With switching off not allowed, one toggle is on: the first when none is.
    void EnsureValidState();

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    const std::vector<Toggle*>& toggles() const { return _toggles; }

    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }
    void OnDestroy() override;

private:
    bool _allowSwitchOff = false;
    std::vector<Toggle*> _toggles;
};

}  // namespace vask
