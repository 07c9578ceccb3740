// The result panel: its look per result, the listed and applied reward lines, the advertisement
// rewards and closing.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "battle/BattleResultPanel.h"
#include "campaign/CampaignTestSupport.h"
#include "core/EventBusService.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"

namespace vask::test {
namespace {

// Builds the panel by hand from bare UI parts. The fake campaign manager holds the balances the
// rewards are added to, and the recording button shows which advertisement the panel offers.
class ResultPanelTest : public EngineTest {
protected:
    // Keeps only the last reason it was given, which is the one the player would be offered.
    struct RecordingAdButton : IRewardedAdButton {
        AdReason reason = AdReason::None;
        void SetAdReason(AdReason r) override { reason = r; }
    };
    void SetUp() override {
        EngineTest::SetUp();
        // The event bus is shared by all tests, so handlers left by an earlier one are dropped
        // before the panel subscribes.
        EventBusService::ClearAllHandlers();
        Canvas* canvas = UiFactory::CreateCanvas();
        auto* root = canvas->GetComponent<RectTransform>();
        // Created inactive so that the panel's fields can be filled before activation wakes the
        // component.
        GameObject* go = GameObject::CreateInactive("BattleResultPanel", &root->transform());
        panel = go->AddComponent<BattleResultPanel>();
        panel->gradient = UiFactory::CreateImage("Gradient", root);
        panel->resultIcon = UiFactory::CreateImage("Icon", root);
        panel->resultText = UiFactory::CreateText("Result", root, "");
        panel->rewardsParent = UiFactory::CreateRect("Rewards", root)->gameObject();
        // The template is a function the panel calls with the parent for a new line; it returns an
        // element whose icon and amount label are already set.
        panel->rewardPref = [](Transform* parent) {
            auto* rect = UiFactory::CreateRect("Reward", parent->gameObject()->GetComponent<RectTransform>());
            auto* e = rect->gameObject()->AddComponent<BattleRewardElement>();
            e->rewardIcon = UiFactory::CreateImage("Icon", rect);
            e->rewardAmount = UiFactory::CreateText("Amount", rect, "");
            return e;
        };
        panel->victorySO = &victory;
        panel->defeatSO = &defeat;
        panel->errorSO = &error;
        panel->adButton = &adButton;
        go->SetActive(true);
        // Filled in after activation, which works because the panel reads a result when SetResult
        // is called. The error result gets no name and therefore shows an empty text.
        victory.fallbackName = "Victory";
        victory.resultColor = {0.2f, 0.8f, 0.3f, 1};
        defeat.fallbackName = "Defeat";
    }
    // The three hooks are static and a test may point them at lambdas that capture its locals by
    // reference. They are emptied here so that none is called after those locals are gone.
    void TearDown() override {
        BattleResultPanel::restorePlayerGarrisonAfterBattleAd = nullptr;
        BattleResultPanel::clearPlayerBattleRecoveryCache = nullptr;
        BattleResultPanel::showPendingWorldCompletion = nullptr;
        EventBusService::ClearAllHandlers();
        EngineTest::TearDown();
    }
    // For a resource line `data` is the resource's id; unit lines pass an empty string.
    static BattleReward Line(BattleRewardType type, const char* data, int amount) {
        BattleReward r;
        r.rewardType = type;
        r.data = data;
        r.amount = amount;
        return r;
    }
    // Reads the list in child order. Elements already marked for destruction can still be children
    // for the rest of the frame, so they are skipped.
    std::vector<std::string> ShownAmounts() const {
        std::vector<std::string> out;
        for (Transform* child : panel->rewardsParent->transform().children())
            if (!child->gameObject()->isDestroying())
                out.push_back(child->gameObject()->GetComponent<BattleRewardElement>()->rewardAmount->text());
        return out;
    }

    FakeCampaignManager gm;
    BattleResultPanel* panel = nullptr;
    BattleResultSO victory, defeat, error;
    RecordingAdButton adButton;
};

TEST_F(ResultPanelTest, EachResultHasItsLookAndAdvertisement) {
    struct Case {
        const BattleResultSO* result;
        const char* text;
        AdReason reason;
    };
    for (const Case& c : {Case{&victory, "Victory", AdReason::BattleTripleReward},
                          Case{&defeat, "Defeat", AdReason::BAttleRecoverLossReward},
                          Case{&error, "", AdReason::FreeGems}}) {
        // The same panel is used for all three results, so each call must also start the colour
        // again from white.
        panel->SetResult(c.result);
        EXPECT_EQ(panel->resultText->text(), c.text);
        EXPECT_EQ(adButton.reason, c.reason);
        EXPECT_EQ(panel->gradient->color.g, 1.0f);  // starts white, then eases to the result's colour
        // Forty frames are enough for the easing to finish; the colour is then compared with a
        // small tolerance.
        Frames(40);
        EXPECT_NEAR(panel->gradient->color.g, c.result->resultColor.g, 1e-3);
    }
}

// SetResult alone offers the triple reward for a victory. SetRewards then looks at the lines and
// withdraws the offer unless at least one amount is above zero, so losses, costs and a zero line
// do not count.
TEST_F(ResultPanelTest, AVictoryWithoutGainsOffersNoTripleReward) {
    gm.balances = {{"COIN", 100}, {"ENERGY", 5}};
    struct Case {
        const BattleResultSO* result;
        std::vector<BattleReward> lines;
        AdReason reason;
    };
    const std::vector<Case> cases = {
        {&victory, {}, AdReason::None},
        {&victory, {Line(BattleRewardType::Unit, "", -3), Line(BattleRewardType::Resource, "ENERGY", -1)}, AdReason::None},
        {&victory, {Line(BattleRewardType::Resource, "COIN", 0)}, AdReason::None},
        {&victory, {Line(BattleRewardType::Resource, "COIN", 5)}, AdReason::BattleTripleReward},
        {&defeat, {}, AdReason::BAttleRecoverLossReward},  // the soldiers lost can still come back
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        panel->SetResult(cases[i].result);
        // Comes after SetResult, as the choice depends on both the result and the lines. The
        // fourth case also shows that an offer withdrawn earlier comes back.
        panel->SetRewards(cases[i].lines);
        EXPECT_EQ(adButton.reason, cases[i].reason);
    }
}

TEST_F(ResultPanelTest, LinesAreAppliedAndListedAndTheTripleRewardRepeatsOnlyGains) {
    gm.balances = {{"COIN", 100}, {"ENERGY", 5}, {"GEM", 0}, {"XP", 0}};
    // Setting the lines both lists and applies them: COIN goes 100 + 40 = 140 and ENERGY 5 - 1 =
    // 4. The XP line of zero is not listed, so five lines give four amounts.
    panel->SetRewards({Line(BattleRewardType::Unit, "", -12), Line(BattleRewardType::Resource, "ENERGY", -1),
                       Line(BattleRewardType::Resource, "COIN", 40), Line(BattleRewardType::Resource, "XP", 0),
                       Line(BattleRewardType::Resource, "GEM", 5)});
    EXPECT_EQ(ShownAmounts(), (std::vector<std::string>{"-12", "-1", "+40", "+5"}));
    EXPECT_EQ(gm.balances["COIN"], 140);
    EXPECT_EQ(gm.balances["ENERGY"], 4);
    // The first payment has already been made, so tripling adds the gains twice more: COIN 140 + 2
    // * 40 = 220, GEM 5 + 2 * 5 = 15.
    EventBusService::RewardedAdSuccess.Raise(AdReason::BattleTripleReward);
    EXPECT_EQ(gm.balances["COIN"], 220);  // 120 above the balance before the battle
    EXPECT_EQ(gm.balances["GEM"], 15);
    EXPECT_EQ(gm.balances["ENERGY"], 4);  // the cost is never repeated
    // An advertisement watched for another reason must not pay these rewards again.
    EventBusService::RewardedAdSuccess.Raise(AdReason::FreeEnergy);
    EXPECT_EQ(gm.balances["COIN"], 220);

    // A new result replaces the list; without a template nothing is applied or shown.
    panel->SetRewards({Line(BattleRewardType::Resource, "COIN", 1)});
    Frames(1);
    EXPECT_EQ(ShownAmounts(), (std::vector<std::string>{"+1"}));
    panel->rewardPref = nullptr;
    // Applying depends on the template as well as showing does, so the 1000 never reaches the
    // balance.
    panel->SetRewards({Line(BattleRewardType::Resource, "COIN", 1000)});
    EXPECT_EQ(gm.balances["COIN"], 221);
    // A disabled panel hears no advertisement.
    panel->SetEnabled(false);
    EventBusService::RewardedAdSuccess.Raise(AdReason::BattleTripleReward);
    EXPECT_EQ(gm.balances["COIN"], 221);
}

// The garrison must be restored before the recovery cache is cleared, and the pending completion
// comes last. Comparing the whole list also catches a hook that runs twice.
TEST_F(ResultPanelTest, LossRecoveryAndClosingCallTheBattleFlowInOrder) {
    std::vector<std::string> calls;
    BattleResultPanel::restorePlayerGarrisonAfterBattleAd = [&] { calls.push_back("restore"); };
    BattleResultPanel::clearPlayerBattleRecoveryCache = [&] { calls.push_back("clear"); };
    BattleResultPanel::showPendingWorldCompletion = [&] { calls.push_back("completion"); };
    EventBusService::RewardedAdSuccess.Raise(AdReason::BAttleRecoverLossReward);
    panel->CloseResultPanel();
    EXPECT_EQ(calls, (std::vector<std::string>{"restore", "clear", "completion"}));
    EXPECT_FALSE(panel->IsOpen());
}

}  // namespace
}  // namespace vask::test
