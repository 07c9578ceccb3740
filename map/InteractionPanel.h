// The settlement panel: slides in when the party reaches a settlement and shows its icon, its name
// (which the player can rename), its daily income and the size of its city garrison, with one row
// per action, Trade then Attack. Each row is an InteractionPanelAction styled by a record.
#pragma once

#include <memory>
#include <string>

#include "campaign/GameManager.h"
#include "engine/locale/LocalizedString.h"
#include "engine/math/Math.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace vask {

class Button;
class GameObject;
class Image;
class InputField;
class PopupImage;
class SettlementController;
class TextLabel;

// The look of one action row.
struct InteractionPanelActionSO {
    Color outlineColor = Color::White();
    Color backgroundColor{0.8274511f, 0.8274511f, 0.8274511f, 1};
    LocalizedString _actionName;
    std::string fallbackName;  // shown while the localised entry is missing
    Color iconColor = Color::White();
    std::shared_ptr<Sprite> icon;

    std::string actionName() const;
};

class InteractionPanelAction : public Component {
public:
    Ref<Image> background;
    Ref<Image> outline;
    Ref<Image> icon;
    Ref<TextLabel> actionName;
    Ref<Button> actionButton;

    void SetAction(const InteractionPanelActionSO* so);
};

class InteractionPanel : public Component, public ISettlementPanel {
public:
    static constexpr int SettlementNameCharacterLimit = 32;

    Ref<PopupImage> popupImage;
    Ref<Image> settlementIcon;
    Ref<GameObject> actionsParent;
    ObjectTemplate actionTemplate;  // a row with an InteractionPanelAction
    Ref<TextLabel> settlementName;
    Ref<InputField> settlementNameInput;
    Ref<TextLabel> settlementIncomeText;
    Ref<TextLabel> settlementGarrisonText;
    LocalizedString localizedIncomeString;
    LocalizedString localizedGarrisonString;
    const InteractionPanelActionSO* attackAction = nullptr;
    const InteractionPanelActionSO* tradeAction = nullptr;

    void OnDisable() override;

    // ISettlementPanel, as the campaign manager drives it.
    void ShowForSettlement(SettlementData::SettlementState* state, Component* settlement) override;
    void Hide() override;
    void TryRefreshForSettlement(const std::string& settlementId) override { TryRefreshForSettlementId(settlementId); }

    void SetupPanel(SettlementData::SettlementState* state, SettlementController* controller);
    bool TryRefreshForSettlementId(const std::string& settlementId);

    void SetSettlementName(const std::string& displayName);
    bool EnsureSettlementNameInput();
    void OnSettlementNameChanged(const std::string& value);
    void OnSettlementNameEditEnded(const std::string& value);
    // Line breaks become spaces and the text is cut to 32 UTF-16 units, never inside a character.
    static std::string SanitizeEditingInput(const std::string& value);

    void TradeAttempt(SettlementController* controller);
    void AttackAttempt(SettlementData::SettlementState* state, SettlementController* controller);
    static bool PlayerHasUnits();

    SettlementData::SettlementState* currentState() const { return _currentState; }
    SettlementController* currentController() const { return _currentController.get(); }

private:
    std::string CurrentSettlementId() const;
    void WriteNameIntoInput(const std::string& text);

    SettlementData::SettlementState* _currentState = nullptr;
    Ref<SettlementController> _currentController;
    bool _suppressSettlementNameSave = false;
};

}  // namespace vask
