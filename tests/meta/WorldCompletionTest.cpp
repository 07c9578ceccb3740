// World completion: the required count, the record of the active world (one event, one save, the
// popup once), the gates of the popup, its acknowledgement, and its texts with and without tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "campaign/ConquestService.h"
#include "core/ui/PopupImage.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "meta/GameTestSupport.h"
#include "meta/WorldCompletionService.h"
#include "meta/WorldSwitchService.h"

namespace vask::test {
namespace {

using Relationships::OwnerType;

// Above five settlements the required count is the total minus five, so 12 needs 7 and 50 needs
// 45. From one to five it is the total itself, and zero or a negative total gives 0. The step lies
// at six, which needs 1 where five needs 5.
TEST(WorldCompletionRequiredCount, AllButFiveAboveFiveElseAll) {
    const std::pair<int, int> cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 1}, {12, 7}, {50, 45}};
    for (auto [total, required] : cases)
        EXPECT_EQ(WorldCompletionService::CalculateRequiredOwned(total), required) << total;
}

constexpr const char* RecordFile = "worlds/default/world_completion.json";
// Compared with the file as exact text, so key order and the absence of spaces are part of what
// the tests fix. The 45 is the required count for 50 settlements.
constexpr const char* PendingRecord =
    R"({"completed":true,"completionShown":false,"completedAtDay":0,"ownedAtCompletion":45,"requiredOwned":45,"totalSettlements":50})";

// The started game; each case starts it itself, with `conquered` from a settlements file that
// gives the player 45 of the default world's 50 settlements.
class WorldCompletionGameTest : public StartedGameTest {
protected:
    // Left empty so that the framework starts no game before the case has chosen its settlements
    // file. StartGame runs the base SetUp instead, so a case must call it before it uses `map`,
    // `service` or `panel`.
    void SetUp() override {}
    void StartGame(bool conquered) {
        if (conquered) {
            // The file has to lie in the data folder before the base SetUp below, because the game
            // takes its settlements from there while it starts.
            std::filesystem::create_directories(data.File("worlds/default"));
            std::filesystem::copy_file(
                std::string(VASK_SOURCE_DATA_DIR) + "/../tests/meta/data/default_settlements_45_of_50.json",
                data.File("worlds/default/settlements.json"));
        }
        StartedGameTest::SetUp();
        service = WorldCompletionService::Current();
        ASSERT_NE(service, nullptr);
        panel = service->completionPanel.get();
        ASSERT_NE(panel, nullptr);
        // Subscribed after the start, so an event raised by the start itself is not collected;
        // completedEvents holds what happens from here on.
        EventBusService::OnWorldCompleted.Add(this, &WorldCompletionGameTest::HandleWorldCompleted);
    }
    void HandleWorldCompleted(const std::string& worldId) { completedEvents.push_back(worldId); }

    bool PopupShown() const { return panel->popupImage->IsShown(); }
    std::string RecordText() const { return Files::ReadText(data.File(RecordFile)).value_or(""); }

    // Gives the player settlements, in the map's order, until they own `count`.
    void ConquerUntil(int count) {
        // Each call walks the map from its beginning and skips what the player already owns, so a
        // settlement lost earlier is won back at its place in the order. If the map runs out
        // first, the walk ends without a failure.
        SettlementsData* registry = SettlementsData::Current();
        for (const auto& ref : map->RegisteredSettlements()) {
            // Counted again before each change, so the loop stops exactly at `count`: from 44,
            // ConquerUntil(45) changes one owner. A count already reached changes nothing.
            if (registry->CountSettlementsOwnedBy(OwnerType::Player) >= count) return;
            const std::string id = ref->SettlementId();
            if (registry->Get(id)->ownerType == OwnerType::Player) continue;
            ASSERT_TRUE(ConquestService::ChangeSettlementOwner(id, OwnerType::Player, ConquestReason::PlayerBattle,
                                                               OwnerType::Player));
        }
    }
    void Lose(const std::string& id) {
        ASSERT_TRUE(ConquestService::ChangeSettlementOwner(id, OwnerType::Leftens, ConquestReason::AiInstantConquest,
                                                           OwnerType::Leftens));
    }

    WorldCompletionService* service = nullptr;
    WorldCompletionPanel* panel = nullptr;
    std::vector<std::string> completedEvents;
};

TEST_F(WorldCompletionGameTest, AStartIntoAConqueredWorldRecordsItAndShowsThePopupAfterTheSwitch) {
    StartGame(true);
    EXPECT_EQ(RecordText(), PendingRecord);
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(panel->messageText->text(), "You captured 45/50 settlements in The Five Realms.");
    EXPECT_EQ(panel->titleText->text(), "World conquered!");
    // Started again, the world is already recorded: no second event, the same file, the popup again.
    WorldDefinitionRuntime home = WorldDefinitionSO::Load("worlds/default")->ToRuntime();
    ASSERT_TRUE(WorldSwitchService::Current()->TryStartWorld(&home, nullptr));
    EXPECT_TRUE(WorldSwitchService::Current()->IsSwitching());
    Frames(3);
    EXPECT_TRUE(completedEvents.empty());
    EXPECT_EQ(RecordText(), PendingRecord);
    // The record still says completionShown false, because Continue was not called, so finishing
    // the switch brings the popup up again.
    EXPECT_TRUE(PopupShown());
}

TEST_F(WorldCompletionGameTest, TheConquestRaisesOneEventAndOneSaveAndLaterGainsWaitForTheAcknowledgement) {
    StartGame(false);
    ConquerUntil(44);
    EXPECT_TRUE(completedEvents.empty());
    EXPECT_FALSE(Files::Exists(data.File(RecordFile)));
    EXPECT_FALSE(PopupShown());
    ConquerUntil(45);
    EXPECT_EQ(completedEvents, std::vector<std::string>{"default"});
    EXPECT_EQ(RecordText(), PendingRecord);
    EXPECT_TRUE(PopupShown());
    // Two more gains while the popup is still up. The file keeps its 45 until Continue writes 47.
    ConquerUntil(47);
    EXPECT_EQ(completedEvents.size(), 1u);
    EXPECT_EQ(RecordText(), PendingRecord);  // the higher count is held in memory...
    panel->Continue();
    auto record = ReadJson(RecordFile);  // ...and saved with the acknowledgement
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["ownedAtCompletion"], 47);
    EXPECT_EQ((*record)["completionShown"], true);
    EXPECT_EQ((*record)["completedAtDay"], 0);
    Frames(30);
    EXPECT_FALSE(PopupShown());

    // Lost and won back: no second popup, no second event.
    const std::string first = map->RegisteredSettlements()[0]->SettlementId();
    // The player drops to 46 and returns to 47. `first` is the first settlement the walk reaches,
    // so ConquerUntil wins back this very one.
    Lose(first);
    ConquerUntil(47);
    // Asks for the popup directly: with completionShown saved as true, even this request must not
    // open it.
    WorldCompletionService::TryShowPendingCompletion();
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(completedEvents.size(), 1u);
}

TEST_F(WorldCompletionGameTest, ThePopupWaitsForTheResultPanelAndAPanelToShowOn) {
    StartGame(false);
    bool resultOpen = true;
    // Captures the local by reference, so clearing resultOpen below opens this gate without
    // setting the hook again.
    CampaignLinks::Current().isBattleResultPanelOpen = [&] { return resultOpen; };
    ConquerUntil(45);
    EXPECT_EQ(RecordText(), PendingRecord);  // recorded and saved at once
    EXPECT_FALSE(PopupShown());
    resultOpen = false;

    // Remembers the panel while the service has none, so the same one, which `panel` also points
    // at, can be assigned again.
    Ref<WorldCompletionPanel> assigned = service->completionPanel;
    service->completionPanel = nullptr;
    LogCapture log;
    WorldCompletionService::TryShowPendingCompletion();
    WorldCompletionService::TryShowPendingCompletion();
    int warnings = 0;
    for (const LogLine& line : log.Lines())
        warnings += line.text == "[WorldCompletionService] Completion reached, but completion panel is not assigned.";
    EXPECT_EQ(warnings, 2);
    service->completionPanel = assigned;
    // The two attempts without a panel left the record pending, so this third one still shows the
    // popup.
    WorldCompletionService::TryShowPendingCompletion();
    EXPECT_TRUE(PopupShown());
}

TEST_F(WorldCompletionGameTest, ThePopupWaitsWhileASwitchRuns) {
    StartGame(false);
    WorldDefinitionRuntime europe = WorldDefinitionSO::Load("worlds/europe")->ToRuntime();
    ConquerUntil(44);
    // No frames are run after this call, so the switch stays unfinished for the rest of the case
    // and the step from 44 to 45 still belongs to the default world.
    ASSERT_TRUE(WorldSwitchService::Current()->TryStartWorld(&europe, nullptr));
    // The default world is conquered while the switch is under way: recorded, not shown.
    ConquerUntil(45);
    EXPECT_EQ(RecordText(), PendingRecord);
    EXPECT_FALSE(PopupShown());
}

TEST_F(WorldCompletionGameTest, TheRecordFollowsTheActiveWorld) {
    StartGame(true);
    EXPECT_TRUE(service->ActiveWorldRecord().completed);
    WorldDefinitionRuntime europe = WorldDefinitionSO::Load("worlds/europe")->ToRuntime();
    ASSERT_TRUE(WorldSwitchService::Current()->TryStartWorld(&europe, nullptr));
    Frames(3);
    ASSERT_EQ(WorldSaveContext::ActiveWorldId(), "europe");
    EXPECT_FALSE(service->ActiveWorldRecord().completed);
    EXPECT_FALSE(PopupShown());  // the switch hid it, and europe has nothing pending
    EXPECT_EQ(RecordText(), PendingRecord);
    WorldDefinitionRuntime home = WorldDefinitionSO::Load("worlds/default")->ToRuntime();
    ASSERT_TRUE(WorldSwitchService::Current()->TryStartWorld(&home, nullptr));
    Frames(3);
    EXPECT_TRUE(service->ActiveWorldRecord().completed);
    EXPECT_FALSE(service->ActiveWorldRecord().completionShown);
    EXPECT_TRUE(PopupShown());
}

// The popup alone, on a canvas, with the tables it is given.
class WorldCompletionPanelTest : public EngineTest {
protected:
    // The table folder and the chosen language are static state and outlive the test object;
    // without this, the German selected by one case could reach the next.
    void TearDown() override {
        Localization::SetTableFolder("");  // back to the packaged tables
        Localization::Reset();
        EngineTest::TearDown();
    }
    WorldCompletionPanel* MakePanel() {
        Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1920, 1080}, 0);
        return WorldCompletionPanel::Build(canvas->rectTransform());
    }
};

TEST_F(WorldCompletionPanelTest, WithoutTablesTheTextsAreEnglishAndABlankNameIsTheWorldId) {
    std::filesystem::path empty = data.File("no_tables");
    // A folder that exists but holds no tables leaves the lookups without a text, so the popup
    // falls back to its built-in English.
    std::filesystem::create_directories(empty);
    Localization::SetTableFolder(empty.string());
    WorldCompletionPanel* panel = MakePanel();
    panel->Show(nullptr, "Narnia", 3, 9);
    EXPECT_EQ(panel->titleText->text(), "World conquered!");
    EXPECT_EQ(panel->messageText->text(), "You captured 3/9 settlements in Narnia.");
    EXPECT_EQ(panel->continueButtonText->text(), "Continue");
    EXPECT_EQ(panel->mainMenuButtonText->text(), "Main Menu");
    // The blank name below is replaced by the id of the active world, so one has to be set first;
    // the Reset at the end takes it back.
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    panel->Show(nullptr, "  ", 3, 9);
    EXPECT_EQ(panel->messageText->text(), "You captured 3/9 settlements in europe.");
    WorldSaveContext::Reset();
}

TEST_F(WorldCompletionPanelTest, TheTextsFollowTheSelectedLanguage) {
    Localization::SetTableFolder("");
    WorldCompletionPanel* panel = MakePanel();
    panel->Show(nullptr, "Narnia", 3, 9);
    EXPECT_EQ(panel->messageText->text(), "You captured 3/9 settlements in Narnia.");
    // Show is not called again: the open popup has to rewrite its texts itself, keeping the name
    // and the counts 3 and 9 it was given.
    ASSERT_TRUE(Localization::SelectLocale("de"));
    EXPECT_EQ(panel->titleText->text(), "Welt erobert!");
    EXPECT_EQ(panel->messageText->text(), "Du hast 3 von 9 Siedlungen in Narnia erobert.");
    EXPECT_EQ(panel->continueButtonText->text(), "Weiter");
}

TEST_F(WorldCompletionPanelTest, ADamagedRecordReadsAsFreshAndIsKeptAside) {
    GameObject* go = GameObject::Create("WorldCompletionService");
    auto* service = go->AddComponent<WorldCompletionService>();
    std::filesystem::create_directories(data.File("worlds/default"));
    ASSERT_TRUE(Files::WriteText(data.File(RecordFile), R"({"completed":tru)"));
    // This read meets the cut-off JSON: it yields a record that is not completed instead of
    // failing, and the damaged text is kept under the .corrupt name.
    EXPECT_FALSE(service->ActiveWorldRecord().completed);
    EXPECT_TRUE(Files::Exists(data.File(std::string(RecordFile) + ".corrupt")));
    service->MarkCompletionShown();
    EXPECT_EQ(Files::ReadText(data.File(std::string(RecordFile) + ".corrupt")).value_or(""), R"({"completed":tru)");
}

}  // namespace
}  // namespace vask::test
