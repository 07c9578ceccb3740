// The settlement controller: binding and look, contact and tap, the attack and its end, the day's
// end, and the first-run seeding, reseed by version and varied-template upgrade of its garrisons.
#include "campaign/SettlementController.h"

#include "campaign/BattleResult.h"
#include "campaign/ConquestService.h"
#include "campaign/CurrencyIds.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "campaign/RelationShipData.h"
#include "campaign/SettlementDataSO.h"
#include "campaign/SettlementsData.h"
#include "campaign/UnitClassSO.h"
#include "core/EventBusService.h"
#include "core/PersistentId.h"
#include "core/VaskGameAudio.h"
#include "core/WorldSaveContext.h"
#include "engine/physics/Collider2D.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"

namespace vask {

using SettlementData::SettlementsData;
using SettlementData::SettlementState;
using Relationships::OwnerType;

namespace {
// Binds a map settlement to its saved state and carries it through contact, attack, conquest and
// the daily refill of its garrisons. Start looks up the state, colours the sprite, then runs three
// seeding passes in a fixed order, queueing their marker writes for the end of the frame. An
// attack subscribes to the battle events, and the matching BattleEnd result decides whether the
// owner changes. Each world keeps its own marker files, so the shared caches are tied to a world
// path. A separate one-time pass reseeds the garrisons of the "europe" world.
constexpr const char* PartyTag = "Player";

// Every settlement of a world starts in the same frame and each would write the migration
// markers again; they are written once, at the end of that frame.
class StartupWriteFlush final : public EngineSystem {
public:
    void EndFrame() override { SettlementController::FlushStartupWrites(); }
    // A reset discards the queued writes, so markers of a world that is being torn down are not
    // written after it.
    void OnEngineReset() override { SettlementController::DropStartupWrites(); }
};

void EnsureStartupWriteFlush() {
    // Static, so the object outlives every settlement while the engine holds its address; the flag
    // keeps later settlements from adding it again.
    static StartupWriteFlush flush;
    static bool added = false;
    if (added) return;
    Engine::AddSystem(&flush, 1000);
    added = true;
}
}  // namespace

// ---- Lifecycle ----

void SettlementController::Awake() { _cityGarrison = GetComponent<Garrison>(); }

void SettlementController::OnEnable() {
    // The flag keeps one subscription however often the component is enabled, and OnDisable
    // removes only what was added here.
    if (_subscribedReload) return;
    EventBusService::OnSettlementsStateReloaded.Add(this, &SettlementController::ReloadStateFromCurrent);
    _subscribedReload = true;
}

void SettlementController::OnDisable() {
    if (!_subscribedReload) return;
    EventBusService::OnSettlementsStateReloaded.Remove(this, &SettlementController::ReloadStateFromCurrent);
    _subscribedReload = false;
}

void SettlementController::Start() {
    EnsureStartupWriteFlush();
    // While this is set, the seeding passes queue their marker writes. It is cleared straight
    // after Initialize, so that marks made at other times are written at once.
    _deferStartupWrites = true;
    Initialize();
    _deferStartupWrites = false;
    // Registered last, so the map receives a settlement whose state and garrisons have already
    // been set up.
    if (CampaignLinks::Current().registerSettlementWithMap) CampaignLinks::Current().registerSettlementWithMap(this);
}

void SettlementController::OnDestroy() {
    // OnDisable drops only the reload handler. The battle handlers stay through a disable, so a
    // battle begun here can still be resolved, and they must be removed here before the object
    // goes.
    OnDisable();
    EventBusService::BattleEnd.Remove(this, &SettlementController::OnBattleEnd);
    EventBusService::PlayerChooseToRetreatFromBattle.Remove(this, &SettlementController::OnPlayerRetreated);
    _punchTween.Kill(false);
}

// ---- Identity and binding ----

std::string SettlementController::SettlementId() const { return settlementSO ? settlementSO->SettlementId() : ""; }

Garrison* SettlementController::CityGarrison() const { return _cityGarrison.get(); }
Garrison* SettlementController::MercGarrison() const { return _mercGarrison.get(); }

// Binds a settlement created at run time. It must be called before Start, because seeding looks up
// saved garrisons by the ids set here.
void SettlementController::ConfigureRuntime(const SettlementData::SettlementDataSO* data,
                                            const std::string& cityGarrisonId, const std::string& mercGarrisonId) {
    settlementSO = data;
    _cityGarrison = GetComponent<Garrison>();
    if (Garrison* city = _cityGarrison.get()) city->SetRuntimeId(cityGarrisonId);
    if (Garrison* merc = _mercGarrison.get()) merc->SetRuntimeId(mercGarrisonId);
}

void SettlementController::Initialize() {
    SettlementsData* registry = SettlementsData::Current();
    if (!registry) {
        Log::Error("SettlementController: SettlementsData.Current is null. Make sure you set it before loading the map.");
        return;
    }
    if (!settlementSO) {
        Log::Error("SettlementController: settlementSO is not assigned in the inspector.");
        return;
    }
    // The state must be bound before anything below, since the colour and each seeding pass read
    // it and do nothing without it.
    _state = registry->Get(SettlementId());
    RefreshFromState();
    // First-run seeding fills garrisons that have neither units nor a save. The version reseed
    // then overwrites old seeds, and the variety upgrade comes last, skipping garrisons already
    // marked.
    SeedGarrisonsIfFirstRun();
    ReseedSettlementGarrisonsIfVersionRequiresIt();
    TryUpgradeNpcGarrisonsToVariedTemplate();
}

// Binds and recolours again after the registry was reloaded. The old state pointer must not be
// kept past that point, and no garrison is seeded here.
void SettlementController::ReloadStateFromCurrent() {
    SettlementsData* registry = SettlementsData::Current();
    if (!settlementSO || !registry) return;
    _state = registry->Get(SettlementId());
    RefreshFromState();
}

void SettlementController::RefreshFromState() {
    if (!_state) return;
    if (SpriteRenderer* visual = settlementVisual.get()) {
        if (const Relationships::RelationShipData* palette = Relationships::RelationShipData::Current())
            visual->color = palette->GetColor(_state->ownerType, _state->relationshipType);
    }
    if (OnSettlementDataUpdated.HasHandlers()) OnSettlementDataUpdated.Raise(_state);
}

// ---- Panel and market ----

std::string SettlementController::GetSettlementName() const {
    if (_state) return _state->DisplayName();
    if (settlementSO) return settlementSO->DefaultDisplayName();
    return "Settlement";
}

std::shared_ptr<Sprite> SettlementController::GetSettlementIcon() const {
    SpriteRenderer* visual = settlementVisual.get();
    return visual ? visual->sprite : nullptr;
}

std::string SettlementController::GetLegacyAdditionalShopOfferId() const {
    PersistentId* id = GetComponent<PersistentId>();
    return id ? id->Id() : "";
}

float SettlementController::GetMaxGarrisonUpkeep() const { return _state ? static_cast<float>(_state->baseIncome) : 0.0f; }

// Sums cost per unit times unit count over the stacks: 10 units at 0.5 and 4 at 2 make 5 + 8 = 13
// coins. Empty slots and stacks without a class cost nothing.
float SettlementController::CalculateGarrisonUpkeep(const Garrison* garrison) {
    if (!garrison) return 0.0f;
    float total = 0.0f;
    for (const GarrisonUnitPtr& stack : garrison->garrisonUnits.Items()) {
        if (!stack || !stack->unitClass) continue;
        total += stack->unitClass->CoinConsumptionPerUnit(*stack) * static_cast<float>(stack->unitCount);
    }
    return total;
}

// Gives the class that all the seeding passes here are handed. It is null without a campaign
// manager, and callers then leave the garrisons as they are.
const UnitClassSO* SettlementController::WarriorClass() {
    GameManager* gm = GameManager::Current();
    return gm ? gm->GetUnitClassSO(UnitClass::Warrior) : nullptr;
}

// ---- Contact and tap ----

void SettlementController::OnCollisionEnter2D(const Collision2D& collision) { HandlePartyContactBegan(collision.gameObject); }
void SettlementController::OnCollisionExit2D(const Collision2D& collision) { HandlePartyContactEnded(collision.gameObject); }
void SettlementController::OnTriggerEnter2D(Collider2D& other) { HandlePartyContactBegan(other.gameObject()); }
void SettlementController::OnTriggerExit2D(Collider2D& other) { HandlePartyContactEnded(other.gameObject()); }

void SettlementController::HandlePartyContactBegan(GameObject* other) {
    // Collisions and triggers both arrive here, and anything but the player's party is ignored, so
    // other objects crossing the settlement do not open its panel.
    if (!other || !other->CompareTag(PartyTag)) return;
    GameManager* gm = GameManager::Current();
    if (!gm) return;
    gm->PopupSettlementPanel(_state, this);
    if (VaskGameAudio* audio = VaskGameAudio::Instance()) audio->PlaySettlementEnter();
}

void SettlementController::HandlePartyContactEnded(GameObject* other) {
    if (!other || !other->CompareTag(PartyTag)) return;
    if (GameManager* gm = GameManager::Current()) gm->PopdownSettlementPanel();
}

void SettlementController::OnPointerClick(PointerEventData& /*e*/) {
    SpriteRenderer* visual = settlementVisual.get();
    if (!visual) return;
    Transform& t = visual->transform();
    // A bump cut short would leave the sprite off its place, and the next bump would start there:
    // quick taps would walk it up the screen. Each bump starts from the place it rests at.
    if (_punchTween.IsActive()) {
        _punchTween.Kill(false);
        t.SetLocalPosition(_visualRestPosition);
    } else {
        // Taken only when no bump is running, so a sprite that was moved between taps gets its new
        // place as the rest position.
        _visualRestPosition = t.localPosition();
    }
    _punchTween = Tweens::PunchPosition(t, {0.0f, punchStrength, 0.0f}, punchDuration, 0, 0.0f);
}

// ---- The player's attack ----

void SettlementController::ConquerSettlement() {
    GameManager* gm = GameManager::Current();
    if (!gm || !gm->PlayerArmyHasUnitsForBattle()) {
        Log::Warning("SettlementController: Cannot attack — player army has no units.");
        return;
    }
    Garrison* city = _cityGarrison.get();
    // A settlement without a city garrison uses the empty id from here on; OnBattleEnd compares
    // against the same empty id.
    std::string enemyGarrisonId = city ? city->garrisonId : "";
    const CampaignLinks& links = CampaignLinks::Current();
    std::string reason;
    // The check is optional: when no link is installed, every attack is allowed. The link fills in
    // the reason for the log when it refuses.
    if (links.canPlayerStartBattleAgainst && !links.canPlayerStartBattleAgainst(enemyGarrisonId, reason)) {
        Log::Warning("SettlementController: Cannot attack - " + reason);
        return;
    }
    gm->PopdownSettlementPanel();

    if (battleMarkerTemplate) {
        // An attack started again before the last one ended keeps one marker only.
        if (GameObject* old = _activeBattlePoint.get()) Object::Destroy(old);
        GameObject* marker = Instantiate(battleMarkerTemplate, nullptr);
        if (marker) {
            marker->transform().SetPosition(transform().position());
            marker->transform().SetRotation(0.0f);
            // The marker only shows: its battle triggers would open a test battle on contact.
            if (links.removeBattlePoints) links.removeBattlePoints(marker);
        }
        _activeBattlePoint = marker;
    }

    // Must come before both paths below: the empty-garrison path raises BattleEnd before it
    // returns, and this settlement is conquered only through its own handler.
    Subscribe();

    if (!city || !city->HasUnits()) {
        // No battle follows for an empty garrison, so war is declared here, ahead of the result
        // that changes the owner.
        if (links.tryDeclarePlayerWarForGarrison)
            links.tryDeclarePlayerWarForGarrison(enemyGarrisonId, "Player attacked empty settlement garrison");
        ResolveEmptyGarrisonConquest(enemyGarrisonId);
        return;
    }
    // A refused panel means no battle will follow: staying engaged would let a later victory
    // elsewhere conquer this settlement without a fight.
    bool opened = enemyGarrisonId.empty() ? gm->PopUpBattlePanel() : gm->PopUpBattlePanel(enemyGarrisonId);
    if (!opened) EndEngagement();
}

void SettlementController::Subscribe() {
    // Held once, however often the player chooses Attack before the engagement ends.
    EventBusService::BattleEnd.Remove(this, &SettlementController::OnBattleEnd);
    EventBusService::PlayerChooseToRetreatFromBattle.Remove(this, &SettlementController::OnPlayerRetreated);
    EventBusService::BattleEnd.Add(this, &SettlementController::OnBattleEnd);
    EventBusService::PlayerChooseToRetreatFromBattle.Add(this, &SettlementController::OnPlayerRetreated);
    _engaged = true;
}

// Ends the attack whatever its outcome. It can be called again without effect, as the handlers are
// gone and the marker reference is empty by then.
void SettlementController::EndEngagement() {
    EventBusService::BattleEnd.Remove(this, &SettlementController::OnBattleEnd);
    EventBusService::PlayerChooseToRetreatFromBattle.Remove(this, &SettlementController::OnPlayerRetreated);
    _engaged = false;
    if (GameObject* marker = _activeBattlePoint.get()) Object::Destroy(marker);
    _activeBattlePoint.Reset();
}

// Wins the settlement without a battle by raising the same victory result a battle would, so that
// listeners handle both cases in one way.
void SettlementController::ResolveEmptyGarrisonConquest(const std::string& enemyId) {
    // There is no battle to retreat from, so only the BattleEnd handler stays, which the raise
    // below needs.
    EventBusService::PlayerChooseToRetreatFromBattle.Remove(this, &SettlementController::OnPlayerRetreated);
    GameManager* gm = GameManager::Current();
    BattleResult result;
    result.outcome = BattleOutcome::Victory;
    result.PlayerGarrisonId = gm ? gm->PlayerGarrisonId() : "";
    result.EnemyGarrisonId = enemyId;
    result.WorldId = WorldSaveContext::ActiveWorldId();
    // Taking an empty settlement costs the same kind of energy as a battle. The cost travels as a
    // reward of -1 in the result; nothing is deducted here.
    if (gm && gm->BattleAgainstEnemyRequiresEnergy(enemyId)) {
        BattleReward energy;
        energy.rewardType = BattleRewardType::Resource;
        energy.data = CurrencyIds::Energy;
        energy.amount = -1;
        energy.icon = CurrencyIds::GetSprite(CurrencyIds::Energy);
        energy.iconColor = CurrencyIds::GetColor(CurrencyIds::Energy);
        result.rewards.push_back(energy);
    }
    if (EventBusService::BattleEnd.HasHandlers()) EventBusService::BattleEnd.Raise(result);
}

void SettlementController::OnBattleEnd(const BattleResult& result) {
    // Only the fall of this settlement's own city garrison conquers it.
    Garrison* city = _cityGarrison.get();
    if (result.EnemyGarrisonId != (city ? city->garrisonId : std::string())) return;
    // Done before the outcome is looked at, so that a defeat also removes the marker and the
    // handlers. Otherwise a later result for this garrison would be handled as part of the old
    // attack.
    EndEngagement();
    if (result.outcome != BattleOutcome::Victory) return;
    ConquestService::ChangeSettlementOwner(SettlementId(), OwnerType::Player, ConquestReason::PlayerBattle,
                                           OwnerType::Player);
    // Fetched again after the change of owner, so that the colour and the seeding below work on
    // the registry's current record.
    if (SettlementsData* registry = SettlementsData::Current()) _state = registry->Get(SettlementId());
    RefreshFromState();
    // The defenders have fallen, so the player's new settlement gets its defence template, unless
    // units are already standing there.
    if (const UnitClassSO* warrior = WarriorClass()) TrySeedCityGarrisonIfEmpty(warrior);
}

void SettlementController::OnPlayerRetreated() { EndEngagement(); }

void SettlementController::TrySeedCityGarrisonIfEmpty(const UnitClassSO* warrior) {
    Garrison* city = _cityGarrison.get();
    if (!city || !_state) return;
    // Seeds only at a count of 0, because seeding a garrison that still has units would disturb
    // what the player has stationed there.
    if (city->GetTotalUnitCount() <= 0) city->SeedCityDefenseFromSettlementState(_state, warrior);
}

// ---- Day's end ----

void SettlementController::ReplenishNpcCityGarrisonIfNeeded() {
    const UnitClassSO* warrior = WarriorClass();
    Garrison* city = _cityGarrison.get();
    if (!warrior || !city || !_state) return;
    // A player's garrison is refilled only once it is empty, so its losses and additions stand. A
    // computer faction's garrison is seeded from its template on every call.
    if (_state->ownerType == OwnerType::Player) TrySeedCityGarrisonIfEmpty(warrior);
    else city->SeedCityDefenseFromSettlementState(_state, warrior);
}

// Refills the recruits for hire whoever owns the settlement, unlike the city garrison above.
void SettlementController::ReplenishMercRecruitsForDay() {
    const UnitClassSO* warrior = WarriorClass();
    Garrison* merc = _mercGarrison.get();
    if (!warrior || !merc || !_state) return;
    merc->RefillMercFromSettlementState(_state, warrior);
}

// ---- First-run seeding ----

void SettlementController::SeedGarrisonsIfFirstRun() {
    if (!_state) return;
    GameManager* gm = GameManager::Current();
    auto needsSeed = [&](Garrison* garrison, bool hasTemplate) {
        if (!garrison || !hasTemplate) return false;
        // A saved garrison counts as seeded even when the save holds no units, so one that was
        // wiped out does not come back when the world is loaded.
        if (gm && gm->GetGarrisonSaveData(garrison->garrisonId)) return false;
        return !garrison->HasUnits();
    };
    bool seedCity = needsSeed(_cityGarrison.get(), _state->HasCityDefenseTemplate());
    bool seedMerc = needsSeed(_mercGarrison.get(), _state->HasMercRecruitTemplate());
    // Returns before the class lookup, so a settlement that needs nothing does not log the warning
    // below.
    if (!seedCity && !seedMerc) return;
    const UnitClassSO* warrior = WarriorClass();
    if (!warrior) {
        Log::Warning("SettlementController: Could not find Warrior UnitClassSO to seed garrison for " + SettlementId() +
                     ".");
        return;
    }
    if (seedCity) _cityGarrison->SeedCityDefenseFromSettlementState(_state, warrior);
    if (seedMerc) _mercGarrison->SeedMercRecruitTemplateFromSettlementState(_state, warrior);
}

// ---- Reseed by version ----

JsonDataService& SettlementController::SettlementGarrisonReseedVersionDataService() {
    static JsonDataService service;
    return service;
}

// Writes the markers queued during this frame's starts. The reseed version goes to the path
// remembered when it was queued, so a change of world in between does not send it to the wrong
// file.
void SettlementController::FlushStartupWrites() {
    if (!_pendingReseedVersionPath.empty()) {
        SettlementGarrisonReseedVersionSave save;
        save.version = CurrentSettlementGarrisonReseedVersion;
        SettlementGarrisonReseedVersionDataService().SaveData(_pendingReseedVersionPath, save, false);
        _pendingReseedVersionPath.clear();
    }
    SettlementVarietyMigrationStore::FlushPending();
}

void SettlementController::DropStartupWrites() {
    _pendingReseedVersionPath.clear();
    SettlementVarietyMigrationStore::DropPending();
}

// Forces the version file to be read again. The decision is kept per path, so loading the same
// world twice would otherwise reuse the earlier one.
void SettlementController::ResetGarrisonReseedDecision() {
    _reseedDecided = false;
    _reseedDue = false;
    _reseedDecisionPath.clear();
}

void SettlementController::TryMigrateSettlementGarrisonReseedVersionIfNeeded() {
    JsonDataService& store = SettlementGarrisonReseedVersionDataService();
    std::string defaultPath = std::string(WorldSaveContext::DefaultWorldRelativePath) + "/" + ReseedVersionFileName;
    // An existing file in the default world wins, so old data never overwrites newer. The legacy
    // file is only read and stays where it is.
    if (store.LoadData<SettlementGarrisonReseedVersionSave>(defaultPath, false)) return;
    std::optional<SettlementGarrisonReseedVersionSave> legacy =
        store.LoadData<SettlementGarrisonReseedVersionSave>(LegacyReseedVersionFile, false);
    if (!legacy) return;
    if (store.SaveData(defaultPath, *legacy, false))
        Log::Info("Migrated legacy settlement garrison reseed version into default world state.");
}

std::optional<SettlementGarrisonReseedVersionSave> SettlementController::LoadSettlementGarrisonReseedVersion() {
    // Runs before the load because the active world may be the default one, whose file this step
    // may have just created.
    TryMigrateSettlementGarrisonReseedVersionIfNeeded();
    const std::string file = WorldSaveContext::ActiveWorldRelativePath() + "/" + ReseedVersionFileName;
    JsonDataService& store = SettlementGarrisonReseedVersionDataService();
    std::optional<SettlementGarrisonReseedVersionSave> saved = store.LoadData<SettlementGarrisonReseedVersionSave>(file, false);
    // No version is below zero: the garrisons are reseeded and the file rewritten, so it is kept first.
    if (saved && saved->version < 0)
        store.KeepCopyAside(file, "the reseed version " + std::to_string(saved->version) + " is below zero");
    // A negative version is returned as it is; the caller treats anything up to 0 as due.
    return saved;
}

void SettlementController::SaveSettlementGarrisonReseedVersion() {
    SettlementGarrisonReseedVersionSave save;
    save.version = CurrentSettlementGarrisonReseedVersion;
    SettlementGarrisonReseedVersionDataService().SaveData(
        WorldSaveContext::ActiveWorldRelativePath() + "/" + ReseedVersionFileName, save, false);
}

void SettlementController::ReseedSettlementGarrisonsIfVersionRequiresIt() {
    // Decided once per world load from the file as it stood before this load's first settlement
    // wrote it, so every settlement of the load follows the same decision.
    std::string path = WorldSaveContext::ActiveWorldRelativePath();
    // The path is part of the test, so switching to another world makes a new decision from that
    // world's file.
    if (!_reseedDecided || _reseedDecisionPath != path) {
        std::optional<SettlementGarrisonReseedVersionSave> saved = LoadSettlementGarrisonReseedVersion();
        // A missing file, 0 and -1 all make the reseed due; 1 or more does not.
        _reseedDue = !saved || saved->version <= 0;
        _reseedDecided = true;
        _reseedDecisionPath = path;
    }
    if (!_reseedDue) return;
    const UnitClassSO* warrior = WarriorClass();
    // Returns with no version queued or written, so the reseed is still due at a later load if no
    // other settlement records it.
    if (!warrior) {
        Log::Warning("SettlementController: Could not find Warrior UnitClassSO for settlement garrison reseed.");
        return;
    }
    // The player's city garrison is left alone because it holds the player's own troops; recruits
    // for hire are reseeded under any owner.
    if (_state && _state->ownerType != OwnerType::Player && _cityGarrison)
        _cityGarrison->SeedCityDefenseFromSettlementState(_state, warrior);
    if (Garrison* merc = _mercGarrison.get()) merc->SeedMercRecruitTemplateFromSettlementState(_state, warrior);
    // Every settlement of the load sets the same path, so the whole frame ends in a single write
    // of the version.
    if (_deferStartupWrites) _pendingReseedVersionPath = path + "/" + ReseedVersionFileName;
    else SaveSettlementGarrisonReseedVersion();
}

// ---- Varied-template upgrade ----

void SettlementController::TryUpgradeNpcGarrisonsToVariedTemplate() {
    // Player-owned settlements are left out entirely, recruits included, and they are not marked
    // either, so they are looked at again on later starts.
    if (!_state || _state->ownerType == OwnerType::Player) return;
    const UnitClassSO* warrior = WarriorClass();
    if (!warrior) return;
    TryUpgradeSavedGarrisonToVariedTemplate(_cityGarrison.get(), true, warrior);
    TryUpgradeSavedGarrisonToVariedTemplate(_mercGarrison.get(), false, warrior);
}

void SettlementController::TryUpgradeSavedGarrisonToVariedTemplate(Garrison* garrison, bool cityTemplate,
                                                                   const UnitClassSO* warrior) {
    if (!garrison || garrison->garrisonId.empty()) return;
    // The mark makes the upgrade happen once per garrison id. Without it, each load would replace
    // the garrison with a fresh template and undo its losses.
    if (SettlementVarietyMigrationStore::IsMigrated(garrison->garrisonId)) return;
    int total = garrison->GetTotalUnitCount();
    // Suppose the limit is below 40, the base garrison is 40 and the template sums to 55. Totals
    // of 40 and 55 are taken for old seeds and replaced, 47 is kept, and any total up to the limit
    // is replaced.
    int templateSum = cityTemplate ? _state->CityDefenseTemplateUnitCount() : _state->MercRecruitTemplateUnitCount();
    // A large garrison that matches neither known size was grown by play, not by an old seed.
    if (total > LegacySettlementMaxGarrisonCount && total != _state->baseGarrison && total != templateSum) return;
    if (cityTemplate) garrison->SeedCityDefenseFromSettlementState(_state, warrior);
    else garrison->SeedMercRecruitTemplateFromSettlementState(_state, warrior);
    // Marked only after the seeding. A garrison kept because of its size returns earlier, stays
    // unmarked and is tested again at the next start.
    SettlementVarietyMigrationStore::MarkMigrated(garrison->garrisonId);
}

// ---- The variety migration store ----

JsonDataService& SettlementController::SettlementVarietyMigrationStore::DataService() {
    static JsonDataService service;
    return service;
}

std::string SettlementController::SettlementVarietyMigrationStore::GetActiveSaveFile() {
    return WorldSaveContext::ActiveWorldRelativePath() + "/" + FileName;
}

// Forgets the set and everything queued without writing it. Marks that should be kept have to be
// flushed before this.
void SettlementController::SettlementVarietyMigrationStore::ResetCache() {
    _cache.clear();
    _isLoaded = false;
    _unsaved = false;
    _persistPending = false;
    _pendingLegacyKeys.clear();
    _loadedWorldPath.clear();
}

void SettlementController::SettlementVarietyMigrationStore::TryMigrateLegacySaveIfNeeded() {
    JsonDataService& store = DataService();
    // The default world's file has priority over the legacy one, so a migration already done is
    // not overwritten with older ids.
    if (store.LoadData<Save>(GetDefaultSaveFile(), false)) return;
    std::optional<Save> legacy = store.LoadData<Save>(LegacyFile, false);
    if (!legacy) return;
    if (store.SaveData(GetDefaultSaveFile(), *legacy, false))
        Log::Info("Migrated legacy settlement variety migration state into default world state.");
}

void SettlementController::SettlementVarietyMigrationStore::EnsureLoaded() {
    std::string path = GetActiveSaveFile();
    // The set belongs to one world file, so it is reloaded whenever the active path differs from
    // the one it was read from.
    if (_isLoaded && _loadedWorldPath == path) return;
    // What the last world's settlements marked goes into that world's file before the set is swapped.
    FlushPending();
    TryMigrateLegacySaveIfNeeded();
    _cache.clear();
    if (std::optional<Save> save = DataService().LoadData<Save>(path, false))
        _cache.insert(save->migratedGarrisonIds.begin(), save->migratedGarrisonIds.end());
    // Changed only after the flush above, because Persist writes to this path and would otherwise
    // put the last world's ids into the new world's file.
    _loadedWorldPath = path;
    _isLoaded = true;
    _unsaved = false;
}

namespace {
// The old preference flag goes only once the store holds the id on disk; otherwise a failed
// write would lose the migration mark and the garrison would be reseeded again.
void DeleteLegacyVarietyKey(const std::string& key) {
    Prefs::DeleteKey(key);
    Prefs::Save();
}
}  // namespace

bool SettlementController::SettlementVarietyMigrationStore::Persist() {
    Save save;
    save.migratedGarrisonIds.assign(_cache.begin(), _cache.end());
    // Writes to the file the set was loaded from, not to that of the active world, which may have
    // changed since.
    bool written = DataService().SaveData(_isLoaded ? _loadedWorldPath : GetActiveSaveFile(), save, false);
    // Remembers a failed write, so the next MarkMigrated tries again even for an id that is
    // already in the set.
    _unsaved = !written;
    return written;
}

bool SettlementController::SettlementVarietyMigrationStore::FlushPending() {
    if (!_persistPending) return true;
    _persistPending = false;
    std::vector<std::string> keys;
    // The keys are taken over before the write. If it fails they are dropped from the queue, but
    // the preferences themselves remain and still tell that those garrisons were migrated.
    keys.swap(_pendingLegacyKeys);
    if (!Persist()) return false;
    bool deleted = false;
    for (const std::string& key : keys)
        if (Prefs::HasKey(key)) {
            Prefs::DeleteKey(key);
            deleted = true;
        }
    // Saved once after the loop and not once per key, and only if something was deleted.
    if (deleted) Prefs::Save();
    return true;
}

void SettlementController::SettlementVarietyMigrationStore::DropPending() {
    // The set still holds ids that are not on disk, so it is flagged as unsaved and a later mark
    // writes it out.
    if (_persistPending) _unsaved = true;
    _persistPending = false;
    _pendingLegacyKeys.clear();
}

// Inside a settlement's start the write waits for the frame's end; the old preference flag waits with it.
bool SettlementController::SettlementVarietyMigrationStore::PersistOrDefer(const std::string& legacyKey) {
    if (_deferStartupWrites) {
        _persistPending = true;
        if (Prefs::HasKey(legacyKey)) _pendingLegacyKeys.push_back(legacyKey);
        // False means that the mark is not on disk yet, not that something failed.
        return false;
    }
    if (!Persist()) return false;
    if (Prefs::HasKey(legacyKey)) DeleteLegacyVarietyKey(legacyKey);
    return true;
}

bool SettlementController::SettlementVarietyMigrationStore::IsMigrated(const std::string& garrisonId) {
    if (garrisonId.empty()) return false;
    EnsureLoaded();
    if (_cache.count(garrisonId)) return true;
    std::string key = std::string(EconomyVarietyMigrationKeyPrefix) + garrisonId;
    // The set is asked first; the old preference flag is consulted only for an id that the file
    // does not know.
    if (!Prefs::HasKey(key)) return false;
    // Takes the old flag over into the set, so the next query is answered without the preferences.
    // The answer is true even if the write then fails, because the flag itself proves the
    // migration.
    _cache.insert(garrisonId);
    PersistOrDefer(key);
    return true;
}

void SettlementController::SettlementVarietyMigrationStore::MarkMigrated(const std::string& garrisonId) {
    if (garrisonId.empty()) return;
    EnsureLoaded();
    std::string key = std::string(EconomyVarietyMigrationKeyPrefix) + garrisonId;
    // Writes for a new id, and also for a known one while an earlier write failed or is still
    // waiting. Otherwise the id is already on disk, and only a leftover preference flag has to go.
    if (_cache.insert(garrisonId).second || _unsaved || _persistPending) PersistOrDefer(key);
    else if (Prefs::HasKey(key)) DeleteLegacyVarietyKey(key);
}

// ---- The "europe" reseed ----

JsonDataService& EuropeSettlementGarrisonSeedMigration::DataService() {
    static JsonDataService service;
    return service;
}

std::string EuropeSettlementGarrisonSeedMigration::GetSaveFilePath() {
    return WorldSaveContext::ActiveWorldRelativePath() + "/" + FileName;
}

bool EuropeSettlementGarrisonSeedMigration::IsMigrated() {
    // A missing or unreadable file counts as not migrated.
    std::optional<MigrationSave> save = DataService().LoadData<MigrationSave>(GetSaveFilePath(), false);
    return save && save->migrated;
}

// Records that the reseed is done for the active world. IsMigrated reads only the flag; the two
// counts are kept as a record of what was changed.
void EuropeSettlementGarrisonSeedMigration::MarkMigrated(int cityGarrisonsReseeded, int mercGarrisonsReseeded) {
    MigrationSave save;
    save.migrated = true;
    save.cityGarrisonsReseeded = cityGarrisonsReseeded;
    save.mercGarrisonsReseeded = mercGarrisonsReseeded;
    DataService().SaveData(GetSaveFilePath(), save, false);
}

bool EuropeSettlementGarrisonSeedMigration::HasDefenseTemplate(const SettlementState* state) {
    return state && state->HasCityDefenseTemplate();
}

bool EuropeSettlementGarrisonSeedMigration::ShouldReseedMercGarrison(const Garrison* garrison) {
    // Counts stacks, not units: one stack of 50 is reseeded, while two stacks of one unit each are
    // kept as already varied. No garrison gives false.
    return garrison && garrison->garrisonUnits.Count() < 2;
}

void EuropeSettlementGarrisonSeedMigration::RunIfNeeded(const std::string& worldId,
                                                        const std::vector<Ref<SettlementController>>* settlements) {
    if (SettlementData::SettlementIds::Normalize(worldId) != "europe") return;
    // The file is checked last, so it is not read when there are no settlements to work on.
    if (!settlements || settlements->empty() || IsMigrated()) return;
    GameManager* gm = GameManager::Current();
    const UnitClassSO* warrior = gm ? gm->GetUnitClassSO(UnitClass::Warrior) : nullptr;
    // Returns without marking, so the reseed is tried again at the next run.
    if (!warrior) {
        Log::Warning("EuropeSettlementGarrisonSeedMigration: Could not find Warrior UnitClassSO.");
        return;
    }
    int cityCount = 0;
    int mercCount = 0;
    for (const Ref<SettlementController>& ref : *settlements) {
        SettlementController* settlement = ref.get();
        if (!settlement) continue;
        SettlementState* state = settlement->State();
        // Without a defence template the settlement is skipped as a whole, its recruits included.
        if (!HasDefenseTemplate(state)) continue;
        // The player's own defenders are not replaced, but the recruits below are reseeded for any
        // owner.
        if (state->ownerType != OwnerType::Player && settlement->CityGarrison()) {
            settlement->CityGarrison()->SeedCityDefenseFromSettlementState(state, warrior);
            ++cityCount;
        }
        if (ShouldReseedMercGarrison(settlement->MercGarrison())) {
            settlement->MercGarrison()->SeedMercRecruitTemplateFromSettlementState(state, warrior);
            ++mercCount;
        }
    }
    // Marked even when both counts are 0, so the pass does not go through the settlements again on
    // the next load.
    MarkMigrated(cityCount, mercCount);
    // The garrisons are saved only if one was reseeded, since an untouched set has nothing new to
    // write.
    if ((cityCount > 0 || mercCount > 0) && gm) gm->SaveGarrionData();
    Log::Info("EuropeSettlementGarrisonSeedMigration: migrated Europe garrison templates. City={}, Merc={}.", cityCount,
              mercCount);
}

}  // namespace vask
