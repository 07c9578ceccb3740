// The main menu's controller.
#include "meta/MainMenuManager.h"

#include <algorithm>
#include <exception>

#include "battle/BattleFlow.h"
#include "campaign/GameManager.h"
#include "campaign/SettlementIds.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "economy/AdManager.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "map/MapManager.h"
#include "map/PartyLabelService.h"
#include "meta/GuardedLookup.h"
#include "meta/MainMenuWidgets.h"
#include "meta/TutorialProgress.h"
#include "meta/WorldResetService.h"
#include "meta/WorldSwitchService.h"
#include "meta/WorldUnlockService.h"
#include "strategy/CampaignArmyVisualManager.h"
#include "strategy/StrategyPresenters.h"

namespace vask {

// ---- Loading and ordering the worlds ----

std::map<std::string, WorldDefinitionRuntime> MainMenuManager::CollectWorlds(
    const std::vector<const WorldDefinitionSO*>& definitions) {
    // Keyed by world id, so a later definition with the same id replaces the earlier one. Null
    // definitions and empty ids are skipped, and one that throws is logged without stopping the
    // rest.
    std::map<std::string, WorldDefinitionRuntime> worlds;
    for (const WorldDefinitionSO* definition : definitions) {
        if (!definition) continue;
        try {
            WorldDefinitionRuntime world = definition->ToRuntime();
            // Copied before the world is moved into the map, since the key is still needed then.
            const std::string id = world.WorldId();
            if (id.empty()) continue;
            worlds.insert_or_assign(id, std::move(world));
        } catch (const std::exception& e) {
            Log::Warning("Failed to load world definition '" + definition->assetName + "': " + e.what());
        }
    }
    return worlds;
}

std::vector<const WorldDefinitionRuntime*> MainMenuManager::SortedForCards(
    const std::map<std::string, WorldDefinitionRuntime>& worlds) {
    // The pointers lead into the caller's map and hold only while its entries stay in place.
    std::vector<const WorldDefinitionRuntime*> sorted;
    sorted.reserve(worlds.size());
    for (const auto& [id, world] : worlds) sorted.push_back(&world);
    // Lower sortOrder comes first, then displayName; full ties keep the map's id order. For
    // example (2, "B"), (1, "C"), (1, "A") becomes "A", "C", "B".
    std::stable_sort(sorted.begin(), sorted.end(), [](const WorldDefinitionRuntime* a, const WorldDefinitionRuntime* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->displayName < b->displayName;
    });
    return sorted;
}

void MainMenuManager::LoadWorldsFromResources() {
    std::string folder = worldsFolder;
    // Strips leading slashes of either kind: "//worlds" has its first other character at 2, so two
    // characters go and "worlds" is left. A folder of slashes alone has no such character and is
    // erased whole.
    folder.erase(0, folder.find_first_not_of("/\\") == std::string::npos ? folder.size()
                                                                            : folder.find_first_not_of("/\\"));
    std::vector<const WorldDefinitionSO*> definitions;
    for (const std::string& name : Assets::List(folder))
        if (const WorldDefinitionSO* definition = WorldDefinitionSO::Load(name)) definitions.push_back(definition);
    loadedWorlds = CollectWorlds(definitions);
}

// Rebuilds the cards from loadedWorlds. Without a template the old cards are still removed and
// none replace them.
void MainMenuManager::PopulateWorldCards() {
    RectTransform* container = worldCardsContainer.get();
    if (!container) return;
    // A copy of the child list, so destroying children cannot disturb the walk.
    const std::vector<Transform*> children = container->transform().children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) Object::Destroy((*it)->gameObject());
    if (!worldCardTemplate) return;
    for (const WorldDefinitionRuntime* world : SortedForCards(loadedWorlds)) {
        WorldCard* card = worldCardTemplate(container);
        if (!card) continue;
        card->gameObject()->name = "WorldCard_" + world->WorldId();  // scripts tap "WorldCard_<id>/Play"
        card->world = *world;
        // Cards built while the menu is locked start locked too.
        card->SetInteractable(_worldCardsInteractable);
        card->RefreshVisuals();
    }
}

// ---- Lifecycle ----

void MainMenuManager::Awake() {
    SingletonService::TryRegister<MainMenuManager>(this);
    WorldSwitchService::EnsureExists();
}

// Subscribes in step with OnDisable, so a disabled menu does not react to loads or unlocks.
void MainMenuManager::OnEnable() {
    EventBusService::GameLoaded.Add(this, &MainMenuManager::HandleGameLoaded);
    WorldUnlockService::UnlocksChanged.Add(this, &MainMenuManager::HandleUnlocksChanged);
}

void MainMenuManager::OnDisable() {
    EventBusService::GameLoaded.Remove(this, &MainMenuManager::HandleGameLoaded);
    WorldUnlockService::UnlocksChanged.Remove(this, &MainMenuManager::HandleUnlocksChanged);
}

void MainMenuManager::Start() {
    // The game opens at the menu, with no world behind it: the map takes no input until Play.
    if (IsMainMenuVisible()) WorldSwitchService::SafeTogglePlayerInput(false);
    loadedWorlds.clear();
    // The worlds must be loaded before the next two steps: the cards are built from them, and the
    // tutorial start looks its world up among them.
    LoadWorldsFromResources();
    PopulateWorldCards();
    TryAutoStartTutorialWorld();
}

// Gives the tutorial start another chance when Start ran before the map manager was registered.
void MainMenuManager::HandleGameLoaded() {
    RefreshWorldCards();
    TryAutoStartTutorialWorld();
}

// ---- Cards ----

std::vector<WorldCard*> MainMenuManager::WorldCards() const {
    std::vector<WorldCard*> cards;
    RectTransform* container = worldCardsContainer.get();
    if (!container) return cards;
    // Skips cards already marked for destruction, which may still hang on the container after
    // PopulateWorldCards has replaced them.
    for (Transform* child : container->transform().children())
        if (!child->gameObject()->isDestroying())
            if (WorldCard* card = child->gameObject()->GetComponent<WorldCard>()) cards.push_back(card);
    return cards;
}

void MainMenuManager::SetWorldCardsInteractable(bool interactable) {
    // Remembered as well as applied, for the cards PopulateWorldCards creates later.
    _worldCardsInteractable = interactable;
    for (WorldCard* card : WorldCards()) card->SetInteractable(interactable);
}

void MainMenuManager::RefreshWorldCards() {
    for (WorldCard* card : WorldCards()) card->RefreshVisuals();
}

bool MainMenuManager::TryGetWorld(const std::string& worldId, WorldDefinitionRuntime& world) const {
    // The id is normalised before the search. When nothing is found, the caller's world is left
    // untouched.
    auto it = loadedWorlds.find(SettlementData::SettlementIds::Normalize(worldId));
    if (it == loadedWorlds.end()) return false;
    world = it->second;
    return true;
}

bool MainMenuManager::IsMainMenuVisible() const {
    GameObject* canvas = mainMenuCanvas.get();
    // A canvas that is active itself but sits under an inactive parent counts as hidden.
    return canvas && canvas->activeInHierarchy();
}

bool MainMenuManager::IsWorldSwitchRunning() {
    WorldSwitchService* worlds = WorldSwitchService::Current();
    // No switch service counts as no switch running.
    return worlds && worlds->IsSwitching();
}

// ---- Starting a world ----

void MainMenuManager::StartWorld(const WorldDefinitionRuntime* world) {
    if (!world || isUnlockingWorld) return;
    // Checked here whatever the card shows. A refused start also redraws the cards, so one with an
    // outdated look catches up.
    if (!WorldUnlockService::IsUnlocked(world)) {
        Log::Warning("MainMenuManager: World '" + world->WorldId() + "' is locked.");
        RefreshWorldCards();
        return;
    }
    WorldSwitchService::EnsureExists()->TryStartWorld(world, mainMenuCanvas.get());
}

void MainMenuManager::TryAutoStartTutorialWorld() {
    if (!TutorialProgress::IsTutorialPending() || didAutoStartTutorialWorld) return;
    if (!GetService<MapManager>()) return;  // too early: the next call tries again
    // Set only once the map manager exists, so an early call does not use up the one try. Set
    // before the lookup, so a missing default world is warned about once and not at every game
    // load.
    didAutoStartTutorialWorld = true;
    WorldDefinitionRuntime world;
    if (!TryGetWorld(WorldSaveContext::DefaultWorldId, world)) {
        Log::Warning("MainMenuManager: Default world definition was not found.");
        return;
    }
    StartWorld(&world);
}

// ---- Unlocks ----

void MainMenuManager::EndUnlock() {
    // The common end of gem and ad unlocks, whether they succeed, fail or are cancelled. A path
    // that set isUnlockingWorld and skipped this would leave the cards locked and later starts,
    // unlocks and resets refused.
    isUnlockingWorld = false;
    RefreshWorldCards();
    SetWorldCardsInteractable(true);
}

void MainMenuManager::RequestGemUnlock(const WorldDefinitionRuntime* world) {
    if (!world || isUnlockingWorld || WorldUnlockService::IsUnlocked(world)) return;
    GameManager* gm = GetService<GameManager>();
    if (!gm) {
        Log::Warning("MainMenuManager: Cannot unlock world with gems before GameManager is ready.");
        return;
    }
    // A negative cost counts as 0.
    const int64_t cost = std::max(0, world->gemUnlockCost);
    const int64_t balance = gm->GetResourceBalance("GEM", 0);
    // With a cost of 50, a balance of 30 is denied here before anything is locked, while a balance
    // of 120 goes on and is set to 70 after the unlock is saved.
    if (balance < cost) {
        if (EventBusService::OnPurchaseDenied.HasHandlers()) EventBusService::OnPurchaseDenied.Raise("GEM");
        return;
    }
    isUnlockingWorld = true;
    SetWorldCardsInteractable(false);
    const std::string id = world->WorldId();
    // The unlock is saved before the gems are charged: a failed save costs the player nothing.
    if (!WorldUnlockService::Unlock(id))
        Log::Warning("MainMenuManager: Failed to persist unlock for world '" + id + "'.");
    else if (world->gemUnlockCost > 0)
        gm->SetResourceBalance("GEM", balance - cost, false);
    EndUnlock();
}

void MainMenuManager::RequestAdUnlock(const WorldDefinitionRuntime* world) {
    // An already unlocked world never shows an advertisement, nor does one whose definition does
    // not allow the ad unlock.
    if (!world || isUnlockingWorld || WorldUnlockService::IsUnlocked(world) || !world->rewardedAdUnlockEnabled) return;
    AdManager* ads = GetService<AdManager>();
    if (!ads || !ads->IsRewardedAdReady()) {
        RefreshWorldCards();
        return;
    }
    isUnlockingWorld = true;
    SetWorldCardsInteractable(false);
    // The callbacks hold a Ref and not the bare pointer, because the menu may be destroyed before
    // the advertisement ends; they then do nothing.
    Ref<MainMenuManager> self = this;
    // Copied into the reward callback, which may run after the caller's pointer has gone.
    WorldDefinitionRuntime unlocked = *world;
    const bool shown = ads->ShowAd(
        AdReason::UnlockWorld, 0,
        [self, unlocked] {
            if (MainMenuManager* menu = self.get()) menu->CompleteAdUnlock(unlocked);
        },
        [self] {
            if (MainMenuManager* menu = self.get()) menu->CancelAdUnlock();
        },
        false);
    // An advertisement that did not start must release the lock taken above. Ending twice does no
    // harm, since EndUnlock just sets the same state again.
    if (!shown) CancelAdUnlock();
}

void MainMenuManager::CompleteAdUnlock(const WorldDefinitionRuntime& world) {
    const std::string id = world.WorldId();
    // A failed save is only logged; the lock is released either way and the refreshed cards show
    // what is really unlocked.
    if (!WorldUnlockService::Unlock(id))
        Log::Warning("MainMenuManager: Failed to persist ad unlock for world '" + id + "'.");
    EndUnlock();
}

void MainMenuManager::CancelAdUnlock() { EndUnlock(); }

// ---- Reset ----

void MainMenuManager::RequestResetWorld(const WorldDefinitionRuntime* world) {
    // A reset while a switch runs could delete the files of the world being loaded.
    if (!world || isResettingWorld || isUnlockingWorld || IsWorldSwitchRunning()) return;
    // With a dialog the reset waits for the player's answer; without one it runs at once.
    if (WorldResetConfirmationPanel* dialog = worldResetConfirmationPanel.get())
        dialog->Show(world);
    else
        ResetWorldSaveFromMenu(world);
}

void MainMenuManager::ResetWorldSaveFromMenu(const WorldDefinitionRuntime* world) {
    // The same checks as in RequestResetWorld, repeated because an unlock or a world switch may
    // have begun while the dialog was open.
    if (!world || isResettingWorld || isUnlockingWorld || IsWorldSwitchRunning()) return;
    isResettingWorld = true;
    SetWorldCardsInteractable(false);
    const std::string id = world->WorldId();
    bool restartTutorialWorld = false;
    const WorldResetResult result = WorldResetService::ResetWorld(id);
    if (!result.success) {
        Log::Error("MainMenuManager: Failed to reset world '" + id + "'. " + result.message);
    } else {
        RefreshWorldCards();
        // Asked after the reset, so it sees the tutorial progress as the reset left it. Only the
        // default world restarts by itself.
        restartTutorialWorld = id == WorldSaveContext::DefaultWorldId && TutorialProgress::IsTutorialPending();
    }
    isResettingWorld = false;
    SetWorldCardsInteractable(true);
    // Waits until the reset flag is cleared and the cards are usable again, so the restart begins
    // from the menu's normal state.
    if (restartTutorialWorld) {
        // Without this TryAutoStartTutorialWorld would return at its first check, as the tutorial
        // world may already have been started once.
        didAutoStartTutorialWorld = false;
        TryAutoStartTutorialWorld();
    }
}

// ---- Back from the game ----

bool MainMenuManager::ShowMainMenuFromGame() {
    // The three refusals come before any change, so a false result means that the game, its popups
    // and the menu are as they were.
    if (IsWorldSwitchRunning()) {
        Log::Warning("MainMenuManager: Return to main menu ignored while a world switch is in progress.");
        return false;
    }
    GameManager* gm = GetService<GameManager>();
    if (gm && gm->isTutorial) {
        Log::Warning("MainMenuManager: Return to main menu ignored while tutorial is active.");
        return false;
    }
    if (BattleFlow* flow = BattleFlow::Current(); flow && flow->IsBattleFlowBusy()) {
        Log::Warning("MainMenuManager: Return to main menu ignored while battle flow is active.");
        return false;
    }
    WorldSwitchService* worlds = WorldSwitchService::Current();
    if (gm) {
        // Saved only when a world is loaded, and before the popups, markers and indicators are
        // cleared away.
        if (worlds && worlds->HasLoadedWorld()) gm->SaveActiveWorldState();
        gm->HideAllGamePopupsForMainMenu();
    }
    if (CampaignArmyVisualManager* markers = CampaignArmyVisualManager::Current()) markers->ClearAllMarkers();
    if (ThreatIndicatorPanel* indicators = ThreatIndicatorPanel::Current()) indicators->ClearAllIndicators();
    // Comes after the save, so the cards are redrawn from the state just written, and before the
    // canvas is shown.
    RefreshWorldCards();
    if (GameObject* canvas = mainMenuCanvas.get()) canvas->SetActive(true);
    if (PartyLabelService* labels = GetService<PartyLabelService>()) labels->SetLabelsVisible(false);
    SetWorldCardsInteractable(true);
    // Turned off as in Start: while the menu is open, taps must not reach the map behind it.
    WorldSwitchService::SafeTogglePlayerInput(false);
    return true;
}

}  // namespace vask
