// The language drop-down: its setup, picks and the binder.
#include "meta/LocaleDropdownController.h"

#include "core/EventBusService.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Dropdown.h"

namespace vask {

// Does no work beyond storing its arguments. Picks have no effect until the owner has run
// Initialize to its end, because OnDropdownChanged returns while _initialized is false.
LocaleDropdownController::LocaleDropdownController(Dropdown* dropdown, bool hideMainPopupOnChange)
    : _dropdown(dropdown), _hideMainPopupOnChange(hideMainPopupOnChange) {}

Routine LocaleDropdownController::Initialize() {
    if (!_dropdown) co_return;
    Localization::Initialize();
    co_await WaitUntil([] { return Localization::IsInitialized(); });
    Dropdown* dropdown = _dropdown.get();
    if (!dropdown) co_return;  // destroyed while the localisation came up

    const std::vector<LocaleInfo>& locales = Localization::AvailableLocales();
    // The stored choice is applied before the selected code is read below, so the list opens on
    // the restored language.
    ApplySavedLocaleIfAvailable(locales);

    std::vector<std::string> names;
    // Stays 0, the first entry, when no offered code equals the selected one.
    int shown = 0;
    const std::string& selected = Localization::SelectedLocale().code;
    for (size_t i = 0; i < locales.size(); ++i) {
        names.push_back(locales[i].name);
        if (locales[i].code == selected) shown = static_cast<int>(i);  // the last match
    }
    dropdown->ClearOptions();
    dropdown->AddOptions(names);
    dropdown->SetValueWithoutNotify(shown);
    dropdown->RefreshShownValue();

    // Removing first keeps a single registration when Initialize runs a second time.
    dropdown->onValueChanged.RemoveListener(this, &LocaleDropdownController::OnDropdownChanged);
    dropdown->onValueChanged.AddListener(this, &LocaleDropdownController::OnDropdownChanged);
    _initialized = true;
}

void LocaleDropdownController::Dispose() {
    // The drop-down may be destroyed before this controller. Dispose can also run twice, from the
    // binder's OnDestroy and from the destructor.
    if (Dropdown* dropdown = _dropdown.get())
        dropdown->onValueChanged.RemoveListener(this, &LocaleDropdownController::OnDropdownChanged);
    _initialized = false;
}

void LocaleDropdownController::ApplySavedLocaleIfAvailable(const std::vector<LocaleInfo>& locales) {
    std::string saved = Prefs::GetString(LocalePrefKey, "");
    if (saved.empty() || locales.empty()) return;
    // A stored code that is no longer offered matches nothing: the selection and the stored value
    // both stay as they are.
    for (const LocaleInfo& locale : locales) {
        if (locale.code != saved) continue;
        if (Localization::SelectedLocale().code != locale.code) Localization::SelectLocale(locale.code);
        return;
    }
}

void LocaleDropdownController::OnDropdownChanged(int index) {
    if (!_initialized) return;
    const std::vector<LocaleInfo>& locales = Localization::AvailableLocales();
    // The index counts in the order Initialize used to fill the list, so index 2 means locales[2].
    if (index < 0 || index >= static_cast<int>(locales.size())) return;
    const LocaleInfo& picked = locales[static_cast<size_t>(index)];
    // Picking the current language again stores nothing and leaves the popups open.
    if (Localization::SelectedLocale().code == picked.code) return;
    std::string code = picked.code;
    Localization::SelectLocale(code);
    Prefs::SetString(LocalePrefKey, code);
    Prefs::Save();
    if (_hideMainPopupOnChange) EventBusService::OnForcedUI.Raise(PopupType::Main, true);
}

void LocaleDropdownBinder::Start() { StartRoutine(Bind()); }

Routine LocaleDropdownBinder::Bind() {
    if (!dropdown) dropdown = GetComponent<Dropdown>();
    if (!dropdown) {
        Log::Warning("LocaleDropdownBinder on '{}' needs a Dropdown (set one, or put it on the same object).",
                     gameObject()->name);
        co_return;
    }
    _controller = std::make_unique<LocaleDropdownController>(dropdown.get(), hideMainPopupOnChange);
    co_await _controller->Initialize();
}

void LocaleDropdownBinder::OnDestroy() {
    // There is no controller when Bind found no drop-down.
    if (_controller) _controller->Dispose();
}

}  // namespace vask
