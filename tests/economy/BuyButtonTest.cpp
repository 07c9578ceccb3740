// The buy button: its states and labels as one table over the decision, then the component in a
// scene: denials, spending, a card's offer, purchase progress and the advertisement flow.
#include <gtest/gtest.h>

#include <list>
#include <map>

#include "EconomyTestSupport.h"
#include "TestSupport.h"
#include "campaign/CampaignManagerLink.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/TimerManager.h"
#include "economy/AdManager.h"
#include "economy/BuyButton.h"
#include "economy/ShopElement.h"
#include "economy/ShopManager.h"
#include "economy/ShopOfferProgress.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/StandInAdMediation.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace vask::test {
namespace {

// Checks the buy button first as a pure decision and then as a component that spends, counts and
// shows advertisements. In the first part a price is resolved from the button's own settings and
// an offer, then judged against a fake world of plain values, with no scene at all. In the second
// part a real button is clicked in a small scene, and the results are read from the campaign's
// balances, the denial events and the stored purchase progress. The advertisement tests add a
// running ad manager, so there a purchase begins with the click and ends some frames later.
const std::string Gem = "<color=#3CC8E6><sprite name=\"IconGem\" tint=1></color> ";

// The game around a button, as plain values.
class FakeWorld final : public IBuyButtonWorld {
public:
    // A currency missing from the map has no stored balance, which the world reports differently
    // from a balance of 0.
    std::map<std::string, int64_t> balances;
    bool hasBalances = true, hasAds = true, adReady = false;
    bool HasBalances() const override { return hasBalances; }
    std::optional<int64_t> StoredBalance(const std::string& id) const override {
        // The lookup uses find because the index operator would add a zero entry, and could not be
        // used in a const method.
        auto it = balances.find(id);
        if (!hasBalances || it == balances.end()) return std::nullopt;
        return it->second;
    }
    bool HasAdService() const override { return hasAds; }
    bool IsRewardedAdReady() const override { return hasAds && adReady; }
    // The texts are fixed and distinct, so a label in the expected results shows which source the
    // decision took it from.
    std::string AdReasonText(AdReason r) const override { return std::string("reason ") + AdReasonName(r); }
    std::string AdFallbackText() const override { return "fallback"; }
    std::string ClaimText() const override { return "Claim"; }
    std::string LockedText() const override { return "Locked"; }
    std::string AdLoadingText() const override { return "Loading..."; }
};

class FixedBlocker final : public IBuyButtonBlocker {
public:
    // Text can be given to a blocker that does not block, which lets a test prove that such text
    // is ignored.
    FixedBlocker(bool b, std::string t) : blocked(b), text(std::move(t)) {}
    bool IsBlocked() const override { return blocked; }
    std::string GetBlockedText() const override { return text; }
    bool blocked;
    std::string text;
};

ShopOfferSO Priced(const std::string& id, int64_t amount) {
    ShopOfferSO o;
    o.offerId = "Offer";
    o.priceID = id;
    o.priceAmount = amount;
    return o;
}

ShopOfferSO Parts(std::vector<std::pair<std::string, int64_t>> parts) {
    ShopOfferSO o;
    o.offerId = "Parts";
    o.useMultipleCurrenciesAsPrice = true;
    // The middle field stays empty because the decision tests identify a currency by its id.
    for (auto& [id, amount] : parts) o.currencyPrices.push_back(ShopOfferSO::CurrencyPrice{id, "", amount});
    return o;
}

TEST(BuyButtonDecisionTest, StatesAndLabelsFollowThePriceTheBalancesAndTheBlockers) {
    ShopOfferSO free0 = Priced("GEM", 0);
    ShopOfferSO gem100 = Priced("GEM", 100);
    ShopOfferSO coinFood = Parts({{"COIN", 50}, {"FOOD", 20}});
    // GEM is listed twice with a NONE part between. The label shows the two GEM parts and leaves
    // NONE out, while the price is tested as 30 + 30 = 60.
    ShopOfferSO gemTwice = Parts({{"GEM", 30}, {"NONE", 5}, {"GEM", 30}});
    ShopOfferSO adOffer;
    adOffer.useRewardedAdAsPrice = true;
    adOffer.adReason = AdReason::FreeGems;
    // One blocker has a countdown, one blocks without a text, and one has a text but does not
    // block. The last is placed first in its list, so a decision that took the first text it found
    // would fail.
    FixedBlocker timed(true, "1m 29s"), silent(true, ""), open(false, "never shown");

    struct Case {
        const char* name;
        const ShopOfferSO* offer;
        BuyButtonOwnPrice own;
        std::map<std::string, int64_t> balances;
        bool adReady;
        BuyButtonFlags flags;
        std::vector<const IBuyButtonBlocker*> blockers;
        bool interactable;
        std::string label;
        std::vector<std::string> shortIds;
    };
    // NONE is no real currency: the amount is shown as plain digits, and the button stays usable
    // with no balance at all.
    BuyButtonOwnPrice none50{BuyPriceType::Currency, "NONE", 50};
    BuyButtonOwnPrice ownAd{BuyPriceType::RewardedAd, "NONE", 0, AdReason::BattleTripleReward, 0, "Triple"};
    const Case cases[] = {
        {"own offer priced 0 claims", &free0, {}, {}, false, {}, {}, true, "Claim", {}},
        {"NONE with 50 shows the digits", nullptr, none50, {}, false, {}, {}, true, "50", {}},
        {"100 GEM against 99 keeps the price", &gem100, {}, {{"GEM", 99}}, false, {}, {}, false, Gem + "100", {"GEM"}},
        {"100 GEM against 100", &gem100, {}, {{"GEM", 100}}, false, {}, {}, true, Gem + "100", {}},
        {"no GEM balance at all", &gem100, {}, {}, false, {}, {}, false, Gem + "100", {"GEM"}},
        {"50 COIN + 20 FOOD against 60 and 10", &coinFood, {}, {{"COIN", 60}, {"FOOD", 10}}, false, {}, {}, false,
         "<color=#F2C230><sprite name=\"IconCoin\" tint=1></color> 50 + "
         "<color=#E08A3C><sprite name=\"IconFood\" tint=1></color> 20",
         {"FOOD"}},
        {"one currency twice is tested as its sum", &gemTwice, {}, {{"GEM", 50}}, false, {}, {}, false,
         Gem + "30 + " + Gem + "30", {"GEM"}},
        {"one currency twice, enough for the sum", &gemTwice, {}, {{"GEM", 60}}, false, {}, {}, true,
         Gem + "30 + " + Gem + "30", {}},
        {"ad not ready shows the loading text", &adOffer, {}, {}, false, {}, {}, false, "Loading...", {}},
        {"ad ready shows the reason", &adOffer, {}, {}, true, {}, {}, true,
         "<sprite name=\"IconWatchAd\" tint=1> reason FreeGems", {}},
        {"own ad price uses its own text", nullptr, ownAd, {}, true, {}, {}, true,
         "<sprite name=\"IconWatchAd\" tint=1> Triple", {}},
        {"locked while short shows the locked text", &gem100, {}, {{"GEM", 5}}, false, {true, false}, {}, false,
         "Locked", {"GEM"}},
        {"an advertisement running", &adOffer, {}, {}, true, {false, true}, {}, false, "...", {}},
        {"a blocker's countdown", &gem100, {}, {{"GEM", 500}}, false, {}, {&open, &timed}, false, "1m 29s", {}},
        {"a blocker without text shows the price", &gem100, {}, {{"GEM", 500}}, false, {}, {&silent}, false,
         Gem + "100", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld world;
        world.balances = c.balances;
        world.adReady = c.adReady;
        // Without an offer the button's own price is used; with one the offer decides. The cases
        // therefore set one of the two and leave the other at its default.
        ResolvedBuyPrice price = ResolveBuyPrice(c.own, c.offer);
        BuyButtonView view = DecideBuyButton(price, c.own.rewardedAdText, c.flags, world, c.blockers, "");
        EXPECT_EQ(view.interactable, c.interactable);
        EXPECT_EQ(view.label, c.label);
        // The short currencies come from the price and the balances alone, so a locked button
        // still reports GEM. With 60 COIN and 10 FOOD against 50 and 20, only FOOD is reported.
        EXPECT_EQ(ShortCurrencies(price, world), c.shortIds);
    }
}

TEST(BuyButtonDecisionTest, ACardsTextWinsAndWithoutTheCampaignManagerNothingRealCanBeBought) {
    ShopOfferSO gem100 = Priced("GEM", 100);
    ShopOfferSO free0 = Priced("GEM", 0);
    FakeWorld world;
    world.balances = {{"GEM", 500}};
    ResolvedBuyPrice price = ResolveBuyPrice({}, &gem100);
    EXPECT_EQ(DecideBuyButton(price, "", {}, world, {}, "card text").label, "card text");
    // The balances are still in the map, but there is no longer anyone to ask for them. A real
    // price then cannot be met, while a free offer needs no balance and can still be claimed.
    world.hasBalances = false;
    EXPECT_FALSE(DecideBuyButton(price, "", {}, world, {}, "").interactable);
    EXPECT_TRUE(ShortCurrencies(price, world).empty());  // nobody to ask: nothing to report
    EXPECT_TRUE(DecideBuyButton(ResolveBuyPrice({}, &free0), "", {}, world, {}, "").interactable);
}

// ---- The component in a scene ----

class BuyButtonTest : public EngineTest, protected ShopTestWorld {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetUpShop();
        EventBusService::OnPurchaseDenied.Add(this, [this](const std::string& id) { denied.push_back(id); });
    }
    void TearDown() override {
        // The shop world is taken down before the engine, in the reverse of the order in which
        // they were set up.
        TearDownShop();
        EngineTest::TearDown();
    }

    // A started button with its image and label, under `parent` when given.
    BuyButton* Make(GameObject* parent = nullptr) {
        GameObject* go = GameObject::CreateInactive("Buy");
        // The parent is set while the button is inactive, so a button inside a card can find that
        // card when it starts.
        if (parent) go->transform().SetParent(&parent->transform());
        go->AddComponent<Image>();
        go->AddComponent<Button>();
        // Each call replaces the fixture's label, so in tests with several buttons it belongs to
        // the newest one.
        label = go->AddComponent<TextLabel>();
        BuyButton* b = go->AddComponent<BuyButton>();
        b->priceText = label;
        b->PurchaseSucceeded.Add(this, [this](BuyButton&) { ++succeeded; });
        go->SetActive(true);
        Frames(1);
        return b;
    }
    static void Click(BuyButton* b) { b->buyButton->onClick.Invoke(); }
    // A button that cannot be afforded is dimmed to 0.75, and a usable one is drawn at 1.
    float Alpha(BuyButton* b) const { return b->buyButtonImage->color.a; }

    // Offers outlive the scene, as packaged records do.
    ShopOfferSO& Keep(ShopOfferSO o) { return offers.emplace_back(std::move(o)); }

    // A list keeps its elements in place as it grows. Buttons hold pointers to these offers, and a
    // vector would invalidate them when it reallocates.
    std::list<ShopOfferSO> offers;
    TextLabel* label = nullptr;
    std::vector<std::string> denied;
    int succeeded = 0;
};

TEST_F(BuyButtonTest, AShortPurchaseSpendsNothingAndIsDeniedOncePerShortCurrency) {
    campaign.balances = {{"GEM", 99}, {"COIN", 60}, {"FOOD", 10}};
    ShopOfferSO& gem100 = Keep(Priced("GEM", 100));
    BuyButton* b = Make();
    b->SetOfferData(&gem100);
    EXPECT_EQ(label->text(), Gem + "100");
    EXPECT_FLOAT_EQ(Alpha(b), 0.75f);
    // The dimmed button still takes the click, because the click is what raises the denial that
    // tells the player which currency is short.
    Click(b);
    EXPECT_EQ(denied, std::vector<std::string>{"GEM"});
    EXPECT_EQ(campaign.balances["GEM"], 99);
    EXPECT_EQ(succeeded, 0);

    // A balance change of the price's currency refreshes the button.
    denied.clear();
    campaign.balances["GEM"] = 100;
    // Changing the fake balance tells the button nothing. It refreshes on this event, which names
    // the currency of its price.
    EventBusService::OnBalanceChanged.Raise("GEM", 99, 100);
    EXPECT_FLOAT_EQ(Alpha(b), 1.0f);
    Click(b);
    EXPECT_TRUE(denied.empty());
    EXPECT_EQ(campaign.balances["GEM"], 0);
    EXPECT_EQ(succeeded, 1);

    ShopOfferSO& coinFood = Keep(Parts({{"COIN", 50}, {"FOOD", 20}}));
    b->SetOfferData(&coinFood);
    Click(b);
    EXPECT_EQ(denied, std::vector<std::string>{"FOOD"});
    // COIN alone would have sufficed, 60 against 50, but nothing may be taken while another part
    // is short. The purchase is all or nothing.
    EXPECT_EQ(campaign.balances["COIN"], 60);
}

TEST_F(BuyButtonTest, OneCurrencyListedTwiceIsSpentAsItsSum) {
    for (const char* id : {"COIN", "GEM"}) {
        SCOPED_TRACE(id);
        campaign.balances = {{id, 50}};
        // Each part of 30 could be paid from 50 on its own, so checking them one by one would let
        // the purchase through. The sum of 60 must be refused, and with 70 it leaves 10.
        ShopOfferSO& twice = Keep(Parts({{id, 30}, {id, 30}}));
        BuyButton* b = Make();
        b->SetOfferData(&twice);
        Click(b);
        EXPECT_EQ(campaign.balances[id], 50);  // 60 in all: neither floored at 0 nor negative
        EXPECT_EQ(denied, std::vector<std::string>{id});
        campaign.balances[id] = 70;
        Click(b);
        EXPECT_EQ(campaign.balances[id], 10);
        denied.clear();
    }
}

TEST_F(BuyButtonTest, OwnPricesClaimsAndCardsThatOwnTheOffer) {
    ShopOfferSO& free0 = Keep(Priced("GEM", 0));
    // Purchases are counted only for an offer with a limit, so a limit is set here to make the
    // claim visible in the progress.
    free0.maxPurchaseCount = 5;
    BuyButton* own = Make();
    own->SetOfferData(&free0);
    EXPECT_EQ(label->text(), "Claim");
    Click(own);
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(free0.GetPurchasesMade(""), 1);

    BuyButton* none50 = Make();
    none50->SetCost("NONE", 50);
    EXPECT_EQ(label->text(), "50");
    Click(none50);
    EXPECT_EQ(succeeded, 2);
    // An empty map shows that buying for NONE neither spent anything nor created an entry for it.
    EXPECT_TRUE(campaign.balances.empty());

    // Inside a card that has an offer, the card's offer wins and SetCost is ignored.
    GameObject* cardObject = GameObject::CreateInactive("Card");
    auto* card = cardObject->AddComponent<ShopElement>();
    ShopOfferSO& gem100 = Keep(Priced("GEM", 100));
    card->offerData = &gem100;
    // The card is activated after its offer is set, so the offer is already there when the button
    // inside starts and looks for it.
    cardObject->SetActive(true);
    BuyButton* inCard = Make(cardObject);
    inCard->SetCost("COIN", 5);
    EXPECT_EQ(inCard->OfferData(), &gem100);
    // The ignored call must leave the button's own price untouched, not merely hide it behind the
    // card's offer.
    EXPECT_EQ(inCard->currencyId, "NONE");
    EXPECT_EQ(label->text(), "100");  // the card decides the text: its price icon is "NONE"
}

TEST_F(BuyButtonTest, ALockedButtonShowsTheLockedTextEvenWhenShort) {
    BuyButton* b = Make();
    // No GEM is stored, so the button is short as well as locked. The locked text must win, and
    // the price returns once the lock is lifted.
    b->SetCost("GEM", 10);
    b->LockExternally(true);
    EXPECT_EQ(label->text(), "Locked");
    EXPECT_FALSE(b->CanInteract());
    b->LockExternally(false);
    EXPECT_EQ(label->text(), Gem + "10");
}

TEST_F(BuyButtonTest, PurchaseProgressCountsLimitsAndStoresTheDelay) {
    campaign.balances = {{"COIN", 1000}};
    struct Case {
        const char* name;
        int limit;
        int64_t delay;
        bool timerManaged;
        int count;
        bool storesTime, startsTimer;
    };
    // Delays are stored in clock ticks: 600 seconds times the ticks in a second.
    const int64_t TenMinutes = 600 * WallClock::TicksPerSecond;
    const Case cases[] = {
        {"no limit keeps no count", -1, 0, false, 0, false, false},
        {"a limit of 3 adds one", 3, 0, false, 1, false, false},
        {"a 10-minute delay stores the time", -1, TenMinutes, false, 0, true, false},
        {"a timer-managed delay starts the countdown", -1, TenMinutes, true, 0, false, true},
    };
    GameObject::Create("TimerManager")->AddComponent<TimerManager>();
    TimerManager* timers = SingletonService::TryGet<TimerManager>();
    ASSERT_NE(timers, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopOfferSO& o = Keep(Priced("COIN", 1));
        // The case's name serves as the offer id and as part of the timer id, so progress and
        // countdowns of one case do not mix with those of another.
        o.offerId = c.name;
        o.maxPurchaseCount = c.limit;
        o.delayBetweenPurchases = c.delay;
        o.isTimerManaged = c.timerManaged;
        BuyButton* b = Make();
        b->SetOfferData(&o);
        b->SetTimerId(std::string("timer ") + c.name);
        b->SetProgressAdditionalId("extra");
        Click(b);
        EXPECT_EQ(o.GetPurchasesMade("extra"), c.count);
        // The comparison is exact, so it relies on the wall clock giving the same tick at the
        // click and here.
        EXPECT_EQ(o.GetLastPurchaseTime("extra"), c.storesTime ? WallClock::UtcNowTicks() : 0);
        // Progress is kept separately for each additional id, so a purchase made under "extra"
        // leaves the record without it at 0.
        EXPECT_EQ(o.GetLastPurchaseTime(""), 0);
        // A timer-managed delay goes to the timer and stores no purchase time; an ordinary one
        // does the opposite. No frame has passed since the click, so the full ten minutes must
        // remain.
        EXPECT_EQ(timers->RemainingTime(b->timerId).count(), c.startsTimer ? TenMinutes : 0);
    }
}

// The advertisement flow with the desktop stand-in; a button without an offer keeps no count.
class BuyButtonAdTest : public BuyButtonTest {
protected:
    AdManager* StartAds() {
        GameObject* go = GameObject::CreateInactive("AdManager");
        AdManager* ads = go->AddComponent<AdManager>();
        go->SetActive(true);
        Frames(1);
        // The wait ends after 300 frames even if no advertisement loads, so a failure shows in the
        // test's checks and not as a hang.
        for (int i = 0; i < 300 && !ads->IsRewardedAdReady(); ++i) Frames(1);
        Frames(2);  // the loaded event, posted to the main thread, tells the buttons
        return ads;
    }
    void UntilIdle(BuyButton* b) {
        // A purchase that never ends is given up after 120 frames, so callers check the state
        // afterwards instead of taking idleness for granted.
        for (int i = 0; i < 120 && b->isProcessingPurchase(); ++i) Frames(1);
    }
};

TEST_F(BuyButtonAdTest, AClosedAdvertisementRestoresTheButtonAndCompletesNothing) {
    StandInAdMediation& service = InstallStandInAds(AdStandInMode::Close);
    BuyButton* b = Make();
    b->SetAdCost(AdReason::FreeGems, 5, "Gems");
    // No ad manager exists yet, so the button has to treat the advertisement as not ready.
    EXPECT_EQ(label->text(), "Loading...");
    EXPECT_FALSE(b->CanInteract());
    // The manager starts after the button, so the new label can come only from the button hearing
    // that availability has changed.
    StartAds();
    EXPECT_EQ(label->text(), "<sprite name=\"IconWatchAd\" tint=1> Gems");
    EXPECT_TRUE(b->CanInteract());
    Click(b);
    EXPECT_EQ(label->text(), "...");
    Click(b);  // refused while it runs
    UntilIdle(b);
    EXPECT_FALSE(b->isProcessingPurchase());
    EXPECT_EQ(succeeded, 0);
    // The next advertisement may or may not have loaded by now, so the test asks just that the
    // label of a running one is gone.
    EXPECT_NE(label->text(), "...");
    // One placement for two clicks shows that the second never reached the service.
    EXPECT_EQ(service.placements().size(), 1u);
    EXPECT_TRUE(denied.empty());
}

TEST_F(BuyButtonAdTest, ARewardCompletesThePurchaseWithProgressAndTheBuiltInReward) {
    InstallStandInAds(AdStandInMode::Reward);
    ShopOfferSO& gems = Keep({});
    gems.offerId = "FreeGems";
    gems.useRewardedAdAsPrice = true;
    gems.adReason = AdReason::FreeGems;
    gems.adRewardAmount = 5;
    gems.maxPurchaseCount = 3;
    std::vector<AdReason> paid;
    EventBusService::RewardedAdSuccess.Add(this, [&paid](AdReason r) { paid.push_back(r); });
    StartAds();
    BuyButton* b = Make();
    b->SetOfferData(&gems);
    Click(b);
    // The click only starts the showing. The purchase completes when the reward arrives in a later
    // frame, and until then the button stays busy.
    EXPECT_TRUE(b->isProcessingPurchase());
    UntilIdle(b);
    EXPECT_EQ(succeeded, 1);
    // The offer is counted after the reward, not at the click, and its limit of 3 is what makes
    // the count be kept.
    EXPECT_EQ(gems.GetPurchasesMade(""), 1);
    EXPECT_EQ(campaign.balances["GEM"], 5);  // the ad service's own reward
    EXPECT_EQ(paid, std::vector<AdReason>{AdReason::FreeGems});
}

}  // namespace
}  // namespace vask::test
