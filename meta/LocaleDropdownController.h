// The language choice on a drop-down list: LocaleDropdownController fills any drop-down with the
// available languages once the localisation is up, applies the stored choice ("selected_locale", a
// language's code, taken only when it is offered) and stores a new pick; LocaleDropdownBinder gives
// one to a drop-down of a scene. The settings popup owns a controller of its own.
#pragma once

#include <vector>

#include "engine/locale/Localization.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Dropdown;

class LocaleDropdownController {
public:
    static constexpr const char* LocalePrefKey = "selected_locale";

    // hideMainPopupOnChange: a pick also closes every Main popup (the popup holding the list among them).
    LocaleDropdownController(Dropdown* dropdown, bool hideMainPopupOnChange);
    ~LocaleDropdownController() { Dispose(); }
    LocaleDropdownController(const LocaleDropdownController&) = delete;
    LocaleDropdownController& operator=(const LocaleDropdownController&) = delete;

    // A routine for the owner to run: waits for the localisation, applies the stored choice, fills
    // the list showing the selected language (without a change event) and listens for picks.
    Routine Initialize();
    // Stops listening; picks are ignored from then on.
    void Dispose();

    bool initialized() const { return _initialized; }

private:
    static void ApplySavedLocaleIfAvailable(const std::vector<LocaleInfo>& locales);
    void OnDropdownChanged(int index);

    Ref<Dropdown> _dropdown;
    bool _hideMainPopupOnChange = false;
    bool _initialized = false;
};

// Gives the drop-down of a scene (this object's own when none is set) a language controller.
class LocaleDropdownBinder : public Component {
public:
    Ref<Dropdown> dropdown;              // set in the scene; empty: the one on this object
    bool hideMainPopupOnChange = false;  // set in the scene

    LocaleDropdownController* controller() const { return _controller.get(); }

    void Start() override;
    void OnDestroy() override;

private:
    Routine Bind();
    std::unique_ptr<LocaleDropdownController> _controller;
};

}  // namespace vask
