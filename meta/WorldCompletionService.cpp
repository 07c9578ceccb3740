// World completion: the per-world record, its evaluation on ownership changes and reloads, and the
// "World conquered!" popup.
#include "meta/WorldCompletionService.h"

#include <algorithm>
#include <exception>

#include "campaign/GameManager.h"
#include "campaign/OwnerType.h"
#include "campaign/SettlementsData.h"
#include "campaign/WorldDefinitionSO.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "core/WorldSwitchStatus.h"
#include "core/ui/PopupImage.h"
#include "engine/locale/Localization.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "meta/GuardedLookup.h"
#include "meta/LocalizedOr.h"
#include "meta/MainMenuManager.h"

namespace vask {

namespace {
// "{0}" .. "{2}" of the English message: owned count, total count, world name.
std::string FallbackMessage(int owned, int total, const std::string& worldName) {
    return "You captured " + std::to_string(owned) + "/" + std::to_string(total) + " settlements in " + worldName + ".";
}
}  // namespace

// ---- The service ----

JsonDataService& WorldCompletionService::DataService() {
    // Built on first use and shared by every instance of the service.
    static JsonDataService service;
    return service;
}

int WorldCompletionService::CalculateRequiredOwned(int totalSettlements) {
    if (totalSettlements <= 0) return 0;
    // A world of 20 settlements needs 15, a world of 4 needs all 4. A positive total gives at
    // least 1, so a result of 0 means there is nothing to conquer, and EvaluateCompletion stops on
    // it.
    return totalSettlements > 5 ? totalSettlements - 5 : totalSettlements;
}

std::string WorldCompletionService::ActiveWorldSaveFile() {
    // The path follows the world that is active at the moment of the call. The record in memory
    // must therefore belong to that same world whenever it is saved.
    return WorldSaveContext::ActiveWorldRelativePath() + "/" + SaveFileName;
}

void WorldCompletionService::Awake() {
    // The first service stays and a later one removes itself. It leaves _current alone, so
    // OnEnable would find another service there and subscribe nothing.
    if (_current && _current.get() != this) {
        Object::Destroy(this);
        return;
    }
    _current = this;
}

void WorldCompletionService::OnEnable() {
    // Disabled and enabled again (with no other service taken over), it is the service again.
    if (!_current) _current = this;
    // The flag keeps a repeated enable from adding the handlers twice, which would evaluate each
    // change twice.
    if (_current.get() != this || _subscribed) return;
    EventBusService::OnSettlementOwnershipChanged.Add(this, &WorldCompletionService::HandleOwnershipChanged);
    EventBusService::OnSettlementsStateReloaded.Add(this, &WorldCompletionService::HandleSettlementsStateReloaded);
    _subscribed = true;
}

void WorldCompletionService::OnDisable() {
    // A duplicate that never subscribed has nothing to remove here.
    if (_subscribed) {
        EventBusService::OnSettlementOwnershipChanged.Remove(this, &WorldCompletionService::HandleOwnershipChanged);
        EventBusService::OnSettlementsStateReloaded.Remove(this, &WorldCompletionService::HandleSettlementsStateReloaded);
        _subscribed = false;
    }
    // Only the registered service clears the entry, so a duplicate going away does not unregister
    // the real one.
    if (_current.get() == this) _current.Reset();
}

void WorldCompletionService::TryShowPendingCompletion() {
    // Gives a popup that was held back another chance to appear. Without a current service it does
    // nothing.
    if (WorldCompletionService* service = Current()) service->TryShowPendingCompletionInternal();
}

const WorldCompletionSave& WorldCompletionService::ActiveWorldRecord() {
    // The reference points into _state, so what it shows is replaced when the record is reloaded,
    // for instance after a change of world.
    EnsureStateLoadedForActiveWorld();
    return *_state;
}

void WorldCompletionService::EnsureStateLoadedForActiveWorld() {
    // The id check drops a record cached for the previous world. Without it, one world's flags
    // could be judged, and saved, as another's.
    if (!_state || _stateWorldId != WorldSaveContext::ActiveWorldId()) ReloadStateForActiveWorld();
}

void WorldCompletionService::ReloadStateForActiveWorld() {
    // The id is stored together with the record loaded for it, because
    // EnsureStateLoadedForActiveWorld compares the two worlds by this id.
    _stateWorldId = WorldSaveContext::ActiveWorldId();
    // A damaged file is kept aside by the store and reads as a fresh record.
    _state = DataService().LoadData<WorldCompletionSave>(ActiveWorldSaveFile(), EncryptionEnabled);
    // When nothing was loaded, a blank record takes its place. After this call _state is always
    // set, which is why callers use it without a check.
    if (!_state) _state = WorldCompletionSave{};
}

void WorldCompletionService::Save() {
    // Expects _state to be loaded already; its callers see to that. The change is made to a copy,
    // so the record in memory stays as it is.
    WorldCompletionSave saved = *_state;
    saved.completedAtDay = 0;
    DataService().SaveData(ActiveWorldSaveFile(), saved, EncryptionEnabled);
}

void WorldCompletionService::HandleSettlementsStateReloaded() {
    // Reloads even if the world id is unchanged, since the save behind the same id may now hold
    // something else. Evaluating afterwards also brings back the popup of a completion that was
    // never acknowledged, as long as the player still owns enough.
    ReloadStateForActiveWorld();
    EvaluateCompletion();
}

// Compares the player's settlements with the required number and moves the record from open to
// completed. Completed stays pending until a popup button sets completionShown; nothing here takes
// a completion back when settlements are lost later.
void WorldCompletionService::EvaluateCompletion() {
    SettlementData::SettlementsData* settlements = SettlementData::SettlementsData::Current();
    if (!settlements) return;
    const int total = settlements->TotalSettlementCount();
    const int required = CalculateRequiredOwned(total);
    // In a world without settlements 0 owned would meet 0 required and count as a victory.
    if (required <= 0) return;
    const int owned = settlements->CountSettlementsOwnedBy(Relationships::OwnerType::Player);
    if (owned < required) return;
    EnsureStateLoadedForActiveWorld();
    WorldCompletionSave& state = *_state;
    // Once acknowledged, the record is final: no counts change and no popup returns.
    if (state.completionShown) return;
    if (state.completed) {
        // Pending: the counts follow the world in memory; the acknowledgement saves them.
        state.totalSettlements = total;
        // Keeps the best count while the popup is pending. With 15 recorded, owning 17 raises it
        // to 17, and falling back to 16 leaves it there.
        state.ownedAtCompletion = std::max(state.ownedAtCompletion, owned);
        state.requiredOwned = required;
    } else {
        state.completedAtDay = 0;
        state.ownedAtCompletion = owned;
        state.completed = true;
        state.requiredOwned = required;
        state.totalSettlements = total;
        // Saved before the event is raised, so the completion is already on record when listeners
        // react. Later evaluations take the pending branch above, so one record raises the event
        // once.
        Save();
        EventBusService::OnWorldCompleted.Raise(WorldSaveContext::ActiveWorldId());
    }
    TryShowPendingCompletionInternal();
}

// Each early return below the first check leaves the record completed but not shown, so a later
// call can try again.
void WorldCompletionService::TryShowPendingCompletionInternal() {
    EnsureStateLoadedForActiveWorld();
    if (!_state->completed || _state->completionShown) return;
    if (WorldSwitchStatus::IsSwitching()) return;
    if (GetService<GameManager>()) {
        const CampaignLinks& links = CampaignLinks::Current();
        // The link is tested for being set before it is called. An open battle result panel goes
        // first and the completion popup waits.
        if (links.isBattleResultPanelOpen && links.isBattleResultPanelOpen()) return;
    }
    WorldCompletionPanel* panel = completionPanel.get();
    if (!panel) {
        Log::Warning("[WorldCompletionService] Completion reached, but completion panel is not assigned.");
        return;
    }
    // Showing does not count as seen. Only the popup's buttons call MarkCompletionShown, so a game
    // closed with the popup open still has its completion pending.
    panel->Show(this, ActiveWorldDisplayName(), _state->ownedAtCompletion, _state->totalSettlements);
}

// Falls back to the world's id when there is no main menu service or it does not know the world.
std::string WorldCompletionService::ActiveWorldDisplayName() const {
    const std::string worldId = WorldSaveContext::ActiveWorldId();
    if (MainMenuManager* menu = GetService<MainMenuManager>())
        if (WorldDefinitionRuntime world; menu->TryGetWorld(worldId, world)) return world.GetDisplayName();
    return worldId;
}

void WorldCompletionService::MarkCompletionShown() {
    EnsureStateLoadedForActiveWorld();
    // Ends the pending state for good; the save also stores the counts that changed only in memory
    // since completion.
    _state->completionShown = true;
    Save();
}

// ---- The popup ----

WorldCompletionPanel::WorldCompletionPanel()
    : _titleString(MainUiTable, TitleKey),
      _messageString(MainUiTable, MessageKey),
      _continueString(MainUiTable, ContinueKey),
      _mainMenuString(MainUiTable, MainMenuKey),
      _worldNameVariable(std::make_shared<StringVariable>()),
      _ownedCountVariable(std::make_shared<IntVariable>()),
      _totalCountVariable(std::make_shared<IntVariable>()) {}

void WorldCompletionPanel::Awake() {
    // References already assigned are kept; only empty ones are looked up on the object or below
    // the buttons.
    if (!popupImage) popupImage = GetComponent<PopupImage>();
    if (!continueButtonText)
        if (Button* b = continueButton.get()) continueButtonText = b->gameObject()->GetComponentInChildren<TextLabel>(true);
    if (!mainMenuButtonText)
        if (Button* b = mainMenuButton.get()) mainMenuButtonText = b->gameObject()->GetComponentInChildren<TextLabel>(true);
    // The message string shares these variables with the panel, so RefreshTexts only has to set
    // their values before it asks for the text.
    _messageString.Add("worldName", _worldNameVariable);
    _messageString.Add("ownedCount", _ownedCountVariable);
    _messageString.Add("totalCount", _totalCountVariable);
    if (Button* b = continueButton.get()) b->onClick.AddListener(this, &WorldCompletionPanel::Continue);
    if (Button* b = mainMenuButton.get()) b->onClick.AddListener(this, &WorldCompletionPanel::ReturnToMainMenu);
}

void WorldCompletionPanel::OnEnable() {
    _localeListener = Localization::AddLocaleChangedListener([this](const LocaleInfo&) { RefreshTexts(); });
    // The language may have changed while the panel was disabled and not listening, so the texts
    // are rebuilt at once.
    RefreshTexts();
}

void WorldCompletionPanel::OnDisable() {
    if (_localeListener) Localization::RemoveLocaleChangedListener(_localeListener);
    // Zero stands for no listener, so a second disable removes nothing.
    _localeListener = 0;
}

void WorldCompletionPanel::OnDestroy() {
    if (Button* b = continueButton.get()) b->onClick.RemoveListenersOf(this);
    if (Button* b = mainMenuButton.get()) b->onClick.RemoveListenersOf(this);
}

void WorldCompletionPanel::Show(WorldCompletionService* service, const std::string& worldName, int ownedCount,
                                int totalCount) {
    _service = service;
    // An empty or blank name, such as two spaces, is replaced by the active world's id, so the
    // message does not end in a gap.
    _worldName = worldName.find_first_not_of(" \t\r\n") == std::string::npos ? WorldSaveContext::ActiveWorldId()
                                                                              : worldName;
    _ownedCount = ownedCount;
    _totalCount = totalCount;
    // The fields are stored first because RefreshTexts reads them, and the popup opens only after
    // the labels are filled. If it is open already, just its texts change, for example when more
    // settlements are captured meanwhile.
    RefreshTexts();
    if (PopupImage* popup = popupImage.get())
        if (!popup->IsShown()) popup->ShowPopup();
}

void WorldCompletionPanel::RefreshTexts() {
    // The values must be set before the message is requested below, or it would be built with the
    // previous numbers.
    _worldNameVariable->Set(_worldName);
    _ownedCountVariable->Set(_ownedCount);
    _totalCountVariable->Set(_totalCount);
    if (TextLabel* t = titleText.get()) t->SetText(LocalizedOr(_titleString, "World conquered!"));
    if (TextLabel* t = messageText.get()) {
        std::string message = _messageString.GetLocalizedString();
        // An empty localized message gives way to the English one: 16 of 20 in a world named North
        // reads "You captured 16/20 settlements in North."
        t->SetText(message.empty() ? FallbackMessage(_ownedCount, _totalCount, _worldName) : message);
    }
    if (TextLabel* t = continueButtonText.get()) t->SetText(LocalizedOr(_continueString, "Continue"));
    if (TextLabel* t = mainMenuButtonText.get()) t->SetText(LocalizedOr(_mainMenuString, "Main Menu"));
}

void WorldCompletionPanel::Continue() {
    // If the service is gone, the popup still closes but nothing is recorded.
    if (WorldCompletionService* service = _service.get()) service->MarkCompletionShown();
    if (PopupImage* popup = popupImage.get()) popup->HidePopup(false);
}

void WorldCompletionPanel::ReturnToMainMenu() {
    // Going to the menu counts as an acknowledgement just like Continue. It comes before leaving
    // the game because MarkCompletionShown writes to the world active at that moment.
    if (WorldCompletionService* service = _service.get()) service->MarkCompletionShown();
    if (PopupImage* popup = popupImage.get()) popup->HidePopup(true);
    if (GameManager* gm = GetService<GameManager>()) gm->HideAllGamePopupsForMainMenu();
    if (MainMenuManager* menu = GetService<MainMenuManager>()) menu->ShowMainMenuFromGame();
}

WorldCompletionPanel* WorldCompletionPanel::Build(RectTransform* parent) {
    Image* panelImage = UiFactory::CreatePopupPanel("World Completion Panel", parent, {900, 520});
    RectTransform* rect = panelImage->rectTransform();
    GameObject* go = panelImage->gameObject();
    auto* popup = go->AddComponent<PopupImage>();
    popup->direction = Direction::Down;
    popup->popupType = PopupType::Main;
    // The same point serves as anchor and pivot, so the offset is measured between matching edges:
    // the title, anchored at the top with -40, has its top edge 40 below the panel's. The texts
    // start empty and are filled by RefreshTexts.
    auto label = [rect](const char* name, float size, Vector2 box, Vector2 anchor, Vector2 at) {
        TextLabel* t = UiFactory::CreateText(name, rect, "", size, box);
        RectTransform* r = t->rectTransform();
        r->SetAnchors(anchor, anchor);
        r->SetPivot(anchor);
        r->SetAnchoredPosition(at);
        t->raycastTarget = false;
        return t;
    };
    auto button = [rect](const char* name, Vector2 at) {
        Button* b = UiFactory::CreateButton(name, rect, "", {320, 100});
        RectTransform* r = b->rectTransform();
        r->SetAnchors({0.5f, 0}, {0.5f, 0});
        r->SetPivot({0.5f, 0});
        r->SetAnchoredPosition(at);
        return b;
    };
    TextLabel* title = label("Title", 64, {820, 100}, {0.5f, 1}, {0, -40});
    TextLabel* message = label("Message", 40, {800, 160}, {0.5f, 0.5f}, {0, 30});
    // Placed by their bottom centre, the 320 wide buttons span -350 to -30 and 30 to 350. That
    // leaves a gap of 60 between them and keeps both inside the 900 wide panel.
    Button* continueButton = button("ContinueButton", {-190, 40});
    Button* mainMenuButton = button("MainMenuButton", {190, 40});

    // The scene settings go in before the component wakes, as a scene would have them.
    go->SetActive(false);
    auto* panel = go->AddComponent<WorldCompletionPanel>();
    panel->popupImage = popup;
    panel->titleText = title;
    panel->messageText = message;
    panel->continueButton = continueButton;
    panel->mainMenuButton = mainMenuButton;
    // Waking the panel now lets Awake find the buttons and attach its listeners. The buttons'
    // labels are not set above; Awake finds them among the buttons' children.
    go->SetActive(true);
    return panel;
}

}  // namespace vask
