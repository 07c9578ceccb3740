// The battle flow: checks, the start panel, Start and Retreat, the battle's end, the recovery
// cache, the captured map position and the popup groups.
#include "battle/BattleFlow.h"

#include "battle/BattleManager.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattleRosterSnapshot.h"
#include "campaign/BattleResult.h"
#include "campaign/CurrencyIds.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementsData.h"
#include "core/EventBusService.h"
#include "core/InputManager.h"
#include "core/SingletonService.h"
#include "core/VaskGameAudio.h"
#include "core/WorldSaveContext.h"
#include "core/ui/PopupImage.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Layers.h"
#include "engine/platform/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "map/MapManager.h"

namespace vask {

using Relationships::OwnerType;

namespace {

// Null both for a null garrison and for one whose object carries no SettlementController, so
// callers can pass an unchecked GetGarrison result and test once.
SettlementController* SettlementOf(Garrison* garrison) {
    return garrison ? garrison->GetComponent<SettlementController>() : nullptr;
}

}  // namespace

// ---- The start panel ----

void StartBattlePanel::Start() {
    // The guard keeps the listeners from being added again should Start run more than once.
    if (_bound) return;
    if (Button* b = _startBattleButt.get()) b->onClick.AddListener(this, &StartBattlePanel::OnStartBattleClick);
    if (Button* b = _retreatFromBattleButt.get()) b->onClick.AddListener(this, &StartBattlePanel::OnRetreatBattleClick);
    _bound = true;
}

// The listeners were added with this panel as their owner; removing them keeps a button that
// outlives the panel from calling into a destroyed object.
void StartBattlePanel::OnDestroy() {
    if (Button* b = _startBattleButt.get()) b->onClick.RemoveListenersOf(this);
    if (Button* b = _retreatFromBattleButt.get()) b->onClick.RemoveListenersOf(this);
}

bool StartBattlePanel::IsShown() const {
    PopupImage* popup = _panelPopup.get();
    return popup && popup->IsShown();
}

void StartBattlePanel::SetButtonsInteractable(bool interactable) {
    if (Button* b = _startBattleButt.get()) b->SetInteractable(interactable);
    if (Button* b = _retreatFromBattleButt.get()) b->SetInteractable(interactable);
}

// Opens the panel for a fresh choice. The latch and the buttons are reset first, because the last
// accepted click left them locked. BattleFlow passes a count, name and icon for a named garrison,
// and -1, an empty name and no sprite for the test battle.
void StartBattlePanel::ShowUp(int playerCount, int enemyCount, const std::string& enemyName,
                              std::shared_ptr<Sprite> enemySprite) {
    _isSubmittingChoice = false;
    SetButtonsInteractable(true);
    if (PopupImage* popup = _panelPopup.get()) popup->ShowPopup();
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlayBattleSting();
    EventBusService::OnPlayerEngagementStarted.Raise();
    if (TextLabel* t = playerUnitCountText.get()) t->SetText(std::to_string(playerCount));
    if (TextLabel* t = enemyUnitCountText.get()) t->SetText(enemyCount < 0 ? "??" : std::to_string(enemyCount));
    if (TextLabel* t = enemyNameText.get()) {
        std::string name = enemyName;
        // An enemy without a settlement arrives with an empty name and gets the localized
        // fallback. If that is unset too, the label is set to empty, so the previous enemy's name
        // does not linger.
        if (name.empty() && !enemyNameLocalizedString.IsEmpty()) name = enemyNameLocalizedString.GetLocalizedString();
        t->SetText(name);
    }
    if (enemySprite)
        if (Image* icon = enemyIcon.get()) icon->SetSprite(std::move(enemySprite));
}

// Each refusal returns before the latch is set, so the panel stays open with both buttons live and
// the player can still retreat. Units and energy were checked when the panel opened, but they are
// asked again because they may have changed while it was showing.
void StartBattlePanel::OnStartBattleClick() {
    if (_isSubmittingChoice) return;
    BattleFlow* flow = BattleFlow::Current();
    if (!GameManager::Current() || !flow) {
        Log::Error("StartBattlePanel: Start battle ignored - GameManager is not available.");
        return;
    }
    if (!flow->PlayerArmyHasCombatUnitsForBattle()) {
        Log::Warning("StartBattlePanel: Start battle ignored — no units to deploy.");
        return;
    }
    if (flow->CurrentBattlePanelEnemyRequiresEnergy() && !flow->PlayerHasEnergyForBattle()) {
        Log::Warning("StartBattlePanel: Start battle ignored — need at least 1 energy.");
        return;
    }
    // Raising with nobody listening would hide the panel while the flow's _battlePanelOpen stayed
    // set, and a busy flow refuses to open another panel.
    if (!EventBusService::PlayerChooseToStartBattle.HasHandlers()) {
        Log::Error("StartBattlePanel: Start battle ignored - no start battle handler is registered.");
        return;
    }
    // Locked before the event goes out, so a second tap cannot submit another choice while the
    // handlers work.
    _isSubmittingChoice = true;
    SetButtonsInteractable(false);
    EventBusService::PlayerChooseToStartBattle.Raise();
    if (PopupImage* popup = _panelPopup.get()) popup->HidePopup(false);
}

void StartBattlePanel::OnRetreatBattleClick() {
    if (_isSubmittingChoice) return;
    // The tutorial drops the tap before the latch is set, so Start still works afterwards.
    if (GameManager* gm = GameManager::Current(); gm && gm->isTutorial) return;
    _isSubmittingChoice = true;
    SetButtonsInteractable(false);
    if (EventBusService::PlayerChooseToRetreatFromBattle.HasHandlers()) EventBusService::PlayerChooseToRetreatFromBattle.Raise();
    if (PopupImage* popup = _panelPopup.get()) popup->HidePopup(false);
}

// ---- The map trigger ----

void BattlePoint::OnCollisionEnter2D(const Collision2D& collision) {
    // Contact by objects on other layers is ignored. The call without an id opens the battle
    // against the test garrison, and a refusal is simply dropped.
    if (collision.layer != LayerMask::NameToLayer("Player")) return;
    if (BattleFlow* flow = BattleFlow::Current()) flow->PopUpBattlePanel();
}

void BattlePoint::RemoveAllFrom(GameObject* marker) {
    if (!marker) return;
    std::vector<BattlePoint*> points;
    // The triggers are gathered into a list before the first Destroy, so the walk over the
    // children is finished by the time components go.
    marker->GetComponentsInChildren(points, true);
    for (BattlePoint* p : points) Object::Destroy(p);
}

// ---- Lifecycle ----

void BattleFlow::Awake() {
    // From here on this instance answers the campaign's hooks. The lambdas capture nothing and
    // look up Current() at each call, so a hook called when no flow is alive does nothing or
    // answers false instead of reaching a destroyed object.
    _current = this;
    CampaignLinks& links = CampaignLinks::Current();
    links.onPlayerChooseToStartBattle = [] {
        if (BattleFlow* f = Current()) f->OnPlayerChooseToStartBattle();
    };
    links.onPlayerChooseToRetreatFromBattle = [] {
        if (BattleFlow* f = Current()) f->OnPlayerChooseToRetreatFromBattle();
    };
    links.onBattleEnd = [](const BattleResult& r) {
        if (BattleFlow* f = Current()) f->OnBattleEnd(r);
    };
    links.isBattleFlowBusy = [] { return Current() && Current()->IsBattleFlowBusy(); };
    // An empty id selects the test battle. The result says whether the panel really opened, so the
    // caller can tell a refusal from a success.
    links.popUpBattlePanel = [](const std::string& id) {
        BattleFlow* f = Current();
        return f && (id.empty() ? f->PopUpBattlePanel() : f->PopUpBattlePanel(id));
    };
    links.isBattleInPlanningOrCombat = [] { return Current() && Current()->IsBattleInPlanningOrCombat(); };
    links.isBattleResultPanelOpen = [] { return Current() && Current()->IsBattleResultPanelOpen(); };
    links.refreshPlayerArmyCountUI = [] {
        if (BattleFlow* f = Current()) f->RefreshPlayerArmyCountUI();
    };
    links.cancelPendingBattleUiSwitch = [] {
        if (BattleFlow* f = Current()) f->CancelPendingBattleUiSwitch();
    };
    // A settlement's attack marker only shows: a battle trigger on it would open a test battle.
    links.removeBattlePoints = &BattlePoint::RemoveAllFrom;
    BattleManager::battleAgainstEnemyRequiresEnergy = [](const std::string& id) {
        return Current() && Current()->BattleAgainstEnemyRequiresEnergy(id);
    };
    BattleResultPanel::restorePlayerGarrisonAfterBattleAd = [] {
        if (BattleFlow* f = Current()) f->RestorePlayerGarrisonAfterBattleAd();
    };
    BattleResultPanel::clearPlayerBattleRecoveryCache = [] {
        if (BattleFlow* f = Current()) f->ClearPlayerBattleRecoveryCache();
    };
    // Only fills a gap: a manager that is already assigned is kept.
    if (!_battleManager) _battleManager = BattleManager::Current();
}

void BattleFlow::OnDestroy() {
    // When another live flow has become current, for example one that woke before this one was
    // destroyed, the hooks belong to it and must stay. If _current is this flow or already empty,
    // the cleanup goes ahead.
    if (_current.get() != this && _current) return;
    _current.Reset();
    CampaignLinks& links = CampaignLinks::Current();
    // These resets mirror Awake one for one. A hook added there needs its reset here, or callers
    // that test whether a hook is set would still find it after the flow is gone.
    links.onPlayerChooseToStartBattle = nullptr;
    links.onPlayerChooseToRetreatFromBattle = nullptr;
    links.onBattleEnd = nullptr;
    links.isBattleFlowBusy = nullptr;
    links.popUpBattlePanel = nullptr;
    links.isBattleInPlanningOrCombat = nullptr;
    links.isBattleResultPanelOpen = nullptr;
    links.refreshPlayerArmyCountUI = nullptr;
    links.cancelPendingBattleUiSwitch = nullptr;
    links.removeBattlePoints = nullptr;
    BattleManager::battleAgainstEnemyRequiresEnergy = nullptr;
    BattleResultPanel::restorePlayerGarrisonAfterBattleAd = nullptr;
    BattleResultPanel::clearPlayerBattleRecoveryCache = nullptr;
}

void BattleFlow::RegisterAsBattleManager(BattleManager* battleManager) {
    // Without a current flow the registration is dropped; a flow that wakes later looks up
    // BattleManager::Current() itself.
    if (BattleFlow* f = Current()) f->_battleManager = battleManager;
}

GameManager* BattleFlow::Campaign() { return GameManager::Current(); }

BattleManager* BattleFlow::battleManager() const {
    // The assigned manager wins, and the global one stands in when none was assigned or the
    // assigned one is gone.
    if (BattleManager* bm = _battleManager.get()) return bm;
    return BattleManager::Current();
}

StartBattlePanel* BattleFlow::startPanel() const {
    // The search result is not stored, so an unassigned panel is looked up in the scene again on
    // each call. The result panel works the same way.
    if (StartBattlePanel* p = _battlePanelService.get()) return p;
    return Engine::FindObjectOfType<StartBattlePanel>(true);
}

BattleResultPanel* BattleFlow::resultPanel() const {
    if (BattleResultPanel* p = battleResultPanel.get()) return p;
    return Engine::FindObjectOfType<BattleResultPanel>(true);
}

// ---- Queries ----

bool BattleFlow::IsBattleInPlanningOrCombat() const {
    BattleManager* bm = battleManager();
    return bm && (bm->IsInPlanningPhase() || bm->IsCombatActive());
}

// Busy runs from the opening of the start panel to the player's choice, and then through planning
// and combat. An open result panel does not count; IsBattleResultPanelOpen answers for that.
bool BattleFlow::IsBattleFlowBusy() const { return _battlePanelOpen || IsBattleInPlanningOrCombat(); }

bool BattleFlow::IsBattleResultPanelOpen() const {
    BattleResultPanel* panel = resultPanel();
    return panel && panel->IsOpen();
}

// A looser question than PlayerArmyHasCombatUnitsForBattle, which counts deployable units. Opening
// and starting a battle go by that one, not this.
bool BattleFlow::PlayerArmyHasUnitsForBattle() const {
    GameManager* gm = Campaign();
    Garrison* g = gm ? gm->GetGarrison(gm->ResolvePlayerGarrisonId()) : nullptr;
    return g && g->HasUnits();
}

bool BattleFlow::PlayerArmyHasCombatUnitsForBattle() const {
    GameManager* gm = Campaign();
    return gm && BattleRosterSnapshot::CountDeployableUnitsInGarrison(gm->ResolvePlayerGarrisonId()) > 0;
}

// Asks for a balance above zero and spends nothing; without a campaign the answer is no.
bool BattleFlow::PlayerHasEnergyForBattle() const {
    GameManager* gm = Campaign();
    return gm && gm->GetResourceBalance(CurrencyIds::Energy, 0) > 0;
}

// Energy is needed just for garrisons that sit on a settlement the player does not own. An empty
// id, an unknown garrison, one without a settlement and a settlement without state all answer
// false, so such fights are not held back by energy.
bool BattleFlow::BattleAgainstEnemyRequiresEnergy(const std::string& id) const {
    GameManager* gm = Campaign();
    if (id.empty() || !gm) return false;
    SettlementController* settlement = SettlementOf(gm->GetGarrison(id));
    return settlement && settlement->State() && settlement->State()->ownerType != OwnerType::Player;
}

// An empty pending id means the panel was opened for the test battle. OnPlayerChooseToStartBattle
// uses the same fallback, and the two must agree or the click would check a different enemy from
// the one fought.
bool BattleFlow::CurrentBattlePanelEnemyRequiresEnergy() const {
    return BattleAgainstEnemyRequiresEnergy(_pendingEnemyGarrisonId.empty() ? _testEnemyGarrisonId
                                                                             : _pendingEnemyGarrisonId);
}

int BattleFlow::GetPlayerArmyCount() const {
    GameManager* gm = Campaign();
    Garrison* g = gm ? gm->GetGarrison(gm->ResolvePlayerGarrisonId()) : nullptr;
    return g ? g->GetTotalUnitCount() : 0;
}

// Both halves must be present, the same condition RestoreCachedPlayerGarrisonAndSave sets before
// it acts.
bool BattleFlow::HasCachedPlayerBattleGarrison() const {
    GameManager* gm = Campaign();
    return gm && !gm->_cachedPlayerBattleGarrisonId.empty() && gm->_cachedPlayerBattleGarrisonSave.has_value();
}

std::string BattleFlow::CachedPlayerBattleGarrisonId() const {
    GameManager* gm = Campaign();
    return gm ? gm->_cachedPlayerBattleGarrisonId : std::string();
}

// Zero can mean either no cache or a cached garrison without units; HasCachedPlayerBattleGarrison
// tells them apart.
int BattleFlow::GetCachedPlayerBattleGarrisonUnitCount() const {
    GameManager* gm = Campaign();
    return gm && gm->_cachedPlayerBattleGarrisonSave ? CountGarrisonSaveUnits(&*gm->_cachedPlayerBattleGarrisonSave) : 0;
}

int BattleFlow::CountGarrisonSaveUnits(const GarrisonSave* save) {
    if (!save || !save->garrisonUnitsSave) return 0;
    return CountGarrisonUnitSaves(&*save->garrisonUnitsSave);
}

int BattleFlow::CountGarrisonUnitSaves(const std::vector<GarrisonUnitSave>* saves) {
    if (!saves) return 0;
    int total = 0;
    // A negative stack counts as zero so it cannot cancel out real units: 5, -2 and 3 give 8, not
    // 6.
    for (const GarrisonUnitSave& s : *saves) total += std::max(0, s.unitCount);
    return total;
}

// ---- Opening the start panel ----

bool BattleFlow::PopUpBattlePanel(const std::string& enemyId) {
    // Each refusal below returns before any flow state is written, so false means nothing was
    // opened and the caller has nothing to undo.
    if (IsBattleFlowBusy()) return false;
    GameManager* gm = Campaign();
    if (!PlayerArmyHasCombatUnitsForBattle()) {
        Log::Warning("[GameManager] Cannot open battle: player army has no units to deploy.");
        return false;
    }
    if (BattleAgainstEnemyRequiresEnergy(enemyId) && !PlayerHasEnergyForBattle()) {
        Log::Warning("[GameManager] Cannot open battle: need at least 1 energy.");
        return false;
    }
    Garrison* enemy = gm ? gm->GetGarrison(enemyId) : nullptr;
    if (!enemy) {
        Log::Warning("[GameManager] Cannot open battle: enemy garrison '" + enemyId + "' was not found.");
        return false;
    }
    int enemyCount = enemy->GetTotalUnitCount();
    if (enemyCount <= 0) {
        Log::Warning("[GameManager] Cannot open battle: enemy garrison '" + enemyId + "' has no units.");
        return false;
    }
    // The rule hook is optional: when it is unset the battle is allowed, and when it refuses it
    // supplies the reason for the log.
    std::string reason;
    const CampaignLinks& links = CampaignLinks::Current();
    if (links.canPlayerStartBattleAgainst && !links.canPlayerStartBattleAgainst(enemyId, reason)) {
        Log::Warning("[GameManager] Cannot open battle: " + reason);
        return false;
    }
    StartBattlePanel* panel = startPanel();
    if (!panel) {
        // Without a panel nobody could choose Start or Retreat, and the flow would stay busy.
        Log::Warning("[GameManager] Cannot open battle: the start panel is not available.");
        return false;
    }
    // gm cannot be null here, since without a campaign the earlier checks have already returned.
    Garrison* player = gm->GetGarrison(gm->ResolvePlayerGarrisonId());
    int playerCount = player ? player->GetTotalUnitCount() : 0;
    std::string name;
    std::shared_ptr<Sprite> icon;
    // A garrison without a settlement leaves the name empty and the icon null, and ShowUp then
    // uses its own fallback name and leaves the image as it is.
    if (SettlementController* settlement = SettlementOf(enemy)) {
        name = settlement->GetSettlementName();
        icon = settlement->GetSettlementIcon();
    }
    // Set before ShowUp, because ShowUp raises OnPlayerEngagementStarted and its handlers should
    // already find the flow busy with this enemy.
    _pendingEnemyGarrisonId = enemyId;
    _battlePanelOpen = true;
    panel->ShowUp(playerCount, enemyCount, name, icon);
    return true;
}

bool BattleFlow::PopUpBattlePanel() {
    if (IsBattleFlowBusy()) return false;
    // An id left over from an earlier engagement would otherwise be fought in place of the test
    // garrison.
    _pendingEnemyGarrisonId.clear();
    if (!PlayerArmyHasCombatUnitsForBattle()) {
        Log::Warning("[GameManager] Cannot open battle: player army has no units to deploy.");
        return false;
    }
    if (BattleAgainstEnemyRequiresEnergy(_testEnemyGarrisonId) && !PlayerHasEnergyForBattle()) {
        Log::Warning("[GameManager] Cannot open battle: need at least 1 energy.");
        return false;
    }
    StartBattlePanel* panel = startPanel();
    if (!panel) {
        Log::Warning("[GameManager] Cannot open battle: the start panel is not available.");
        return false;
    }
    _battlePanelOpen = true;
    // The enemy garrison is not looked up here, hence the unknown count of -1. A missing or empty
    // test garrison shows up only after Start, when its roster is built.
    panel->ShowUp(GetPlayerArmyCount(), -1, "", nullptr);
    return true;
}

// ---- Start and Retreat ----

void BattleFlow::SetPlayerMapInput(bool enabled) { InputManager::TogglePlayerActions(enabled); }

// Turns the player's Start into a running battle: close the panel state, record the map position
// and a garrison copy for recovery, check everything again, build both rosters, switch map input
// off and hand over to BattleManager. Failures after the recovery data is recorded go through
// refuse, which throws that data away and releases whoever engaged.
void BattleFlow::OnPlayerChooseToStartBattle() {
    BattleManager* bm = battleManager();
    if (!bm) {
        Log::Error("Start battle cancelled: BattleManager is not assigned.");
        _pendingEnemyGarrisonId.clear();
        _battlePanelOpen = false;
        EndRefusedEngagement();
        return;
    }
    // The recovery cache belongs to the battle already under way, so this path drops the panel
    // state and leaves the cache alone.
    if (bm->IsInPlanningPhase() || bm->IsCombatActive()) {
        Log::Warning("Start battle ignored: another battle is already active.");
        _pendingEnemyGarrisonId.clear();
        _battlePanelOpen = false;
        return;
    }
    // Catches a start event that no open panel stands behind, such as a second one after the first
    // has cleared the flag.
    if (!_battlePanelOpen) {
        Log::Warning("Start battle ignored: battle panel is not open.");
        return;
    }
    _battlePanelOpen = false;
    GameManager* gm = Campaign();
    std::string playerId = gm ? gm->ResolvePlayerGarrisonId() : std::string();
    // Both records have to be taken before StartBattle, as they are what a later restore or return
    // to the map goes back to.
    CaptureBattleFlowPlayerMapPosition();
    CachePlayerGarrisonBeforeBattle(playerId);
    auto refuse = [this](const std::string& message) {
        Log::Warning(message);
        ClearPlayerBattleRecoveryCache();
        EndRefusedEngagement();
    };
    if (BattleRosterSnapshot::CountDeployableUnitsInGarrison(playerId) <= 0) {
        refuse("Start battle cancelled: player garrison '" + playerId + "' has no units to deploy.");
        return;
    }
    std::string enemyId = _pendingEnemyGarrisonId.empty() ? _testEnemyGarrisonId : _pendingEnemyGarrisonId;
    std::string reason;
    const CampaignLinks& links = CampaignLinks::Current();
    // Asked again although opening the panel asked it too, because the campaign may have changed
    // while the panel waited. For the test battle this is the first time the rule is asked.
    if (links.canPlayerStartBattleAgainst && !links.canPlayerStartBattleAgainst(enemyId, reason)) {
        _pendingEnemyGarrisonId.clear();
        refuse("Start battle cancelled: " + reason);
        return;
    }
    if (BattleAgainstEnemyRequiresEnergy(enemyId) && !PlayerHasEnergyForBattle()) {
        refuse("Start battle cancelled: need at least 1 energy.");
        return;
    }
    // Cleared only now that enemyId holds its own copy; the rest of the method uses the local.
    _pendingEnemyGarrisonId.clear();
    std::unique_ptr<IBattleEnemyRosterSource> source;
    // The source is chosen by comparing ids, not by how the panel was opened, so a caller that
    // names the test garrison explicitly gets the test source too.
    if (enemyId == _testEnemyGarrisonId) source = std::make_unique<TestSceneGarrisonEnemySource>(enemyId);
    else source = std::make_unique<CityEnemyRosterSource>(enemyId);
    BattleRosterSnapshotPtr enemies;
    if (!source->TryBuildSnapshot(enemies) || !enemies) {
        refuse("Start battle cancelled: enemy garrison '" + enemyId + "' is missing or has no units.");
        return;
    }
    BattleRosterSnapshotPtr allies = BattleRosterSnapshot::FromGarrisonDeployable(playerId);
    if (!allies || allies->RemainingCount() <= 0) {
        refuse("Start battle cancelled: no units to deploy in garrison '" + playerId + "'.");
        return;
    }
    // Map input goes off before the manager takes over, so the party cannot be steered under the
    // battle. A rejected start switches it back on below; otherwise OnBattleEnd or
    // AbortBattleFlowWithoutResult does.
    SetPlayerMapInput(false);
    if (!bm->StartBattle(allies, enemies, playerId, enemyId, 0)) {
        refuse("Start battle cancelled: BattleManager rejected battle '" + playerId + "' vs '" + enemyId + "'.");
        SetPlayerMapInput(true);
        return;
    }
    // Comes after the manager has accepted the battle, so a refused start never leads to a
    // declaration of war.
    TryDeclareHostilityTowardsNeutralFaction(enemyId);
}

void BattleFlow::EndRefusedEngagement() {
    // No battle follows a refused start: whoever engaged (a settlement, a squad) lets go as on a
    // retreat, or a later victory elsewhere would count as theirs.
    if (EventBusService::PlayerChooseToRetreatFromBattle.HasHandlers()) EventBusService::PlayerChooseToRetreatFromBattle.Raise();
}

// Clearing what is already clear does no harm, so this may follow a refusal that has emptied the
// cache itself. Map input needs no change here, because opening the panel never switched it off.
void BattleFlow::OnPlayerChooseToRetreatFromBattle() {
    _battlePanelOpen = false;
    _pendingEnemyGarrisonId.clear();
    ClearPlayerBattleRecoveryCache();
}

void BattleFlow::TryDeclareHostilityTowardsNeutralFaction(const std::string& enemyId) {
    GameManager* gm = Campaign();
    Garrison* enemy = gm && !enemyId.empty() ? gm->GetGarrison(enemyId) : nullptr;
    if (!enemy) return;
    std::optional<OwnerType> faction;
    // The settlement's present owner decides. Only a garrison without a settlement or its state,
    // such as a roaming one, is asked for its origin faction, and that hook may be unset.
    if (SettlementController* settlement = SettlementOf(enemy); settlement && settlement->State())
        faction = settlement->State()->ownerType;
    else if (originFactionOf)
        faction = originFactionOf(enemy->gameObject());
    // Despite the method's name, existing relations are not looked at: an owner other than Player
    // or None goes on to the war link.
    if (!faction || *faction == OwnerType::Player || *faction == OwnerType::None) return;
    if (!SettlementData::SettlementsData::Current()) return;
    const CampaignLinks& links = CampaignLinks::Current();
    if (links.tryDeclarePlayerWarForGarrison) links.tryDeclarePlayerWarForGarrison(enemyId, "Player started battle");
    // Runs after the declaration so that the settlements are redrawn with the relations it may
    // have changed.
    if (MapManager* map = SingletonService::TryGet<MapManager>()) map->RefreshAllSettlementVisuals();
}

// ---- The battle's end ----

void BattleFlow::OnBattleEnd(const BattleResult& result) {
    // The flag and the map input are reset before the world check, so even an ignored result
    // leaves the map usable.
    _battlePanelOpen = false;
    SetPlayerMapInput(true);
    std::string active = WorldSaveContext::ActiveWorldId();
    // A result without a world id is accepted for the active world. On a mismatch the cached
    // garrison is dropped, since restoring it would write one world's army into another.
    if (!result.WorldId.empty() && result.WorldId != active) {
        Log::Error("Battle result ignored: active world '" + active + "' does not match battle world '" +
                   result.WorldId + "'.");
        ClearCachedPlayerBattleGarrison();
        return;
    }
    BattleResultPanel* panel = resultPanel();
    VaskGameAudio* audio = VaskGameAudio::Instance();
    if (panel) {
        if (PopupImage* popup = panel->panelPopup.get()) popup->ShowPopup();
        if (result.outcome == BattleOutcome::Defeat) {
            panel->SetResult(panel->defeatSO);
            if (audio) audio->PlayDefeat();
        } else if (result.outcome == BattleOutcome::Victory) {
            panel->SetResult(panel->victorySO);
            if (audio) audio->PlayVictory();
        } else {
            // An outcome that is neither Defeat nor Victory shows the error result and plays no
            // sound.
            panel->SetResult(panel->errorSO);
        }
        panel->SetRewards(result.rewards);
    } else {
        Log::Error("Battle result: no result panel is in the scene; the result's lines are not applied.");
    }
    // Saving goes ahead even without a result panel. The recovery cache is deliberately not
    // cleared here: the result panel's hooks may still restore the garrison from it, or clear it.
    if (GameManager* gm = Campaign()) {
        gm->SaveGarrionData();
        gm->SavePlayerMapPosition();
        RefreshPlayerArmyCountUI();
        gm->ApplyPassiveEnergyRegenFromElapsedRealTime();
    }
}

// ---- Recovery cache and map position ----

void BattleFlow::CaptureBattleFlowPlayerMapPosition() {
    GameManager* gm = Campaign();
    if (!gm) return;
    Vector3 position;
    // Three steps: a valid current position is captured and also remembered as the last known one;
    // failing that, the remembered one is used; with neither, the flag goes false so that an old
    // captured position is not taken for this battle's.
    if (gm->TryGetCurrentValidPlayerMapPosition(position)) {
        gm->_battleFlowPlayerMapPosition = position;
        gm->_hasBattleFlowPlayerMapPosition = true;
        gm->RememberValidPlayerMapPosition(position);
    } else if (gm->_hasLastKnownValidPlayerMapPosition) {
        gm->_battleFlowPlayerMapPosition = gm->_lastKnownValidPlayerMapPosition;
        gm->_hasBattleFlowPlayerMapPosition = true;
    } else {
        gm->_hasBattleFlowPlayerMapPosition = false;
    }
}

void BattleFlow::ClearBattleFlowPlayerMapPosition() {
    if (GameManager* gm = Campaign()) {
        gm->_battleFlowPlayerMapPosition = {};
        gm->_hasBattleFlowPlayerMapPosition = false;
    }
}

void BattleFlow::CachePlayerGarrisonBeforeBattle(const std::string& garrisonId) {
    // Emptied first, so that when the id is empty or has no save, the previous battle's copy
    // cannot be restored after this one.
    ClearCachedPlayerBattleGarrison();
    GameManager* gm = Campaign();
    if (!gm || garrisonId.empty()) return;
    // The copy comes from the saved record, not from the live Garrison, so changes not yet written
    // to garrisonSaves are not in it. Clone keeps it apart from later writes to that record.
    const GarrisonSave* save = gm->garrisonSaves.Find(garrisonId);
    if (!save) return;
    gm->_cachedPlayerBattleGarrisonId = garrisonId;
    gm->_cachedPlayerBattleGarrisonSave = save->Clone();
}

void BattleFlow::ClearCachedPlayerBattleGarrison() {
    if (GameManager* gm = Campaign()) {
        gm->_cachedPlayerBattleGarrisonId.clear();
        gm->_cachedPlayerBattleGarrisonSave.reset();
    }
}

void BattleFlow::ClearPlayerBattleRecoveryCache() {
    ClearCachedPlayerBattleGarrison();
    ClearBattleFlowPlayerMapPosition();
}

// Puts the pre-battle army back and reports whether there was one. The cache is used up by this,
// so a second call returns false and cannot hand the same units back twice.
bool BattleFlow::RestoreCachedPlayerGarrisonAndSave() {
    GameManager* gm = Campaign();
    if (!gm || gm->_cachedPlayerBattleGarrisonId.empty() || !gm->_cachedPlayerBattleGarrisonSave) return false;
    std::string id = gm->_cachedPlayerBattleGarrisonId;
    GarrisonSave copy = gm->_cachedPlayerBattleGarrisonSave->Clone();
    // The saved record and the live garrison are both set before the save is written, so neither
    // still carries the battle's losses.
    gm->SetSaveGarrisonData(id, copy);
    if (Garrison* live = gm->GetGarrison(id)) live->LoadFromSave(&copy);
    gm->SaveGarrionData();
    ClearCachedPlayerBattleGarrison();
    return true;
}

void BattleFlow::RestorePlayerGarrisonAfterBattleAd() {
    RestoreCachedPlayerGarrisonAndSave();
    // The count is announced even when nothing was restored.
    RefreshPlayerArmyCountUI();
}

// Ends the engagement at whatever stage it has reached, with no result shown. True means a battle
// was cancelled or a garrison restored; if just the start panel was open, its state is reset and
// the answer is false.
bool BattleFlow::AbortBattleFlowWithoutResult() {
    _pendingEnemyGarrisonId.clear();
    _battlePanelOpen = false;
    bool cancelled = false;
    if (BattleManager* bm = battleManager()) cancelled = bm->CancelActiveBattleWithoutResult();
    // Restored after the cancel, so the pre-battle army has the last word over anything the
    // cancelled battle did to the garrison.
    bool restored = RestoreCachedPlayerGarrisonAndSave();
    try {
        SetPlayerMapInput(true);
    } catch (...) {
        // The map input may already be gone with its scene; the abort still counts.
    }
    if (cancelled || restored) RefreshPlayerArmyCountUI();
    return cancelled || restored;
}

// ---- Popup groups ----

void BattleFlow::CancelPendingBattleUiSwitch() {
    CancelInvoke(&BattleFlow::ShowBattleUI);
    CancelInvoke(&BattleFlow::ShowStaticUI);
}

void BattleFlow::SetMainMapUIVisible(bool visible) {
    // At most one delayed switch may be pending. If the map is hidden and shown again within
    // BattleUiSwitchDelay, an uncancelled ShowBattleUI would bring the battle group up over the
    // map.
    CancelPendingBattleUiSwitch();
    if (!visible) {
        // The settlement panel answers to no group switch (it opens only on demand), so a battle
        // that did not start from its Attack row closes it here.
        if (GameManager* gm = Campaign()) gm->PopdownSettlementPanel();
        // In these events true hides a group and false shows it. The outgoing groups hide at once
        // and the incoming one follows after the delay, so the two sets do not overlap.
        if (EventBusService::OnForcedUI.HasHandlers()) {
            EventBusService::OnForcedUI.Raise(PopupType::Main, true);
            EventBusService::OnForcedUI.Raise(PopupType::Static, true);
        }
        Invoke(&BattleFlow::ShowBattleUI, BattleUiSwitchDelay);
    } else {
        if (EventBusService::OnForcedUI.HasHandlers()) EventBusService::OnForcedUI.Raise(PopupType::Battle, true);
        Invoke(&BattleFlow::ShowStaticUI, BattleUiSwitchDelay);
    }
}

void BattleFlow::ShowBattleUI() { EventBusService::OnForcedUI.Raise(PopupType::Battle, false); }

void BattleFlow::ShowStaticUI() { EventBusService::OnForcedUI.Raise(PopupType::Static, false); }

void BattleFlow::RefreshPlayerArmyCountUI() {
    // Read afresh at each call; a missing campaign or garrison is announced as 0.
    int count = GetPlayerArmyCount();
    EventBusService::OnPlayerArmyCountChanged.Raise(count, count);
}

// The flow lives on the game manager's own object and so goes when that object does. Call it once
// per manager: no existing flow is looked for, and a second one would take over the hooks in its
// Awake.
BattleFlow* BuildBattleFlow(GameManager* gameManager) {
    if (!gameManager) return nullptr;
    GameObject* go = gameManager->gameObject();
    return go->AddComponent<BattleFlow>();
}

}  // namespace vask
