// The shop's small components on a fake clock: durations, the delay and limit blockers through a
// restock, the card's texts, the rewards, and the battle result panel's advertisement button.
#include <gtest/gtest.h>

#include <limits>
#include <list>
#include <map>

#include "EconomyTestSupport.h"
#include "TestSupport.h"
#include "battle/BattleResultPanel.h"
#include "battle/BattleScreens.h"
#include "campaign/CampaignManagerLink.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "economy/AdManager.h"
#include "economy/BattleResultAdButton.h"
#include "economy/BuyButton.h"
#include "economy/PurchaseBlockers.h"
#include "economy/ShopElement.h"
#include "economy/ShopManager.h"
#include "economy/ShopOfferProgress.h"
#include "economy/ShopScreen.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/StandInAdMediation.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace vask::test {
namespace {

// Clock amounts here are ticks, so delays and waits are written as multiples of this, such as 90 *
// Second for a minute and a half.
constexpr int64_t Second = WallClock::TicksPerSecond;
// What the text for several currencies puts before each gem amount. The trailing space belongs to
// it, so Gem + "5" reads as icon, space, digit. The colour is not the offer's priceIconColor,
// which Offer sets to white.
const std::string Gem = "<color=#3CC8E6><sprite name=\"IconGem\" tint=1></color> ";

TEST(FormatDurationTest, TheLargestNonZeroUnitLeadsAndPartsAreCutTowardZero) {
    using namespace std::chrono;
    struct Case {
        TimeSpan time;
        const char* text;
    };
    // The cases cover the edges: 400 ms still gives "0s" instead of an empty text, 4.9 seconds is
    // cut to 4, and a zero between two shown units stays, so two hours and five seconds keep their
    // "0m".
    const Case cases[] = {
        {duration_cast<TimeSpan>(milliseconds(400)), "0s"},
        {seconds(89), "1m 29s"},
        {hours(26) + minutes(3) + duration_cast<TimeSpan>(milliseconds(4900)), "1d 2h 3m 4s"},
        {hours(48) - seconds(1), "1d 23h 59m 59s"},
        {hours(2) + seconds(5), "2h 0m 5s"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.time), c.text) << c.text;
}

// A shop with its clock, the campaign's balances and cards built as the shop screen builds them.
class ShopCardsTest : public EngineTest, protected ShopTestWorld {
protected:
    // The engine comes up before the shop, and TearDown undoes the two in reverse. The cap of 7 is
    // what the energy rewards are measured against.
    void SetUp() override {
        EngineTest::SetUp();
        SetUpShop();
        campaign.energyCap = 7;
    }
    void TearDown() override {
        TearDownShop();
        EngineTest::TearDown();
    }

    // Gives an offer of 100 COIN at the stated price, which a test then edits before building its
    // card. The price id "NONE" also switches the icon to "NONE"; other ids get the gem icon in
    // white.
    ShopOfferSO& Offer(const std::string& id, const std::string& priceId, int64_t amount) {
        ShopOfferSO& o = offers.emplace_back();
        o.offerId = id;
        o.priceID = priceId;
        o.priceAmount = amount;
        o.priceIconId = priceId == "NONE" ? "NONE" : "IconGem";
        o.priceIconColor = Color::White();
        o.rewardID = "COIN";
        o.rewardAmount = 100;
        return o;
    }
    // The card is given the offer's address, so edits to the offer belong before this call. The
    // one frame lets the new components run before a test reads the label.
    ShopElement* Card(const ShopOfferSO& offer) {
        ShopElement* card = BuildShopCard(nullptr, &offer);
        Frames(1);
        return card;
    }
    static BuyButton* ButtonOf(ShopElement* card) { return card->buyButtonController.get(); }
    static std::string Label(ShopElement* card) { return ButtonOf(card)->priceText->text(); }
    static bool Pressable(ShopElement* card) { return ButtonOf(card)->CanInteract(); }
    // Fires the click event without asking Pressable first, so a click on a blocked card still
    // reaches the purchase code and the refusal itself is tested.
    static void Click(ShopElement* card) { ButtonOf(card)->buyButton->onClick.Invoke(); }
    // Moves the wall clock on and lets the blockers' one-second refresh run.
    void Pass(int64_t ticks) {
        // The wall clock moves only by this call; the frames that follow do not add to it. That
        // keeps the countdown texts exact: a 90 second delay after Pass(Second) has 89 seconds
        // left.
        WallClock::Advance(ticks);
        Frames(61);
    }
    // Raises the event alone, without going through the shop's DoRefresh, so the blockers' own
    // reaction is what gets tested.
    void Restock() { EventBusService::OnRestockTimePassed.Raise(); }

    // A list, because its elements stay put as it grows: the references Offer returns and the
    // addresses held by cards remain valid when a test adds another offer.
    std::list<ShopOfferSO> offers;
};

TEST_F(ShopCardsTest, ADelayCountsDownOnTheButtonAndThePriceReturnsWithinASecond) {
    campaign.balances = {{"GEM", 1000}};
    ShopOfferSO& o = Offer("Delayed", "GEM", 10);
    o.delayBetweenPurchases = 90 * Second;
    ShopElement* card = Card(o);
    EXPECT_EQ(Label(card), "<color=#FFFFFF><sprite name=\"IconGem\" tint=1></color> 10");
    Click(card);
    EXPECT_EQ(campaign.balances["GEM"], 990);
    Pass(Second);
    EXPECT_EQ(Label(card), "1m 29s");
    EXPECT_FALSE(Pressable(card));
    // A blocked button is also dimmed, to an alpha of 0.75.
    EXPECT_FLOAT_EQ(ButtonOf(card)->buyButtonImage->color.a, 0.75f);
    Click(card);  // refused: nothing spent
    EXPECT_EQ(campaign.balances["GEM"], 990);
    // 1 + 89 seconds have now passed, exactly the delay of 90, so the delay counts as over at its
    // very end and not a tick later.
    Pass(89 * Second);
    EXPECT_EQ(Label(card), "<color=#FFFFFF><sprite name=\"IconGem\" tint=1></color> 10");
    EXPECT_TRUE(Pressable(card));

    ShopOfferSO& twoDays = Offer("TwoDays", "GEM", 1);
    twoDays.delayBetweenPurchases = 2 * 86'400 * Second;
    ShopElement* slow = Card(twoDays);
    Click(slow);
    // Half a second into two days leaves 1d 23h 59m 59.5s, and the half is cut off, not rounded up
    // to "2d".
    Pass(Second / 2);
    EXPECT_EQ(Label(slow), "1d 23h 59m 59s");
}

TEST_F(ShopCardsTest, ALimitCountsDownToTheRestockAndTheRestockFreesIt) {
    campaign.balances = {{"GEM", 1000}};
    ShopOfferSO& o = Offer("Limited", "GEM", 10);
    o.maxPurchaseCount = 3;
    ShopElement* card = Card(o);
    std::string price = "<color=#FFFFFF><sprite name=\"IconGem\" tint=1></color> 10";
    // The suffix is purchases left over purchases allowed, so it starts at 3/3 and falls with each
    // click.
    EXPECT_EQ(Label(card), price + " 3/3");
    Click(card);
    // No frame runs between the click and this check: the label must change within the purchase
    // itself.
    EXPECT_EQ(Label(card), price + " 2/3");
    Click(card);
    Click(card);
    Pass(Second);
    EXPECT_FALSE(Pressable(card));
    // The clock stands still after Pass, so asking the shop for the time left gives the same text
    // the button last wrote.
    EXPECT_EQ(Label(card), FormatDuration(shop->TimeUntilNextRefresh()));
    Click(card);
    // Three purchases at 10 take 1000 to 970; the fourth click is refused and costs nothing.
    EXPECT_EQ(campaign.balances["GEM"], 970);
    EXPECT_EQ(o.GetPurchasesMade(""), 3);

    Restock();
    EXPECT_EQ(Label(card), price + " 3/3");
    EXPECT_TRUE(Pressable(card));

    // A disabled blocker does not hear the restock: that count stays at the limit.
    Click(card);
    Click(card);
    Click(card);
    card->gameObject()->SetActive(false);
    Restock();
    EXPECT_EQ(o.GetPurchasesMade(""), 3);

    ShopOfferSO& gift = Offer("Gift", "GEM", 0);
    // A free offer shows the claim text in place of a price but still carries its limit suffix.
    gift.isNotFree = false;
    gift.maxPurchaseCount = 1;
    EXPECT_EQ(Label(Card(gift)), "Claim 1/1");
}

// A restock heard by many limit blockers writes the progress file once, after every reset.
TEST_F(ShopCardsTest, ARestockWritesTheProgressFileOnceWithEveryReset) {
    std::vector<ShopOfferSO*> limited;
    for (const char* id : {"A", "B", "C"}) {
        ShopOfferSO& o = Offer(id, "GEM", 0);
        o.maxPurchaseCount = 1;
        // One purchase against a limit of one: each offer starts used up, so the restock has a
        // real change to write for all three.
        o.SetPurchasesMade(1, "");
        Card(o);
        limited.push_back(&o);
    }
    std::string path = data.File(ShopOfferProgressStorage::FileName);
    // "during" starts empty and is filled only by the handler below, so the comparison with
    // "before" also fails if the restock event never arrives.
    std::string before = *Files::ReadText(path), during;
    // Heard after the blockers: their resets are held back until the restock ends.
    EventBusService::OnRestockTimePassed.Add(this, [&] { during = *Files::ReadText(path); });
    shop->DoRefresh(shop->nextRefreshUtc());
    EXPECT_EQ(during, before);
    std::string after = *Files::ReadText(path);
    // The reset clears the time of the last purchase along with the count, and the file must hold
    // both zeros for each offer.
    for (const char* id : {"A", "B", "C"})
        EXPECT_NE(after.find(std::string("\"") + id + "\":{\"purchasesMade\":0,\"lastPurchaseTimeBinary\":0}"),
                  std::string::npos)
            << after;
    for (ShopOfferSO* o : limited) EXPECT_EQ(o->GetPurchasesMade(""), 0);
}

TEST_F(ShopCardsTest, ARestockEndsADelayMeasuredFromTheLastPurchaseButNotATimersCountdown) {
    campaign.balances = {{"GEM", 1000}};
    // The timer-managed pass of the loop needs this manager to run its countdown.
    GameObject::Create("TimerManager")->AddComponent<TimerManager>();
    for (bool timerManaged : {false, true}) {
        SCOPED_TRACE(timerManaged ? "timer-managed" : "by last purchase time");
        ShopOfferSO& o = Offer(timerManaged ? "Timed" : "Stamped", "GEM", 10);
        // One purchase out of five leaves the limit far from reached, so only the delay can block
        // the button.
        o.maxPurchaseCount = 5;
        o.delayBetweenPurchases = 10 * 3'600 * Second;
        o.isTimerManaged = timerManaged;
        ShopElement* card = Card(o);
        ButtonOf(card)->SetTimerId(o.offerId + "_timer");
        Click(card);
        Pass(Second);
        EXPECT_FALSE(Pressable(card));
        // The wall clock does not move here: about 9h 59m 59s of the ten hours remain. The first
        // card is freed because the restock clears the purchase time its delay is measured from;
        // the timer's countdown does not depend on that time and goes on blocking.
        Restock();  // an hour later, say
        EXPECT_EQ(o.GetPurchasesMade(""), 0);
        EXPECT_EQ(Pressable(card), !timerManaged);
    }
}

TEST_F(ShopCardsTest, TheCardsTextFollowsItsOwnPriceIconFields) {
    struct Case {
        const char* name;
        // Applied to a fresh offer of 10 GEM with a white icon, so each case states only what
        // differs from that.
        std::function<void(ShopOfferSO&)> edit;
        std::string text;
    };
    const std::string white = "<color=#FFFFFF>";
    const Case cases[] = {
        {"free: the claim text", [](ShopOfferSO& o) { o.isNotFree = false; }, "Claim"},
        {"advertisement: the icon in the price colour",
         [](ShopOfferSO& o) {
             o.useRewardedAdAsPrice = true;
             o.priceIconColor = ShopOfferSO::Rgb(255, 128, 0);
         },
         "<color=#FF8000><sprite name=\"IconWatchAd\" tint=1></color>"},
        {"ResourceCoins 250",
         [](ShopOfferSO& o) {
             o.priceIconId = "OTHER";
             o.otherPriceIconId = "ResourceCoins";
             o.priceAmount = 250;
         },
         white + "<sprite name=\"ResourceCoins\" tint=1></color> 250"},
        {"OTHER with hidePriceAmount",
         [](ShopOfferSO& o) {
             o.priceIconId = "OTHER";
             o.otherPriceIconId = "ResourceCoins";
             o.hidePriceAmount = true;
         },
         white + "<sprite name=\"ResourceCoins\" tint=1></color>"},
        {"a catalogue icon with hidePriceAmount",
         [](ShopOfferSO& o) {
             o.priceIconId = "ResourceCoins";
             o.hidePriceAmount = true;
         },
         white + "<sprite name=\"ResourceCoins\" tint=1></color>"},
        {"NONE: digits whatever hidePriceAmount says",
         [](ShopOfferSO& o) {
             // With no icon, hiding the amount would leave the button without any text, so the
             // digits stay.
             o.priceIconId = "NONE";
             o.hidePriceAmount = true;
         },
         "10"},
        {"several currencies, with a limit but no suffix",
         [](ShopOfferSO& o) {
             o.useMultipleCurrenciesAsPrice = true;
             // The empty entry is skipped without leaving a second " + ", and the "OTHER" entry
             // takes its currency from its second field, giving 5 and 7 gems.
             o.currencyPrices = {ShopOfferSO::CurrencyPrice{"GEM", "", 5}, std::nullopt,
                                 ShopOfferSO::CurrencyPrice{"OTHER", "GEM", 7}};
             o.maxPurchaseCount = 2;
         },
         Gem + "5 + " + Gem + "7"},
        {"a limit of 2", [](ShopOfferSO& o) { o.maxPurchaseCount = 2; }, white + "<sprite name=\"IconGem\" tint=1></color> 10 2/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Purchase progress is stored by offer id, so a distinct id per case keeps the limits from
        // affecting each other.
        ShopOfferSO& o = Offer(c.name, "GEM", 10);
        c.edit(o);
        ShopElement* card = Card(o);
        EXPECT_EQ(card->GetDefaultBuyButtonText(), c.text);
        // With no ad ready, an advertisement price shows the loading text instead.
        EXPECT_EQ(Label(card), o.useRewardedAdAsPrice ? "Loading..." : c.text);
    }
}

TEST_F(ShopCardsTest, ThePromotionalAmountIsShownOverTheStruckNormalOneAndGranted) {
    campaign.balances = {{"GEM", 100}};
    ShopOfferSO& o = Offer("Sale", "GEM", 10);
    o.hasSpecialRewardAmount = true;
    o.specialRewardAmount = 150;
    ShopElement* card = Card(o);
    EXPECT_TRUE(card->rewardSpecialText->gameObject()->activeSelf());
    EXPECT_EQ(card->rewardSpecialText->text(), "150");
    EXPECT_EQ(card->rewardText->text(), "100");
    EXPECT_TRUE(card->rewardStrikethroughLine->gameObject()->activeSelf());
    Click(card);
    // The balance had no COIN entry, so 150 shows that the promotional amount replaces the normal
    // 100 and is not added to it.
    EXPECT_EQ(campaign.balances["COIN"], 150);

    ShopOfferSO& plain = Offer("Plain", "GEM", 10);
    ShopElement* other = Card(plain);
    EXPECT_FALSE(other->rewardSpecialText->gameObject()->activeSelf());
    EXPECT_FALSE(other->rewardStrikethroughLine->gameObject()->activeSelf());
}

TEST_F(ShopCardsTest, RewardsRaiseBalancesAndEnergyKeepsItsCap) {
    struct Case {
        const char* name;
        std::string id;
        int64_t amount;
        std::map<std::string, int64_t> before, after;
    };
    // 2^40, whose low 32 bits are all zero: plain narrowing would grant 0 and leave energy at 0,
    // while clamping fills it to the cap of 7.
    const int64_t huge = int64_t{1} << 40;
    // In the first case 4 + 5 would make 9, and the cap cuts it to 7.
    const Case cases[] = {
        {"energy over the cap", "ENERGY", 5, {{"ENERGY", 4}}, {{"ENERGY", 7}}},
        {"100 COIN", "COIN", 100, {{"COIN", 20}}, {{"COIN", 120}}},
        {"an id without a balance", "GEM", 30, {}, {{"GEM", 30}}},
        {"energy beyond 32 bits is clamped, never wrapped", "ENERGY", huge, {{"ENERGY", 0}}, {{"ENERGY", 7}}},
        {"NONE grants nothing", "NONE", 5, {}, {}},
        {"0 grants nothing", "COIN", 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        campaign.balances = c.before;
        GameObject* go = GameObject::Create("Giver");
        auto* giver = go->AddComponent<ShopRewardGiver>();
        giver->rewardID = c.id;
        giver->rewardAmount = c.amount;
        giver->GrantReward();
        // Comparing the whole map also shows that a reward of nothing leaves no zero entry behind.
        EXPECT_EQ(campaign.balances, c.after);
    }
    // A clamp of 64 bits to 32: the grant is the largest int.
    campaign.energyCap = std::numeric_limits<int64_t>::max();
    campaign.balances = {{"ENERGY", 0}};
    auto* giver = GameObject::Create("Giver")->AddComponent<ShopRewardGiver>();
    // "OTHER" makes the giver read the id from otherRewardID. With the cap raised out of the way,
    // the 32-bit clamp is the only bound left on the result.
    giver->rewardID = "OTHER";
    giver->otherRewardID = "ENERGY";
    giver->rewardAmount = huge;
    giver->GrantReward();
    EXPECT_EQ(campaign.balances["ENERGY"], std::numeric_limits<int>::max());
}

TEST_F(ShopCardsTest, AnOfferPricedByAdvertisementIsPaidByTheAdServiceNotTheGiver) {
    ShopOfferSO& o = Offer("AdGems", "NONE", 0);
    o.useRewardedAdAsPrice = true;
    o.rewardID = "GEM";
    ShopElement* card = Card(o);
    // Calls the giver's success handler directly, with no advertisement shown, so any balance
    // appearing here would come from the giver and would be paid a second time by the ad service.
    card->GetComponent<ShopRewardGiver>()->OnPurchaseSucceeded(*ButtonOf(card));
    EXPECT_TRUE(campaign.balances.empty());
}

// At shutdown the managers go before some buttons: what those buttons ask then finds no manager,
// never a destroyed one, also when the mediation service went first.
TEST_F(ShopCardsTest, ButtonsOutlivingTheShopAndTheAdServiceFindNeither) {
    auto service = std::make_unique<StandInAdMediation>(AdStandInMode::Reward, false);
    IAdMediation::Install(service.get());
    GameObject* adObject = GameObject::Create("AdManager");
    adObject->AddComponent<AdManager>();
    // Waits for an advertisement to load, for at most 300 frames so that a failed load cannot hang
    // the test.
    for (int i = 0; i < 300 && !SingletonService::TryGet<AdManager>()->IsRewardedAdReady(); ++i) Frames(1);
    ShopOfferSO& o = Offer("AdGems", "NONE", 0);
    o.useRewardedAdAsPrice = true;
    ShopElement* card = Card(o);
    Object::Destroy(shop->gameObject());
    Frames(1);
    EXPECT_EQ(SingletonService::TryGet<ShopManager>(), nullptr);
    // Install received a plain pointer while the test keeps ownership, so the service is
    // uninstalled before it is destroyed. The ad manager is still alive at this point and has to
    // cope with that.
    IAdMediation::Install(nullptr);
    service.reset();
    Object::Destroy(adObject);  // its last notice refreshes the card's button
    Frames(1);
    EXPECT_EQ(SingletonService::TryGet<AdManager>(), nullptr);
    EXPECT_FALSE(ButtonOf(card)->CanInteract());
    // No shop clock, so no loading text: the card's own text shows.
    EXPECT_EQ(Label(card), card->GetDefaultBuyButtonText());
}

// The result panel's advertisement button with the stand-in: it pays once per result shown.
TEST_F(ShopCardsTest, TheResultPanelsAdButtonPaysOncePerResult) {
    StandInAdMediation& service = InstallStandInAds(AdStandInMode::Reward);
    // Created inactive so that the component is in place before the object is switched on.
    GameObject* adObject = GameObject::CreateInactive("AdManager");
    AdManager* ads = adObject->AddComponent<AdManager>();
    adObject->SetActive(true);
    for (int i = 0; i < 300 && !ads->IsRewardedAdReady(); ++i) Frames(1);

    BattleScreens screens = BuildBattleScreens(nullptr);
    ASSERT_NE(screens.resultPanel, nullptr);
    BuyButton* button = InstallBattleResultAdButton(screens);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(screens.resultPanel->adButton, button);
    Frames(2);
    std::vector<AdReason> paid;
    EventBusService::RewardedAdSuccess.Add(this, [&paid](AdReason r) { paid.push_back(r); });
    // Waits until the next advertisement is loaded and the button has finished its purchase, since
    // a click before that would be refused for the wrong reason.
    auto untilReady = [&] {
        for (int i = 0; i < 300 && !(ads->IsRewardedAdReady() && !button->isProcessingPurchase()); ++i) Frames(1);
        Frames(2);
    };

    // The result shown decides the reason: victory offers the triple reward, defeat the recovery
    // of losses.
    screens.resultPanel->SetResult(screens.resultPanel->victorySO);
    EXPECT_EQ(button->adReason, AdReason::BattleTripleReward);
    EXPECT_TRUE(button->gameObject()->activeSelf());
    EXPECT_TRUE(button->CanInteract());
    button->buyButton->onClick.Invoke();
    untilReady();
    button->buyButton->onClick.Invoke();  // already paid for this result
    untilReady();
    EXPECT_EQ(paid, std::vector<AdReason>{AdReason::BattleTripleReward});
    EXPECT_FALSE(button->CanInteract());

    // The next result may pay again; the error look offers no advertisement.
    screens.resultPanel->SetResult(screens.resultPanel->defeatSO);
    EXPECT_TRUE(button->CanInteract());
    button->buyButton->onClick.Invoke();
    untilReady();
    EXPECT_EQ(paid.size(), 2u);
    EXPECT_EQ(paid.back(), AdReason::BAttleRecoverLossReward);
    // Two advertisements for three clicks: the repeated click on the victory result never reached
    // the service.
    EXPECT_EQ(service.placements().size(), 2u);
    screens.resultPanel->SetResult(screens.resultPanel->errorSO);
    EXPECT_FALSE(button->gameObject()->activeSelf());
}

}  // namespace
}  // namespace vask::test
