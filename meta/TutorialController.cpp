// The tutorial's controller: arming, the start in "default", the texts, the waits for UI, the
// market hooks, close and abort, and the step script it runs.
#include "meta/TutorialController.h"

#include <vector>

#include "battle/BattleFlow.h"
#include "battle/BattleManager.h"
#include "battle/BattleResultPanel.h"
#include "campaign/GameManager.h"
#include "campaign/SettlementController.h"
#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/SingletonService.h"
#include "core/VaskGameAudio.h"
#include "core/WorldSaveContext.h"
#include "core/ui/PopupType.h"
#include "core/ui/UITabs.h"
#include "engine/locale/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "map/CameraController.h"
#include "map/InteractionPanel.h"
#include "map/MapManager.h"
#include "map/PlayerController.h"
#include "meta/TutorialProgress.h"
#include "meta/TutorialSpotlight.h"
#include "meta/WordByWordText.h"
#include "meta/WorldSwitchService.h"

namespace vask {

namespace {
// These delays go to WordByWordText::Play as its speed argument. The very first text uses 1.0 and
// the later main texts 0.5; the hints use 0.07, or 0.1 for those of steps 2 and 3.
constexpr float MainWordDelay = 0.5f;
constexpr float FirstMainWordDelay = 1.0f;
constexpr float HintWordDelay = 0.07f;
constexpr float SlowHintWordDelay = 0.1f;
constexpr float MapZoom = 4;
// Bounds the two market waits. The units wait spends two frames an attempt, so it gives up after
// at most 20 frames; the supplies wait skips the delay before its first attempt, so it gives up
// after 9.
constexpr int FocusAttempts = 10;

// Drops z, so callers can pass a transform's position as it is. Like the zoom and sound helpers
// below, it does nothing when its singleton is absent, so the steps call it without a check.
void MoveCamera(Vector3 target, float time) {
    if (CameraController* camera = CameraController::Instance()) camera->ForceChangeCameraPos({target.x, target.y}, time);
}
void ZoomCamera(float size, float time) {
    if (CameraController* camera = CameraController::Instance()) camera->ForceChangeCameraZoom(size, time);
}
void PlayCollisionSound() {
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlayCollision();
}
// The switch is static and outlives this component. Step 1 turns input off and the end of step 2
// turns it on again; a run that ends in between relies on CloseTutorial or AbortTutorialWithError
// to hand control back.
void SetPlayerInput(bool on) { InputManager::TogglePlayerActions(on); }

// Where battles are fought: the registered battle manager's field (its own object stays at the
// origin while the field lies away from the campaign map).
Vector3 BattlefieldPosition() {
    // Falls back in stages: the field object, then the manager's own transform, then a default
    // Vector3 if no flow or manager is registered. Callers therefore get a point to aim the
    // spotlight at in every case.
    BattleFlow* flow = BattleFlow::Current();
    BattleManager* manager = flow ? flow->battleManager() : nullptr;
    if (!manager) return {};
    if (GameObject* field = manager->_battleMap.get()) return field->transform().position();
    return manager->transform().position();
}

MapManager* RegisteredMap() { return SingletonService::TryGet<MapManager>(); }

// The first live settlement with that id, in registration order.
SettlementController* FindRuntimeSettlementById(const std::string& id) {
    MapManager* map = RegisteredMap();
    if (!map) return nullptr;
    // An entry whose object is gone yields null from get() and is skipped. If two settlements
    // share an id, the later one is unreachable from here.
    for (const Ref<SettlementController>& s : map->RegisteredSettlements())
        if (SettlementController* settlement = s.get(); settlement && settlement->SettlementId() == id) return settlement;
    return nullptr;
}

// Only builds the message. The reset it speaks of is done by AbortTutorialWithError, to which each
// caller hands the text.
std::string Aborted(const std::string& cause) { return "TutorialController: " + cause + " Tutorial has been reset."; }
}  // namespace

// One shared set of hooks, created at the first call and kept until the program ends. A hook may
// be unset, so the code here tests each before calling it; what an unset hook means differs, from
// skipping a step to aborting the tutorial.
TutorialLinks& TutorialLinks::Current() {
    static TutorialLinks links;
    return links;
}

// --- Arming ---

bool TutorialController::IsTutorialDueForActiveWorld() {
    // Both conditions are needed: a tutorial that is still pending stays undue while a world other
    // than "default" is active.
    return TutorialProgress::IsTutorialPending() && WorldSaveContext::ActiveWorldId() == "default";
}

void TutorialController::TryStartPendingTutorialForActiveWorld() {
    if (!IsTutorialDueForActiveWorld()) return;
    // Arms an existing controller again, including one that disabled itself when it closed or
    // aborted, because PrepareForPendingTutorial clears those states and enables the component.
    // Without a controller in the scene nothing happens.
    if (TutorialController* controller = Engine::FindObjectOfType<TutorialController>(true))
        controller->PrepareForPendingTutorial();
}

void TutorialController::Awake() {
    // Both typers must stay quiet until a step calls Play with a looked-up text.
    if (tutorialText1) tutorialText1->SetPlayOnStart(false);
    if (additionalText) additionalText->SetPlayOnStart(false);
    if (GameObject* settlement = tutorialSettlement.get()) {
        if (auto* controller = settlement->GetComponent<SettlementController>()) {
            // Keeps the id of the settlement wired in the scene, since
            // ResolveRuntimeTutorialSettlement later replaces the object reference with the
            // registered settlement of that id. A configured tutorialSettlementId takes
            // precedence; the wired one only fills an empty field.
            _tutorialSettlementStartId = controller->SettlementId();
            if (tutorialSettlementId.empty()) tutorialSettlementId = _tutorialSettlementStartId;
        }
    }
    if (GameObject* squad = tutorialNPCSquad.get()) {
        // Taken before any run can move the squad, so that each run can put it back at the same
        // place. The flag tells a stored position from the field's initial value.
        _tutorialNPCStartPosition = squad->transform().position();
        _hasTutorialNPCStartPosition = true;
        TutorialLinks& links = TutorialLinks::Current();
        if (links.hasSquadController && links.hasSquadController(squad) && links.preserveSquadDuringWorldSwitch)
            links.preserveSquadDuringWorldSwitch(squad);
    }
    SetTutorialVisuals(false);
}

void TutorialController::Start() { PrepareForPendingTutorial(); }

// Subscriptions, button listeners and routines must not outlive the enabled state, because their
// callbacks hold this object. CloseTutorial does no such cleanup itself.
void TutorialController::OnDisable() { StopTutorialRuntime(); }

// Brings the controller from any earlier state to either waiting or idle. The reset comes first
// and stops a wait that is still running, so a second call, say from Start and then from
// TryStartPendingTutorialForActiveWorld, leaves one wait and not two.
void TutorialController::PrepareForPendingTutorial() {
    ResetTutorialRuntimeState();
    _closed = _aborted = false;
    _currentStep = 0;
    // Enabling comes before the check below, because a closed or aborted controller is disabled
    // and would otherwise fail it. What the check still catches is an inactive object, on which no
    // routine is started.
    SetEnabled(true);
    if (!isActiveAndEnabled()) return;
    if (!s_armingAllowed || !TutorialProgress::IsTutorialPending()) {
        SetSquadActive(false);
        SetTutorialVisuals(false);
        SetGameManagerTutorial(false);
        return;
    }
    // The game counts as being in the tutorial already while the world is still loading. The
    // active world is not checked here: with another world active the routine just keeps waiting
    // until "default" is loaded.
    SetGameManagerTutorial(true);
    _waitForWorldRoutine = StartRoutine(WaitForWorldRoutine());
}

Routine TutorialController::WaitForWorldRoutine() {
    while (!CanStartTutorial()) co_await NextFrame();
    // The handle is cleared before the tutorial begins, because BeginTutorial can abort, and the
    // abort stops every routine whose handle is still stored. This one would be stopped from
    // inside itself. StateName also reads this handle to report "waiting".
    _waitForWorldRoutine = {};
    BeginTutorial();
}

void TutorialController::SetGameManagerTutorial(bool value) {
    if (GameManager* gm = GameManager::Current()) gm->isTutorial = value;
}

// Polled once a frame. A world must be loaded with no switch under way, it must be "default", and
// the map must already hold a settlement; otherwise ResolveRuntimeTutorialSettlement would abort
// at once instead of waiting.
bool TutorialController::CanStartTutorial() const {
    WorldSwitchService* worlds = WorldSwitchService::Current();
    if (!worlds || !worlds->HasLoadedWorld() || worlds->IsSwitching()) return false;
    if (WorldSaveContext::ActiveWorldId() != "default") return false;
    MapManager* map = RegisteredMap();
    return map && !map->RegisteredSettlements().empty();
}

// The order matters: the settlement is resolved before anything is shown or subscribed, so a
// failure leaves nothing to undo beyond what the abort resets. The guard flag is set first and
// cleared again by the reset, which lets an aborted tutorial start anew.
void TutorialController::BeginTutorial() {
    if (tutorialStarted) return;
    tutorialStarted = true;
    if (!ResolveRuntimeTutorialSettlement()) return;
    ResolveLateReferences();
    SetTutorialVisuals(true);
    StartTutorial();
    // Marked only once the settlement is found and step 1 is running. An abort later on marks the
    // tutorial pending again, whereas closing it leaves this mark in place.
    TutorialProgress::MarkTutorialStarted();
    // Repeated from the arming, where the call had no effect if no GameManager existed yet.
    SetGameManagerTutorial(true);
    // These handlers are subscribed for the whole run, long before most of their steps. What keeps
    // them in order is the flags they test, not the time of subscription. Handlers for unit
    // placement, battle start and battle end are added later, by the step that needs them.
    EventBusService::OnPlayerEngagementStarted.Add(this, &TutorialController::OnEngagementStarted);
    EventBusService::PlayerChooseToStartBattle.Add(this, &TutorialController::TutorialStep4_Battle_1);
    EventBusService::OnSettlementInteractionOpened.Add(this, &TutorialController::OnSettlementInteractionOpened);
    EventBusService::OnSettlementAttackChosen.Add(this, &TutorialController::OnSettlementAttackChosen);
    EventBusService::OnCityMarketOpened.Add(this, &TutorialController::OnCityMarketOpened);
    EventBusService::OnMarketUnitSelected.Add(this, &TutorialController::OnUnitCardBuyButtonPressed);
    RegisterSettlementButtonListeners();
    // Hidden until the first text has been typed; the callback in StartTutorial shows it.
    if (Button* skip = skipTutorialButton.get()) skip->gameObject()->SetActive(false);
}

void TutorialController::ResolveLateReferences() {
    // Lets the hook fill in references to UI that did not exist when the scene was wired. It is
    // called again before steps that point at a newly opened panel, so the hook has to cope with
    // repeated calls.
    if (const auto& resolve = TutorialLinks::Current().resolveLateReferences) resolve(*this);
}

// Finds the live settlement by id and stores its object. Each failure aborts the whole tutorial
// before returning false, so callers just return and must not abort a second time. It runs at the
// beginning and again before step 6.
bool TutorialController::ResolveRuntimeTutorialSettlement() {
    MapManager* map = RegisteredMap();
    if (!map || map->RegisteredSettlements().empty()) {
        AbortTutorialWithError(Aborted("Cannot resolve tutorial settlement because MapManager is not ready."));
        return false;
    }
    const std::string id = tutorialSettlementId.empty() ? _tutorialSettlementStartId : tutorialSettlementId;
    if (id.empty()) {
        AbortTutorialWithError(Aborted("Tutorial settlement id is not configured."));
        return false;
    }
    SettlementController* settlement = FindRuntimeSettlementById(id);
    if (!settlement) {
        AbortTutorialWithError(Aborted("Required tutorial settlement '" + id + "' was not found."));
        return false;
    }
    tutorialSettlement = settlement->gameObject();
    return true;
}

// Wakes the squad and puts it at its starting point. A missing squad returns false without an
// abort, which is why OnStep2TextTyped checks for it first; a squad without its controller aborts
// here.
bool TutorialController::PrepareTutorialNPCSquadForRun() {
    GameObject* squad = tutorialNPCSquad.get();
    if (!squad) return false;
    squad->SetActive(true);
    TutorialLinks& links = TutorialLinks::Current();
    if (!links.hasSquadController || !links.hasSquadController(squad)) {
        AbortTutorialWithError(Aborted("Tutorial NPC squad has no AmbientSquadController."));
        return false;
    }
    // The position stored in Awake is preferred, so a second run does not start from wherever the
    // squad had got to in the first.
    Vector3 start = _hasTutorialNPCStartPosition ? _tutorialNPCStartPosition : squad->transform().position();
    if (links.resetSquadForRun) links.resetSquadForRun(squad, start);
    if (GameManager* gm = GameManager::Current())
        if (auto* party = dynamic_cast<PlayerController*>(gm->playerController.get())) party->ClearFollowEngagementTarget();
    return true;
}

// --- Texts ---

void TutorialController::PlayTutorialText(const std::string& entryKey, float speed, std::function<void()> onFinished) {
    // Each request takes a new number, which makes earlier ones stale. If request 1 is still
    // looking up its text when request 2 arrives, routine 1 would find 2 in the field and leave
    // without playing.
    int request = ++_tutorialTextRequestId;
    if (WordByWordText* text = tutorialText1.get()) {
        // The previous text's callback goes even if the new text has none. Otherwise the end of
        // this text would fire the earlier step's action again.
        text->onFinished.RemoveAllListeners();
        if (onFinished) text->onFinished.AddListener(std::move(onFinished));
    }
    StopRoutine(_tutorialTextRoutine);
    _tutorialTextRoutine = StartRoutine(PlayLocalizedTutorialTextRoutine(entryKey, speed, request));
}

void TutorialController::PlayAdditionalText(const std::string& entryKey, float speed) {
    // Hints have their own counter and routine, so a step can start a main text and a hint
    // together without either cancelling the other.
    int request = ++_additionalTextRequestId;
    StopRoutine(_additionalTextRoutine);
    _additionalTextRoutine = StartRoutine(PlayLocalizedAdditionalTextRoutine(entryKey, speed, request));
}

namespace {
// The hook, when set, replaces the localization table altogether. It may return null; the routines
// below treat that as a finished lookup with an empty text.
std::shared_ptr<const LocaleLookup> LookUp(const std::string& key) {
    if (const auto& lookup = TutorialLinks::Current().lookupText) return lookup(key);
    return std::make_shared<LocaleLookup>(Localization::GetStringAsync(TutorialController::TutorialStringTable, key));
}
}  // namespace

// The key is taken by value because the frame outlives the call: a reference to the caller's
// string could dangle after the first wait.
Routine TutorialController::PlayLocalizedTutorialTextRoutine(std::string key, float speed, int requestId) {
    std::shared_ptr<const LocaleLookup> lookup = LookUp(key);
    // A plain pointer: the lookup is held by this frame, and a wait condition that owns a copy
    // of the handle is destroyed twice by this compiler.
    const LocaleLookup* op = lookup.get();
    co_await WaitUntil([op] { return !op || op->IsDone(); });
    // A stale request leaves without touching the handle, which by now belongs to the newer
    // routine. Clearing it here would put that routine out of reach of StopRoutine.
    if (requestId != _tutorialTextRequestId) co_return;
    _tutorialTextRoutine = {};
    if (WordByWordText* text = tutorialText1.get()) text->Play(lookup ? lookup->text : std::string(), speed);
}

Routine TutorialController::PlayLocalizedAdditionalTextRoutine(std::string key, float speed, int requestId) {
    std::shared_ptr<const LocaleLookup> lookup = LookUp(key);
    // A plain pointer: the lookup is held by this frame, and a wait condition that owns a copy
    // of the handle is destroyed twice by this compiler.
    const LocaleLookup* op = lookup.get();
    co_await WaitUntil([op] { return !op || op->IsDone(); });
    // Compared with the hint counter, not the main one, so a new main text does not discard a hint
    // that is still being looked up.
    if (requestId != _additionalTextRequestId) co_return;
    _additionalTextRoutine = {};
    if (WordByWordText* text = additionalText.get()) text->Play(lookup ? lookup->text : std::string(), speed);
}

// --- Waiting for UI before pointing at it ---

RectTransform* TutorialController::GetSettlementActionRect(int actionIndex) const {
    // The index counts the rows in the order the child search returns them: step 7 asks for 0 as
    // trade and step 13 for 1 as attack, so reordering the panel's rows moves the spotlight. A
    // null result means not there yet or not visible, and the caller decides what to do.
    RectTransform* container = settlementShopActions.get();
    if (!container || actionIndex < 0) return nullptr;
    std::vector<InteractionPanelAction*> rows;
    container->gameObject()->GetComponentsInChildren(rows, false);
    if (actionIndex >= static_cast<int>(rows.size())) return nullptr;
    InteractionPanelAction* row = rows[static_cast<size_t>(actionIndex)];
    if (!row || !row->gameObject()->activeInHierarchy()) return nullptr;
    // The button is the better target, as it is what the player taps; the whole row stands in when
    // the button is missing or hidden.
    if (Button* button = row->actionButton.get(); button && button->gameObject()->activeInHierarchy())
        return button->GetComponent<RectTransform>();
    return row->GetComponent<RectTransform>();
}

void TutorialController::FocusSettlementActionWhenReady(int actionIndex, float paddingPixels, std::string actionName) {
    // A new request replaces a wait in progress, so two of them never compete for the spotlight.
    // The name is used in the abort message and does not affect the search.
    StopRoutine(_settlementActionFocusRoutine);
    _settlementActionFocusRoutine =
        StartRoutine(SettlementActionFocusRoutine(actionIndex, paddingPixels, std::move(actionName)));
}

Routine TutorialController::SettlementActionFocusRoutine(int actionIndex, float paddingPixels, std::string actionName) {
    // The panel's rows may have just been created or shown. A frame passes, the layout is rebuilt,
    // and another frame passes before the row is looked up, so that the spotlight takes its
    // rectangle from a finished layout.
    co_await NextFrame();
    Canvas::ForceUpdateCanvases();
    if (RectTransform* actions = settlementShopActions.get()) LayoutRebuilder::ForceRebuildLayoutImmediate(actions);
    co_await NextFrame();
    Canvas::ForceUpdateCanvases();
    // Cleared before the search, since a failed search aborts, and the abort would otherwise stop
    // this routine while it is running.
    _settlementActionFocusRoutine = {};
    RectTransform* row = GetSettlementActionRect(actionIndex);
    if (!row) {
        AbortTutorialWithError(Aborted("Could not find settlement " + actionName + " action for tutorial."));
        co_return;
    }
    if (TutorialSpotlight* s = spotlight.get()) s->TrackRectTransform(row, paddingPixels, 0.2f, false);
}

void TutorialController::FocusSettlementShopUnitCardWhenReady() {
    StopRoutine(_settlementShopUnitFocusRoutine);
    _settlementShopUnitFocusRoutine = StartRoutine(SettlementShopUnitFocusRoutine());
}

Routine TutorialController::SettlementShopUnitFocusRoutine() {
    bool unitsTabShown = false;
    // The loop condition is tested after the waits, so even a first attempt that succeeds goes
    // through both frames and the layout pass. The card's rectangle is therefore settled when the
    // loop ends.
    for (int attempt = 0; attempt < FocusAttempts && !unitsTabShown; ++attempt) {
        unitsTabShown = TryShowSettlementShopUnitsTab();
        co_await NextFrame();
        Canvas::ForceUpdateCanvases();
        // The parent is rebuilt, not the card, because a card's place is decided by the container
        // that lays it out. At this point the reference can still be empty, which just skips the
        // rebuild.
        if (RectTransform* card = unitCardBuyButton.get())
            if (Transform* parent = card->transform().parent())
                if (auto* parentRect = parent->gameObject()->GetComponent<RectTransform>())
                    LayoutRebuilder::ForceRebuildLayoutImmediate(parentRect);
        co_await NextFrame();
        Canvas::ForceUpdateCanvases();
    }
    _settlementShopUnitFocusRoutine = {};
    ResolveLateReferences();  // the market makes its cards at each opening
    if (!unitsTabShown) {
        AbortTutorialWithError(Aborted("Could not switch settlement shop to the units tab."));
        co_return;
    }
    // Read after ResolveLateReferences, so a pointer taken before that call must not be reused
    // here. An inactive card counts as missing, since the spotlight would point at nothing
    // visible.
    RectTransform* card = unitCardBuyButton.get();
    if (!card || !card->gameObject()->activeInHierarchy()) {
        AbortTutorialWithError(Aborted("Could not find active unit card target for tutorial."));
        co_return;
    }
    if (TutorialSpotlight* s = spotlight.get()) s->TrackRectTransform(card, 10, 0.2f, false);
}

void TutorialController::FocusSettlementShopSuppliesTabWhenReady() {
    StopRoutine(_settlementShopSuppliesFocusRoutine);
    _settlementShopSuppliesFocusRoutine = StartRoutine(SettlementShopSuppliesFocusRoutine());
}

// Ends in one of three ways: the supplies tab is already open and its step runs at once, the tab's
// button is found and lit, or the attempts run out and the tutorial aborts.
Routine TutorialController::SettlementShopSuppliesFocusRoutine() {
    RectTransform* target = nullptr;
    bool suppliesTabCurrent = false;
    for (int attempt = 0; attempt < FocusAttempts; ++attempt) {
        // The first attempt runs without a wait, as the market is normally open already when the
        // player has just bought units.
        if (attempt > 0) {
            co_await NextFrame();
            Canvas::ForceUpdateCanvases();
        }
        const TutorialLinks& links = TutorialLinks::Current();
        // Looked up anew in each attempt, because the market can appear late. The call also
        // subscribes to tab changes, without which a tap on the lit tab would not lead to step 11.
        Component* shop = ResolveSettlementShopManager();
        suppliesTabCurrent = shop && links.isSuppliesTabActive && links.isSuppliesTabActive(shop);
        if (suppliesTabCurrent) break;
        target = shop && links.suppliesTabTarget ? links.suppliesTabTarget(shop) : nullptr;
        if (target && target->gameObject()->activeInHierarchy()) break;
        // Drops a target that exists but is hidden, so that after the loop a non-null target means
        // one that was active when checked.
        target = nullptr;
    }
    _settlementShopSuppliesFocusRoutine = {};
    if (suppliesTabCurrent) {
        // The player may have opened the tab before buying the unit, when the tab event was still
        // ignored. No further event would come, so the step is entered directly; its own flag
        // makes a second entry harmless.
        OnSuppliesButtonPressed();
    } else if (!target) {
        AbortTutorialWithError(Aborted("Could not find active supplies tab target for tutorial."));
    } else if (TutorialSpotlight* s = spotlight.get()) {
        s->TrackRectTransform(target, 10, 0.2f, false);
    }
}

// --- Market hooks ---

Component* TutorialController::ResolveSettlementShopManager() {
    // The search runs only while the stored reference is empty. The subscription below is
    // attempted on every call, because the market may be found before its tabs exist.
    if (!_settlementShopManager) {
        const auto& find = TutorialLinks::Current().findSettlementShop;
        if (find) _settlementShopManager = find();
    }
    SubscribeSettlementShopTabs();
    return _settlementShopManager.get();
}

void TutorialController::SubscribeSettlementShopTabs() {
    Component* shop = _settlementShopManager.get();
    const auto& tabsOf = TutorialLinks::Current().tabsOf;
    if (!shop || !tabsOf) return;
    UITabs* tabs = tabsOf(shop);
    // The same tabs again means already subscribed; adding once more would deliver each change
    // twice. Different tabs first give up the old subscription, so at most one set is listened to.
    if (!tabs || tabs == _settlementShopTabs.get()) return;
    UnsubscribeSettlementShopTabs();
    _settlementShopTabs = tabs;
    tabs->TabChanged.Add(this, &TutorialController::OnSettlementShopTabChanged);
}

void TutorialController::UnsubscribeSettlementShopTabs() {
    if (UITabs* tabs = _settlementShopTabs.get()) tabs->TabChanged.Remove(this, &TutorialController::OnSettlementShopTabChanged);
    _settlementShopTabs.Reset();
}

void TutorialController::OnSettlementShopTabChanged(int tabIndex) {
    // Index 1 is the supplies tab; other tabs are ignored. A change that comes before the unit
    // purchase also has no effect, since OnSuppliesButtonPressed tests for it.
    if (tabIndex == 1) OnSuppliesButtonPressed();
}

bool TutorialController::TryShowSettlementShopUnitsTab() {
    Component* shop = ResolveSettlementShopManager();
    const auto& show = TutorialLinks::Current().showUnitsTab;
    // False covers a missing market, an unset hook and a refusal by the hook alike. The focus
    // routine retries in each case.
    return shop && show && show(shop);
}

// --- Stopping, closing, aborting ---

void TutorialController::StopTutorialRuntime() {
    // Outdates both kinds of text request, so a lookup that finishes after the stop cannot start
    // typing.
    ++_tutorialTextRequestId;
    ++_additionalTextRequestId;
    // Everything is removed whatever step the run had reached, including handlers that only later
    // steps add. PlayerChooseToStartBattle and BattleEnd have two handlers each, one per battle. A
    // subscription added to any step needs its counterpart here, or it survives the end of the
    // tutorial.
    EventBusService::OnPlayerEngagementStarted.Remove(this, &TutorialController::OnEngagementStarted);
    EventBusService::PlayerChooseToStartBattle.Remove(this, &TutorialController::TutorialStep4_Battle_1);
    EventBusService::PlayerChooseToStartBattle.Remove(this, &TutorialController::OnSettlementEngagementStarted);
    EventBusService::OnSettlementInteractionOpened.Remove(this, &TutorialController::OnSettlementInteractionOpened);
    EventBusService::OnSettlementAttackChosen.Remove(this, &TutorialController::OnSettlementAttackChosen);
    EventBusService::OnPlayerPlacedUnit.Remove(this, &TutorialController::PlayerPlacedUnit);
    EventBusService::OnBattleStarted.Remove(this, &TutorialController::PlayerStartedBattle);
    EventBusService::BattleEnd.Remove(this, &TutorialController::BattleEnded);
    EventBusService::BattleEnd.Remove(this, &TutorialController::OnSettlementBattleEnded);
    EventBusService::OnCityMarketOpened.Remove(this, &TutorialController::OnCityMarketOpened);
    EventBusService::OnMarketUnitSelected.Remove(this, &TutorialController::OnUnitCardBuyButtonPressed);
    UnsubscribeSettlementShopTabs();
    UnregisterSettlementButtonListeners();
    if (WordByWordText* text = tutorialText1.get()) text->onFinished.RemoveAllListeners();
    // Every routine slot of the controller must be in this list, or its steps would go on after a
    // close or an abort. The handles are emptied as well, so a later stop does not act on an old
    // routine.
    for (RoutineHandle* handle : {&_tutorialTextRoutine, &_additionalTextRoutine, &_waitForWorldRoutine,
                                  &_settlementActionFocusRoutine, &_settlementShopUnitFocusRoutine,
                                  &_settlementShopSuppliesFocusRoutine, &_step2Routine, &_step2bRoutine,
                                  &_step3Routine, &_step5Routine}) {
        StopRoutine(*handle);
        *handle = {};
    }
}

void TutorialController::ResetTutorialRuntimeState() {
    StopTutorialRuntime();
    // Each of these flags is the gate of one step. One left true would make the next run skip that
    // step, so a new flag has to be added here. The closed and aborted marks are not touched:
    // arming clears them and AbortTutorialWithError sets its own.
    tutorialStarted = settlementStepStarted = settlementInteractionHandled = unitCardBuyHandled =
        unitSliderBuyHandled = suppliesButtonHandled = suppliesBuyHandled = closeButtonHandled = attackHandled =
            firstBattleCompleted = settlementBattleStarted = settlementBattleCompleted = false;
    SetSquadActive(false);
    SetTutorialVisuals(false);
    if (GameObject* reward = rewardGO.get()) reward->SetActive(false);
    if (Button* skip = skipTutorialButton.get()) skip->gameObject()->SetActive(false);
}

// Called by both the reward button and the skip button, so it must work from any step after the
// first text. It does not mark the tutorial pending, so it will not be offered again.
void TutorialController::CloseTutorial() {
    SetSquadActive(false);
    Prefs::Save();
    if (GameManager* gm = GameManager::Current()) gm->isTutorial = false;
    SetPlayerInput(true);
    // Step 1 forced the static UI on. When the player skips before the first battle has ended,
    // that is withdrawn here; after that battle this call is left out.
    if (!firstBattleCompleted) EventBusService::OnForcedUI.Raise(PopupType::Static, false);
    if (GameObject* panel = tutorialPanel.get()) panel->SetActive(false);
    if (TutorialSpotlight* s = spotlight.get()) s->gameObject()->SetActive(false);
    _closed = true;
    // One past the last scripted step, 16, so a closed tutorial can be told from one still showing
    // its reward.
    _currentStep = 17;
    SetEnabled(false);
}

// The single way out for a tutorial that cannot go on. It is made pending again, so a later arming
// retries it, and input and the forced UI are given back so that the player can carry on without
// it.
void TutorialController::AbortTutorialWithError(const std::string& message) {
    Log::Error(message);
    TutorialProgress::MarkTutorialPending();
    SetGameManagerTutorial(false);
    SetPlayerInput(true);
    EventBusService::OnForcedUI.Raise(PopupType::Static, false);
    EventBusService::OnForcedUI.Raise(PopupType::Main, false);
    // This stops all stored routines. A routine that may end up here has to empty its own handle
    // beforehand, as the focus routines and step 5 do.
    ResetTutorialRuntimeState();
    _currentStep = 0;
    _aborted = true;
    SetEnabled(false);
}

// The order of the tests decides. Closed and aborted come first, as they are final until the next
// arming; "waiting" depends on the routine handle, and "not pending" is what remains, such as
// after an arming that found nothing to do.
const char* TutorialController::StateName() const {
    if (_closed) return "closed";
    if (_aborted) return "aborted";
    if (_waitForWorldRoutine.IsRunning()) return "waiting";
    if (tutorialStarted && isActiveAndEnabled()) return "running";
    return "not pending";
}

// --- Scene helpers ---

void TutorialController::SetTutorialVisuals(bool visible) {
    if (TutorialSpotlight* s = spotlight.get()) s->gameObject()->SetActive(visible);
    if (GameObject* panel = tutorialPanel.get()) panel->SetActive(visible);
}

void TutorialController::SetSquadActive(bool active) {
    if (GameObject* squad = tutorialNPCSquad.get()) squad->SetActive(active);
}

void TutorialController::RegisterSettlementButtonListeners() {
    // Removing first keeps a repeated call from doubling the listeners, which would run each
    // handler twice for one tap. BeginTutorial resolves the late references before calling this,
    // so the market's buttons can be wired by then.
    UnregisterSettlementButtonListeners();
    if (Button* b = spotlightButton.get()) b->onClick.AddListener(this, &TutorialController::OnSettlementMapButtonPressed);
    if (Button* b = rewardButton.get()) b->onClick.AddListener(this, &TutorialController::CloseTutorial);
    if (Button* b = skipTutorialButton.get()) b->onClick.AddListener(this, &TutorialController::CloseTutorial);
    // These three fields are rectangles because the spotlight needs them so; the button is looked
    // for on the same object. The unit card is absent here: its choice arrives through
    // OnMarketUnitSelected.
    auto buttonOf = [](const Ref<RectTransform>& rect) { return rect ? rect->GetComponent<Button>() : nullptr; };
    if (Button* b = buttonOf(unitSliderBuyButton)) b->onClick.AddListener(this, &TutorialController::OnUnitSliderBuyButtonPressed);
    if (Button* b = buttonOf(suppliesBuyButton)) b->onClick.AddListener(this, &TutorialController::OnSuppliesBuyButtonPressed);
    if (Button* b = buttonOf(settlementShopCloseButton))
        b->onClick.AddListener(this, &TutorialController::OnSettlementShopCloseButtonPressed);
}

void TutorialController::UnregisterSettlementButtonListeners() {
    // Removes by owner, not by handler, so a handler added to one of these buttons later is
    // covered too. Listeners of other objects stay.
    for (Button* b : {spotlightButton.get(), rewardButton.get(), skipTutorialButton.get()})
        if (b) b->onClick.RemoveListenersOf(this);
    for (const Ref<RectTransform>* rect : {&unitSliderBuyButton, &suppliesBuyButton, &settlementShopCloseButton})
        if (*rect)
            if (Button* b = (*rect)->GetComponent<Button>()) b->onClick.RemoveListenersOf(this);
}

void TutorialController::StartStepRoutine(RoutineHandle& slot, Routine routine) {
    // A step that is entered again replaces its earlier run. Steps that may overlap need separate
    // slots: the text of step 2 can finish while TutorialStep2 is still moving the camera, which
    // is why its second part has its own.
    StopRoutine(slot);
    slot = StartRoutine(std::move(routine));
}

void TutorialController::SetMainLabelAlignment(int horizontal, int vertical) {
    // The numbers are cast to the alignment enums without a range check, so pass values cast from
    // those enums, as the callers here do.
    WordByWordText* typer = tutorialText1.get();
    TextLabel* label = typer ? typer->targetText.get() : nullptr;
    if (label) label->SetAlignment(static_cast<HorizontalAlignment>(horizontal), static_cast<VerticalAlignment>(vertical));
}

// --- The step script ---

// Step 1: the party.
void TutorialController::StartTutorial() {
    _currentStep = 1;
    // Both kinds of UI are forced at the start. Every way out of the tutorial has to consider
    // them, as CloseTutorial and AbortTutorialWithError do.
    EventBusService::OnForcedUI.Raise(PopupType::Static, true);
    EventBusService::OnForcedUI.Raise(PopupType::Main, true);
    // The party stays hidden until its introduction has been typed, then appears under the
    // spotlight. The callback below is what shows it again.
    if (GameObject* party = player.get()) party->SetActive(false);
    SetSquadActive(false);
    SetPlayerInput(false);
    PlayTutorialText("Tutorial_Main_ThisIsYou", FirstMainWordDelay, [this] {
        GameObject* party = player.get();
        // Without a party the spotlight and camera move are skipped, but the script still zooms,
        // offers the skip button and goes on to step 2.
        if (party) {
            if (TutorialSpotlight* s = spotlight.get()) s->FocusWorldPoint(party->transform().position(), 0.1f, 0.5f);
            MoveCamera(party->transform().position(), camActionTime);
            party->SetActive(true);
        }
        ZoomCamera(MapZoom, camActionTime);
        if (Button* skip = skipTutorialButton.get()) skip->gameObject()->SetActive(true);
        PlayCollisionSound();
        StartStepRoutine(_step2Routine, TutorialStep2());
    });
}

// Step 2: the enemy squad.
Routine TutorialController::TutorialStep2() {
    co_await WaitForSeconds(2);
    _currentStep = 2;
    // The text and the camera run side by side: the callback fires whenever typing ends, while
    // this routine lights the squad's place after 1 second and moves the camera there after 1.5.
    PlayTutorialText("Tutorial_Main_AndThatsNotYou", MainWordDelay, [this] { OnStep2TextTyped(); });
    // Leaves quietly, as the abort for a missing squad comes from OnStep2TextTyped once the text
    // is done.
    if (!tutorialNPCSquad) co_return;
    co_await WaitForSeconds(1);
    // The object is fetched again after each wait, since it may have been destroyed meanwhile.
    if (GameObject* squad = tutorialNPCSquad.get())
        if (TutorialSpotlight* s = spotlight.get()) s->FocusWorldPoint(squad->transform().position(), 0.1f, 0.5f);
    co_await WaitForSeconds(0.5f);
    if (GameObject* squad = tutorialNPCSquad.get()) {
        MoveCamera(squad->transform().position(), camActionTime);
        ZoomCamera(MapZoom, camActionTime);
        // From here the spotlight follows the transform and not a fixed point, so it stays on the
        // squad when the squad is moved to its start position or walks.
        if (TutorialSpotlight* s = spotlight.get()) s->TrackWorldTransform(&squad->transform(), 0.1f, 0.2f, true);
    }
}

void TutorialController::OnStep2TextTyped() {
    if (!tutorialNPCSquad) {
        AbortTutorialWithError(Aborted("Tutorial NPC squad is not assigned."));
        return;
    }
    // Any abort has already happened inside, so a plain return is enough.
    if (!PrepareTutorialNPCSquadForRun()) return;
    PlayCollisionSound();
    StartStepRoutine(_step2bRoutine, TutorialStep2_Part2());
}

// Step 2b: tap the squad.
Routine TutorialController::TutorialStep2_Part2() {
    co_await WaitForSeconds(1.5f);
    _currentStep = 2;
    if (WordByWordText* text = tutorialText1.get()) {
        text->gameObject()->SetActive(false);
        text->gameObject()->SetActive(true);
    }
    // Control returns to the player only when the main text has been typed, although the hint
    // about tapping starts at the same time.
    PlayTutorialText("Tutorial_Main_LetsRaidThem", MainWordDelay, [] { SetPlayerInput(true); });
    PlayAdditionalText("Tutorial_Additional_TapEnemyToMove", SlowHintWordDelay);
}

// Step 3: the pre-battle panel.
void TutorialController::OnEngagementStarted() { StartStepRoutine(_step3Routine, TutorialStep3_StartBattle()); }

Routine TutorialController::TutorialStep3_StartBattle() {
    _currentStep = 3;
    EventBusService::OnPlayerEngagementStarted.Remove(this, &TutorialController::OnEngagementStarted);
    // The pre-battle panel has just opened, so its start button may not have been available
    // before.
    ResolveLateReferences();
    if (WordByWordText* typer = tutorialText1.get())
        if (TextLabel* label = typer->targetText.get()) {
            // This style stays on the label for the rest of the run. Later steps change only the
            // alignment.
            label->SetLineSpacing(0);
            label->SetFontSize(step3FontSize);
            label->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Top);
        }
    PlayTutorialText("Tutorial_Main_StartBattleButton", MainWordDelay);
    // Gives the panel a moment before the spotlight reads the button's rectangle.
    co_await WaitForSeconds(0.2f);
    if (TutorialSpotlight* s = spotlight.get()) s->FocusRectTransform(startBattleButton.get(), 10, 0.5f);
    PlayAdditionalText("Tutorial_Additional_TapStartBattleButton", SlowHintWordDelay);
}

// Step 4a: place soldiers.
void TutorialController::TutorialStep4_Battle_1() {
    // The same event also announces the settlement battle of step 14. Either flag shows that the
    // first battle is past, and the event is then left to OnSettlementEngagementStarted.
    if (firstBattleCompleted || attackHandled) return;
    _currentStep = 4;
    EventBusService::PlayerChooseToStartBattle.Remove(this, &TutorialController::TutorialStep4_Battle_1);
    ZoomCamera(12, 0.2f);
    SetMainLabelAlignment(static_cast<int>(HorizontalAlignment::Left), static_cast<int>(VerticalAlignment::Top));
    PlayTutorialText("Tutorial_Main_PlaceUnits", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_ChooseAndPlaceUnit", HintWordDelay);
    if (TutorialSpotlight* s = spotlight.get()) s->FocusWorldPoint(BattlefieldPosition(), 0.2f, 0.2f);
    // Subscribed only now, so that the step reacts to a unit placed in this battle.
    EventBusService::OnPlayerPlacedUnit.Add(this, &TutorialController::PlayerPlacedUnit);
}

// Step 4b: start the combat.
void TutorialController::PlayerPlacedUnit() {
    // Works once: the first placed unit moves the script on, and further ones are of no interest.
    EventBusService::OnPlayerPlacedUnit.Remove(this, &TutorialController::PlayerPlacedUnit);
    ResolveLateReferences();
    // The play button is lit when the text has been typed, not earlier, so the spotlight stays on
    // the field while the player reads.
    PlayTutorialText("Tutorial_Main_StartBattle", MainWordDelay, [this] {
        if (TutorialSpotlight* s = spotlight.get()) s->FocusRectTransform(playButton.get(), 10, 0.2f);
    });
    EventBusService::OnBattleStarted.Add(this, &TutorialController::PlayerStartedBattle);
}

// Step 4c: the combat.
void TutorialController::PlayerStartedBattle() {
    EventBusService::OnBattleStarted.Remove(this, &TutorialController::PlayerStartedBattle);
    PlayTutorialText("Tutorial_Main_HelpYourUnits", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_TapEnemiesToKill", HintWordDelay);
    if (TutorialSpotlight* s = spotlight.get()) s->FocusWorldPoint(BattlefieldPosition(), 1.5f, 0.2f);
    EventBusService::BattleEnd.Add(this, &TutorialController::BattleEnded);
}

// Step 5: the rewards, the counters and the day clock.
void TutorialController::BattleEnded(const BattleResult&) {
    // Set before the routine starts, because CloseTutorial and the guard of step 4 test it. The
    // result itself is not looked at: a lost battle continues the tutorial just as a won one does.
    firstBattleCompleted = true;
    StartStepRoutine(_step5Routine, TutorialStep5_Supplies_1());
}

// A timed tour without input from the player: rewards after 0.3 seconds, the resource counters at
// 2.3, the day clock at 6.8, and the settlement step at 10.8.
Routine TutorialController::TutorialStep5_Supplies_1() {
    _currentStep = 5;
    EventBusService::BattleEnd.Remove(this, &TutorialController::BattleEnded);
    ResolveLateReferences();
    PlayTutorialText("Tutorial_Main_GreatBattle", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_CongratsResources", HintWordDelay);
    co_await WaitForSeconds(0.3f);
    if (TutorialSpotlight* s = spotlight.get()) {
        BattleResultPanel* panel = battleResultPanel.get();
        GameObject* rewards = panel ? panel->rewardsParent.get() : nullptr;
        s->FocusRectTransform(rewards ? rewards->GetComponent<RectTransform>() : nullptr, 10, 0.2f);
    }
    co_await WaitForSeconds(2);
    // Input is off for the 8.5 seconds in which the counters and the clock are explained, so the
    // party cannot be sent away meanwhile. A routine stopped in this stretch relies on the caller
    // to turn it on again.
    SetPlayerInput(false);
    EventBusService::OnForcedUI.Raise(PopupType::Main, true);
    if (TutorialSpotlight* s = spotlight.get()) s->FocusRectTransform(resourceCounters.get(), 10, 0.2f);
    PlayAdditionalText("Tutorial_Additional_ResourcesInfo", HintWordDelay);
    co_await WaitForSeconds(4.5f);
    if (TutorialSpotlight* s = spotlight.get()) s->FocusRectTransform(timeCounter.get(), 10, 0.2f);
    PlayAdditionalText("Tutorial_Additional_TimerInfo", HintWordDelay);
    co_await WaitForSeconds(4);
    SetPlayerInput(true);
    // Emptied first because StartSettlementTutorial can abort, which would otherwise stop this
    // routine from within.
    _step5Routine = {};
    StartSettlementTutorial();
}

// Step 6: visit the settlement.
void TutorialController::StartSettlementTutorial() {
    if (settlementStepStarted) return;
    // Resolved again since the start of the run, as the settlement's object may have changed
    // during the battle. The flag is set only on success, and every later settlement handler is
    // closed off without it.
    if (!ResolveRuntimeTutorialSettlement()) return;
    settlementStepStarted = true;
    _currentStep = 6;
    PlayTutorialText("Tutorial_Main_BuyUnitsAndSupplies", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_VisitSettlement", HintWordDelay);
    if (GameObject* settlement = tutorialSettlement.get()) {
        if (TutorialSpotlight* s = spotlight.get()) s->TrackWorldTransform(&settlement->transform(), 0.15f, 0.2f, false);
        MoveCamera(settlement->transform().position(), camActionTime);
    }
    ZoomCamera(MapZoom, camActionTime);
}

void TutorialController::OnSettlementMapButtonPressed() {
    // Tapping the lit settlement only changes the hint; the step advances when the interaction
    // panel actually opens. Once that has happened the hint would be out of date, hence the second
    // test.
    if (!settlementStepStarted || settlementInteractionHandled) return;
    PlayAdditionalText("Tutorial_Additional_TapSettlementToOpenActions", HintWordDelay);
}

// Step 7: the settlement's actions.
void TutorialController::OnSettlementInteractionOpened() {
    // The event can come from the start of the run, so visits before step 6 are ignored, and so
    // are repeated openings afterwards.
    if (!settlementStepStarted || settlementInteractionHandled) return;
    settlementInteractionHandled = true;
    _currentStep = 7;
    if (Button* b = spotlightButton.get()) b->onClick.RemoveListener(this, &TutorialController::OnSettlementMapButtonPressed);
    PlayTutorialText("Tutorial_Main_ChooseAnAction", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_SettlementActionsTrade", HintWordDelay);
    FocusSettlementActionWhenReady(0, 10, "trade");
}

// Step 8: the market's unit cards (at every opening).
void TutorialController::OnCityMarketOpened(SettlementController*) {
    // Markets opened before the trade action was pointed out do not count. There is no flag of its
    // own here, because the cards are new at each opening and the spotlight has to be aimed again.
    if (!settlementStepStarted || !settlementInteractionHandled) return;
    _currentStep = 8;
    PlayTutorialText("Tutorial_Main_ChooseAUnit", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_TapUnitCardToBuy", HintWordDelay);
    FocusSettlementShopUnitCardWhenReady();
}

// Step 9: buy the picked stack.
void TutorialController::OnUnitCardBuyButtonPressed() {
    // From here to step 14 each handler tests the flag of the step before it and its own: the
    // first keeps the order, the second makes the step happen once. A unit picked before step 7,
    // for instance, leaves the script where it is.
    if (!settlementInteractionHandled || unitCardBuyHandled) return;
    unitCardBuyHandled = true;
    _currentStep = 9;
    PlayTutorialText("Tutorial_Main_BuyNewUnit", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_BuyUnitFromMarket", HintWordDelay);
    if (RectTransform* buy = unitSliderBuyButton.get())
        if (TutorialSpotlight* s = spotlight.get()) s->TrackRectTransform(buy, 10, 0.2f, false);
}

// Step 10: on to the supplies tab.
void TutorialController::OnUnitSliderBuyButtonPressed() {
    if (!unitCardBuyHandled || unitSliderBuyHandled) return;
    unitSliderBuyHandled = true;
    _currentStep = 10;
    PlayTutorialText("Tutorial_Main_BuySupplies", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_OpenSuppliesSection", HintWordDelay);
    // The tab may not be ready to point at, so the wait does the aiming. It can also go straight
    // on to step 11 if the supplies tab is open already.
    FocusSettlementShopSuppliesTabWhenReady();
}

// Step 11: buy supplies.
void TutorialController::OnSuppliesButtonPressed() {
    // Reached from the tab event and from the focus routine, possibly both for the same tap; the
    // second call stops here.
    if (!unitSliderBuyHandled || suppliesButtonHandled) return;
    suppliesButtonHandled = true;
    _currentStep = 11;
    SetMainLabelAlignment(static_cast<int>(HorizontalAlignment::Right), static_cast<int>(VerticalAlignment::Top));
    // Only the hint changes. The main text of step 10 stays, now aligned to the right.
    PlayAdditionalText("Tutorial_Additional_BuyFoodSupplies", HintWordDelay);
    if (RectTransform* buy = suppliesBuyButton.get())
        if (TutorialSpotlight* s = spotlight.get()) s->TrackRectTransform(buy, 12, 0.2f, false);
}

// Step 12: close the market.
void TutorialController::OnSuppliesBuyButtonPressed() {
    if (!suppliesButtonHandled || suppliesBuyHandled) return;
    suppliesBuyHandled = true;
    _currentStep = 12;
    PlayTutorialText("Tutorial_Main_NowLetsConquer", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_CloseMarket", HintWordDelay);
    if (RectTransform* close = settlementShopCloseButton.get())
        if (TutorialSpotlight* s = spotlight.get()) s->TrackRectTransform(close, 12, 0.2f, false);
}

// Step 13: the attack action.
void TutorialController::OnSettlementShopCloseButtonPressed() {
    // Closing the market before supplies were bought does not advance the script.
    if (!suppliesBuyHandled || closeButtonHandled) return;
    closeButtonHandled = true;
    _currentStep = 13;
    SetMainLabelAlignment(static_cast<int>(HorizontalAlignment::Left), static_cast<int>(VerticalAlignment::Top));
    PlayAdditionalText("Tutorial_Additional_ChooseAttackAction", HintWordDelay);
    // Row 1 of the actions panel, which is visible again after the market closes. The padding is
    // 20 here and was 10 for the trade row.
    FocusSettlementActionWhenReady(1, 20, "attack");
}

// Step 14: the settlement's pre-battle panel.
void TutorialController::OnSettlementAttackChosen() {
    if (!closeButtonHandled || attackHandled) return;
    attackHandled = true;
    _currentStep = 14;
    // The start button is fetched again, because this is another opening of the pre-battle panel
    // than the one in step 3.
    ResolveLateReferences();
    SetMainLabelAlignment(static_cast<int>(HorizontalAlignment::Left), static_cast<int>(VerticalAlignment::Top));
    PlayTutorialText("Tutorial_Main_GoodLuck", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_ReadyDefeatDefenders", HintWordDelay);
    if (TutorialSpotlight* s = spotlight.get()) s->TrackRectTransform(startBattleButton.get(), 10, 0.2f, false);
    // Added here and not in BeginTutorial, so the start of the first battle cannot be mistaken for
    // this one.
    EventBusService::PlayerChooseToStartBattle.Add(this, &TutorialController::OnSettlementEngagementStarted);
}

// Step 15: the settlement battle.
void TutorialController::OnSettlementEngagementStarted() {
    if (!attackHandled || settlementBattleStarted) return;
    settlementBattleStarted = true;
    _currentStep = 15;
    EventBusService::PlayerChooseToStartBattle.Remove(this, &TutorialController::OnSettlementEngagementStarted);
    SetMainLabelAlignment(static_cast<int>(HorizontalAlignment::Left), static_cast<int>(VerticalAlignment::Top));
    PlayTutorialText("Tutorial_Main_DefeatThem", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_FightOnYourOwn", HintWordDelay);
    if (TutorialSpotlight* s = spotlight.get()) s->FocusWorldPoint(BattlefieldPosition(), 2, 0.2f);
    // Subscribed after the first battle's handler has been removed, so the end of a battle reaches
    // just one of the two.
    EventBusService::BattleEnd.Add(this, &TutorialController::OnSettlementBattleEnded);
}

// Step 16: the reward panel.
void TutorialController::OnSettlementBattleEnded(const BattleResult&) {
    // Guards against a second end event. As with the first battle the outcome is ignored, so the
    // reward also follows a defeat.
    if (settlementBattleCompleted) return;
    settlementBattleCompleted = true;
    _currentStep = 16;
    EventBusService::BattleEnd.Remove(this, &TutorialController::OnSettlementBattleEnded);
    PlayTutorialText("Tutorial_Main_YouveDoneIt", MainWordDelay);
    PlayAdditionalText("Tutorial_Additional_HelpSection", HintWordDelay);
    // The script waits here: the reward button calls CloseTutorial, which ends the run.
    if (GameObject* reward = rewardGO.get()) reward->SetActive(true);
}

}  // namespace vask
