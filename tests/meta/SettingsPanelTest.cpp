// The settings popup and the language drop-down: the panel's start on the stored preferences, the
// quality toggles, the volume sliders, the language table, the returns to the main menu (which
// delete nothing), the two pages, and the binder with and without a drop-down.
#include <gtest/gtest.h>

#include "campaign/registry/RegistryTestSupport.h"
#include "core/EventBusService.h"
#include "core/GameQualitySettings.h"
#include "core/VaskGameAudio.h"
#include "core/ui/PopupImage.h"
#include "engine/audio/Audio.h"
#include "engine/locale/Localization.h"
#include "engine/platform/AppControl.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "meta/LocaleDropdownController.h"
#include "meta/MainMenuManager.h"
#include "meta/SettingsPanel.h"

namespace vask::test {
namespace {

// Builds the settings popup directly, without loading a scene, and works it through its controls
// or its public methods. The effects are read back from the stored preferences, the audio group
// volumes, the selected locale and the forced-UI event. A test has to prepare preferences and
// languages before BuildPanel, because the panel takes them up as it starts. Localization and
// audio are process-wide, so SetUp puts them into a known state first.
class SettingsPanelTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        Localization::SetTableFolder("");
        Localization::Reset();
        // Group volumes can be set and read back on this backend without a sound device.
        Audio::UseNullBackend();
        // Only requests to hide the main popups are counted; requests to show them, or for other
        // popup types, pass by.
        EventBusService::OnForcedUI.Add(this, [this](PopupType type, bool hide) {
            if (type == PopupType::Main && hide) ++mainPopupsHidden;
        });
    }
    void TearDown() override {
        RegistryTest::TearDown();
        // A test may have pointed the localization at a folder among its own data, so that setting
        // is taken back before the next test.
        Localization::SetTableFolder("");
        Localization::Reset();
    }

    SettingsPanel* BuildPanel() {
        SettingsPanel* panel = BuildSettingsPopup();
        Frames(2);  // Start, then the language controller's wait
        return panel;
    }
    // Each isOn counts as 0 or 1, so a sum of 1 means that exactly one preset is lit, whichever it
    // is.
    static int TogglesOn(const SettingsPanel& p) {
        return p.lowToggle->isOn() + p.mediumToggle->isOn() + p.highToggle->isOn();
    }
    // Three languages, French among them, from a locale folder of the test's own.
    void UseThreeLanguages() {
        // The order in the file gives the drop-down's indices: 0 English, 1 French, 2 German. The
        // helper returns void because ASSERT_TRUE needs a plain return.
        std::string folder = data.File("locale");
        ASSERT_TRUE(Files::WriteText(Files::Join(folder, "Locales.json"),
                                     R"({"defaultLocale": "en", "fallbackLocale": "en", "locales": [)"
                                     R"({"code": "en", "name": "English"}, {"code": "fr", "name": "Français"},)"
                                     R"({"code": "de", "name": "Deutsch"}]})"));
        Localization::SetTableFolder(folder);
        Localization::Reset();
    }

    // Raised by the handler from SetUp; the language table sets it back to zero before each case.
    int mainPopupsHidden = 0;
};

TEST_F(SettingsPanelTest, OnEmptyPreferencesThePanelStartsOnHighWithFullVolumesAndTheDefaultLanguage) {
    // The groups start at half volume, so the 1.0 read further down can only come from the panel's
    // start and not from an untouched default.
    Audio::SetGroupVolume(AudioGroup::Music | VaskGameAudio::SfxGroup, 0.5f, 0);
    // The flag starts at 1 and has to end at 0. Reading it back with a default of 9 tells a stored
    // zero from a missing key.
    Prefs::SetInt(SettingsPanel::ClearDataInProgressKey, 1);
    SettingsPanel* panel = BuildPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->highToggle->isOn());
    EXPECT_EQ(TogglesOn(*panel), 1);
    EXPECT_FALSE(Prefs::HasKey(GameQualitySettings::PrefKey)) << "the start applies the preset without storing it";
    EXPECT_FLOAT_EQ(panel->musicSlider->value(), 1.0f);
    EXPECT_FLOAT_EQ(panel->sfxSlider->value(), 1.0f);
    EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::Music), 1.0f);
    for (AudioGroup g : {AudioGroup::UI, AudioGroup::Ambience, AudioGroup::SFX}) EXPECT_FLOAT_EQ(Audio::GroupVolume(g), 1.0f);
    EXPECT_EQ(Localization::SelectedLocale().code, "en");
    ASSERT_EQ(panel->languageDropdown->options().size(), 2u);
    EXPECT_EQ(panel->languageDropdown->value(), 0);
    EXPECT_EQ(panel->languageDropdown->captionText->text(), "English");
    EXPECT_EQ(Prefs::GetInt(SettingsPanel::ClearDataInProgressKey, 9), 0);
    EXPECT_TRUE(panel->languageDropdownController && panel->languageDropdownController->initialized());
    EXPECT_EQ(SettingsPanel::Current(), panel);
}

TEST_F(SettingsPanelTest, TheStoredPresetIsShownClampedAndATurnedOnToggleStoresItsPreset) {
    // A case without a stored value leaves the key absent. The shown number indexes the toggles in
    // the order low, medium, high, so a stored 7 is clamped to 2 and lights high, while -3 is
    // clamped to 0 and lights low.
    struct Case {
        const char* name;
        std::optional<int> stored;
        int shown;
    };
    const Case cases[] = {{"none", std::nullopt, 2}, {"low", 0, 0}, {"medium", 1, 1}, {"above", 7, 2}, {"below", -3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended with low stored, which would otherwise leak into a case such as
        // "none" that expects no key.
        Prefs::DeleteAll();
        if (c.stored) Prefs::SetInt(GameQualitySettings::PrefKey, *c.stored);
        SettingsPanel* panel = BuildPanel();
        Toggle* toggles[] = {panel->lowToggle.get(), panel->mediumToggle.get(), panel->highToggle.get()};
        EXPECT_TRUE(toggles[c.shown]->isOn());
        EXPECT_EQ(TogglesOn(*panel), 1);
        EXPECT_EQ(Prefs::HasKey(GameQualitySettings::PrefKey), c.stored.has_value()) << "the start stores nothing";

        panel->mediumToggle->SetIsOn(true);  // as a tap
        EXPECT_EQ(Prefs::GetInt(GameQualitySettings::PrefKey, -1), 1);
        EXPECT_EQ(GameQualitySettings::CurrentPreset(), 1);
        EXPECT_TRUE(panel->mediumToggle->isOn());
        EXPECT_EQ(TogglesOn(*panel), 1);
        panel->mediumToggle->SetIsOn(false);  // a tap on the toggle that is on leaves it on
        EXPECT_EQ(TogglesOn(*panel), 1);
        EXPECT_TRUE(panel->mediumToggle->isOn());
        panel->lowToggle->SetIsOn(true);
        EXPECT_EQ(Prefs::GetInt(GameQualitySettings::PrefKey, -1), 0);
        EXPECT_TRUE(panel->lowToggle->isOn());
        EXPECT_EQ(TogglesOn(*panel), 1);

        // The popup's whole object tree goes, not just the panel, and the frame after it lets the
        // destruction take effect before the next case builds another popup.
        Object::Destroy(panel->transform().root()->gameObject());
        Frames(1);
    }
}

TEST_F(SettingsPanelTest, AMovedSliderIsStoredAndHeardAtOnceAndStoredVolumesAreClamped) {
    // Both values lie outside the range from 0 to 1: 3.0 has to come up as 1.0 and -1.0 as 0.0, on
    // the slider as well as in the audio groups.
    Prefs::SetFloat(VaskGameAudio::PrefMusicVolume, 3.0f);
    Prefs::SetFloat(VaskGameAudio::PrefSfxVolume, -1.0f);
    SettingsPanel* panel = BuildPanel();
    EXPECT_FLOAT_EQ(panel->musicSlider->value(), 1.0f);
    EXPECT_FLOAT_EQ(panel->sfxSlider->value(), 0.0f);
    EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::Music), 1.0f);
    EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::SFX), 0.0f);

    panel->musicSlider->SetValue(0.37f);  // as a drag
    EXPECT_EQ(Prefs::GetFloat(VaskGameAudio::PrefMusicVolume), 0.37f);
    EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::Music), 0.37f);
    EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::SFX), 0.0f) << "the effects stay as they were";
    panel->sfxSlider->SetValue(0.6f);
    // The one effects slider drives three groups together, while the music keeps the 0.37 it was
    // given before.
    for (AudioGroup g : {AudioGroup::UI, AudioGroup::Ambience, AudioGroup::SFX}) EXPECT_FLOAT_EQ(Audio::GroupVolume(g), 0.6f);
    EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::Music), 0.37f);
    // The handler is called directly, so the clamp from 1.8 to 1.0 is its own work and does not
    // depend on the slider's range.
    panel->OnSfxSliderChanged(1.8f);
    EXPECT_EQ(Prefs::GetFloat(VaskGameAudio::PrefSfxVolume), 1.0f);
}

TEST_F(SettingsPanelTest, TheStoredLanguageAppliesOnlyWhenOfferedAndOnlyAnotherOfferedPickIsStored) {
    // A pick of -2 means that the case makes no pick. It cannot be -1, because that is itself
    // tested as an index before the first option.
    struct Case {
        const char* name;
        const char* stored;  // "selected_locale" before the start; null: none
        const char* selectedAtStart;
        int shownAtStart;
        int pick;
        const char* selectedAfter;
        const char* storedAfter;  // null: not stored
        int popupsHidden;
    };
    // Stored codes are matched exactly: "FR" does not select "fr", so English stays selected and
    // the stored "FR" is left untouched. Of the picks, only index 2 is both in range and different
    // from the current language, so it alone stores a code and hides the main popups.
    const Case cases[] = {
        {"French stored and offered", "fr", "fr", 1, -2, "fr", "fr", 0},
        {"stored and not offered", "it", "en", 0, -2, "en", "it", 0},
        {"stored in other letters", "FR", "en", 0, -2, "en", "FR", 0},
        {"a pick of the current language", nullptr, "en", 0, 0, "en", nullptr, 0},
        {"a pick past the end", nullptr, "en", 0, 3, "en", nullptr, 0},
        {"a pick before the start", nullptr, "en", 0, -1, "en", nullptr, 0},
        {"a pick of German", nullptr, "en", 0, 2, "de", "de", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseThreeLanguages();
        Prefs::DeleteAll();
        // Saving the emptied preferences clears the file too, so a "de" found there later was
        // written by this case's pick.
        ASSERT_TRUE(Prefs::Save());
        if (c.stored) Prefs::SetString(LocaleDropdownController::LocalePrefKey, c.stored);
        mainPopupsHidden = 0;
        SettingsPanel* panel = BuildPanel();
        Dropdown* dropdown = panel->languageDropdown.get();
        EXPECT_EQ(Localization::SelectedLocale().code, c.selectedAtStart);
        ASSERT_EQ(dropdown->options().size(), 3u);
        EXPECT_EQ(dropdown->options()[1].text, "Français");
        EXPECT_EQ(dropdown->value(), c.shownAtStart);

        // Raising the event directly hands the index to the handler as it is. Going through the
        // drop-down's value would leave it to the drop-down what becomes of 3, -1 or a repeat of
        // the current option.
        if (c.pick != -2) dropdown->onValueChanged.Invoke(c.pick);  // what a tap on an option raises
        EXPECT_EQ(Localization::SelectedLocale().code, c.selectedAfter);
        if (c.storedAfter) {
            EXPECT_EQ(Prefs::GetString(LocaleDropdownController::LocalePrefKey), c.storedAfter);
        } else {
            EXPECT_FALSE(Prefs::HasKey(LocaleDropdownController::LocalePrefKey));
        }
        EXPECT_EQ(mainPopupsHidden, c.popupsHidden);
        if (c.popupsHidden) {
            // Saved at once, and every text follows the new language.
            EXPECT_NE(Files::ReadText(data.File(Prefs::FileName)).value_or("").find("\"selected_locale\":\"de\""),
                      std::string::npos);
        }
        Object::Destroy(panel->transform().root()->gameObject());
        Frames(1);
    }
}

TEST_F(SettingsPanelTest, PickingGermanSwitchesThePopupsTextsAndClosesIt) {
    SettingsPanel* panel = BuildPanel();
    panel->Open();
    Frames(30);
    ASSERT_TRUE(panel->popupImage->IsShown());
    // The label is looked up and read on each call, so the same lambda gives the title before and
    // after the switch.
    auto title = [panel] { return panel->transform().Find("Title")->gameObject()->GetComponent<TextLabel>()->text(); };
    EXPECT_EQ(title(), "Settings");
    // In the default table index 1 is German. No frame is stepped before the checks, so the new
    // text, the closing popup and the stored code must all be there when SetValue returns.
    panel->languageDropdown->SetValue(1);
    EXPECT_EQ(title(), "Einstellungen");
    EXPECT_FALSE(panel->popupImage->IsShown());
    EXPECT_EQ(Prefs::GetString(LocaleDropdownController::LocalePrefKey), "de");
}

TEST_F(SettingsPanelTest, TheReturnsAskTheMainMenuAndDeleteNothing) {
    // A file and a preference are planted as witnesses. FirstLaunch is stored as 0 and later read
    // with a default of 1, so a deleted key would show up as 1.
    ASSERT_TRUE(Files::WriteText(data.File("settlements.json"), "{\"kept\": true}"));
    Prefs::SetInt("FirstLaunch", 0);
    SettingsPanel* panel = BuildPanel();
    {
        // No MainMenuManager exists yet, and the press has to pass without a single log line. The
        // scope ends the capture before the menu is created.
        LogCapture log;
        panel->clearDataButton->onClick.Invoke();  // without a menu: nothing happens
        EXPECT_EQ(log.Lines().size(), 0u);
    }
    GameObject* menuObject = GameObject::Create("MainMenuManager");
    MainMenuManager* menu = menuObject->AddComponent<MainMenuManager>();
    GameObject* menuCanvas = GameObject::Create("Main Menu");
    menu->mainMenuCanvas = menuCanvas;
    Frames(1);
    // All three actions have the same signature, so one loop can call them through member
    // pointers. The canvas is hidden before each call, so a visible menu is the work of that call
    // and not of the one before.
    for (void (SettingsPanel::*action)() :
         {&SettingsPanel::ClearLocalData, &SettingsPanel::ReturnToMainMenu, &SettingsPanel::ResetActiveWorldData}) {
        menuCanvas->SetActive(false);
        (panel->*action)();
        EXPECT_TRUE(menu->IsMainMenuVisible()) << "the return reaches the menu";
    }
    EXPECT_EQ(Files::ReadText(data.File("settlements.json")).value_or(""), "{\"kept\": true}");
    EXPECT_EQ(Prefs::GetInt("FirstLaunch", 1), 0);
}

TEST_F(SettingsPanelTest, APanelThatGoesBeforeItsControlsLeavesNoHandlerOnThem) {
    SettingsPanel* panel = BuildPanel();
    // The controls are fetched while the panel still exists, since its fields cannot be read once
    // it is destroyed.
    Toggle* medium = panel->mediumToggle.get();
    Slider* music = panel->musicSlider.get();
    Slider* sfx = panel->sfxSlider.get();
    Button* mainMenu = panel->clearDataButton.get();
    Dropdown* language = panel->languageDropdown.get();
    GameObject* popup = panel->gameObject();
    Object::Destroy(panel);  // the panel alone: its controls stay in the scene
    Frames(1);
    ASSERT_EQ(SettingsPanel::Current(), nullptr);
    // Emptied after the panel has gone, so any of the keys checked below could only have been
    // written by a handler that was left behind.
    Prefs::DeleteAll();
    LogCapture log;
    // Whatever the controls still call must not reach the panel that went.
    medium->SetIsOn(true);
    music->SetValue(0.25f);
    sfx->SetValue(0.5f);
    mainMenu->onClick.Invoke();
    language->SetValue(1);
    // In headless mode opening a page leaves an "open-url" line in the log, so a surviving page
    // handler would show there.
    AppControl::SetHeadless(true);
    for (const char* button : {"Close", "Policy", "Community", "Quit"})
        popup->transform().Find(button)->gameObject()->GetComponent<Button>()->onClick.Invoke();
    AppControl::SetHeadless(false);
    EXPECT_FALSE(log.Contains("open-url"));
    EXPECT_FALSE(AppControl::QuitRequested());
    EXPECT_FALSE(Prefs::HasKey(GameQualitySettings::PrefKey));
    EXPECT_FALSE(Prefs::HasKey(VaskGameAudio::PrefMusicVolume));
    EXPECT_FALSE(Prefs::HasKey(VaskGameAudio::PrefSfxVolume));
    EXPECT_FALSE(Prefs::HasKey(LocaleDropdownController::LocalePrefKey));
    // The missing preferences show that no handler acted; these counts also show that none is
    // still attached. The drop-down's zero covers the language controller's handler as well.
    for (int listeners : {medium->onValueChanged.listenerCount(), music->onValueChanged.listenerCount(),
                          sfx->onValueChanged.listenerCount(), language->onValueChanged.listenerCount()})
        EXPECT_EQ(listeners, 0);
}

TEST_F(SettingsPanelTest, ThePagesOpenTheConfiguredAddressesAndQuitEndsTheRunNormally) {
    SettingsPanel* panel = BuildPanel();
    AppControl::SetHeadless(true);
    LogCapture log;
    panel->OpenPolicy();
    panel->OpenCommunityPage();
    EXPECT_TRUE(log.Contains(std::string("open-url ") + SettingsPanel::PrivacyPolicyUrl()));
    EXPECT_TRUE(log.Contains(std::string("open-url ") + SettingsPanel::CommunityUrl()));
    EXPECT_FALSE(AppControl::QuitRequested());
    // Quitting raises a request that can be read back rather than ending the process, which lets
    // the test check it and carry on.
    panel->CloseGame();
    EXPECT_TRUE(AppControl::QuitRequested());
    AppControl::SetHeadless(false);
}

TEST_F(SettingsPanelTest, TheBinderFillsItsOwnDropdownAndWarnsWithoutOne) {
    Canvas* canvas = UiFactory::CreateCanvas();
    // Both binders are added to inactive objects, so that their start-up waits until the log
    // capture is in place and the warning is not missed.
    GameObject* lonely = GameObject::CreateInactive("Lonely Binder");
    lonely->AddComponent<LocaleDropdownBinder>();
    // The "stale" entry has to be replaced and not added to: two options are expected below, where
    // appending the two languages would give three.
    Dropdown* dropdown = UiFactory::CreateDropdown("Language", canvas->rectTransform(), {"stale"});
    dropdown->gameObject()->SetActive(false);
    auto* binder = dropdown->gameObject()->AddComponent<LocaleDropdownBinder>();
    LogCapture log;
    lonely->SetActive(true);
    dropdown->gameObject()->SetActive(true);
    Frames(2);
    // The warning carries the object's name, so the binder without a drop-down can be found in a
    // scene. It also ends up without a controller.
    EXPECT_TRUE(log.Contains("Lonely Binder", LogLevel::Warning));
    EXPECT_EQ(lonely->GetComponent<LocaleDropdownBinder>()->controller(), nullptr);
    ASSERT_NE(binder->controller(), nullptr);
    ASSERT_EQ(dropdown->options().size(), 2u);
    EXPECT_EQ(dropdown->options()[1].text, "Deutsch");

    // Without hideMainPopupOnChange a pick closes nothing; after the binder is gone picks are ignored.
    dropdown->SetValue(1);
    EXPECT_EQ(Localization::SelectedLocale().code, "de");
    EXPECT_EQ(mainPopupsHidden, 0);
    // Only the binder goes and the drop-down stays usable. Index 0 would select English, so a
    // locale still at "de" shows that the pick no longer reaches the localization.
    Object::Destroy(binder);
    Frames(1);
    dropdown->SetValue(0);
    EXPECT_EQ(Localization::SelectedLocale().code, "de");
}

}  // namespace
}  // namespace vask::test
