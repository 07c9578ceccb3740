// The settings popup: three quality presets (exactly one toggle on), the music and effects volumes
// (applied at once and stored), the language, the way back to the main menu, the privacy policy
// and community pages, and quit. Its panel starts with the game scene, so a stored language applies
// at start-up, before the popup is first opened. The settings are preferences of the device, not
// per-world save data; nothing here deletes any save. The popup also holds a restart that stops all
// saving and a relaunch, which nothing offers the player.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/locale/LocalizedString.h"
#include "engine/math/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Button;
class Dropdown;
class LocaleDropdownController;
class PopupImage;
class RectTransform;
class Slider;
class TextLabel;
class Toggle;

class SettingsPanel : public Component {
public:
    static constexpr const char* ClearDataInProgressKey = "ClearDataInProgress";
    // The two pages, build settings of the app.
    static const char* PrivacyPolicyUrl();
    static const char* CommunityUrl();

    // Scene fields.
    Ref<Toggle> lowToggle, mediumToggle, highToggle;  // the presets 0, 1 and 2; required
    Ref<Slider> musicSlider, sfxSlider;               // optional
    Ref<Dropdown> languageDropdown;                   // optional
    Ref<Button> clearDataButton;                      // required: back to the main menu
    Ref<GameObject> restartTheGame;                   // the restart notice; only the restart shows it
    // Created when the panel starts.
    std::unique_ptr<LocaleDropdownController> languageDropdownController;

    // Our scene's wiring: the popup that slides the panel in, and the texts it keeps in the
    // selected language (each with an English fallback).
    Ref<PopupImage> popupImage;
    struct Text {
        Ref<TextLabel> label;
        LocalizedString string;
        std::string fallback;
    };
    std::vector<Text> texts;

    // The live panel (the one in the game scene), or null.
    static SettingsPanel* Current() { return _current.get(); }
    // Slides the popup in over the map or the menu; false without a live panel.
    static bool OpenCurrent();
    void Open();
    void Close();

    // Buttons. None of the three returns deletes, clears or resets any saved data: each asks the
    // main menu to come back over the game, which refuses during a switch, the tutorial or a battle.
    void ClearLocalData();
    void ReturnToMainMenu();
    void ResetActiveWorldData();
    void OpenPolicy();
    void OpenCommunityPage();
    void CloseGame();

    // The volume of the music group, respectively of the interface, ambience and effect groups,
    // set to the value clamped to 0..1 at once.
    static void ApplyMusicVolume(float value);
    static void ApplySfxVolume(float value);
    void OnMusicSliderChanged(float value);
    void OnSfxSliderChanged(float value);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Routine StartPanel();
    void SetQuality(int level, bool forceToggleState, bool save);
    void InitVolumeSliders();
    void RefreshTexts();
    void ShowMainMenuFromGame();
    // Stops every save until the app ends and shows the restart notice; nothing calls it.
    Routine ScheduleAndroidRestart();
    // Relaunches the app; nothing calls it.
    static void RestartAndroid();

    int _localeListener = 0;
    int _toggleListeners[3] = {};  // on lowToggle, mediumToggle and highToggle
    static inline Ref<SettingsPanel> _current;
};

// The settings popup on its own canvas above the map HUD (so it opens over the map and over the
// main menu alike), and its panel; the panel's object is named "Settings".
SettingsPanel* BuildSettingsPopup();
// A "Settings Button" under `parent` at the anchored corner that opens the live settings popup.
Button* AddSettingsButton(RectTransform* parent, Vector2 corner, Vector2 offset);

}  // namespace vask
