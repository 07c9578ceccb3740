// The settlement market as the game scene builds it: buying mercenaries (a bought-out stack and its
// card gone, a merge keeping the army's XP, a new stack with none), the count and total under the
// slider, the lock rules, a total beyond 32 bits, the supply cards per offer, the supply timer ids
// and their legacy migration, the tab buttons' looks, and the tutorial's tab hooks.
#include <gtest/gtest.h>

#include <functional>

#include "MarketTestSupport.h"
#include "core/PersistentId.h"
#include "core/TimerManager.h"
#include "core/ui/PopupImage.h"
#include "core/ui/UITabs.h"
#include "economy/BuyButton.h"
#include "economy/ShopElement.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace vask::test {
namespace {

// Works the settlement market the way a player would and then checks coins, both garrisons and the
// widgets. A test makes its world, sets balances and shop offers, and calls Open, which builds the
// screen and raises the opened event with the settlement that fills it. Pick presses a card and
// moves the slider, and PressBuy clicks. Because the event carries the settlement, MakeWorld has
// to come before Open, and the helpers work on the market that Open stores. The parameterised
// suites reuse this fixture for purchases and for mercenaries that change while the market is
// open, and the later tests cover supply cards, timers and tabs.
class SettlementMarketTest : public MarketFixture {
protected:
    // Needs MakeWorld first, since the event hands over the settlement. The frame between building
    // and raising lets the components start before the market fills them. Keeps the result in
    // market for Pick and PressBuy as well as returning it.
    SettlementShopManager* Open() {
        market = BuildSettlementMarketObjects(canvas->rectTransform());
        Frames(1);  // the buy button starts
        EventBusService::OnCityMarketOpened.Raise(settlement);
        return market;
    }
    // Reads the cards afresh on each call because a purchase replaces them. The click comes before
    // the slider: selecting a stack puts the slider back to 1, so a count set earlier would be
    // lost. A failed ASSERT here returns from Pick alone, and the test body goes on.
    void Pick(int card, int count) {
        auto cards = Cards(market);
        ASSERT_LT(static_cast<size_t>(card), cards.size());
        cards[static_cast<size_t>(card)]->button->onClick.Invoke();
        market->slider->SetValue(static_cast<float>(count));
    }
    // Invokes the click handler directly instead of sending a pointer event, so tests can also
    // press a locked or unaffordable button and check that the handler itself refuses.
    void PressBuy() { market->buyButton->buyButton->onClick.Invoke(); }
    std::string Text(const Ref<TextLabel>& t) const { return t ? t->text() : "<none>"; }
    // Matches by class alone and returns the first hit, ignoring upgrades, so it is meant for
    // armies with one stack per class. Null when the class is absent.
    GarrisonUnitPtr ArmyStack(UnitClass c) const {
        for (const auto& s : army->GetGarrisonUnits())
            if (s->unitClassEnum == c) return s;
        return nullptr;
    }

    // Null until Open has run. Pick and PressBuy dereference it without a check.
    SettlementShopManager* market = nullptr;
    // The cards hold on to their offers until the engine resets, after the test body.
    ShopOfferSO food, energy, rations;
};

// The expected numbers follow from the inputs and the 5 mercenaries the test sets up:
// warriorsAfter is armyWarriors + buy, and mercsLeft is 5 - buy. With 4 in the army and 3 bought
// that gives 7 and 2. The card count falls to 0 when no mercenary is left.
struct PurchaseCase {
    const char* name;
    int armyWarriors, armyXp;  // 0 warriors: the army holds archers only
    int buy;
    int warriorsAfter, xpAfter, mercsLeft;
    size_t cardsAfter;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class MarketPurchaseTest : public SettlementMarketTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(MarketPurchaseTest, BoughtSoldiersLeaveTheMercenariesAndJoinTheArmy) {
    const PurchaseCase& c = GetParam();
    // The two archers never match the bought warriors, so with no veterans the purchase has to
    // create a new stack. They also account for the 2 in the total checked below.
    std::vector<GarrisonUnitPtr> stacks{Stack(UnitClass::Archer, 2)};
    GarrisonUnitPtr veterans;
    // With 0 warriors veterans stays null, armyXp goes unused and the object identity check
    // further down is skipped.
    if (c.armyWarriors) {
        veterans = Stack(UnitClass::Warrior, c.armyWarriors);
        veterans->unitExp = c.armyXp;
        stacks.push_back(veterans);
    }
    // The 30 XP differs from the expected 0 and 17, so XP carried over from the mercenaries would
    // show in the result.
    GarrisonUnitPtr mercs = Stack(UnitClass::Warrior, 5);
    mercs->unitExp = 30;  // the mercenaries' XP stays with them
    MakeWorld(stacks, {mercs});
    SetBalance("COIN", 1000);
    int bought = 0;
    // Counts how often the event is raised: one purchase raises it once, however many soldiers
    // move.
    EventBusService::OnMarketUnitBought.Add(this, [&] { ++bought; });
    Open();
    ASSERT_EQ(Cards(market).size(), 1u);
    EXPECT_EQ(Text(Cards(market)[0]->unitCountText), "5x");
    EXPECT_EQ(Text(Cards(market)[0]->unitNameText), "Warrior Lv.1");
    Pick(0, c.buy);
    PressBuy();

    EXPECT_EQ(bought, 1);
    // Buying 3 leaves 970 coins, and buying all 5 leaves 950.
    EXPECT_EQ(Balance("COIN"), 1000 - 10 * c.buy) << "a Warrior costs 10";
    GarrisonUnitPtr warriors = ArmyStack(UnitClass::Warrior);
    ASSERT_TRUE(warriors);
    EXPECT_EQ(warriors->unitCount, c.warriorsAfter);
    EXPECT_EQ(warriors->unitExp, c.xpAfter);
    if (veterans) EXPECT_EQ(warriors, veterans) << "the army's own stack object";
    EXPECT_EQ(army->GetTotalUnitCount(), 2 + c.warriorsAfter);
    EXPECT_EQ(settlement->MercGarrison()->GetTotalUnitCount(), c.mercsLeft);
    // No frame has passed since the click, but Cards leaves out objects that are being destroyed,
    // so the replaced cards are not counted.
    EXPECT_EQ(Cards(market).size(), c.cardsAfter) << "the cards are rebuilt";
    EXPECT_FALSE(market->overlay->activeSelf()) << "the selection is reset";
    EXPECT_FALSE(market->selectedUnit);
    EventBusService::OnMarketUnitBought.Remove(this);
}

// The last argument turns each case's name into the test's suffix. GoogleTest needs these to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Purchases, MarketPurchaseTest,
                         ::testing::Values(PurchaseCase{"NewStackWithoutXp", 0, 0, 3, 3, 0, 2, 1},
                                           PurchaseCase{"EqualStackKeepsItsXp", 4, 17, 3, 7, 17, 2, 1},
                                           PurchaseCase{"WholeStackAndItsCardGone", 0, 0, 5, 5, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The coins are written at once, so the soldiers they paid for are too: a run that ends before the
// next lifecycle save keeps both or neither.
TEST_F(SettlementMarketTest, ABuyWritesTheArmiesAlongWithTheCoins) {
    // Buying 3 of 5 gives stacks of 1, 3 and 2. Neither 3 nor 2 exists before the purchase, so
    // finding them in the file shows the state after it.
    MakeWorld({Stack(UnitClass::Archer, 1)}, {Stack(UnitClass::Warrior, 5)});
    SetBalance("COIN", 1000);
    Open();
    Pick(0, 3);
    PressBuy();
    // Read straight after the click, with no frame or lifecycle event between, so the write has to
    // happen inside the purchase itself.
    auto saved = ReadJson("worlds/default/garrisons.json");
    ASSERT_TRUE(saved);
    // The search texts have no space after the colon and so depend on dump giving compact JSON.
    std::string text = saved->dump();
    EXPECT_NE(text.find("\"unitCount\":3"), std::string::npos) << "the bought soldiers, saved: " << text;
    EXPECT_NE(text.find("\"unitCount\":2"), std::string::npos) << "the mercenaries left, saved: " << text;
}

TEST_F(SettlementMarketTest, TheCountAndTotalFollowTheSliderAndTheButtonDecidesAffordability) {
    MakeWorld({Stack(UnitClass::Archer, 1)}, {Stack(UnitClass::Warrior, 5)});
    SetBalance("COIN", 100);
    Open();
    int selected = 0;
    std::vector<std::string> denied;
    EventBusService::OnMarketUnitSelected.Add(this, [&] { ++selected; });
    EventBusService::OnPurchaseDenied.Add(this, [&](const std::string& id) { denied.push_back(id); });
    // Calls the card handler with a price of 40 instead of the card's own 10, so that 3 soldiers
    // cost 120 and exceed the 100 coins. The slider then runs from 1 to the stack's 5 and starts
    // at 1.
    market->OnUnitCardPressed(Cards(market)[0]->unit, 40);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(market->slider->minValue(), 1);
    EXPECT_EQ(market->slider->maxValue(), 5);
    EXPECT_EQ(market->slider->value(), 1);
    market->slider->SetValue(3);
    EXPECT_EQ(Text(market->sliderValueText), "3");
    EXPECT_EQ(Text(market->buyButtonText), "120");
    EXPECT_EQ(market->buyButton->currencyId, "COIN");
    EXPECT_EQ(market->buyButton->requiredAmount, 120);
    // Two separate gates: the market's lock is off because a stack and both armies are present,
    // while the button itself reports that the coins fall short.
    EXPECT_FALSE(market->buyButton->externalLock);
    EXPECT_FALSE(market->buyButton->CanInteract()) << "100 coins are short of 120";

    PressBuy();  // refused: nothing is spent, nobody moves, the counter is told
    EXPECT_EQ(Balance("COIN"), 100);
    EXPECT_EQ(army->GetTotalUnitCount(), 1);
    EXPECT_EQ(settlement->MercGarrison()->GetTotalUnitCount(), 5);
    // The denial names the missing currency and is raised once for the press.
    EXPECT_EQ(denied, (std::vector<std::string>{"COIN"}));
    EventBusService::OnMarketUnitSelected.Remove(this);
    EventBusService::OnPurchaseDenied.Remove(this);
}

TEST_F(SettlementMarketTest, TheButtonStaysLockedUntilAStackAndBothArmiesAreThere) {
    MakeWorld({Stack(UnitClass::Archer, 1)}, {Stack(UnitClass::Warrior, 5)});
    SetBalance("COIN", 1000);
    Open();
    // Nothing picked yet: locked at cost 0, the purchase panel hidden.
    EXPECT_TRUE(market->buyButton->externalLock);
    // A cost of 0 is something any balance could pay, so before a pick it is the lock that holds
    // the button back.
    EXPECT_EQ(market->buyButton->requiredAmount, 0);
    EXPECT_FALSE(market->overlay->activeSelf());
    EXPECT_EQ(Text(market->sliderValueText), "0");

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // This stack belongs to no garrison. It is passed straight to the card handler to reach a
    // count of 0.
    GarrisonUnitPtr empty = Stack(UnitClass::Warrior, 0);
    // The cases share one world and depend on their order. The second takes the army out of the
    // manager, and the third puts it back before dropping the mercenary garrison, so just one side
    // is missing each time.
    const Case cases[] = {
        {"a stack without soldiers: count 0", [&] { market->OnUnitCardPressed(empty, 10); }},
        {"no player army", [&] {
             // The pick is made while both armies are there. The army then goes, and moving the
             // slider from 2 to 1 is a real change of value that makes the market work out its
             // lock again.
             Pick(0, 2);
             gm->UnregisterLiveGarrison(army);
             market->slider->SetValue(1);
         }},
        {"no mercenary garrison", [&] {
             gm->RegisterGarrison(army);
             Pick(0, 2);
             settlement->_mercGarrison = nullptr;
             market->slider->SetValue(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(market->buyButton->externalLock);
        PressBuy();
        EXPECT_EQ(Balance("COIN"), 1000);
        // The army object outlives its unregistering, so its count can still be read in the case
        // where the manager no longer knows it.
        EXPECT_EQ(army->GetTotalUnitCount(), 1);
    }
}

TEST_F(SettlementMarketTest, ATotalBeyondThirtyTwoBitsIsAPriceNotAFreeClaim) {
    MakeWorld({Stack(UnitClass::Archer, 1)}, {Stack(UnitClass::Warrior, 100000)});
    SetBalance("COIN", 1000);
    Open();
    // 100,000 soldiers at 40,000 coins make 4,000,000,000. Wrapped to 32 bits that would be
    // -294,967,296, which a balance of 1000 would seem to cover.
    market->OnUnitCardPressed(Cards(market)[0]->unit, 40000);
    // A float holds 100,000 exactly, as it does every whole number up to 2^24, so the slider loses
    // no soldier here.
    market->slider->SetValue(100000);
    EXPECT_EQ(Text(market->buyButtonText), "4000000000");
    EXPECT_EQ(market->buyButton->requiredAmount, int64_t{4'000'000'000});
    EXPECT_FALSE(market->buyButton->CanInteract());
    PressBuy();
    EXPECT_EQ(Balance("COIN"), 1000);
    EXPECT_EQ(army->GetTotalUnitCount(), 1) << "no soldier goes free";
    EXPECT_EQ(settlement->MercGarrison()->GetTotalUnitCount(), 100000);
}

// The mercenaries change under an open market: the buy charges only for the soldiers that move,
// and never moves more than the live stack holds.
struct ChangedMercsCase {
    const char* name;
    int change;  // 0: the picked stack shrank in place; 1: replaced by a smaller equal stack; 2: gone
    int64_t coinsAfter;
    int armyAfter, mercsAfter;
};

class MarketChangedMercsTest : public SettlementMarketTest, public ::testing::WithParamInterface<ChangedMercsCase> {};

TEST_P(MarketChangedMercsTest, ABuyChargesOnlyForSoldiersThatMove) {
    const ChangedMercsCase& c = GetParam();
    MakeWorld({Stack(UnitClass::Archer, 1)}, {Stack(UnitClass::Warrior, 5)});
    SetBalance("COIN", 1000);
    Open();
    // The slider is set to 5 before the mercenaries change, and the test neither moves it nor
    // reopens the market afterwards. The cap therefore has to be applied when the purchase runs.
    Pick(0, 5);
    // The selected stack is the garrison's own object, so this shrinks the live stack too: buying
    // its 2 soldiers leaves the garrison at 0.
    if (c.change == 0) market->selectedUnit->unitCount = 2;
    // The selection now refers to an object that has left the garrison. The purchase has to find
    // the equal stack of 2 by its class and upgrades.
    if (c.change == 1) settlement->MercGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Warrior, 2)});
    // The 4 archers match nothing that was selected, so no soldier moves and no coin is taken.
    if (c.change == 2) settlement->MercGarrison()->UpdateGarrisonUnitList({Stack(UnitClass::Archer, 4)});
    PressBuy();
    EXPECT_EQ(Balance("COIN"), c.coinsAfter);
    EXPECT_EQ(army->GetTotalUnitCount(), c.armyAfter);
    EXPECT_EQ(settlement->MercGarrison()->GetTotalUnitCount(), c.mercsAfter);
}

// In the first two cases 2 soldiers move for 20 coins, not 5 for 50: 980 coins remain, the army
// grows from 1 to 3 and no mercenary is left.
INSTANTIATE_TEST_SUITE_P(
    ChangedMercs, MarketChangedMercsTest,
    ::testing::Values(ChangedMercsCase{"ShrankInPlaceCapsAndChargesForTheRest", 0, 1000 - 2 * 10, 1 + 2, 0},
                      ChangedMercsCase{"ReplacedBySmallerEqualStackCapsAtIt", 1, 1000 - 2 * 10, 1 + 2, 0},
                      ChangedMercsCase{"StackGoneMovesNothing", 2, 1000, 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettlementMarketTest, TwoOffersFillTheFirstTwoOfFourSupplyCards) {
    MakeWorld({}, {});
    food.offerId = "Test_Food";
    energy.offerId = "Test_Energy";
    settlement->shopOffers = {&food, &energy};
    Open();
    ASSERT_EQ(market->shopElements.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ShopElement* card = market->shopElements[i].get();
        SCOPED_TRACE(i);
        EXPECT_EQ(card->gameObject()->activeSelf(), i < 2);
        // A card without an offer is hidden and its offer pointer is null, but it still receives
        // the settlement's id, as the next check shows.
        EXPECT_EQ(card->offerData, i == 0 ? &food : i == 1 ? &energy : nullptr);
        EXPECT_EQ(card->progressAdditionalId, "main.ctr_beliza");
        EXPECT_EQ(card->timerId, "") << "no offer here is timer-managed";
    }
}

TEST_F(SettlementMarketTest, ACardShowsPriceUpkeepAndOneBarPerOtherStatAndWarnsWhenLinesRunOut) {
    MakeWorld({}, {Stack(UnitClass::Warrior, 5)});
    Open();
    SettlementUnitCard* card = Cards(market)[0];
    EXPECT_EQ(Text(card->unitPriceText),
              "<color=#F1B32B><size=56><voffset=-0.12em><sprite name=\"StatCoinConsumption\" tint=1></voffset></size>"
              "</color>10");
    // Upkeep below ten is written with two decimals, hence 0.50 and not 0.5.
    EXPECT_EQ(Text(card->coinUpkeepText),
              "<color=#FFCB57><sprite name=\"StatCoinConsumption\" tint=1></color>0.50/<sprite name=\"IconTimer\" tint=1>");
    EXPECT_EQ(Text(card->foodUpkeepText),
              "<color=#916B5C><sprite name=\"StatFoodConsumption\" tint=1></color>0.50/<sprite name=\"IconTimer\" tint=1>");
    // Health, damage, attack speed and move speed get bars; the two upkeep stats get none.
    ASSERT_EQ(card->statLines.size(), 6u);
    // Counts the lines that are switched on. Four of the six carry bars, and the two spare ones
    // stay hidden.
    int shown = 0;
    for (const auto& line : card->statLines) shown += line->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 4);
    Slider* health = card->statLines[0]->slider.get();
    EXPECT_EQ(health->maxValue(), 250);
    EXPECT_EQ(health->value(), 60);

    LogCapture log;
    // The class has six stats, four with bars and two for upkeep. With two lines left, 6 - 2 = 4
    // warnings are due, which shows that upkeep stats count towards the limit although they get no
    // bar.
    card->statLines.resize(2);
    card->DealCreate(card->unit, 10);
    EXPECT_TRUE(log.Contains("Settlement shop tried to create card for unit with way too many stats! Unit class:Warrior",
                             LogLevel::Warning));
    EXPECT_EQ(log.Count(LogLevel::Warning), 4) << "every stat after the second is skipped, upkeep too";
}

TEST_F(SettlementMarketTest, OfferProgressUnderTheLegacyShopIdMovesToTheSettlementId) {
    MakeWorld({}, {});
    // Fixes the old shop id to a known value so that progress can be stored under it before the
    // market opens, which is when it is moved.
    settlement->gameObject()->AddComponent<PersistentId>()->generatedId = "legacy-shop";
    food.offerId = "Test_Food";
    settlement->shopOffers = {&food};
    ShopOfferProgressStorage::SetPurchasesMade("Test_Food", 2, "legacy-shop");
    Open();
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("Test_Food", "main.ctr_beliza"), 2);
    // A settlement that already has progress keeps it.
    ShopOfferProgressStorage::SetPurchasesMade("Test_Food", 3, "legacy-shop");
    // Opening again with 3 under the old id must leave the settlement's 2 alone. An overwrite
    // would give 3 and a sum 5.
    EventBusService::OnCityMarketOpened.Raise(settlement);
    EXPECT_EQ(ShopOfferProgressStorage::GetPurchasesMade("Test_Food", "main.ctr_beliza"), 2);
}

TEST_F(SettlementMarketTest, SupplyTimersGetWorldIdsAndOnlyTheDefaultWorldMovesLegacyOnes) {
    GameObject* timersObject = GameObject::Create("TimerManager");
    auto* timers = timersObject->AddComponent<TimerManager>();
    MakeWorld({}, {});
    settlement->gameObject()->AddComponent<PersistentId>()->generatedId = "legacy-shop";
    rations.offerId = "Test_Rations";
    rations.isTimerManaged = true;
    settlement->shopOffers = {&rations};
    // The older form ends in the offer's name, while the settlement form ends in its offerId, so
    // the name is read from the offer here.
    const std::string name = rations.offerName();
    const std::string settlementForm = "main.ctr_beliza:supply_0:Test_Rations";
    const std::string legacyForm = "legacy-shop:supply_0:" + name;
    // Clears what the previous step left, then starts both old forms with different lengths. The
    // end time later tells which of the two was moved.
    auto startBoth = [&] {
        timers->timers.clear();
        timers->StartTimer(settlementForm, std::chrono::minutes(5));
        timers->StartTimer(legacyForm, std::chrono::minutes(50));
    };

    // Outside "default" the id names the world and nothing old moves.
    WorldSaveContext::SetActiveWorld("europe", "worlds/europe", false);
    startBoth();
    Open();
    EXPECT_EQ(market->shopElements[0]->timerId, "worlds/europe:main.ctr_beliza:supply_0:Test_Rations");
    EXPECT_FALSE(timers->HasTimer("worlds/europe:main.ctr_beliza:supply_0:Test_Rations"));
    EXPECT_TRUE(timers->HasTimer(settlementForm));
    EXPECT_TRUE(timers->HasTimer(legacyForm));

    // Inside it the settlement-id form wins, and the legacy one is left alone.
    WorldSaveContext::SetActiveWorld("default", "worlds/default", false);
    startBoth();
    // Taken before the event, since the timer under this id is gone once it has been moved.
    const int64_t settlementEnds = timers->GetTimer(settlementForm)->endsAtUtcTicks;
    EventBusService::OnCityMarketOpened.Raise(settlement);
    const std::string id = "worlds/default:main.ctr_beliza:supply_0:Test_Rations";
    EXPECT_EQ(market->shopElements[0]->timerId, id);
    ASSERT_TRUE(timers->HasTimer(id));
    // An equal end time means the timer was moved and not restarted. Had the 50-minute one been
    // taken, the end would lie about 45 minutes later.
    EXPECT_EQ(timers->GetTimer(id)->endsAtUtcTicks, settlementEnds);
    EXPECT_FALSE(timers->HasTimer(settlementForm));
    EXPECT_TRUE(timers->HasTimer(legacyForm));
    // Without the settlement form, the legacy shop id's is next.
    timers->DeleteTimer(id);
    EventBusService::OnCityMarketOpened.Raise(settlement);
    EXPECT_TRUE(timers->HasTimer(id));
    EXPECT_FALSE(timers->HasTimer(legacyForm));

    // Ids that cannot be made warn and stay empty.
    LogCapture log;
    // A null offer gives an empty id without a warning. The count of 1 below belongs to the loose
    // card alone.
    EXPECT_EQ(SettlementShopManager::BuildTimerId(settlement, market->shopElements[0].get(), nullptr), "");
    auto* loose = GameObject::Create("Loose Card")->AddComponent<ShopElement>();
    EXPECT_EQ(SettlementShopManager::BuildTimerId(settlement, loose, &rations), "");
    EXPECT_TRUE(log.Contains("ShopElement 'Loose Card' has no PersistentId. Timer id can't be created.", LogLevel::Warning));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// Taps on the tab buttons, to and fro: the shown page's button is the brighter one, never tappable,
// and the arrow on the other button points at it.
TEST_F(SettlementMarketTest, TheShownTabIsTheBrightOneAndTheOtherTabsArrowPointsAtIt) {
    MakeWorld({}, {});
    EventSystem* events = UiFactory::CreateEventSystem();
    events->readInputModule = false;
    Open();
    Frames(40);  // the popup has slid in
    UITabs* tabs = market->GetTabsForTutorial();
    ASSERT_TRUE(tabs);
    const char* const names[] = {"Tab_Units", "Tab_Supplies"};
    // Looks the button up by object name on each call, and gives null when the name or its Button
    // is missing.
    auto button = [&](int page) -> Button* {
        Transform* t = market->transform().FindDescendant(names[page]);
        return t ? t->gameObject()->GetComponent<Button>() : nullptr;
    };
    auto centre = [](Button* b) { return b->GetComponent<RectTransform>()->WorldRect().center(); };
    // Colour sum times opacity: with channels from 0 to 1, opaque white scores 3 and
    // half-transparent white 1.5, so dimming by colour or by alpha both lower it.
    auto strength = [](Button* b) {
        Color c = b->targetGraphic->tint();
        return (c.r + c.g + c.b) * c.a;
    };
    // A round whose page is already current taps nothing and checks the look as it stands. The
    // alternation then covers switching in both directions.
    for (int shown : {0, 1, 0, 1}) {
        SCOPED_TRACE(names[shown]);
        if (shown != tabs->CurrentIndex()) {
            Button* target = button(shown);
            ASSERT_TRUE(target);
            // Brings the layout up to date before the button's rectangle is read, so the tap lands
            // where the button really is.
            Canvas::ForceUpdateCanvases();
            const Vector2 at = centre(target);
            // A tap is a press and a release at the same point with a frame between them. The 40
            // frames after it let the slide finish before the looks are compared.
            events->ProcessPointer({0, at, PointerPhase::Down, true});
            Frames(1);
            events->ProcessPointer({0, at, PointerPhase::Up, true});
            Frames(40);
        }
        ASSERT_EQ(tabs->CurrentIndex(), shown);
        Button* current = button(shown);
        Button* other = button(1 - shown);
        ASSERT_TRUE(current && other);
        EXPECT_EQ(tabs->GetNavigationTargetRectForTab(shown), current->GetComponent<RectTransform>());
        EXPECT_FALSE(current->interactable());
        EXPECT_TRUE(other->interactable());
        EXPECT_FLOAT_EQ(current->targetGraphic->tint().a, 1);
        EXPECT_GT(strength(current), strength(other) + 0.3f);

        Canvas::ForceUpdateCanvases();
        // The expected arrow comes from the positions on screen and not from the page numbers: a
        // button to the left must start with a right arrow, one to the right must end with a left
        // arrow.
        const bool otherOnTheLeft = centre(other).x < centre(current).x;
        const std::string label = other->GetComponentInChildren<TextLabel>(true)->text();
        if (otherOnTheLeft) {
            EXPECT_TRUE(label.starts_with("<sprite name=\"IconArrowRight\"")) << label;
        } else {
            EXPECT_TRUE(label.ends_with("<sprite name=\"IconArrowLeft\" tint=1>")) << label;
        }
        EXPECT_EQ(current->GetComponentInChildren<TextLabel>(true)->text().find("<sprite"), std::string::npos);
    }
}

TEST_F(SettlementMarketTest, TheUnitsTabHookWaitsForASlideAndAnswersAtOnceWhenCurrent) {
    MakeWorld({}, {});
    Open();
    Frames(1);
    UITabs* tabs = market->GetTabsForTutorial();
    ASSERT_TRUE(tabs);
    EXPECT_TRUE(market->ShowUnitsTabForTutorial()) << "already current";
    EXPECT_FALSE(market->IsSuppliesTabActiveForTutorial());
    ASSERT_TRUE(market->GetSuppliesTabNavigationTargetForTutorial());

    // With false the page changes at once, and with true it slides, as the IsAnimating check after
    // the next call confirms.
    tabs->SetTab(SettlementShopManager::SuppliesTabIndex, false);
    EXPECT_TRUE(market->IsSuppliesTabActiveForTutorial());
    tabs->SetTab(SettlementShopManager::UnitsTabIndex, true);  // the player slides back
    ASSERT_TRUE(tabs->IsAnimating());
    // The answer is false during a slide even though that slide leads to the units tab, so a
    // caller has to ask again once it has ended.
    EXPECT_FALSE(market->ShowUnitsTabForTutorial()) << "a slide runs";
    Frames(40);
    EXPECT_TRUE(market->ShowUnitsTabForTutorial());
    EXPECT_EQ(tabs->CurrentIndex(), SettlementShopManager::UnitsTabIndex);
    tabs->SetTab(SettlementShopManager::SuppliesTabIndex, false);
    EXPECT_TRUE(market->ShowUnitsTabForTutorial()) << "switched at once when no slide runs";
    EXPECT_EQ(tabs->CurrentIndex(), SettlementShopManager::UnitsTabIndex);

    // A market without its tab control says so.
    LogCapture log;
    GameObject* bare = GameObject::Create("Bare Market");
    // Has no tab objects beneath it, so the switch fails with a warning and the navigation target
    // is null.
    auto* lone = bare->AddComponent<SettlementShopManager>();
    EXPECT_FALSE(lone->ShowUnitsTabForTutorial());
    EXPECT_TRUE(log.Contains("SettlementShopManager: Cannot switch tutorial shop to the units tab because UITabs was "
                             "not found.",
                             LogLevel::Warning));
    EXPECT_FALSE(lone->GetSuppliesTabNavigationTargetForTutorial());
}

}  // namespace
}  // namespace vask::test
