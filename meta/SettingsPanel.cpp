// The settings popup: its start, its handlers and its objects.
#include "meta/SettingsPanel.h"

#include <algorithm>
#include <utility>

#include "core/GameQualitySettings.h"
#include "core/VaskGameAudio.h"
#include "core/ui/PopupImage.h"
#include "engine/audio/Audio.h"
#include "engine/math/Math.h"
#include "engine/platform/AppControl.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "meta/GuardedLookup.h"
#include "meta/LocaleDropdownController.h"
#include "meta/MainMenuManager.h"
#include "meta/MainMenuScene.h"

#ifndef VASK_PRIVACY_POLICY_URL
// Stands in only when the build defines no address of its own, so a build flag can replace it
// without a change here. The same holds for the community address below.
#define VASK_PRIVACY_POLICY_URL "https://example.com/vask/privacy"
#endif
#ifndef VASK_COMMUNITY_URL
#define VASK_COMMUNITY_URL "https://example.com/vask/community"
#endif

namespace vask {

// Over the main menu's canvas, which opens the same popup.
constexpr int SettingsPopupSortingOrder = MainMenuSortingOrder + 10;

const char* SettingsPanel::PrivacyPolicyUrl() { return VASK_PRIVACY_POLICY_URL; }
const char* SettingsPanel::CommunityUrl() { return VASK_COMMUNITY_URL; }

void SettingsPanel::Awake() {
    // The first panel to wake stays the current one that OpenCurrent opens; a later one leaves it
    // alone. OnDestroy empties the reference only when it points to the panel being destroyed, so
    // removing a second panel does not unset the first.
    if (!_current) _current = this;
}

void SettingsPanel::Start() {
    // The listener captures this panel, so its id is kept for OnDestroy to remove it. The refresh
    // on the next line is still needed, because the listener runs only on a later change of
    // language.
    _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo&) { RefreshTexts(); });
    RefreshTexts();
    StartRoutine(StartPanel());
}

void SettingsPanel::OnDestroy() {
    // An id of 0 means that nothing is registered, as when the panel goes before Start has run.
    if (_localeListener) Localization::RemoveLocaleChangedListener(_localeListener);
    _localeListener = 0;
    // The controls may stay in the scene after the panel: none keeps a handler of it.
    Toggle* toggles[] = {lowToggle.get(), mediumToggle.get(), highToggle.get()};
    // The toggle handlers are lambdas, so they can be removed only by the ids that StartPanel
    // stored; the button and sliders below are matched by object and method instead. A toggle that
    // is already gone is skipped, but its id is still set to 0.
    for (int i = 0; i < 3; ++i) {
        if (toggles[i] && _toggleListeners[i]) toggles[i]->onValueChanged.RemoveListener(_toggleListeners[i]);
        _toggleListeners[i] = 0;
    }
    if (Button* button = clearDataButton.get()) button->onClick.RemoveListener(this, &SettingsPanel::ClearLocalData);
    if (Slider* slider = musicSlider.get()) slider->onValueChanged.RemoveListener(this, &SettingsPanel::OnMusicSliderChanged);
    if (Slider* slider = sfxSlider.get()) slider->onValueChanged.RemoveListener(this, &SettingsPanel::OnSfxSliderChanged);
    // The controller exists only once StartPanel has got as far as creating it, hence the test.
    if (languageDropdownController) languageDropdownController->Dispose();
    if (_current.get() == this) _current.Reset();
}

Routine SettingsPanel::StartPanel() {
    // Resets the flag that ScheduleAndroidRestart sets to 1.
    Prefs::SetInt(ClearDataInProgressKey, 0);
    // Brings the toggles in line with the preset in use before any handler is attached. Saving is
    // off because nothing has been chosen yet.
    SetQuality(GameQualitySettings::CurrentPreset(), true, false);
    Toggle* toggles[] = {lowToggle.get(), mediumToggle.get(), highToggle.get()};
    for (int level = 0; level < 3; ++level) {
        if (!toggles[level]) continue;
        _toggleListeners[level] = toggles[level]->onValueChanged.AddListener([this, level](bool on) {
            // Choosing another preset also switches the old toggle off, and that event is ignored:
            // going from Low to High applies level 2 once and never applies Low again.
            if (on) SetQuality(level, true, true);
        });
    }
    if (Button* button = clearDataButton.get()) button->onClick.AddListener(this, &SettingsPanel::ClearLocalData);
    InitVolumeSliders();
    languageDropdownController = std::make_unique<LocaleDropdownController>(languageDropdown.get(), true);
    // Awaited last, so the quality, button and volume setup above does not depend on the language
    // list being ready.
    co_await languageDropdownController->Initialize();
}

void SettingsPanel::SetQuality(int level, bool forceToggleState, bool save) {
    // The clamped level is also the index into the three toggles below, so it has to be 0, 1 or 2
    // in the order low, medium, high.
    level = GameQualitySettings::ClampPreset(level);
    GameQualitySettings::ApplyPreset(level, save);
    // With forceToggleState false, the preset is applied and the toggles keep whatever they show.
    // The forced path sets them without notifying, otherwise the handlers from StartPanel would
    // call back into this method.
    if (!forceToggleState) return;
    Toggle* toggles[] = {lowToggle.get(), mediumToggle.get(), highToggle.get()};
    // The one that comes on first, so a toggle group never finds all three off.
    if (toggles[level]) toggles[level]->SetIsOnWithoutNotify(true);
    for (int i = 0; i < 3; ++i)
        if (i != level && toggles[i]) toggles[i]->SetIsOnWithoutNotify(false);
}

void SettingsPanel::InitVolumeSliders() {
    // A stored value outside 0 to 1 is pulled into the range, so 1.4 counts as 1. The default is
    // used when nothing is stored.
    float music = Mathf::Clamp01(Prefs::GetFloat(VaskGameAudio::PrefMusicVolume, VaskGameAudio::DefaultMusicVolume));
    float sfx = Mathf::Clamp01(Prefs::GetFloat(VaskGameAudio::PrefSfxVolume, VaskGameAudio::DefaultSfxVolume));
    // Applied directly, since setting the sliders below without notifying would not reach the
    // audio groups. This also makes the stored volumes take effect when a slider is missing.
    ApplyMusicVolume(music);
    ApplySfxVolume(sfx);
    struct Entry {
        Slider* slider;
        float value;
        void (SettingsPanel::*handler)(float);
    };
    for (Entry e : {Entry{musicSlider.get(), music, &SettingsPanel::OnMusicSliderChanged},
                    Entry{sfxSlider.get(), sfx, &SettingsPanel::OnSfxSliderChanged}}) {
        if (!e.slider) continue;
        // The range is set before the value, so the value is never measured against the slider's
        // earlier limits.
        e.slider->SetMinValue(0);
        e.slider->SetMaxValue(1);
        e.slider->SetValueWithoutNotify(e.value);
        // Removing the handler before adding it keeps it attached once even if this method runs
        // again; a second copy would apply and store each change twice.
        e.slider->onValueChanged.RemoveListener(this, e.handler);
        e.slider->onValueChanged.AddListener(this, e.handler);
    }
}

void SettingsPanel::ApplyMusicVolume(float value) {
    Audio::SetGroupVolume(VaskGameAudio::MusicGroup, Mathf::Clamp01(value), 0);
}

void SettingsPanel::ApplySfxVolume(float value) {
    Audio::SetGroupVolume(VaskGameAudio::SfxGroup, Mathf::Clamp01(value), 0);
}

void SettingsPanel::OnMusicSliderChanged(float value) {
    // Clamped before both uses, so the stored volume is the one that is heard.
    value = Mathf::Clamp01(value);
    ApplyMusicVolume(value);
    Prefs::SetFloat(VaskGameAudio::PrefMusicVolume, value);
}

void SettingsPanel::OnSfxSliderChanged(float value) {
    value = Mathf::Clamp01(value);
    ApplySfxVolume(value);
    Prefs::SetFloat(VaskGameAudio::PrefSfxVolume, value);
}

void SettingsPanel::ShowMainMenuFromGame() {
    // Without a registered menu this does nothing, and so do the three methods below that rely on
    // it.
    if (MainMenuManager* menu = GetService<MainMenuManager>()) menu->ShowMainMenuFromGame();
}

// The popup's Main Menu button ends up here through clearDataButton. The method itself erases
// nothing; it only asks for the main menu.
void SettingsPanel::ClearLocalData() { ShowMainMenuFromGame(); }
void SettingsPanel::ReturnToMainMenu() { ShowMainMenuFromGame(); }
void SettingsPanel::ResetActiveWorldData() { ShowMainMenuFromGame(); }

void SettingsPanel::OpenPolicy() { AppControl::OpenUrl(PrivacyPolicyUrl()); }
void SettingsPanel::OpenCommunityPage() { AppControl::OpenUrl(CommunityUrl()); }
void SettingsPanel::CloseGame() { AppControl::Quit(); }

// The flag is saved before the notice appears, so it is already stored if the player closes the
// game on reading it. The routine then waits one frame and ends without relaunching, which is left
// to RestartAndroid.
Routine SettingsPanel::ScheduleAndroidRestart() {
    Prefs::SetInt(ClearDataInProgressKey, 1);
    Prefs::Save();
    if (GameObject* notice = restartTheGame.get()) notice->SetActive(true);
    co_await NextFrame();
}

void SettingsPanel::RestartAndroid() { AppControl::Relaunch(); }

// Returns false only when there is no current panel. True means that the panel was asked to open,
// even if it has no popup image to show.
bool SettingsPanel::OpenCurrent() {
    SettingsPanel* panel = Current();
    if (!panel) return false;
    panel->Open();
    return true;
}

void SettingsPanel::Open() {
    if (PopupImage* popup = popupImage.get()) popup->ShowPopup();
}

void SettingsPanel::Close() {
    if (PopupImage* popup = popupImage.get()) popup->HidePopup(false);
}

void SettingsPanel::RefreshTexts() {
    for (Text& t : texts) {
        TextLabel* label = t.label.get();
        if (!label) continue;
        // The fallback is used both when the entry has no string reference and when the lookup
        // gives an empty text, so a missing translation does not leave the label blank.
        std::string text = t.string.IsEmpty() ? std::string() : t.string.GetLocalizedString();
        label->SetText(text.empty() ? t.fallback : text);
    }
}

// ---- the popup's objects ----------------------------------------------------------------------

namespace {
// Reference units of the 1920 x 1080 canvas. The panel leaves the screen's safe margins free, and
// every control is at least 100 units tall, a thumb's width on a landscape phone.
constexpr float PanelWidth = 1440, PanelHeight = 900, Padding = 56;
// Rows are 110 tall at steps of 140, which leaves 30 between them. The fourth row ends 700 below
// the panel's top and the action buttons begin at 740, so a fifth row, from 730 to 840, would run
// into them.
constexpr float RowHeight = 110, RowTop = 170, RowStep = 140;
// Controls start at 56 + 260 + 20 = 336 and are 1440 - 336 - 56 = 1048 wide, which leaves the same
// padding on the right as on the left.
constexpr float CaptionWidth = 260, ControlLeft = Padding + CaptionWidth + 20;
constexpr float ControlWidth = PanelWidth - ControlLeft - Padding;
constexpr float ActionHeight = 120, ActionSpacing = 24;

// Anchors and pivot share one corner, so the offset is the distance between the rectangle's corner
// and the same corner of its parent. Y points up: {1, 1} with {-32, -32} lies 32 in from the right
// and 32 down from the top.
void Place(RectTransform* rect, Vector2 corner, Vector2 offset) {
    rect->SetAnchors(corner, corner);
    rect->SetPivot(corner);
    rect->SetAnchoredPosition(offset);
}

// Negative because rows are measured down from the top edge: row 0 is at -170 and row 3 at -590.
float RowY(int row) { return -(RowTop + row * RowStep); }

// Gives null when there is no such child or it carries no label, so callers test the result before
// styling it.
TextLabel* LabelOf(GameObject* go, const char* child) {
    Transform* t = go->transform().Find(child);
    return t ? t->gameObject()->GetComponent<TextLabel>() : nullptr;
}
}  // namespace

SettingsPanel* BuildSettingsPopup() {
    Canvas* canvas = UiFactory::CreateCanvas("Settings Popup", {1920, 1080}, SettingsPopupSortingOrder);
    Image* panelImage = UiFactory::CreatePopupPanel("Settings", canvas->rectTransform(), {PanelWidth, PanelHeight});
    RectTransform* rect = panelImage->rectTransform();
    GameObject* go = panelImage->gameObject();
    // Kept inactive while it is put together and activated at the very end, so that Start finds
    // the toggles, sliders, button and texts already assigned to the panel.
    go->SetActive(false);
    auto* popup = go->AddComponent<PopupImage>();
    popup->direction = Direction::Down;
    popup->popupType = PopupType::Main;
    auto* panel = go->AddComponent<SettingsPanel>();
    panel->popupImage = popup;
    // Records the label for RefreshTexts, which Start and each change of language run. A label
    // that is not recorded here keeps the text it was created with.
    auto text = [panel](TextLabel* label, const char* key, const char* fallback) {
        if (label) panel->texts.push_back({label, LocalizedString("Main UI", key), fallback});
    };
    auto caption = [&](const char* name, const char* key, const char* fallback, int row) {
        TextLabel* t = UiFactory::CreateText(name, rect, fallback, 44, {CaptionWidth, RowHeight});
        Place(t->rectTransform(), {0, 1}, {Padding, RowY(row)});
        t->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        // The caption takes no touches, so it cannot block a control it might overlap.
        t->raycastTarget = false;
        text(t, key, fallback);
    };

    // The title is 1440 - 112 - 140 = 1188 wide and ends at 1244, short of the close button, which
    // starts at 1440 - 32 - 120 = 1288.
    TextLabel* title = UiFactory::CreateText("Title", rect, "Settings", 64, {PanelWidth - 2 * Padding - 140, 110});
    Place(title->rectTransform(), {0, 1}, {Padding, -36});
    title->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    title->raycastTarget = false;
    text(title, "Settings_Title", "Settings");
    Button* close = UiFactory::CreateButton("Close", rect, "X", {120, 120});
    Place(close->rectTransform(), {1, 1}, {-32, -32});
    // The buttons reach the panel through a reference, so one pressed after it went does nothing.
    const Ref<SettingsPanel> live = panel;
    close->onClick.AddListener([live] {
        if (SettingsPanel* p = live.get()) p->Close();
    });

    // Quality: three toggles of one group, so exactly one is on.
    caption("Quality Caption", "Settings_Quality", "Quality", 0);
    auto* group = go->AddComponent<ToggleGroup>();
    // Two gaps of 24 are taken off first: (1048 - 48) / 3 is about 333.3 for each toggle.
    const float toggleWidth = (ControlWidth - 2 * 24) / 3;
    struct Preset {
        const char* name;
        const char* key;
        const char* fallback;
        Ref<Toggle>* field;
    };
    // The order matters: StartPanel and SetQuality number the toggles 0 for low, 1 for medium and
    // 2 for high. The field pointer lets the loop store each toggle in its own member.
    const Preset presets[] = {{"Low", "Settings_QualityLow", "Low", &panel->lowToggle},
                              {"Medium", "Settings_QualityMedium", "Medium", &panel->mediumToggle},
                              {"High", "Settings_QualityHigh", "High", &panel->highToggle}};
    for (int i = 0; i < 3; ++i) {
        Toggle* toggle = UiFactory::CreateToggle(presets[i].name, rect, presets[i].fallback, {toggleWidth, RowHeight});
        Place(toggle->rectTransform(), {0, 1}, {ControlLeft + i * (toggleWidth + 24), RowY(0)});
        // High is on only until StartPanel selects the preset in use. It is set before the toggle
        // joins the group, so the group gets one that is already on.
        toggle->SetIsOnWithoutNotify(i == 2);
        toggle->SetGroup(group);
        *presets[i].field = toggle;
        if (TextLabel* label = LabelOf(toggle->gameObject(), "Label")) {
            label->SetFontSize(42);
            label->SetWordWrap(false);
            text(label, presets[i].key, presets[i].fallback);
        }
    }

    // Volumes: the slider is a thumb tall, so it is easy to catch on a phone.
    caption("Music Caption", "Settings_Music", "Music", 1);
    caption("Sfx Caption", "Settings_Sfx", "Effects", 2);
    // Range, value and handler are not set here; InitVolumeSliders does that for both sliders when
    // the panel starts.
    Slider* music = UiFactory::CreateSlider("Music", rect, {ControlWidth, RowHeight});
    Place(music->rectTransform(), {0, 1}, {ControlLeft, RowY(1)});
    Slider* sfx = UiFactory::CreateSlider("Sfx", rect, {ControlWidth, RowHeight});
    Place(sfx->rectTransform(), {0, 1}, {ControlLeft, RowY(2)});
    panel->musicSlider = music;
    panel->sfxSlider = sfx;

    caption("Language Caption", "Settings_Language", "Language", 3);
    // Created without options. StartPanel hands the dropdown to the LocaleDropdownController.
    Dropdown* language = UiFactory::CreateDropdown("Language", rect, {}, {560, RowHeight});
    Place(language->rectTransform(), {0, 1}, {ControlLeft, RowY(3)});
    language->itemHeight = 100;
    language->itemFontSize = 44;
    panel->languageDropdown = language;

    // The actions along the bottom edge.
    struct Action {
        const char* name;
        const char* key;
        const char* fallback;
    };
    const Action actions[] = {{"MainMenu", "Settings_MainMenu", "Main Menu"},
                              {"Policy", "Settings_PrivacyPolicy", "Privacy Policy"},
                              {"Community", "Settings_Community", "Community"},
                              {"Quit", "Settings_Quit", "Quit"}};
    // Three gaps between four buttons: (1440 - 112 - 72) / 4 = 314 each.
    const float actionWidth = (PanelWidth - 2 * Padding - 3 * ActionSpacing) / 4;
    Button* buttons[4] = {};
    for (int i = 0; i < 4; ++i) {
        Button* b = UiFactory::CreateButton(actions[i].name, rect, actions[i].fallback, {actionWidth, ActionHeight});
        // Placed from the bottom left corner, so the offset is positive here: the buttons stand 40
        // above the panel's lower edge.
        Place(b->rectTransform(), {0, 0}, {Padding + i * (actionWidth + ActionSpacing), Padding - 16});
        if (TextLabel* label = LabelOf(b->gameObject(), "Text")) {
            label->SetFontSize(40);
            text(label, actions[i].key, actions[i].fallback);
        }
        buttons[i] = b;
    }
    // This button gets no handler here because StartPanel attaches one; adding another would make
    // a press act twice.
    panel->clearDataButton = buttons[0];
    const std::pair<Button*, void (SettingsPanel::*)()> pages[] = {{buttons[1], &SettingsPanel::OpenPolicy},
                                                                  {buttons[2], &SettingsPanel::OpenCommunityPage},
                                                                  {buttons[3], &SettingsPanel::CloseGame}};
    // Each handler copies its method pointer, since the pages array no longer exists when a button
    // is pressed.
    for (const auto& page : pages)
        page.first->onClick.AddListener([live, action = page.second] {
            if (SettingsPanel* p = live.get()) (p->*action)();
        });

    // The restart notice, over the language row's free right half.
    TextLabel* restart = UiFactory::CreateText("Restart Notice", rect, "", 40, {ControlWidth - 600, RowHeight});
    Place(restart->rectTransform(), {0, 1}, {ControlLeft + 600, RowY(3)});
    restart->SetWordWrap(true);
    restart->raycastTarget = false;
    text(restart, "Settings_RestartNotice", "Restart the game to finish.");
    // Hidden until ScheduleAndroidRestart shows it. Its text is recorded above, so it is filled in
    // and translated while hidden.
    restart->gameObject()->SetActive(false);
    panel->restartTheGame = restart->gameObject();

    go->SetActive(true);
    return panel;
}

// The corner serves as both anchor and pivot, so the offset must point inwards, with negative x at
// a right edge and negative y at a top edge. Without a parent nothing is built and the result is
// null.
Button* AddSettingsButton(RectTransform* parent, Vector2 corner, Vector2 offset) {
    if (!parent) return nullptr;
    Button* button = UiFactory::CreateButton("Settings Button", parent, "\u2699", {120, 120});
    Place(button->rectTransform(), corner, offset);
    if (TextLabel* label = LabelOf(button->gameObject(), "Text")) label->SetFontSize(84);
    // The panel is looked up at each press, so this button may be built before the popup and keeps
    // working if another panel becomes current. With none, a press does nothing.
    button->onClick.AddListener([] { SettingsPanel::OpenCurrent(); });
    return button;
}

}  // namespace vask
