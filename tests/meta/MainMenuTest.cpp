// The main menu over the whole game: its cards, the gem and advertisement unlocks, the resets (the
// tutorial world restarted once, none while a switch runs), the return from the game with its
// refusals in order, the dialog and the counters; and the widgets' pure parts.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "GameTestSupport.h"
#include "battle/BattleFlow.h"
#include "core/EventBusService.h"
#include "core/TimerManager.h"
#include "core/WorldSwitchStatus.h"
#include "economy/AdManager.h"
#include "engine/platform/AdMediation.h"
#include "engine/platform/Log.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/StandInAdMediation.h"
#include "engine/scene/Engine.h"
#include "core/InputManager.h"
#include "engine/input/InputActions.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "meta/MainMenuManager.h"
#include "meta/MainMenuWidgets.h"
#include "meta/TutorialProgress.h"
#include "meta/WorldLocalSaveRegistry.h"
#include "meta/WorldSwitchService.h"
#include "meta/WorldUnlockService.h"

namespace vask::test {
namespace {

class MainMenuTest : public StartedGameTest {
protected:
    void SetUp() override {
        StartedGameTest::SetUp();
        menu = SingletonService::TryGet<MainMenuManager>();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->TryGetWorld("default", defaultWorld));
        // The leading space and the capital are deliberate: the lookup has to find the world
        // despite them.
        ASSERT_TRUE(menu->TryGetWorld(" Europe", europe));
        // Not removed by hand: the base TearDown clears the bus handlers while this fixture, which
        // the handler points to, still exists.
        EventBusService::OnPurchaseDenied.Add(this, [this](const std::string& id) { denied.push_back(id); });
    }

    // Finds a card by its object's name, which carries the world's id in lower case, and gives
    // null when there is none.
    WorldCard* Card(const std::string& id) const {
        for (WorldCard* card : menu->WorldCards())
            if (card->gameObject()->name == "WorldCard_" + id) return card;
        return nullptr;
    }
    // This and the two helpers below accept an empty reference: it counts as not shown, not
    // pressable and without text. An expectation of false therefore also holds for a button that
    // does not exist.
    static bool Shown(const Ref<Button>& b) { return b && b->gameObject()->activeSelf(); }
    static bool Pressable(const Ref<Button>& b) { return b && b->interactable(); }
    static std::string Text(const Ref<TextLabel>& t) { return t ? t->text() : ""; }
    // Fakes a save by writing an empty JSON object under each registered save file name, so a
    // world need not be played before its reset is tested.
    void WriteWorldFiles(const std::string& id) {
        for (const char* name : WorldLocalSaveRegistry::SaveFileNames) {
            Files::CreateFolder(data.File("worlds/" + id));
            Files::WriteText(data.File("worlds/" + id + "/" + name), "{}");
        }
    }
    // Adds one for each registered name that exists. After WriteWorldFiles the result is 10, the
    // full set; a smaller number means that something was deleted.
    int CountWorldFiles(const std::string& id) const {
        int n = 0;
        for (const char* name : WorldLocalSaveRegistry::SaveFileNames)
            n += Files::Exists(data.File("worlds/" + id + "/" + name));
        return n;
    }

    MainMenuManager* menu = nullptr;
    // Filled by SetUp. Tests that need a variant copy europe and alter the copy, so these two keep
    // the menu's own values.
    WorldDefinitionRuntime defaultWorld, europe;
    // Resource ids of the refused purchases, in the order they were raised.
    std::vector<std::string> denied;
};

// The automatic start has already run during SetUp's frames, so the test begins by looking at its
// result.
TEST_F(MainMenuTest, AFreshInstallShowsACardPerWorldAndStartsTheTutorialWorldOnce) {
    EXPECT_TRUE(menu->didAutoStartTutorialWorld);
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "default");
    EXPECT_TRUE(WorldSwitchStatus::HasLoadedWorld());
    EXPECT_FALSE(menu->IsMainMenuVisible());
    std::vector<std::string> names;
    for (WorldCard* card : menu->WorldCards()) names.push_back(card->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"WorldCard_default", "WorldCard_europe"}));

    WorldCard* locked = Card("europe");
    ASSERT_NE(locked, nullptr);
    // A locked card offers no Play and no reset, just its lock label and the two ways to unlock
    // it.
    EXPECT_FALSE(locked->playButton->activeSelf());
    EXPECT_FALSE(Shown(locked->resetSaveButton));
    EXPECT_TRUE(locked->lockedStateRoot->activeSelf());
    EXPECT_EQ(Text(locked->lockedLabelText), "Locked");
    EXPECT_TRUE(Shown(locked->gemUnlockButton));
    EXPECT_EQ(Text(locked->gemUnlockButtonText), "Unlock 250 GEM");
    EXPECT_TRUE(Shown(locked->adUnlockButton));
    EXPECT_EQ(Text(locked->adUnlockButtonText), "Watch Ad");
    EXPECT_EQ(locked->worldImage->color, WorldCard::LockedTint);
    EXPECT_NE(locked->worldImage->sprite(), nullptr);
    EXPECT_EQ(Text(locked->nameText), "Europe");

    // The loaded tutorial world has a save now; its card shows its coins and army.
    menu->RefreshWorldCards();
    WorldCard* played = Card("default");
    ASSERT_NE(played, nullptr);
    EXPECT_TRUE(played->savePreviewRoot->activeSelf());
    EXPECT_FALSE(played->newSaveLabelRoot->activeSelf());
    EXPECT_EQ(played->worldImage->color, Color::White());

    // Loading again (a second GameLoaded) starts nothing more.
    LogCapture log;
    // The capture was opened after the first load, so a load message found in it could only come
    // from a second one.
    EventBusService::GameLoaded.Raise();
    Frames(5);
    EXPECT_FALSE(log.Contains("World 'default' loaded."));
}

// A later launch on an empty data folder: the tutorial is done, so the game opens at the menu with
// no world loaded.
class MainMenuLaterLaunchTest : public MainMenuTest {
protected:
    // Runs before the bootstrap scene loads. Set any later, the value would come after the menu
    // had started the tutorial world.
    void BeforeGameStarts() override { Prefs::SetInt(TutorialProgress::PrefKey, 0); }
};

TEST_F(MainMenuLaterLaunchTest, NoWorldFileIsWrittenBeforeAWorldIsPlayed) {
    ASSERT_FALSE(menu->didAutoStartTutorialWorld);
    ASSERT_FALSE(WorldSwitchStatus::HasLoadedWorld());
    EXPECT_TRUE(menu->IsMainMenuVisible());
    // Start-up, the app going to the background and back, a balance change and a quit, all at the
    // menu: the profile saves, the worlds' folders get nothing.
    Engine::SendApplicationPause(true);
    Engine::SendApplicationPause(false);
    Engine::SendApplicationFocus(false);
    // A changed balance is one of the events that save, so it is made here while no world is
    // loaded.
    gm->SetResourceBalance("GEM", gm->GetResourceBalance("GEM", 0) + 5, false);
    Engine::SendApplicationQuit();
    // The profile's balances live outside the worlds' folders, which is why this file may appear
    // while the next two checks find nothing.
    EXPECT_TRUE(Files::Exists(data.File("currency_global_cache.json")));
    EXPECT_EQ(CountWorldFiles("default"), 0);
    // Not even an empty folder may be left behind, which a count of files alone would not notice.
    EXPECT_FALSE(Files::Exists(data.File("worlds/default")));
    menu->RefreshWorldCards();
    WorldCard* card = Card("default");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->newSaveLabelRoot->activeSelf());
    EXPECT_FALSE(card->savePreviewRoot->activeSelf());
    EXPECT_EQ(Text(card->newSaveLabelText), "New");
}

TEST_F(MainMenuLaterLaunchTest, TheFirstPlayOfAWorldSavesItAsAFreshStartAndItsCardShowsTheSave) {
    menu->StartWorld(&defaultWorld);
    Frames(5);
    ASSERT_TRUE(WorldSwitchStatus::HasLoadedWorld());
    // The files have to exist after the first load itself, before the return to the menu below
    // saves again.
    for (const char* name : {"currency_cache.json", "garrisons.json", "settlements.json"})
        EXPECT_TRUE(Files::Exists(data.File(std::string("worlds/default/") + name))) << name;
    EXPECT_EQ(gm->GetResourceBalance("COIN", 0), 200);
    ASSERT_TRUE(menu->ShowMainMenuFromGame());
    WorldCard* card = Card("default");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->savePreviewRoot->activeSelf());
    EXPECT_FALSE(card->newSaveLabelRoot->activeSelf());
    EXPECT_EQ(Text(card->coinPreviewText), "200");
}

TEST_F(MainMenuTest, PlayOnALockedWorldStartsNothing) {
    LogCapture log;
    menu->StartWorld(&europe);
    EXPECT_FALSE(WorldSwitchStatus::IsSwitching());
    EXPECT_TRUE(log.Contains("MainMenuManager: World 'europe' is locked.", LogLevel::Warning));
    // No world at all is refused in the same way, without a crash.
    menu->StartWorld(nullptr);
    EXPECT_FALSE(WorldSwitchStatus::IsSwitching());
}

TEST_F(MainMenuTest, AMenuThatIsGoneIsNoneToItsCardsAndTheSwitch) {
    Prefs::SetInt(TutorialProgress::PrefKey, 0);
    WorldCard* card = Card("default");
    ASSERT_NE(card, nullptr);
    Object::Destroy(menu->gameObject());
    // The frame lets the destruction take effect, so the registry lookup below no longer finds the
    // menu.
    Frames(1);
    EXPECT_EQ(SingletonService::TryGet<MainMenuManager>(), nullptr);
    // The cards outlive their menu here; Play on one, and a switch, ask the registry for the menu.
    LogCapture log;
    card->playButton->GetComponent<Button>()->onClick.Invoke();
    EXPECT_FALSE(WorldSwitchStatus::IsSwitching());
    // Europe has not been unlocked here and the service still starts it: the lock is checked by
    // the menu's StartWorld, not by the switch.
    ASSERT_TRUE(WorldSwitchService::EnsureExists()->TryStartWorld(&europe, nullptr));
    Frames(5);
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "europe");
    // The menu object is destroyed, so the fixture's pointer is cleared instead of being left
    // dangling.
    menu = nullptr;
}

TEST(MainMenuWorldsTest, ALaterDefinitionReplacesAnEarlierAndCardsSortByOrderThenOrdinalName) {
    auto definition = [](const char* id, const char* name, int order) {
        WorldDefinitionSO d;
        d.worldId = id;
        d.displayName = name;
        d.sortOrder = order;
        d.assetName = std::string("worlds/") + id;
        return d;
    };
    // "north" and "North " are the same id once trimmed and lower-cased, so b replaces a. The ".."
    // entry and the null are there to be dropped.
    WorldDefinitionSO a = definition("north", "beta", 1), b = definition("North ", "Alpha", 1),
                      c = definition("south", "alpha", 1), d = definition("east", "zed", 0),
                      dots = definition("..", "Dots", 0);
    auto worlds = MainMenuManager::CollectWorlds({&a, &b, &c, &d, &dots, nullptr});
    // Six entries go in and three worlds come out: north, south and east.
    ASSERT_EQ(worlds.size(), 3u);
    EXPECT_EQ(worlds.at("north").displayName, "Alpha");
    std::vector<std::string> order;
    // East comes first with order 0. The other two share order 1 and fall back to a comparison by
    // character code, where the capital A (65) stands before the small a (97).
    for (const WorldDefinitionRuntime* w : MainMenuManager::SortedForCards(worlds)) order.push_back(w->displayName);
    EXPECT_EQ(order, (std::vector<std::string>{"zed", "Alpha", "alpha"}));
}

// Each row starts from a locked Europe and a set balance, then checks the unlock in memory, the
// unlock file, the charge, the change notice and the busy flag together.
TEST_F(MainMenuTest, GemUnlocksChargeOnlyAfterTheUnlockIsSaved) {
    // The fields after failSave are the expected outcome; warning is null when the row expects no
    // message.
    struct Case {
        const char* name;
        int64_t balance;
        int cost;
        bool failSave;
        bool unlocked;
        int64_t balanceAfter;
        bool deniedShown;
        const char* warning;
    };
    // The cost may use up the balance to the last gem: 250 of 250 leaves 0, while 249 is refused
    // and reported as denied. In the last row the save fails, so the world is open in memory but
    // the 300 gems stay, no file is written and no notice goes out.
    const Case cases[] = {
        {"exactly the cost", 250, 250, false, true, 0, false, nullptr},
        {"short", 249, 250, false, false, 249, true, nullptr},
        {"free", 10, 0, false, true, 10, false, nullptr},
        {"a negative cost is free", 10, -5, false, true, 10, false, nullptr},
        {"the save failed", 300, 250, true, true, 300, false,
         "MainMenuManager: Failed to persist unlock for world 'europe'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unlocks exist both on disk and in the service's memory. Both are cleared, or the
        // unlock from the row before would still count and nothing would be charged.
        Files::Delete(data.File("world_unlocks.json"));
        WorldUnlockService::ResetForTests();
        denied.clear();
        menu->RefreshWorldCards();
        gm->SetResourceBalance("GEM", c.balance, false);
        // With this flag set the unlock cannot be written, which is how the test brings about a
        // failed save.
        Prefs::SetInt("ClearDataInProgress", c.failSave ? 1 : 0);
        // A copy with the same id but the row's price, so the unlock still counts for Europe.
        WorldDefinitionRuntime world = europe;
        world.gemUnlockCost = c.cost;
        int notices = 0;
        WorldUnlockService::UnlocksChanged.Add(this, [&notices] { ++notices; });
        LogCapture log;
        menu->RequestGemUnlock(&world);
        // The handler refers to a counter local to this round, so it is taken off before the round
        // ends.
        WorldUnlockService::UnlocksChanged.Remove(this);
        // Cleared at once, so that the saves of the following rows work again.
        Prefs::SetInt("ClearDataInProgress", 0);

        EXPECT_EQ(WorldUnlockService::IsUnlocked(&world), c.unlocked);
        EXPECT_EQ(gm->GetResourceBalance("GEM", -1), c.balanceAfter);
        EXPECT_EQ(denied, c.deniedShown ? std::vector<std::string>{"GEM"} : std::vector<std::string>{});
        EXPECT_EQ(Files::Exists(data.File("world_unlocks.json")), c.unlocked && !c.failSave);
        EXPECT_EQ(notices, c.unlocked && !c.failSave ? 1 : 0);
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning));
        }
        // The flag has to be released on the refused and failed paths too, or the cards would stay
        // unpressable.
        EXPECT_FALSE(menu->isUnlockingWorld);
        EXPECT_TRUE(menu->worldCardsInteractable());
        // The card follows at once: Play for an unlocked world.
        WorldCard* card = Card("europe");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->playButton->activeSelf(), c.unlocked);
    }
    // An unlocked world is not charged again.
    gm->SetResourceBalance("GEM", 500, false);
    // Europe is still open in memory from the last row. A second charge at its price of 250 would
    // leave 250 instead of 500.
    menu->RequestGemUnlock(&europe);
    EXPECT_EQ(gm->GetResourceBalance("GEM", -1), 500);
}

TEST_F(MainMenuTest, ResettingTheTutorialWorldStartsItAgainOnce) {
    // The restart depends on the tutorial still being pending; other tests mark it as done to keep
    // the world from starting again.
    ASSERT_TRUE(TutorialProgress::IsTutorialPending());
    ASSERT_GT(CountWorldFiles("default"), 0);
    LogCapture log;
    menu->ResetWorldSaveFromMenu(&defaultWorld);
    EXPECT_TRUE(WorldSwitchStatus::IsSwitching());  // started inside the reset
    EXPECT_TRUE(menu->didAutoStartTutorialWorld);
    // The reset itself is over when the call returns, although the switch it started is still
    // running.
    EXPECT_FALSE(menu->isResettingWorld);
    Frames(5);
    EXPECT_TRUE(WorldSwitchStatus::HasLoadedWorld());
    int loads = 0;
    // Adds one for each matching line, so a world loaded twice would show as 2 where a plain
    // search would still pass.
    for (const LogLine& line : log.Lines()) loads += line.text.find("World 'default' loaded.") != std::string::npos;
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(log.Contains("Reset world data for 'worlds/default'.", LogLevel::Info));
}

TEST_F(MainMenuTest, ResettingTheLoadedWorldClearsItAndAnotherWorldKeepsIt) {
    Prefs::SetInt(TutorialProgress::PrefKey, 0);
    // StartWorld refuses a locked world, so Europe is unlocked first.
    WorldUnlockService::Unlock("europe");
    menu->StartWorld(&europe);
    Frames(5);
    ASSERT_EQ(WorldSaveContext::ActiveWorldId(), "europe");
    ASSERT_TRUE(menu->ShowMainMenuFromGame());
    ASSERT_GT(CountWorldFiles("europe"), 0);
    // Another world: its files go, the loaded world stays.
    menu->ResetWorldSaveFromMenu(&defaultWorld);
    Frames(5);  // the tutorial world starts again: "default" was reset
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "default");
    // Resetting the tutorial world started the tutorial again, so it is marked as done once more
    // before going on with Europe.
    Prefs::SetInt(TutorialProgress::PrefKey, 0);
    menu->StartWorld(&europe);
    Frames(5);
    ASSERT_TRUE(menu->ShowMainMenuFromGame());
    // A world made of nothing but files and a copied definition. Resetting it cannot restart the
    // tutorial world, so this shows on its own that the loaded world stays.
    WriteWorldFiles("north");
    WorldDefinitionRuntime north = europe;
    north.worldId = "north";
    menu->ResetWorldSaveFromMenu(&north);
    EXPECT_EQ(CountWorldFiles("north"), 0);
    EXPECT_TRUE(WorldSwitchStatus::HasLoadedWorld());
    EXPECT_GT(CountWorldFiles("europe"), 0);

    // The loaded world: cleared, no longer loaded, and no switch starts.
    menu->ResetWorldSaveFromMenu(&europe);
    EXPECT_FALSE(WorldSwitchStatus::HasLoadedWorld());
    // Europe is not the tutorial world, so nothing takes its place after the reset.
    EXPECT_FALSE(WorldSwitchStatus::IsSwitching());
    EXPECT_EQ(CountWorldFiles("europe"), 0);
    EXPECT_TRUE(Card("europe")->newSaveLabelRoot->activeSelf());
    EXPECT_EQ(Text(Card("europe")->newSaveLabelText), "New");
    EXPECT_TRUE(menu->IsMainMenuVisible());
    // Nothing of the cleared world is written back when the app goes to the background.
    Engine::SendApplicationPause(true);
    // Going to the background is a moment when the game saves, so files of the cleared world would
    // come back here if it still counted as loaded.
    Engine::SendApplicationPause(false);
    Frames(2);
    EXPECT_EQ(CountWorldFiles("europe"), 0);
    // Nor when a balance changes at the menu (gems won from an advertisement): only the profile's
    // balances save.
    const int64_t gems = gm->GetResourceBalance("GEM", 0);
    gm->SetResourceBalance("GEM", gems + 5, false);
    EXPECT_EQ(CountWorldFiles("europe"), 0);
    // A missing file reads as an empty text, so the search then fails as an ordinary expectation.
    EXPECT_NE(Files::ReadText(data.File("currency_global_cache.json")).value_or("").find(std::to_string(gems + 5)),
              std::string::npos);
    // Played again, it starts afresh and saves as before.
    menu->StartWorld(&europe);
    Frames(5);
    ASSERT_TRUE(WorldSwitchStatus::HasLoadedWorld());
    EXPECT_TRUE(Files::Exists(data.File("worlds/europe/currency_cache.json")));
    // The reset took the old coins away; a fresh start has to hand out new ones.
    EXPECT_GT(gm->GetResourceBalance("COIN", 0), 0);
}

TEST_F(MainMenuTest, NoResetStartsWhileASwitchRuns) {
    Prefs::SetInt(TutorialProgress::PrefKey, 0);
    WriteWorldFiles("europe");
    WorldUnlockService::Unlock("europe");
    ASSERT_TRUE(menu->ShowMainMenuFromGame());
    // No frame runs from here until the file count below, so the switch is still in progress for
    // each of the three calls.
    menu->StartWorld(&defaultWorld);
    ASSERT_TRUE(WorldSwitchStatus::IsSwitching());
    // The dialog hides and makes the cards pressable while the switch still runs; a reset then
    // must not delete any world's files.
    menu->RequestResetWorld(&europe);
    EXPECT_FALSE(menu->worldResetConfirmationPanel->IsShown());
    menu->ResetWorldSaveFromMenu(&europe);
    // The world being loaded is tried as well as an uninvolved one; deleting its files now would
    // pull them away from under the switch.
    menu->ResetWorldSaveFromMenu(&defaultWorld);
    // The full set that WriteWorldFiles wrote, so not one file was lost.
    EXPECT_EQ(CountWorldFiles("europe"), 10);
    Frames(5);
    EXPECT_TRUE(WorldSwitchStatus::HasLoadedWorld());
    EXPECT_EQ(WorldSaveContext::ActiveWorldId(), "default");
}

TEST_F(MainMenuTest, TheDeleteSaveDialogAsksFirstAndConfirmResets) {
    Prefs::SetInt(TutorialProgress::PrefKey, 0);
    // Europe is neither unlocked nor loaded here; a reset needs neither, and the loaded world
    // stays out of the test.
    WriteWorldFiles("europe");
    ASSERT_TRUE(menu->ShowMainMenuFromGame());
    WorldResetConfirmationPanel* dialog = menu->worldResetConfirmationPanel.get();
    ASSERT_NE(dialog, nullptr);
    ASSERT_FALSE(dialog->IsShown());
    menu->RequestResetWorld(&europe);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(menu->worldCardsInteractable());
    // An open dialog blocks the other worlds' cards too, not just the one it asks about.
    EXPECT_FALSE(Pressable(Card("default")->resetSaveButton));
    EXPECT_EQ(Text(dialog->titleText), "Delete save?");
    EXPECT_EQ(Text(dialog->messageText), "Delete save data for Europe?");
    EXPECT_EQ(Text(dialog->confirmButtonText), "Delete Save");
    EXPECT_EQ(Text(dialog->cancelButtonText), "Cancel");
    // Cancelling closes the dialog and gives the cards back without touching a file.
    dialog->Cancel();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(menu->worldCardsInteractable());
    EXPECT_EQ(CountWorldFiles("europe"), 10);

    menu->RequestResetWorld(&europe);
    // The reset happens inside this call, so the files are gone without a frame being run.
    dialog->Confirm();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(CountWorldFiles("europe"), 0);
    EXPECT_TRUE(Pressable(Card("default")->resetSaveButton));
}

TEST_F(MainMenuTest, TheReturnToTheMenuIsRefusedInOrder) {
    Prefs::SetInt(TutorialProgress::PrefKey, 0);
    BattleFlow* flow = BattleFlow::Current();
    ASSERT_NE(flow, nullptr);
    struct Case {
        const char* name;
        bool switching, tutorial, battle;
        const char* warning;
    };
    // Each row keeps the later reasons switched on, so the warning shows which check came first.
    // In the first row all three apply and the switch has to be the one reported.
    const Case cases[] = {
        {"a switch runs", true, true, true, "Return to main menu ignored while a world switch is in progress."},
        {"the tutorial runs", false, true, true, "Return to main menu ignored while tutorial is active."},
        {"a battle runs", false, false, true, "Return to main menu ignored while battle flow is active."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.switching) menu->StartWorld(&defaultWorld);
        // Also confirms for the later rows that the switch from the first one has ended.
        ASSERT_EQ(WorldSwitchStatus::IsSwitching(), c.switching);
        gm->isTutorial = c.tutorial;
        flow->_battlePanelOpen = c.battle;
        LogCapture log;
        EXPECT_FALSE(menu->ShowMainMenuFromGame());
        EXPECT_TRUE(log.Contains(std::string("MainMenuManager: ") + c.warning, LogLevel::Warning));
        EXPECT_FALSE(menu->IsMainMenuVisible());
        // The flags were set by hand and are put back by hand. The frames after them let the first
        // row's switch finish before the next row begins.
        gm->isTutorial = false;
        flow->_battlePanelOpen = false;
        Frames(5);
    }
    // Allowed: the loaded world is saved and stays behind the visible menu, with input off.
    Files::Delete(data.File("worlds/default/player_map_position.json"));
    EXPECT_TRUE(menu->ShowMainMenuFromGame());
    EXPECT_TRUE(menu->IsMainMenuVisible());
    // The file was deleted just before the return, so its presence now shows that the return
    // itself saved the world.
    EXPECT_TRUE(Files::Exists(data.File("worlds/default/player_map_position.json")));
    EXPECT_TRUE(WorldSwitchStatus::HasLoadedWorld());
    InputActionMap* player = InputManager::PlayerActions();
    EXPECT_FALSE(player && player->enabled());
    EXPECT_TRUE(menu->worldCardsInteractable());
    // Play on its card loads it again behind the loading screen and hides the menu.
    menu->StartWorld(&defaultWorld);
    Frames(5);
    EXPECT_FALSE(menu->IsMainMenuVisible());
    // The same action map, switched off behind the menu, has to be on again once the world plays.
    EXPECT_TRUE(player && player->enabled());
}

TEST_F(MainMenuTest, TheCountersShowGemsAndEnergyWithItsRefillCountdown) {
    ASSERT_TRUE(menu->ShowMainMenuFromGame());  // the counters live on the menu
    MainMenuResourceCounter *gems = nullptr, *energy = nullptr;
    for (MainMenuResourceCounter* c : Engine::FindObjectsOfType<MainMenuResourceCounter>(true))
        (c->IsEnergy() ? energy : gems) = c;
    // The loop sorts the counters into these two pointers by kind, so this fails if either kind is
    // missing.
    ASSERT_TRUE(gems && energy);
    // Gems have no countdown, so that counter does not ask for the update each second.
    EXPECT_FALSE(gems->registeredForPerSecond());
    EXPECT_TRUE(energy->registeredForPerSecond());
    gm->SetResourceBalance("GEM", 12'340, false);
    // No frame runs after the change, so the counter has to follow the balance at once.
    EXPECT_EQ(Text(gems->amountText), "12.3K");
    const int cap = gm->MaxEnergyForPassiveRegenCap();
    TimerManager* timers = SingletonService::TryGet<TimerManager>();
    ASSERT_NE(timers, nullptr);
    using namespace std::chrono;
    // More than an hour on purpose, to show below that the hour is left out of the text.
    const TimeSpan left = duration_cast<TimeSpan>(hours(1) + minutes(5) + seconds(3));
    gm->SetResourceBalance("ENERGY", cap, false);
    timers->StartTimer(MainMenuResourceCounter::EnergyRegenTimerId, left);
    // Called directly, so the test does not have to wait for a second to pass.
    energy->ManagedPerSecondUpdate();
    EXPECT_EQ(Text(energy->amountText), std::to_string(cap) + "/" + std::to_string(cap));
    EXPECT_EQ(Text(energy->detailText), "");  // at the cap: no countdown, though a timer runs
    gm->SetResourceBalance("ENERGY", cap - 2, false);
    EXPECT_EQ(Text(energy->amountText), std::to_string(cap - 2) + "/" + std::to_string(cap));
    // Started again with the full time, so the countdown below does not depend on what the balance
    // changes did to the earlier timer.
    timers->StartTimer(MainMenuResourceCounter::EnergyRegenTimerId, left);
    energy->ManagedPerSecondUpdate();
    // One hour, five minutes and three seconds are left, and the label shows just the last two
    // parts.
    EXPECT_EQ(Text(energy->detailText), "05:03");
}

// With a rewarded advertisement that the stand-in pays, closes early or cannot show.
class MainMenuAdUnlockTest : public MainMenuTest {
protected:
    void SetUp() override {
        MainThread::BindToCurrentThread();
        ads = std::make_unique<StandInAdMediation>(Mode(), false);
        IAdMediation::Install(ads.get());
        MainMenuTest::SetUp();
    }
    void TearDown() override {
        MainMenuTest::TearDown();
        IAdMediation::Install(nullptr);
        ads.reset();
        MainThread::Clear();
    }
    // SetUp asks for this through a virtual call, so a derived fixture changes the outcome by
    // overriding this alone.
    virtual AdStandInMode Mode() const { return AdStandInMode::Reward; }
    // Waits up to 600 frames and then asks again, so the result is false if the advertisement did
    // not become ready.
    bool WaitUntilAdReady() {
        for (int i = 0; i < 600 && !WorldCard::IsRewardedAdReady(); ++i) Frames(1);
        Frames(1);  // the service's "loaded" reaches the main thread a frame after the unit is ready
        return WorldCard::IsRewardedAdReady();
    }
    std::unique_ptr<StandInAdMediation> ads;
};

class MainMenuAdClosedTest : public MainMenuAdUnlockTest {
protected:
    AdStandInMode Mode() const override { return AdStandInMode::Close; }
};

TEST_F(MainMenuAdUnlockTest, AWatchedAdvertisementUnlocksAndTheCardsWaitForIt) {
    ASSERT_TRUE(menu->ShowMainMenuFromGame());
    ASSERT_TRUE(WaitUntilAdReady());
    WorldCard* card = Card("europe");
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(Pressable(card->adUnlockButton));
    menu->RequestAdUnlock(&europe);
    // The advertisement plays over several frames, so the menu stays busy after the request has
    // returned.
    EXPECT_TRUE(menu->isUnlockingWorld);
    EXPECT_FALSE(Pressable(card->adUnlockButton));
    // Busy covers the other worlds' cards as well, or another world could be started in the middle
    // of the advertisement.
    EXPECT_FALSE(Pressable(Card("default")->playButton->GetComponent<Button>()));
    // Play does nothing while the advertisement runs.
    menu->StartWorld(&defaultWorld);
    EXPECT_FALSE(WorldSwitchStatus::IsSwitching());
    // The limit turns an advertisement that does not end into a failed check on the next line
    // instead of an endless loop.
    for (int i = 0; i < 600 && menu->isUnlockingWorld; ++i) Frames(1);
    EXPECT_FALSE(menu->isUnlockingWorld);
    EXPECT_TRUE(WorldUnlockService::IsUnlocked(&europe));
    EXPECT_TRUE(menu->worldCardsInteractable());
    // The same card object changes its look, so the pointer taken before the advertisement is
    // still good.
    EXPECT_TRUE(card->playButton->activeSelf());
    EXPECT_FALSE(Shown(card->adUnlockButton));
}

TEST_F(MainMenuAdUnlockTest, AnAdvertisementClosedEarlyOrNotShownUnlocksNothing) {
    ASSERT_TRUE(WaitUntilAdReady());
    // Not shown: the app is in the background when the button is pressed.
    Engine::SendApplicationPause(true);
    menu->RequestAdUnlock(&europe);
    Engine::SendApplicationPause(false);
    // No frame has run since the request, so the busy flag was released inside it.
    EXPECT_FALSE(menu->isUnlockingWorld);
    EXPECT_TRUE(menu->worldCardsInteractable());
    EXPECT_FALSE(WorldUnlockService::IsUnlocked(&europe));
    // A world without the advertisement unlock is not offered one.
    WorldDefinitionRuntime noAds = europe;
    // Changed on a copy; the menu has to go by the definition it is handed.
    noAds.rewardedAdUnlockEnabled = false;
    menu->RequestAdUnlock(&noAds);
    EXPECT_FALSE(menu->isUnlockingWorld);
}

TEST_F(MainMenuAdClosedTest, ClosingTheAdvertisementEarlyUnlocksNothing) {
    ASSERT_TRUE(WaitUntilAdReady());
    menu->RequestAdUnlock(&europe);
    // The start looks the same as for a rewarded advertisement; just the way it ends decides about
    // the unlock.
    EXPECT_TRUE(menu->isUnlockingWorld);
    for (int i = 0; i < 600 && menu->isUnlockingWorld; ++i) Frames(1);
    EXPECT_FALSE(menu->isUnlockingWorld);
    EXPECT_TRUE(menu->worldCardsInteractable());
    EXPECT_FALSE(WorldUnlockService::IsUnlocked(&europe));
    EXPECT_FALSE(Files::Exists(data.File("world_unlocks.json")));
}

TEST(MainMenuWidgetsTest, AmountsShowThousandsAndMillionsWithOneDecimal) {
    // Up to 9,999 the number is written out. 10,250 is 10.25 thousand and rounds up to 10.3K, and
    // a zero decimal is dropped, as in 10K. The unit is picked before the rounding, so 999,999
    // becomes 1000K and not 1M. Negative amounts are not shortened.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {9'999, "9999"},     {10'000, "10K"},       {10'250, "10.3K"},  {12'340, "12.3K"},
        {999'999, "1000K"}, {1'000'000, "1M"},  {2'500'000, "2.5M"},   {-12'345, "-12345"},
    };
    for (auto [amount, text] : cases) EXPECT_EQ(FormatAmount(amount), text) << amount;
}

TEST(MainMenuWidgetsTest, TheEnergyCountdownShowsMinutesAndSecondsOnly) {
    // 3,903 seconds in total; the full hour is dropped and 303 seconds remain, which is 05:03.
    EXPECT_EQ(MainMenuResourceCounter::FormatCountdown(3600 + 5 * 60 + 3), "05:03");
    EXPECT_EQ(MainMenuResourceCounter::FormatCountdown(29 * 60 + 59), "29:59");
    // Nothing left to wait for gives an empty text, not 00:00, and a negative rest is treated
    // alike.
    EXPECT_EQ(MainMenuResourceCounter::FormatCountdown(0), "");
    EXPECT_EQ(MainMenuResourceCounter::FormatCountdown(-4), "");
}

TEST(MainMenuWidgetsTest, ACardsStateFollowsTheUnlockTheSaveAndTheBusyFlag) {
    WorldDefinitionRuntime locked;
    locked.gemUnlockCost = 250;
    locked.rewardedAdUnlockEnabled = true;
    WorldDefinitionRuntime bare;  // no unlock offered
    // base tells whether the cards may be pressed at all, and adReady whether an advertisement
    // could be shown now.
    struct Case {
        const char* name;
        const WorldDefinitionRuntime* world;
        bool unlocked, hasSave, base, adReady;
        WorldCardState expected;
    };
    // Builds an expected state from the flags that should be on, so a row names those and leaves
    // the others off.
    auto state = [](std::initializer_list<bool WorldCardState::*> on) {
        WorldCardState s;
        for (auto m : on) s.*m = true;
        return s;
    };
    using S = WorldCardState;
    // Being busy takes away the pressing but hides nothing. Reset is shown for an unlocked world
    // even without a save. A locked world with a save shows no preview of it. The gem button is
    // pressable whatever the balance, since the function is not given one; a short balance is
    // dealt with when the button is used.
    const Case cases[] = {
        {"unlocked with a save", &locked, true, true, true, false,
         state({&S::showPlay, &S::showResetSave, &S::showSavePreview, &S::playInteractable, &S::resetSaveInteractable})},
        {"unlocked and new", &locked, true, false, true, true,
         state({&S::showPlay, &S::showResetSave, &S::showNewLabel, &S::playInteractable, &S::resetSaveInteractable})},
        {"unlocked while busy", &locked, true, false, false, true, state({&S::showPlay, &S::showResetSave, &S::showNewLabel})},
        {"locked, advertisement ready", &locked, false, true, true, true,
         state({&S::showLockedState, &S::greyedPicture, &S::showGemUnlock, &S::showAdUnlock, &S::gemUnlockInteractable,
                &S::adUnlockInteractable})},
        {"locked, no advertisement yet", &locked, false, false, true, false,
         state({&S::showLockedState, &S::greyedPicture, &S::showGemUnlock, &S::showAdUnlock, &S::gemUnlockInteractable})},
        {"locked while busy", &locked, false, false, false, true,
         state({&S::showLockedState, &S::greyedPicture, &S::showGemUnlock, &S::showAdUnlock})},
        {"locked with no unlock offered", &bare, false, false, true, true, state({&S::showLockedState, &S::greyedPicture})},
        {"no world", nullptr, true, true, true, true, state({})},
    };
    // Turns a state into a list that can be compared and printed. A flag added to WorldCardState
    // has to be added here too, or the test will not compare it.
    auto fields = [](const WorldCardState& s) {
        return std::vector<bool>{s.showPlay, s.showResetSave, s.showLockedState, s.showSavePreview, s.showNewLabel,
                                 s.showGemUnlock, s.showAdUnlock, s.playInteractable, s.resetSaveInteractable,
                                 s.gemUnlockInteractable, s.adUnlockInteractable, s.greyedPicture};
    };
    // The last row passes no world with the other inputs on, and the state must still come out
    // with nothing shown or pressable.
    for (const Case& c : cases)
        EXPECT_EQ(fields(ComputeWorldCardState(c.world, c.unlocked, c.hasSave, c.base, c.adReady)), fields(c.expected))
            << c.name;
}

}  // namespace
}  // namespace vask::test
