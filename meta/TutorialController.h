// The first-launch tutorial: a guided first game in the world "default". The controller arms the
// tutorial while "FirstLaunch" is pending (TutorialProgress), waits until "default" is loaded and
// its settlements registered, then runs the step script: the party and an enemy squad, the first
// battle, its rewards and the HUD counters, a settlement's market (a unit, then supplies) and the
// attack on that settlement, with a dimming spotlight and texts typed word by word. While it is
// pending or runs, GameManager::isTutorial is true; this is the field's only writer.
//
// Every failure logs its reason, arms "FirstLaunch" again, turns input on, brings the popups back
// and disables the controller, so the next start of "default" runs the tutorial from its first step.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/math/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class BattleResultPanel;
class Button;
class Component;
class GameObject;
class RectTransform;
class SettlementController;
class TutorialSpotlight;
class UITabs;
class WordByWordText;
struct BattleResult;
struct LocaleLookup;

// How the tutorial reaches the settlement market, the roaming squad code and the text tables
// (higher folders and the scene assembly fill these; tests fill them with stand-ins). An unset
// slot answers as if the piece were missing.
struct TutorialLinks {
    // The first settlement market in the scene, inactive ones included; null without one.
    std::function<Component*()> findSettlementShop;
    std::function<bool(Component* shop)> showUnitsTab;
    std::function<bool(Component* shop)> isSuppliesTabActive;
    // The navigation button that leads to the supplies tab now.
    std::function<RectTransform*(Component* shop)> suppliesTabTarget;
    std::function<UITabs*(Component* shop)> tabsOf;
    // The squad's roaming controller: whether the object has one, keep it through world switches,
    // and re-arm it standing at startPosition as an enemy the party may attack, with its scene roster.
    std::function<bool(GameObject* squad)> hasSquadController;
    std::function<void(GameObject* squad)> preserveSquadDuringWorldSwitch;
    std::function<void(GameObject* squad, Vector3 startPosition)> resetSquadForRun;
    // Scene references that live in other scenes (the battlefield's panels), filled when asked.
    std::function<void(class TutorialController& controller)> resolveLateReferences;
    // A lookup of a "Tutorial" entry in the current language; the localisation service when unset.
    std::function<std::shared_ptr<const LocaleLookup>(const std::string& key)> lookupText;

    static TutorialLinks& Current();
};

class TutorialController : public Component {
public:
    static constexpr const char* TutorialStringTable = "Tutorial";
    static constexpr const char* DefaultTutorialSettlementId = "main.ctr_beliza";

    // --- Scene references ---
    Ref<TutorialSpotlight> spotlight;       // the dimming overlay
    Ref<Button> spotlightButton;            // on the overlay: a tap outside the hole presses it
    Ref<GameObject> tutorialPanel;          // holds both texts and the buttons
    float camActionTime = 0.8f;             // the scripted camera moves and zooms
    Ref<WordByWordText> tutorialText1;      // the main text
    Ref<WordByWordText> additionalText;     // the hint
    Ref<Button> rewardButton;               // the end panel's button
    Ref<Button> skipTutorialButton;         // offered from the end of the first text
    Ref<GameObject> player;                 // the party
    Ref<GameObject> tutorialNPCSquad;       // the enemy squad of the first battle
    Ref<RectTransform> startBattleButton;   // the pre-battle panel's Start
    Ref<BattleResultPanel> battleResultPanel;
    Ref<RectTransform> playButton;          // the battle planning HUD's start of combat
    Ref<RectTransform> resourceCounters, timeCounter;
    std::string tutorialSettlementId = DefaultTutorialSettlementId;
    Ref<GameObject> tutorialSettlement;     // replaced at run time by the live settlement
    Ref<RectTransform> settlementShopActions;  // the settlement popup's action rows
    Ref<RectTransform> unitCardBuyButton, unitSliderBuyButton, suppliesBuyButton, settlementShopCloseButton;
    Ref<GameObject> rewardGO;               // the reward panel shown at the end
    // The main label's size from step 3 on (the text sits at the top of the panel, bigger).
    float step3FontSize = 44;

    // --- Step flags (all false after a reset) ---
    bool tutorialStarted = false, settlementStepStarted = false, settlementInteractionHandled = false,
         unitCardBuyHandled = false, unitSliderBuyHandled = false, suppliesButtonHandled = false,
         suppliesBuyHandled = false, closeButtonHandled = false, attackHandled = false,
         firstBattleCompleted = false, settlementBattleStarted = false, settlementBattleCompleted = false;

    // Called at the end of every successful world switch: arms the tutorial of the scene's
    // controller when it is pending and the active world is "default".
    static void TryStartPendingTutorialForActiveWorld();
    // Whether a switch that just ended should arm the tutorial: it is pending and the active world
    // is "default".
    static bool IsTutorialDueForActiveWorld();
    // While refused (runs and tests that are not about the tutorial), every prepare finds the
    // tutorial not pending; the stored flag is left as it is.
    static void SetArmingAllowed(bool allowed) { s_armingAllowed = allowed; }
    static bool ArmingAllowed() { return s_armingAllowed; }

    void PrepareForPendingTutorial();
    bool CanStartTutorial() const;
    void BeginTutorial();
    void CloseTutorial();
    void AbortTutorialWithError(const std::string& message);
    void StopTutorialRuntime();
    void ResetTutorialRuntimeState();

    // --- Operations of the steps ---
    void PlayTutorialText(const std::string& entryKey, float speed, std::function<void()> onFinished = {});
    void PlayAdditionalText(const std::string& entryKey, float speed);
    bool ResolveRuntimeTutorialSettlement();
    bool PrepareTutorialNPCSquadForRun();
    void FocusSettlementActionWhenReady(int actionIndex, float paddingPixels, std::string actionName);
    void FocusSettlementShopUnitCardWhenReady();
    void FocusSettlementShopSuppliesTabWhenReady();
    // The row (or its button) of the settlement popup's action at that index; null when none is shown.
    RectTransform* GetSettlementActionRect(int actionIndex) const;

    // --- Step handlers (bus events, buttons) ---
    void StartTutorial();
    void OnEngagementStarted();
    void TutorialStep4_Battle_1();
    void PlayerPlacedUnit();
    void PlayerStartedBattle();
    void BattleEnded(const BattleResult& result);
    void StartSettlementTutorial();
    void OnSettlementMapButtonPressed();
    void OnSettlementInteractionOpened();
    void OnCityMarketOpened(SettlementController* settlement);
    void OnUnitCardBuyButtonPressed();
    void OnUnitSliderBuyButtonPressed();
    void OnSuppliesButtonPressed();
    void OnSuppliesBuyButtonPressed();
    void OnSettlementShopCloseButtonPressed();
    void OnSettlementAttackChosen();
    void OnSettlementEngagementStarted();
    void OnSettlementBattleEnded(const BattleResult& result);
    void OnSettlementShopTabChanged(int tabIndex);

    // --- Run-time state ---
    const std::string& tutorialSettlementStartId() const { return _tutorialSettlementStartId; }
    int tutorialTextRequestId() const { return _tutorialTextRequestId; }
    int additionalTextRequestId() const { return _additionalTextRequestId; }
    bool isWaitingForWorld() const { return _waitForWorldRoutine.IsRunning(); }
    // The step reached, 0 before the first and 17 once closed (for the state report).
    int currentStep() const { return _currentStep; }
    bool isRunning() const { return tutorialStarted && isActiveAndEnabled(); }
    bool wasClosed() const { return _closed; }
    // "not pending", "waiting", "running", "closed" or "aborted".
    const char* StateName() const;
    UITabs* heldSettlementShopTabs() const { return _settlementShopTabs.get(); }

    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    void SetTutorialVisuals(bool visible);
    void SetGameManagerTutorial(bool value);
    void SetSquadActive(bool active);
    void RegisterSettlementButtonListeners();
    void UnregisterSettlementButtonListeners();
    Component* ResolveSettlementShopManager();
    void SubscribeSettlementShopTabs();
    void UnsubscribeSettlementShopTabs();
    bool TryShowSettlementShopUnitsTab();
    void ResolveLateReferences();
    void StartStepRoutine(RoutineHandle& slot, Routine routine);
    void SetMainLabelAlignment(int horizontal, int vertical);

    Routine WaitForWorldRoutine();
    Routine PlayLocalizedTutorialTextRoutine(std::string key, float speed, int requestId);
    Routine PlayLocalizedAdditionalTextRoutine(std::string key, float speed, int requestId);
    Routine SettlementActionFocusRoutine(int actionIndex, float paddingPixels, std::string actionName);
    Routine SettlementShopUnitFocusRoutine();
    Routine SettlementShopSuppliesFocusRoutine();
    Routine TutorialStep2();
    Routine TutorialStep2_Part2();
    Routine TutorialStep3_StartBattle();
    Routine TutorialStep5_Supplies_1();
    void OnStep2TextTyped();

    std::string _tutorialSettlementStartId;
    Vector3 _tutorialNPCStartPosition{};
    bool _hasTutorialNPCStartPosition = false;
    RoutineHandle _tutorialTextRoutine, _additionalTextRoutine, _waitForWorldRoutine, _settlementActionFocusRoutine,
        _settlementShopUnitFocusRoutine, _settlementShopSuppliesFocusRoutine;
    // The step routines run on the controller and stop with the rest, so a skip or an abort cannot
    // be followed by a step that a routine was still waiting to start.
    RoutineHandle _step2Routine, _step2bRoutine, _step3Routine, _step5Routine;
    int _tutorialTextRequestId = 0;
    int _additionalTextRequestId = 0;
    Ref<Component> _settlementShopManager;
    Ref<UITabs> _settlementShopTabs;
    int _currentStep = 0;
    bool _closed = false;
    bool _aborted = false;
    static inline bool s_armingAllowed = true;
};

}  // namespace vask
