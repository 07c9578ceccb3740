// The settlement panel as the map HUD builds it: its rows by owner and relationship, the name field
// with its cleaning and its save on every keystroke, the order of the attack checks, and the
// refresh after a change of owner; and the HUD counters' badges and countdowns.
#include <gtest/gtest.h>

#include "campaign/ResourceCounter.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/ui/PopupImage.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "map/InteractionPanel.h"
#include "map/MapHud.h"
#include "map/PlayerUnitsButtonAnim.h"
#include "engine/scene/Engine.h"

namespace vask::test {
namespace {

// Builds the whole map HUD over the settlement fixture and drives its panel, counters and army
// button through their public calls and the event bus. Panel tests take a live settlement state,
// change its fields, pass it to the panel and read back rows, texts, log warnings or the saved
// JSON. The state objects are shared with the registry, so a change made in one loop pass lasts
// into the next unless it is overwritten. Animated values are read after enough frames have passed
// for them to settle. Event handlers capture locals by reference, so each test removes its own
// before it ends.
class SettlementPanelTest : public SettlementFixture {
protected:
    // The campaign manager is created before the HUD, whose counters end up in the manager's
    // resCounters list. The panel pointer is taken from the built HUD, so it is valid only after
    // that call.
    void SetUp() override {
        SettlementFixture::SetUp();
        gm = MakeGameManager();
        Install();
        hud = BuildMapHudObjects();
        panel = hud.settlementPanel;
        Frames(1);
    }

    // The names of the active rows, in order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> names;
        for (Transform* child : panel->actionsParent->transform().children()) {
            // Rows replaced by a new setup stay children until the end of the frame, already
            // inactive; without this check they would be listed with the new ones.
            if (!child->gameObject()->activeSelf()) continue;
            auto* action = child->gameObject()->GetComponent<InteractionPanelAction>();
            // A row without an action or a name label yields "?", so the comparison fails with a
            // readable value instead of crashing.
            names.push_back(action && action->actionName ? action->actionName->text() : "?");
        }
        return names;
    }

    // Reads the file itself and not the registry, so it proves what was saved. A missing file or
    // name table gives "<no file>", which keeps it apart from the empty string for a settlement
    // without a custom name.
    std::string CustomNameOnDisk(const std::string& id) const {
        auto j = ReadJson("worlds/default/settlements.json");
        if (!j || !j->contains("customNameBySettlementId")) return "<no file>";
        const Json& names = (*j)["customNameBySettlementId"];
        return names.contains(id) ? names[id].get<std::string>() : "";
    }

    GameManager* gm = nullptr;
    MapHud hud;
    InteractionPanel* panel = nullptr;
};

TEST_F(SettlementPanelTest, RowsFollowOwnerAndRelationshipTradeFirst) {
    struct Case {
        const char* name;
        OwnerType owner;
        RelationshipType relationship;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"an enemy: attack only", OwnerType::Sands, RelationshipType::Enemy, {"Attack"}},
        {"the player's own: trade only", OwnerType::Player, RelationshipType::Neutral, {"Trade"}},
        {"a neutral computer town: both", OwnerType::Sands, RelationshipType::Neutral, {"Trade", "Attack"}},
        {"an ally: both", OwnerType::Sands, RelationshipType::Ally, {"Trade", "Attack"}},
    };
    // Counts how often the panel announces that it opened: four setups, four events.
    int opened = 0;
    EventBusService::OnSettlementInteractionOpened.Add(this, [&] { ++opened; });
    SettlementState* state = State("main.san_conquest");
    for (const Case& c : cases) {
        state->ownerType = c.owner;
        state->relationshipType = c.relationship;
        // No frame is run between the cases, so each setup has to replace the rows of the one
        // before by itself.
        panel->SetupPanel(state, nullptr);
        EXPECT_EQ(Rows(), c.rows) << c.name;
    }
    EXPECT_EQ(opened, 4);
    Frames(1);  // the replaced rows are gone at the frame's end
    // Matches the last case, an ally with Trade and Attack; the rows of the earlier cases have
    // been destroyed.
    EXPECT_EQ(panel->actionsParent->transform().childCount(), 2);
    EXPECT_EQ(panel->settlementIncomeText->text(), "Income: <color=#FFCB57>" + std::to_string(state->baseIncome) + "</color>");
    EXPECT_EQ(panel->settlementGarrisonText->text(), "Garrison: <color=#FF6E5B>0</color>");
    EXPECT_EQ(panel->settlementNameInput->text(), state->DisplayName());
    // The handler writes to a local variable, so it must not outlive this test.
    EventBusService::OnSettlementInteractionOpened.Remove(this);
}

TEST_F(SettlementPanelTest, EditingCleansTheNameAndEveryKeystrokeSavesIt) {
    struct Case {
        const char* name;
        std::string typed, cleaned;
    };
    const std::string thirtyThree(33, 'a');
    const std::string thirtyOneAndPair = std::string(31, 'b') + "\xF0\x9F\x8F\xB0";  // a castle: 2 UTF-16 units
    // The limit is 32 UTF-16 units, not bytes. 31 letters and a pair make 33, so the whole pair
    // goes and 31 remain, while 30 letters and a pair make exactly 32 and stay. Two accented
    // letters take four bytes but count as two. A carriage return and a line feed become one space
    // each, which is why "Old  Town" has two.
    const Case cases[] = {
        {"empty", "", ""},
        {"line breaks become spaces", "Old\r\nTown", "Old  Town"},
        {"no trimming while editing", " Port ", " Port "},
        {"the 33rd character is cut", thirtyThree, std::string(32, 'a')},
        {"a pair is never split", thirtyOneAndPair, std::string(31, 'b')},
        {"a pair that fits stays", std::string(30, 'c') + "\xF0\x9F\x8F\xB0", std::string(30, 'c') + "\xF0\x9F\x8F\xB0"},
        {"multi-byte characters count once", std::string(16, 'd') + "\xC3\xA9\xC3\xA9", std::string(16, 'd') + "\xC3\xA9\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(InteractionPanel::SanitizeEditingInput(c.typed), c.cleaned) << c.name;

    // Another settlement than in the row tests, so the file entry checked below is its own.
    SettlementState* state = State("main.ctr_beliza");
    panel->SetupPanel(state, nullptr);
    InputField* input = panel->settlementNameInput.get();
    // The field is used directly from here on, so a missing one must end the test.
    ASSERT_NE(input, nullptr);
    panel->OnSettlementNameChanged("Nova\nBeliza");  // a keystroke: cleaned in the field and saved at once
    EXPECT_EQ(input->text(), "Nova Beliza");
    EXPECT_EQ(CustomNameOnDisk("main.ctr_beliza"), "Nova Beliza");
    EXPECT_EQ(state->DisplayName(), "Nova Beliza");

    input->SetText("");  // cleared, then the edit ends: the default name shows, none is stored
    // The end of the edit is raised by hand because setting the text does not stand for leaving
    // the field.
    input->onEndEdit.Invoke(input->text());
    // An empty answer means the file is there but holds no custom name for this id.
    EXPECT_EQ(CustomNameOnDisk("main.ctr_beliza"), "");
    EXPECT_EQ(input->text(), state->DisplayName());
    // Guards the comparison above, which would also pass if both texts were empty.
    EXPECT_FALSE(state->DisplayName().empty());

    // Filling the field for another settlement saves nothing.
    const std::string before = ReadJson("worlds/default/settlements.json")->dump();
    // The setup writes the new settlement's name into the field. If that ran through the keystroke
    // handler, it would be stored as a custom name, so the whole file is compared before and
    // after.
    panel->SetupPanel(State("main.tun_skaly"), nullptr);
    EXPECT_EQ(ReadJson("worlds/default/settlements.json")->dump(), before);
}

TEST_F(SettlementPanelTest, ARenameSurvivesARestart) {
    panel->SetupPanel(State("main.san_conquest"), nullptr);
    // Setting the text is enough to save the name; no end of edit is raised here.
    panel->settlementNameInput->SetText("Dune Keep");
    // The new registry gets only the default definitions, so the custom name can come from nowhere
    // but the file. The definitions are still owned by the fixture's list.
    SettlementsData fresh;
    for (auto& d : defs) fresh._defaultSettlements.push_back(d.get());
    SettlementsData::SetCurrent(&fresh);  // the next run's registry reads the file
    EXPECT_EQ(State("main.san_conquest")->DisplayName(), "Dune Keep");
}

TEST_F(SettlementPanelTest, AttackChecksOwnerThenEnergyThenUnits) {
    int chosen = 0;
    EventBusService::OnSettlementAttackChosen.Add(this, [&] { ++chosen; });
    SettlementState* state = State("main.san_conquest");
    struct Case {
        const char* name;
        OwnerType owner;
        int64_t energy;
        int units;
        const char* warning;  // null: the attack passes
    };
    // The cases show the order by failing several checks at once: the first fails all three and
    // must report the owner alone, the second reports energy before units. Energy below zero
    // counts as none.
    const Case cases[] = {
        {"player-owned, no energy, no units", OwnerType::Player, 0, 0,
         "Attempting to attack a city owned by the player. This should not be possible?"},
        {"no energy and no units", OwnerType::Sands, 0, 0, "No energy, silly"},
        {"negative energy", OwnerType::Sands, -1, 5, "No energy, silly"},
        {"no units", OwnerType::Sands, 3, 0, "No units, silly?"},
        {"ready", OwnerType::Sands, 3, 5, nullptr},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->ownerType = c.owner;
        gm->_balances["ENERGY"] = c.energy;
        // Each pass uses a new id, Army1, Army2 and so on, so the garrison being made never shares
        // an id with the one destroyed before it.
        gm->_testPlayerGarrisonId = "Army" + std::to_string(++run);
        Garrison* army = MakeGarrison(gm->_testPlayerGarrisonId,
                                      c.units > 0 ? std::vector{Stack(UnitClass::Warrior, c.units)} : std::vector<GarrisonUnitPtr>{});
        Frames(1);
        // Capture starts after the setup, so warnings from building the garrison are not counted.
        LogCapture log;
        const int before = chosen;
        panel->AttackAttempt(state, nullptr);
        if (c.warning) {
            EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning));
            // Exactly one warning proves that the checks stop at the first failure.
            EXPECT_EQ(log.Count(LogLevel::Warning), 1);
            EXPECT_EQ(chosen, before);
        } else {
            EXPECT_EQ(chosen, before + 1);
        }
        // Removes the army before the next pass sets up its own.
        Object::Destroy(army->gameObject());
        Frames(1);
    }

    // While a battle flow runs, an attack is ignored without a word.
    CampaignLinks::Current().isBattleFlowBusy = [] { return true; };
    LogCapture log;
    // The last case left the owner and the energy valid but its army has been destroyed, so
    // without the busy flag this call would warn about missing units. Silence shows that the flag
    // is checked before that.
    panel->AttackAttempt(state, nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EventBusService::OnSettlementAttackChosen.Remove(this);
}

TEST_F(SettlementPanelTest, TradeOpensTheMarketAndTheRefreshFollowsOnlyTheShownSettlement) {
    // A marker that is never dereferenced. The event passes on the null controller given below, so
    // starting from null would not show whether the handler ran.
    SettlementController* opened = reinterpret_cast<SettlementController*>(1);
    EventBusService::OnCityMarketOpened.Add(this, [&](SettlementController* c) { opened = c; });
    panel->TradeAttempt(nullptr);
    EXPECT_EQ(opened, nullptr);
    EventBusService::OnCityMarketOpened.Remove(this);

    SettlementState* state = State("main.san_conquest");
    // Opened through the manager and with a null controller, which decides how the refresh ends
    // further down.
    gm->PopupSettlementPanel(state, nullptr);
    // Leaves the popup time to finish opening before its state is read.
    Frames(30);
    ASSERT_TRUE(panel->popupImage->IsShown());
    // An empty id and the id of another settlement are both refused, and neither may disturb the
    // open panel.
    EXPECT_FALSE(panel->TryRefreshForSettlementId(""));
    EXPECT_FALSE(panel->TryRefreshForSettlementId("main.ctr_beliza"));
    EXPECT_TRUE(panel->popupImage->IsShown());
    // No controller behind the shown settlement any more: the panel hides.
    EXPECT_TRUE(panel->TryRefreshForSettlementId("main.san_conquest"));
    Frames(30);
    EXPECT_FALSE(panel->popupImage->IsShown());
    EXPECT_FALSE(panel->TryRefreshForSettlementId("main.san_conquest"));  // hidden: nothing to refresh
}

TEST_F(SettlementPanelTest, CountersShowBalancesBadgesAndTheEnergyCountdown) {
    // The HUD built in SetUp has registered its five counters with the manager.
    ASSERT_EQ(gm->resCounters.size(), 5u);
    // Finds a counter by its currency id and gives null if there is none. The list holds the
    // interface, so a cast is needed to reach the texts and colours.
    auto counter = [&](const std::string& id) -> ResourceCounter* {
        for (IResourceCounter* c : gm->resCounters)
            if (c->ResId() == id) return dynamic_cast<ResourceCounter*>(c);
        return nullptr;
    };
    ResourceCounter* coin = counter("COIN");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->resAmountText->text(), std::to_string(gm->GetResourceBalance("COIN", 0)));

    // An army that costs 2 coin a day opens the badge in the loss colour; without it the badge is
    // empty, collapsed to 24 in the neutral colour.
    coin->actionTime = 0.1f;
    Garrison* army = MakeGarrison("Player", {Stack(UnitClass::Warrior, 4)});
    Frames(20);
    EXPECT_FLOAT_EQ(coin->deltaRT->sizeDelta().y, ResourceCounter::DeltaExpandedHeight);
    EXPECT_EQ(coin->dayDeltaText->text(), "-2");
    EXPECT_EQ(coin->deltaBackground->color, coin->negativeColor);
    // Removing the army removes its upkeep, so the daily change falls to zero and the badge
    // closes.
    Object::Destroy(army->gameObject());
    Frames(20);
    EXPECT_FLOAT_EQ(coin->deltaRT->sizeDelta().y, ResourceCounter::DeltaCollapsedHeight);
    EXPECT_EQ(coin->deltaBackground->color, coin->normalFieldColor);
    EXPECT_EQ(coin->dayDeltaText->text(), "");

    struct Time {
        int64_t seconds;
        const char* shown;
    };
    // Shows minutes and seconds: 725 is 12 * 60 + 5, giving 12:05. Whole hours are left out, so
    // 3900 seconds, 65 minutes, read 05:00. Negative times are held at zero.
    for (const Time& t : {Time{725, "12:05"}, Time{3900, "05:00"}, Time{0, "00:00"}, Time{-4, "00:00"}})
        EXPECT_EQ(ResourceCounter::FormatEnergyTime(t.seconds), t.shown) << t.seconds;
    struct Day {
        float remaining;
        int shown;
    };
    // Part seconds round up, so 159.01 shows 160 and 0.2 still shows 1; zero appears only when no
    // time is left, and negative values stay at 0.
    for (const Day& d : {Day{0.2f, 1}, Day{0, 0}, Day{-3, 0}, Day{160, 160}, Day{159.01f, 160}})
        EXPECT_EQ(DayCounter::SecondsShown(d.remaining), d.shown) << d.remaining;

    // A denial shakes only the counter of that currency.
    ResourceCounter* gem = counter("GEM");
    EventBusService::OnPurchaseDenied.Raise("GEM");
    // The loss colour is set as soon as the event is raised, so it is checked before any frame
    // runs.
    EXPECT_EQ(gem->resAmountText->color, gem->negativeColor);
    EXPECT_EQ(coin->resAmountText->color, coin->normalTextColor);
    // A second is enough for the colour to return to normal.
    Frames(60);
    EXPECT_EQ(gem->resAmountText->color, gem->normalTextColor);
    // An empty currency id matches no counter, so nothing reacts.
    EventBusService::OnPurchaseDenied.Raise("");
    EXPECT_EQ(gem->resAmountText->color, gem->normalTextColor);
}

TEST_F(SettlementPanelTest, TheArmyButtonFlashesRollsItsCountAndBreathesWhileXpWaits) {
    auto* button = Engine::FindObjectOfType<PlayerUnitsButtonAnim>();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->tintImage && button->countLabel && button->target);
    // Taken before the first event, since this is the colour the flash has to return to.
    const Color base = button->tintImage->color;

    // The arguments are the old and the new count; 12 to 9 is a loss, so the tint turns to the
    // loss colour immediately.
    EventBusService::OnPlayerArmyCountChanged.Raise(12, 9);
    EXPECT_EQ(button->tintImage->color, button->lossColor);
    Frames(30);  // half a second: the flash (0.35 s) and the roll are over
    // The colour comes back through an animation, so small rounding is allowed; alpha is not
    // compared.
    auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f;
    };
    EXPECT_TRUE(near(button->tintImage->color, base));
    EXPECT_EQ(button->countLabel->text(), "9");
    EXPECT_EQ(button->target->transform().localScale(), (Vector3{1, 1, 1}));
    // Equal old and new counts mean nothing was gained or lost, and the colour is checked without
    // running a frame.
    EventBusService::OnPlayerArmyCountChanged.Raise(9, 9);  // a resync writes at once, no flash
    EXPECT_EQ(button->countLabel->text(), "9");
    EXPECT_TRUE(near(button->tintImage->color, base));

    EXPECT_FALSE(button->isBreathing());
    // Any waiting XP starts the breathing at once, through the balance change and without a frame.
    gm->SetResourceBalance("XP", 5, true);
    EXPECT_TRUE(button->isBreathing());
    Frames(24);  // 0.4 s into the 0.65 s breath out
    // Part way through the breath the scale lies strictly between rest at 1 and the peak at 1.04,
    // so an idle or finished movement would fail.
    const float mid = button->target->transform().localScale().x;
    EXPECT_GT(mid, 1.0f);
    EXPECT_LT(mid, 1.04f);
    PointerEventData e;
    button->OnPointerDown(e);
    // A press takes over the scale, so breathing has to stop or the two would both change it.
    EXPECT_FALSE(button->isBreathing());
    // Ten frames, about 0.17 s, let the button shrink fully to its pressed size of 0.92.
    Frames(10);
    EXPECT_NEAR(button->target->transform().localScale().x, 0.92f, 1e-4f);
    button->OnPointerUp(e);
    // Breathing resumes on release because the 5 XP are still unspent.
    EXPECT_TRUE(button->isBreathing());
    gm->SetResourceBalance("XP", 0, true);  // the last XP spent
    EXPECT_FALSE(button->isBreathing());
}

}  // namespace
}  // namespace vask::test
