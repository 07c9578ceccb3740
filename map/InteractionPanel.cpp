// The settlement panel: its rows, the name field with its renaming, and the two actions.
#include "map/InteractionPanel.h"

#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/ui/PopupImage.h"
#include "engine/platform/Log.h"
#include "engine/platform/Strings.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

namespace vask {

using SettlementData::SettlementState;
using SettlementData::SettlementsData;

// ---- Action rows ----

std::string InteractionPanelActionSO::actionName() const {
    std::string text = _actionName.GetLocalizedString();
    return text.empty() ? fallbackName : text;
}

// A null style returns early, leaving the row with the looks of its template; makeRow still wires
// the button afterwards. Each part is optional and skipped when unset.
void InteractionPanelAction::SetAction(const InteractionPanelActionSO* so) {
    if (!so) return;
    if (Image* b = background.get()) b->color = so->backgroundColor;
    if (Image* o = outline.get()) o->color = so->outlineColor;
    if (Image* i = icon.get()) {
        i->color = so->iconColor;
        i->SetSprite(so->icon);
    }
    if (TextLabel* name = actionName.get()) name->SetText(so->actionName());
}

// ---- The panel ----

void InteractionPanel::OnDisable() {
    // These listeners come back only through EnsureSettlementNameInput, which runs with the next
    // SetSettlementName.
    if (InputField* input = settlementNameInput.get()) {
        input->onValueChanged.RemoveListener(this, &InteractionPanel::OnSettlementNameChanged);
        input->onEndEdit.RemoveListener(this, &InteractionPanel::OnSettlementNameEditEnded);
    }
}

void InteractionPanel::ShowForSettlement(SettlementState* state, Component* settlement) {
    // The cast yields null when the component is null or of another type; SetupPanel then fills
    // the panel from the state alone.
    if (PopupImage* popup = popupImage.get()) popup->ShowPopup();
    SetupPanel(state, dynamic_cast<SettlementController*>(settlement));
}

void InteractionPanel::Hide() {
    // The bound state and controller are kept while hidden, so TryRefreshForSettlementId has to
    // ask the popup whether it is shown.
    if (PopupImage* popup = popupImage.get()) popup->HidePopup(false);
}

void InteractionPanel::SetupPanel(SettlementState* state, SettlementController* controller) {
    _currentState = state;
    _currentController = controller;

    if (GameObject* parent = actionsParent.get()) {
        // Old rows go at once from the active rows (the tutorial counts those), and at frame end.
        std::vector<Transform*> old = parent->transform().children();
        // The loop walks a copy of the child list, so changes to the parent's children cannot
        // disturb it.
        for (Transform* child : old) {
            child->gameObject()->SetActive(false);
            Object::Destroy(child->gameObject());
        }
        auto makeRow = [&](const InteractionPanelActionSO* style, std::function<void()> onClick) {
            if (!actionTemplate) return;
            GameObject* row = Instantiate(actionTemplate, &parent->transform());
            InteractionPanelAction* action = row ? row->GetComponentInChildren<InteractionPanelAction>(true) : nullptr;
            if (!action) return;
            action->SetAction(style);
            if (Button* button = action->actionButton.get()) button->onClick.AddListener(std::move(onClick));
        };
        // The click handlers hold a Ref and resolve it when pressed, not when the row is built, so
        // the controller they get may be null by then.
        Ref<SettlementController> bound(controller);
        // With no state there are no rows. A non-enemy settlement owned by someone else gets Trade
        // and then Attack, one owned by the player gets only Trade, and an enemy one not owned by
        // the player gets only Attack.
        if (state && state->relationshipType != Relationships::RelationshipType::Enemy)
            makeRow(tradeAction, [this, bound] { TradeAttempt(bound.get()); });
        if (state && state->ownerType != Relationships::OwnerType::Player) {
            // The id is captured instead of the state pointer, so the click looks up the state the
            // registry holds at that moment. If the lookup finds nothing, the panel's current
            // state is used.
            std::string id = state->settlementId;
            makeRow(attackAction, [this, bound, id] {
                SettlementState* current = nullptr;
                if (SettlementsData* registry = SettlementsData::Current()) registry->TryGet(id, current);
                AttackAttempt(current ? current : _currentState, bound.get());
            });
        }
    }

    if (Image* icon = settlementIcon.get()) icon->SetSprite(controller ? controller->GetSettlementIcon() : nullptr);
    // The controller's name wins over the state's. With neither, the empty string becomes the
    // default name inside SetSettlementName.
    SetSettlementName(controller ? controller->GetSettlementName() : (state ? state->DisplayName() : std::string()));

    if (TextLabel* income = settlementIncomeText.get())
        income->SetText(localizedIncomeString.GetLocalizedString() + ": <color=#FFCB57>" +
                        std::to_string(state ? state->baseIncome : 0) + "</color>");
    if (TextLabel* garrison = settlementGarrisonText.get()) {
        // The count comes from the controller, unlike the income, which comes from the state; a
        // panel opened without a controller therefore shows 0 here.
        Garrison* city = controller ? controller->CityGarrison() : nullptr;
        garrison->SetText(localizedGarrisonString.GetLocalizedString() + ": <color=#FF6E5B>" +
                          std::to_string(city ? city->GetTotalUnitCount() : 0) + "</color>");
    }
    // Raised last, so listeners find the rows and texts already built. A refresh also passes
    // through here, so it can be raised several times during one opening.
    EventBusService::OnSettlementInteractionOpened.Raise();
}

std::string InteractionPanel::CurrentSettlementId() const {
    if (_currentState) return _currentState->settlementId;
    if (SettlementController* controller = _currentController.get()) return controller->SettlementId();
    return {};
}

bool InteractionPanel::TryRefreshForSettlementId(const std::string& settlementId) {
    // False means nothing was touched: the id is blank, the panel is not shown, or it shows
    // another settlement. True also covers the case where the panel is closed because its
    // controller or state is gone.
    if (TrimView(settlementId).empty()) return false;
    PopupImage* popup = popupImage.get();
    if (!popup || !popup->IsShown()) return false;
    if (CurrentSettlementId() != settlementId) return false;
    SettlementController* controller = _currentController.get();
    // The state is taken afresh from the controller, since the stored pointer may be out of date.
    if (controller && controller->State()) SetupPanel(controller->State(), controller);
    else popup->HidePopup(false);
    return true;
}

// ---- The name field ----

void InteractionPanel::WriteNameIntoInput(const std::string& text) {
    // The earlier flag value is put back instead of plain false, so a write made inside another
    // suppressed section does not end that section's suppression. Callers must have checked that
    // the input field exists.
    bool previous = _suppressSettlementNameSave;
    _suppressSettlementNameSave = true;
    settlementNameInput->SetTextWithoutNotify(text);
    _suppressSettlementNameSave = previous;
}

void InteractionPanel::SetSettlementName(const std::string& displayName) {
    // Only a blank name is replaced; any other is shown untrimmed. The plain label is written
    // directly only when there is no input field to write through.
    std::string name = TrimView(displayName).empty() ? std::string("Settlement") : displayName;
    if (EnsureSettlementNameInput()) {
        WriteNameIntoInput(name);
        return;
    }
    if (TextLabel* label = settlementName.get()) label->SetText(name);
}

bool InteractionPanel::EnsureSettlementNameInput() {
    TextLabel* label = settlementName.get();
    if (!label) return false;
    // An unassigned field is looked for on the label's own object and then remembered, so later
    // calls skip the search.
    if (!settlementNameInput) settlementNameInput = label->GetComponent<InputField>();
    InputField* input = settlementNameInput.get();
    if (!input) {
        Log::Warning("InteractionPanel: settlementNameInput is not assigned on " + gameObject()->name +
                     ". City renaming is disabled.");
        return false;
    }
    label->raycastTarget = true;
    // With rich text off, markup typed into a name shows as plain characters instead of styling
    // the label.
    label->SetRichText(false);
    input->textComponent = label;
    input->targetGraphic = label;
    input->SetCharacterLimit(SettlementNameCharacterLimit);
    input->SetContentType(InputField::ContentType::Standard);
    // This runs on each SetSettlementName, so the listeners are removed before being added;
    // otherwise they would pile up and one edit would be saved several times.
    input->onValueChanged.RemoveListener(this, &InteractionPanel::OnSettlementNameChanged);
    input->onEndEdit.RemoveListener(this, &InteractionPanel::OnSettlementNameEditEnded);
    input->onValueChanged.AddListener(this, &InteractionPanel::OnSettlementNameChanged);
    input->onEndEdit.AddListener(this, &InteractionPanel::OnSettlementNameEditEnded);
    return true;
}

std::string InteractionPanel::SanitizeEditingInput(const std::string& value) {
    if (value.empty()) return {};
    std::u32string chars = DecodeUtf8(value);
    std::u32string kept;
    int units = 0;
    for (char32_t c : chars) {
        if (c == U'\r' || c == U'\n') c = U' ';
        int width = c >= 0x10000 ? 2 : 1;  // a character beyond the basic plane takes two UTF-16 units
        // Stops at the first character that does not fit, even if a narrower one follows. After 31
        // plain letters an emoji would make 31 + 2 = 33, over 32, so the result keeps the 31
        // letters.
        if (units + width > SettlementNameCharacterLimit) break;
        units += width;
        kept.push_back(c);
    }
    return EncodeUtf8(kept);
}

void InteractionPanel::OnSettlementNameChanged(const std::string& value) {
    if (_suppressSettlementNameSave) return;
    std::string id = CurrentSettlementId();
    SettlementsData* registry = SettlementsData::Current();
    if (TrimView(id).empty() || !registry) return;
    std::string cleaned = SanitizeEditingInput(value);
    // The cleaned text goes back into the field with saving suppressed, so this correction does
    // not re-enter the handler.
    if (cleaned != value && settlementNameInput) WriteNameIntoInput(cleaned);
    registry->SetCustomName(id, cleaned);
    SettlementState* fresh = nullptr;
    // Saving may leave the registry with a different state object, so the pointer is read again;
    // if the lookup fails, the old one stays.
    if (registry->TryGet(id, fresh) && fresh) _currentState = fresh;
    if (SettlementController* controller = _currentController.get()) controller->RefreshFromState();
}

void InteractionPanel::OnSettlementNameEditEnded(const std::string& /*value*/) {
    // Each change was already saved while typing, so the final text is ignored and the field is
    // reset to the name the state reports.
    if (_currentState) SetSettlementName(_currentState->DisplayName());
}

// ---- Actions ----

void InteractionPanel::TradeAttempt(SettlementController* controller) { EventBusService::OnCityMarketOpened.Raise(controller); }

bool InteractionPanel::PlayerHasUnits() {
    GameManager* gm = GameManager::Current();
    // A missing manager or garrison counts as having no units.
    Garrison* army = gm ? gm->GetGarrison(gm->PlayerGarrisonId()) : nullptr;
    return army && army->HasUnits();
}

void InteractionPanel::AttackAttempt(SettlementState* state, SettlementController* controller) {
    const CampaignLinks& links = CampaignLinks::Current();
    // An unset link counts as not busy. This check comes first, so a click during a running battle
    // flow ends silently, without the warnings below.
    if (links.isBattleFlowBusy && links.isBattleFlowBusy()) return;
    GameManager* gm = GameManager::Current();
    const bool playerOwned = state && state->ownerType == Relationships::OwnerType::Player;
    // Without a manager the balance is 0, which refuses the attack below; a balance of 1 is enough
    // to pass. Nothing is deducted here.
    const int64_t energy = gm ? gm->GetResourceBalance("ENERGY", 0) : 0;
    const bool hasUnits = PlayerHasUnits();
    if (playerOwned) {
        Log::Warning("Attempting to attack a city owned by the player. This should not be possible?");
        return;
    }
    if (energy <= 0) {
        Log::Warning("No energy, silly");
        return;
    }
    if (!hasUnits) {
        Log::Warning("No units, silly?");
        return;
    }
    // Listeners hear of the choice before the conquest starts, and only once all the checks have
    // passed.
    EventBusService::OnSettlementAttackChosen.Raise();
    if (controller) controller->ConquerSettlement();
}

}  // namespace vask
