// World completion: a world counts as conquered when the player owns all its settlements but five
// (all of them in a world of five or fewer). The service records the conquest once per world in the
// world's "world_completion.json", raises OnWorldCompleted, and shows the "World conquered!" popup
// once per world, waiting while a world switch runs or the battle result panel is open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonDataService.h"
#include "engine/assets/Record.h"
#include "engine/locale/LocalizedString.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Button;
class PopupImage;
class RectTransform;
class TextLabel;
class WorldCompletionPanel;
namespace SettlementData {
struct SettlementState;
}

// "world_completion.json" of one world. A missing or unreadable file is this record as it stands.
struct WorldCompletionSave {
    bool completed = false;
    bool completionShown = false;  // the popup was acknowledged (Continue or Main Menu)
    int32_t completedAtDay = 0;    // always 0
    int32_t ownedAtCompletion = 0;  // raised to the highest count seen while the popup is pending
    int32_t requiredOwned = 0;
    int32_t totalSettlements = 0;
};
VASK_RECORD(WorldCompletionSave, completed, completionShown, completedAtDay, ownedAtCompletion, requiredOwned,
            totalSettlements)

class WorldCompletionService : public Component {
public:
    static constexpr const char* SaveFileName = "world_completion.json";
    static constexpr bool EncryptionEnabled = false;

    static WorldCompletionService* Current() { return _current.get(); }
    static JsonDataService& DataService();

    Ref<WorldCompletionPanel> completionPanel;  // the popup it shows

    // 0 for no settlements; the total less five above five; else every settlement.
    static int CalculateRequiredOwned(int totalSettlements);
    // Shows the popup when the active world's record is completed and not yet shown, no switch runs
    // and the battle result panel is closed (the result panel's close and the world switch ask).
    static void TryShowPendingCompletion();
    // The popup was acknowledged: the active world's record says so, and is saved.
    void MarkCompletionShown();

    // The record of the active world, loaded first when it belongs to another world.
    const WorldCompletionSave& ActiveWorldRecord();
    // The file of the active world's record.
    static std::string ActiveWorldSaveFile();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void EnsureStateLoadedForActiveWorld();
    void ReloadStateForActiveWorld();
    void EvaluateCompletion();
    void HandleOwnershipChanged(SettlementData::SettlementState*) { EvaluateCompletion(); }
    void HandleSettlementsStateReloaded();
    void TryShowPendingCompletionInternal();
    std::string ActiveWorldDisplayName() const;
    void Save();

    std::optional<WorldCompletionSave> _state;
    std::string _stateWorldId;
    bool _subscribed = false;
    static inline Ref<WorldCompletionService> _current;
};

// The "World conquered!" popup: a Main popup with the world's name and counts, Continue, and a
// return to the main menu. Texts come from the table "Main UI", with English fallbacks.
class WorldCompletionPanel : public Component {
public:
    static constexpr const char* MainUiTable = "Main UI";
    static constexpr const char* TitleKey = "WorldCompletion_Title";
    static constexpr const char* MessageKey = "WorldCompletion_Message";
    static constexpr const char* ContinueKey = "WorldCompletion_Continue";
    static constexpr const char* MainMenuKey = "WorldCompletion_MainMenu";

    Ref<PopupImage> popupImage;  // the one on this object when unset
    Ref<TextLabel> titleText;
    Ref<TextLabel> messageText;
    Ref<Button> continueButton;
    Ref<Button> mainMenuButton;
    Ref<TextLabel> continueButtonText;  // the first text below its button when unset
    Ref<TextLabel> mainMenuButtonText;

    WorldCompletionPanel();

    void Show(WorldCompletionService* service, const std::string& worldName, int ownedCount, int totalCount);
    void Continue();
    void ReturnToMainMenu();
    // Sets every text in the selected language; an empty localised text falls back to English.
    void RefreshTexts();

    const std::string& worldName() const { return _worldName; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The popup on a canvas, hidden, with the skin's panel and buttons.
    static WorldCompletionPanel* Build(RectTransform* parent);

private:
    LocalizedString _titleString, _messageString, _continueString, _mainMenuString;
    std::shared_ptr<StringVariable> _worldNameVariable;
    std::shared_ptr<IntVariable> _ownedCountVariable, _totalCountVariable;
    Ref<WorldCompletionService> _service;
    std::string _worldName;
    int _ownedCount = 0, _totalCount = 0;
    int _localeListener = 0;
};

}  // namespace vask
