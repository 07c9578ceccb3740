// The main menu's widgets: a world card per world (name, description, picture, save preview or
// "New", Play and delete-save, and while locked the gem and advertisement unlocks), a counter of
// one currency (energy with its refill countdown) and the "Delete save?" dialog. Texts come from
// the table "Main UI", with English fallbacks, and follow the selected language.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "campaign/WorldDefinitionSO.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/locale/LocalizedString.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Button;
class GameObject;
class Image;
class RectTransform;
class TextLabel;

// 9999, 10K, 12.3K, 1000K, 1M, 2.5M: thousands from 10,000 and millions from 1,000,000, with at
// most one decimal; below 10,000 (negatives too) the plain number.
std::string FormatAmount(int64_t amount);

// What a card shows and lets the player press, from the world, its unlock state and its save.
struct WorldCardState {
    bool showPlay = false, showResetSave = false;  // unlocked only
    bool showLockedState = false;                 // the locked root and the picture's overlay
    bool showSavePreview = false, showNewLabel = false;
    bool showGemUnlock = false, showAdUnlock = false;
    bool playInteractable = false, resetSaveInteractable = false;
    bool gemUnlockInteractable = false, adUnlockInteractable = false;
    bool greyedPicture = false;
};
WorldCardState ComputeWorldCardState(const WorldDefinitionRuntime* world, bool unlocked, bool hasSave,
                                     bool baseInteractable, bool rewardedAdReady);

class WorldCard : public Component {
public:
    static constexpr const char* MainUiTable = "Main UI";
    static constexpr const char* NewKey = "MainMenu_WorldCard_New";
    static constexpr const char* LockedKey = "Shop_Locked";
    static constexpr const char* UnlockGemsKey = "MainMenu_WorldCard_UnlockGems";
    static constexpr const char* WatchAdKey = "General_WatchAd";
    static constexpr Color LockedTint{0.55f, 0.55f, 0.55f, 1};

    // --- Scene settings ---
    Ref<TextLabel> nameText, descriptionText;
    Ref<Image> worldImage;
    Ref<GameObject> playButton;  // carries a button
    Ref<Button> resetSaveButton;
    Ref<GameObject> savePreviewRoot, newSaveLabelRoot;
    Ref<TextLabel> coinPreviewText, armyPreviewText, newSaveLabelText;
    Ref<Image> coinPreviewIcon, armyPreviewIcon;
    std::string armyPreviewSprite;  // may be empty: the campaign's default unit sprite then
    Ref<GameObject> lockedStateRoot, lockedPreviewOverlay;
    Ref<TextLabel> lockedLabelText;
    Ref<Button> gemUnlockButton;
    Ref<TextLabel> gemUnlockButtonText;
    Ref<Button> adUnlockButton;
    Ref<TextLabel> adUnlockButtonText;

    std::optional<WorldDefinitionRuntime> world;  // set by the menu

    WorldCard();

    void Configure(const WorldDefinitionRuntime& newWorld);
    void RefreshVisuals();
    void SetInteractable(bool interactable);
    void ApplyInteractable();
    bool baseInteractable() const { return _baseInteractable; }
    // A rewarded advertisement could be shown now (the advertisement button's test).
    static bool IsRewardedAdReady();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnPlay();
    void OnResetSave();
    void OnGemUnlock();
    void OnAdUnlock();
    void ShowPicture(bool unlocked);
    void ShowPreview(bool hasSave, int64_t coins, int32_t army);

    Ref<Button> _playButtonComponent;
    bool _baseInteractable = true;
    LocalizedString _newSaveString, _lockedString, _unlockGemsString, _watchAdString;
    std::shared_ptr<IntVariable> _gemCostVariable;
    int _localeListener = 0;
};

class MainMenuResourceCounter : public Component, public IPerSecondUpdatable {
public:
    static constexpr const char* EnergyRegenTimerId = "energy_regen";

    std::string currencyId = "GEM";
    Ref<Image> iconImage;
    Ref<TextLabel> amountText, detailText;

    bool IsEnergy() const { return currencyId == "ENERGY"; }
    void Refresh();
    void ManagedPerSecondUpdate() override;
    bool registeredForPerSecond() const { return _registeredForPerSecond; }

    // "mm:ss" of a remaining time (whole hours dropped); empty for none left.
    static std::string FormatCountdown(int64_t remainingSeconds);

    void OnEnable() override;
    void OnDisable() override;

private:
    void OnBalanceChanged(const std::string& updatedCurrencyId, int64_t oldBalance, int64_t newBalance);
    void RegisterPerSecond();
    void UnregisterPerSecond();
    bool _registeredForPerSecond = false;
};

class WorldResetConfirmationPanel : public Component {
public:
    static constexpr const char* MainUiTable = "Main UI";
    static constexpr const char* TitleKey = "MainMenu_DeleteSave_Title";
    static constexpr const char* MessageKey = "MainMenu_DeleteSave_Message";
    static constexpr const char* ConfirmKey = "MainMenu_DeleteSave_Confirm";
    static constexpr const char* CancelKey = "MainMenu_DeleteSave_Cancel";

    Ref<GameObject> root;  // its own object when unset
    Ref<TextLabel> titleText, messageText;
    Ref<Button> cancelButton, confirmButton;
    Ref<TextLabel> cancelButtonText, confirmButtonText;  // the first text below each button when unset

    WorldResetConfirmationPanel();

    void Show(const WorldDefinitionRuntime* world);
    void Hide();
    void Cancel();
    void Confirm();
    void RefreshTexts();
    bool IsShown() const;
    const std::optional<WorldDefinitionRuntime>& world() const { return _world; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::optional<WorldDefinitionRuntime> _world;
    bool _isResetting = false;
    LocalizedString _titleString, _messageString, _confirmString, _cancelString;
    std::shared_ptr<StringVariable> _worldNameVariable;
    int _localeListener = 0;
};

}  // namespace vask
