// Start-up: the creation step's order, the loading routine's progress and its single GameLoaded,
// and the whole game's bootstrap run in process.
#include <gtest/gtest.h>

#include <functional>

#include "CoreTestSupport.h"
#include "core/GameInitiator.h"
#include "core/GameScenes.h"
#include "core/InputManager.h"
#include "core/LoadingScreenService.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "core/UpdateManagerSCRIPT.h"
#include "economy/AdManager.h"
#include "engine/input/InputActions.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Slider.h"
#include "core/WorldSwitchStatus.h"
#include "meta/MainMenuManager.h"

namespace vask::test {
namespace {

// Runs start-up in process and records what happens and when. Installing a RecordingRecord adds
// its name to the fixture's list and can run a check at that exact moment. BuildBootstrapScene
// finishes the creation step before it returns, while scenes load over later frames, so tests read
// the installs at once but need Frames to see progress, built scenes and GameLoaded. The last test
// boots the real game scenes instead.
struct RecordingRecord : IStartupRecord {
    // Points at a list owned by the fixture. InstallAsCurrent uses it without a null check, so it
    // must be set first, as Record() does.
    std::vector<std::string>* log = nullptr;
    std::string name;
    // Runs after the name is logged. It may be left empty.
    std::function<void()> check;
    void InstallAsCurrent() override {
        log->push_back(name);
        if (check) check();
    }
};

class StartupTest : public CoreTest {
protected:
    std::vector<std::string> installs;
    std::vector<std::string> scenesBuilt;

    std::shared_ptr<RecordingRecord> Record(const std::string& name) {
        auto r = std::make_shared<RecordingRecord>();
        r->log = &installs;
        r->name = name;
        return r;
    }
    // Fills the setup with three recording records and registers three test scenes that only note
    // their names. The builders capture the fixture, so they may run only while the test is alive.
    BootstrapSetup MakeSetup() {
        BootstrapSetup setup;
        setup.relationShipData = Record("palette");
        setup.battleNPCData = Record("soldier constants");
        setup.settlementsData = Record("settlements");
        setup.mainMenuScene = "Test.Menu";
        setup.gameScene = "Test.Game";
        setup.battleScene = "Test.Battle";
        for (const char* name : {"Test.Menu", "Test.Game", "Test.Battle"})
            SceneManager::Register(name, [this, name](Scene&) { scenesBuilt.push_back(name); });
        return setup;
    }
    // Reads the flag from the file and not from Prefs, to tell a saved value from one held in
    // memory. It gives -1 for a missing or malformed file or an absent key, so a stored 0 stays
    // distinct.
    static int StoredClearFlag() {
        auto text = Files::ReadText(Files::Join(Files::DataFolder(), Prefs::FileName));
        if (!text) return -1;
        Json j = Json::parse(*text, nullptr, false);
        return j.is_object() && j.contains("ClearDataInProgress") ? j["ClearDataInProgress"].get<int>() : -1;
    }
};

TEST_F(StartupTest, CreationStepRunsInItsOrderBeforeAnythingElse) {
    // The flag starts as 1 both in memory and on disk, so a 0 found later was written and saved by
    // the creation step.
    Prefs::SetInt("ClearDataInProgress", 1);
    Prefs::Save();
    BootstrapSetup setup = MakeSetup();
    bool servicesReady = false;
    // The palette is the first record installed, so this check sees start-up just before the other
    // records: all services must exist by then and the flag must still be 1. The cast is valid
    // because MakeSetup put a RecordingRecord there.
    static_cast<RecordingRecord*>(setup.relationShipData.get())->check = [&] {
        servicesReady = SingletonService::Current() && EventBusService::Current() && LoadingScreenService::Current() &&
                        UpdateManagerSCRIPT::Current() && InputManager::Current() &&
                        Prefs::GetInt("ClearDataInProgress") == 1;
    };
    GameInitiator* initiator = BuildBootstrapScene(setup);

    EXPECT_TRUE(initiator->creationStepCompleted());
    EXPECT_TRUE(servicesReady);
    EXPECT_EQ(installs, (std::vector<std::string>{"palette", "soldier constants", "settlements"}));
    // The default of -1 would reveal a key that had been deleted and not set to 0. The next line
    // checks the same on disk.
    EXPECT_EQ(Prefs::GetInt("ClearDataInProgress", -1), 0);
    EXPECT_EQ(StoredClearFlag(), 0);
    ASSERT_NE(InputManager::PlayerActions(), nullptr);
    EXPECT_TRUE(InputManager::PlayerActions()->enabled());
    EXPECT_TRUE(InputManager::UIActions()->enabled());
    EXPECT_TRUE(scenesBuilt.empty());  // scenes load from the routine, on later frames
}

TEST_F(StartupTest, LoadingRoutineReportsProgressAndRaisesGameLoadedOnce) {
    GameInitiator* initiator = BuildBootstrapScene(MakeSetup());
    LoadingScreenService* loading = initiator->_loadingScreenService.get();
    std::vector<std::pair<int, int64_t>> progress;  // value, frame
    loading->_progressBar->SetValueWithoutNotify(10);  // so the first 0 shows as a change
    // The frame number is kept with each value, so the checks can tell steps on separate frames
    // from steps within one.
    loading->_progressBar->onValueChanged.AddListener(
        [&](float v) { progress.push_back({static_cast<int>(v), Time::frameCount()}); });
    int loaded = 0;
    bool overlayHiddenAtLoad = false;
    size_t scenesAtLoad = 0;
    // Takes its readings inside the event. After the loop the overlay is hidden and the scenes are
    // built anyway, which would not show whether they came before GameLoaded.
    EventBusService::GameLoaded.Add(this, [&] {
        ++loaded;
        overlayHiddenAtLoad = !loading->_loadingScreenGO->activeSelf();
        scenesAtLoad = scenesBuilt.size();
    });

    bool overlayShown = false;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        // Sampled every frame, because the overlay is shown only for part of the 30 frames.
        overlayShown = overlayShown || loading->_loadingScreenGO->activeSelf();
    }

    EXPECT_TRUE(overlayShown);
    // Stops the test on a wrong count, since the checks below index all five entries.
    ASSERT_EQ(progress.size(), 5u);
    const int expected[] = {0, 25, 50, 75, 100};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(progress[i].first, expected[i]);
    // The values 0, 25, 50 and 75 each arrive on a later frame than the one before, so the loading
    // is spread out and the bar can be seen to move.
    EXPECT_LT(progress[0].second, progress[1].second);
    EXPECT_LT(progress[1].second, progress[2].second);
    EXPECT_LT(progress[2].second, progress[3].second);
    EXPECT_EQ(progress[3].second, progress[4].second);  // 75 is replaced at once
    EXPECT_EQ(scenesBuilt, (std::vector<std::string>{"Test.Menu", "Test.Game", "Test.Battle"}));
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(overlayHiddenAtLoad);
    EXPECT_EQ(scenesAtLoad, 3u);
}

TEST_F(StartupTest, MissingSettlementRegistryStopsTheCreationStepBeforeTheFlag) {
    Prefs::SetInt("ClearDataInProgress", 1);
    BootstrapSetup setup = MakeSetup();
    // The settlements record is installed last, so the first two still go in before the missing
    // one stops the step.
    setup.settlementsData = nullptr;
    LogCapture log;
    GameInitiator* initiator = BuildBootstrapScene(setup);
    EXPECT_FALSE(initiator->creationStepCompleted());
    // The exception ends up in the log and does not escape BuildBootstrapScene, so the test can go
    // on to inspect what was left.
    EXPECT_TRUE(log.Contains("asset", LogLevel::Exception));
    EXPECT_EQ(installs, (std::vector<std::string>{"palette", "soldier constants"}));
    // Clearing the flag comes after the installs, so a step that stops early leaves it at 1.
    EXPECT_EQ(Prefs::GetInt("ClearDataInProgress"), 1);
}

TEST_F(StartupTest, TheGameBootsWithEveryManagerRegistered) {
    RegisterGameScenes();
    // Loads the real bootstrap scene at once. The frames after it give the loading routine time to
    // bring in the other scenes and raise GameLoaded.
    SceneManager::LoadNow(BootstrapSceneName);
    Frames(10);

    auto* registry = SingletonService::Current();
    ASSERT_NE(registry, nullptr);
    EXPECT_NE(registry->Get<MainMenuManager>(), nullptr);
    EXPECT_NE(registry->Get<TimerManager>(), nullptr);
    EXPECT_NE(registry->Get<AdManager>(), nullptr);
    // The menu is dereferenced below, so a missing one has to stop the test here.
    ASSERT_NE(registry->Get<MainMenuManager>(), nullptr);
    // The menu heard GameLoaded: on a fresh install it started the tutorial world by itself.
    MainMenuManager* menu = registry->Get<MainMenuManager>();
    EXPECT_TRUE(menu->didAutoStartTutorialWorld);
    EXPECT_EQ(menu->WorldCards().size(), 2u);
    // Follows from the automatic start: a world is loaded, and the menu has made way for it.
    EXPECT_TRUE(WorldSwitchStatus::HasLoadedWorld());
    EXPECT_FALSE(menu->IsMainMenuVisible());
    EXPECT_NE(SettlementData::SettlementsData::Current(), nullptr);
    EXPECT_TRUE(Files::Exists(data.File("worlds/default/settlements.json")));
    EXPECT_EQ(StoredClearFlag(), 0);
    for (const char* scene : {MainMenuSceneName, GameSceneName, BattlefieldSceneName})
        EXPECT_NE(SceneManager::GetSceneByName(scene), nullptr) << scene;
}

}  // namespace
}  // namespace vask::test
