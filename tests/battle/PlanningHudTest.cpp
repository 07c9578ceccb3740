// The planning HUD: class cards and their variants, which kind the next placement takes, the
// counters and the placement toggles.
#include <gtest/gtest.h>

#include "BattleTestSupport.h"
#include "battle/BattlePlanningHudScene.h"
#include "battle/BattlePlanningUIBinder.h"
#include "engine/locale/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"

namespace vask::test {
namespace {

using Relationships::RelationshipType;

class PlanningHudTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        Canvas* canvas = UiFactory::CreateCanvas("HUD");
        built = BuildBattlePlanningHud(bm, canvas->rectTransform());
        hud = built.hud;
        Frames(1);
    }
    void StartWith(std::vector<GarrisonUnitPtr> stacks, int enemies = 30) {
        player = MakeGarrison("Player", std::move(stacks));
        Frames(1);
        ASSERT_TRUE(Start(BattleRosterSnapshot::FromGarrisonDeployable("Player"), Roster({{UnitClass::Warrior, enemies}})));
    }
    std::vector<BattleUnitSelectionUI*> Cards() const {
        std::vector<BattleUnitSelectionUI*> out;
        for (auto& r : hud->unitSelectionList)
            if (r) out.push_back(r.get());
        return out;
    }
    std::string CardClasses() const {
        std::string s;
        for (auto* c : Cards()) s += (s.empty() ? "" : ",") + std::string(UnitClassName(c->AssignedUnitClass()));
        return s;
    }
    // Each item of a card as "level:count".
    static std::string Items(const BattleUnitSelectionUI* card) {
        std::string s;
        for (auto& r : card->levelSelectionUIList)
            if (r) s += (s.empty() ? "" : ",") + std::to_string(r->levelIndex) + ":" + r->countText->text();
        return s;
    }
    bool Place() { return bm->TryDeployPlanningAllyAtWorldPosition({-500, 490, 0}); }
    void Click(BattleUnitSelectionUI* card) { card->thisButton->onClick.Invoke(); }

    BattlePlanningHud built;
    BattlePlanningUIBinder* hud = nullptr;
    Garrison* player = nullptr;
};

TEST_F(PlanningHudTest, CardsFollowTheRosterOrderOneClassPerCardAndVariantsPerKind) {
    // Warriors, Archers and Warriors again; two warrior kinds of one level with different branches.
    StartWith({Stack(UnitClass::Warrior, 4), Stack(UnitClass::Archer, 3), Stack(UnitClass::Warrior, 2, {0}),
               Stack(UnitClass::Warrior, 1, {1})});
    EXPECT_TRUE(hud->planningHudRoot->activeSelf());
    EXPECT_EQ(CardClasses(), "Warrior,Archer");
    BattleUnitSelectionUI* warriors = Cards()[0];
    // Items in order of first appearance in the roster; a fresh card picks the highest level, of
    // equal levels the first.
    std::string items = Items(warriors);
    EXPECT_EQ(std::count(items.begin(), items.end(), ','), 2) << items;
    EXPECT_NE(items.find("-1:4"), std::string::npos) << items;
    EXPECT_NE(items.find("0:2"), std::string::npos) << items;
    EXPECT_NE(items.find("0:1"), std::string::npos) << items;
    ASSERT_TRUE(warriors->SelectedUnit());
    EXPECT_EQ(warriors->SelectedUnit()->UnitLevelIndex(), 0);
    UnitLevelSelectionUI* firstLevelled = nullptr;
    for (auto& r : warriors->levelSelectionUIList)
        if (r->levelIndex == 0 && !firstLevelled) firstLevelled = r.get();
    EXPECT_EQ(warriors->SelectedUnit(), firstLevelled->unit);
    EXPECT_EQ(warriors->unitCountText->text(), firstLevelled->countText->text());
    // The first card is active and tinted as selected, the other grey.
    EXPECT_EQ(hud->activeUnitSelection.get(), warriors);
    EXPECT_EQ(warriors->unitIcon->color, hud->selectedUnitSelectionColor);
    EXPECT_EQ(Cards()[1]->unitIcon->color, hud->unselectedUnitSelectionColor);
    EXPECT_NE(warriors->unitIcon->sprite(), nullptr);  // the level's picture from the atlas
}

TEST_F(PlanningHudTest, PlacementsTakeTheSelectedKindAndTheLastOfItHandsOverToTheHighestLeft) {
    StartWith({Stack(UnitClass::Warrior, 3), Stack(UnitClass::Warrior, 2, {0}), Stack(UnitClass::Archer, 2)});
    BattleUnitSelectionUI* warriors = Cards()[0];
    ASSERT_EQ(hud->SelectedPlanningUnit()->UnitLevelIndex(), 0);
    ASSERT_TRUE(Place());
    ASSERT_TRUE(Place());
    for (int i = 0; i < 2; ++i) EXPECT_EQ(bm->AllNPCs[RelationshipType::Ally][i]->RosterUnit()->UnitLevelIndex(), 0);
    // The levelled kind is gone: the card falls back to the plain warriors.
    ASSERT_TRUE(hud->SelectedPlanningUnit());
    EXPECT_EQ(hud->SelectedPlanningUnit()->UnitLevelIndex(), -1);
    EXPECT_EQ(Items(warriors), "-1:3");

    // Archers chosen by a click on their card, then all placed: their card goes and the first
    // remaining card becomes active.
    BattleUnitSelectionUI* archers = Cards()[1];
    Click(archers);
    EXPECT_EQ(hud->activeUnitSelection.get(), archers);
    ASSERT_TRUE(Place());
    ASSERT_TRUE(Place());
    EXPECT_EQ(bm->AllNPCs[RelationshipType::Ally].back()->GetUnitClass(), UnitClass::Archer);
    EXPECT_EQ(CardClasses(), "Warrior");
    EXPECT_EQ(hud->activeUnitSelection.get(), Cards()[0]);
    EXPECT_EQ(hud->SelectedPlanningUnit()->unitClassEnum, UnitClass::Warrior);

    // A removed archer is listed again with its count; it is the roster's front now, so its card
    // comes first.
    BattleWarrior* archer = bm->AllNPCs[RelationshipType::Ally].back();
    ASSERT_TRUE(bm->TryRemovePlanningAlly(archer));
    EXPECT_EQ(CardClasses(), "Archer,Warrior");
    EXPECT_EQ(Items(Cards()[0]), "-1:1");
    EXPECT_EQ(Items(Cards()[1]), "-1:3");
}

TEST_F(PlanningHudTest, ASelectedKindTheRosterNoLongerHoldsPlacesNothing) {
    StartWith({Stack(UnitClass::Warrior, 2)});
    BattleUnitSelectionUI* card = Cards()[0];
    card->selectedUnit = Stack(UnitClass::Warrior, 5, {1, 0});
    EXPECT_FALSE(Place());
    EXPECT_TRUE(bm->AllNPCs[RelationshipType::Ally].empty());
    card->selectedUnit->unitCount = 0;  // a used-up selection: the roster's next entry goes
    EXPECT_TRUE(Place());
}

TEST_F(PlanningHudTest, ClickingACardOpensItsListAndKeepsItOpenAndOthersClose) {
    StartWith({Stack(UnitClass::Warrior, 2), Stack(UnitClass::Archer, 2)});
    BattleUnitSelectionUI* warriors = Cards()[0];
    BattleUnitSelectionUI* archers = Cards()[1];
    Frames(30);
    EXPECT_FLOAT_EQ(warriors->levelSelection->sizeDelta().y, BattleUnitSelectionUI::ClosedHeight);
    Click(warriors);
    Frames(30);  // 0.2 s
    EXPECT_FLOAT_EQ(warriors->levelSelection->sizeDelta().y, BattleUnitSelectionUI::OpenHeight);
    Click(warriors);  // the toggle closes it, the click opens it again
    Frames(30);
    EXPECT_FLOAT_EQ(warriors->levelSelection->sizeDelta().y, BattleUnitSelectionUI::OpenHeight);
    Click(archers);
    Frames(30);
    EXPECT_FLOAT_EQ(warriors->levelSelection->sizeDelta().y, BattleUnitSelectionUI::ClosedHeight);
    EXPECT_FLOAT_EQ(archers->levelSelection->sizeDelta().y, BattleUnitSelectionUI::OpenHeight);
    EXPECT_EQ(hud->activeUnitSelection.get(), archers);
    EXPECT_EQ(archers->unitIcon->color, hud->selectedUnitSelectionColor);
    EXPECT_EQ(warriors->unitIcon->color, hud->unselectedUnitSelectionColor);
    // Choosing an item closes the list; the card stays active.
    archers->levelSelectionUIList[0]->button->onClick.Invoke();
    Frames(30);
    EXPECT_FLOAT_EQ(archers->levelSelection->sizeDelta().y, BattleUnitSelectionUI::ClosedHeight);
    EXPECT_EQ(hud->SelectedPlanningUnit()->unitClassEnum, UnitClass::Archer);
}

TEST_F(PlanningHudTest, CountersAreMadeUnderTheBottomPanelAndShowPlacedAndLeftOver) {
    Localization::SelectLocale("en");
    StartWith({Stack(UnitClass::Warrior, 400)}, 20);
    ASSERT_TRUE(hud->deploymentCounterText);
    EXPECT_EQ(hud->deploymentCounterText->gameObject()->name, "DeploymentCounterText");
    EXPECT_EQ(hud->deploymentCounterText->transform().parent(), &hud->bottomPanel->transform());
    EXPECT_EQ(hud->reserveCounterText->rectTransform()->anchoredPosition(), (Vector2{24, -68}));
    EXPECT_EQ(hud->deploymentCounterText->text(), "Placed 0/300");
    EXPECT_EQ(hud->reserveCounterText->text(), "Army 400 | Reserve 100");
    ASSERT_TRUE(Place());
    EXPECT_EQ(hud->deploymentCounterText->text(), "Placed 1/300");
    EXPECT_EQ(hud->reserveCounterText->text(), "Army 400 | Reserve 100");
    Localization::SelectLocale("de");
    EXPECT_EQ(hud->deploymentCounterText->text(), "Platziert 1/300");
    Localization::SelectLocale("en");
}

TEST_F(PlanningHudTest, ReserveIsZeroWhileFreeSlotsCoverEveryoneLeft) {
    StartWith({Stack(UnitClass::Warrior, 12)});
    EXPECT_EQ(hud->reserveCounterText->text().substr(hud->reserveCounterText->text().size() - 2), " 0");
}

// Every text of the HUD stays on one line inside its rectangle in each language, also with counters
// of four digits and counts of six: a long counter or count shrinks rather than wrapping out of its box.
TEST_F(PlanningHudTest, EveryTextFitsItsBoxOnOneLineInEachLanguage) {
    for (const char* locale : {"en", "de"}) {
        ASSERT_TRUE(Localization::SelectLocale(locale));
        StartWith({Stack(UnitClass::Warrior, 4000), Stack(UnitClass::Archer, 1200)}, 20);
        for (BattleUnitSelectionUI* card : Cards()) {
            for (auto& item : card->levelSelectionUIList) item->unit->unitCount = 100000;
            card->RefreshUnitCounts();
        }
        Frames(1);
        std::vector<TextLabel*> labels;
        hud->gameObject()->GetComponentsInChildren(labels);
        ASSERT_GE(labels.size(), 6u);
        for (TextLabel* label : labels) {
            std::string what = std::string(locale) + " " + label->gameObject()->name + " '" + label->text() + "'";
            EXPECT_EQ(label->layout().lineCount, 1) << what;
            EXPECT_LE(label->preferredWidth(), label->rectTransform()->rect().width) << what;
            EXPECT_GE(label->fontSize(), 18) << what;
        }
        bm->CancelActiveBattleWithoutResult();
    }
    ASSERT_TRUE(Localization::SelectLocale("en"));
    // Back in English with small counts, the counters are drawn at their full size again.
    StartWith({Stack(UnitClass::Warrior, 40)}, 20);
    EXPECT_EQ(hud->reserveCounterText->text(), "Army 40 | Reserve 0");
    EXPECT_EQ(hud->reserveCounterText->fontSize(), hud->deploymentCounterText->fontSize());
    EXPECT_EQ(hud->reserveCounterText->fontSize(), 28);
}

TEST_F(PlanningHudTest, EveryBattleStartsWithTheTapToggleAndPlayBeginsCombat) {
    StartWith({Stack(UnitClass::Warrior, 5)});
    hud->swipeToggle->SetIsOn(true);
    EXPECT_EQ(bm->PlacementMode(), PlayerUnitPlacementMode::SwipePlace);
    EXPECT_FALSE(hud->tapToggle->isOn());  // one group
    Frames(20);
    EXPECT_EQ(hud->swipeToggle->targetGraphic->color, hud->placementToggleActiveColor);
    EXPECT_EQ(hud->tapToggle->targetGraphic->color, hud->placementToggleDisabledColor);

    hud->playButton->onClick.Invoke();
    EXPECT_TRUE(bm->IsCombatActive());
    EXPECT_FALSE(hud->planningHudRoot->activeSelf());
    EXPECT_FALSE(hud->playButton->gameObject()->activeSelf());
    bm->CancelActiveBattleWithoutResult();

    ASSERT_TRUE(Start(BattleRosterSnapshot::FromGarrisonDeployable("Player"), Roster({{UnitClass::Warrior, 5}})));
    EXPECT_TRUE(hud->tapToggle->isOn());
    EXPECT_EQ(bm->PlacementMode(), PlayerUnitPlacementMode::TapPlace);
    EXPECT_TRUE(hud->planningHudRoot->activeSelf());
}

TEST_F(PlanningHudTest, GameLoadedHidesTheHud) {
    StartWith({Stack(UnitClass::Warrior, 5)});
    EventBusService::GameLoaded.Raise();
    EXPECT_FALSE(hud->planningHudRoot->activeSelf());
    EXPECT_FALSE(hud->bottomPanel->activeSelf());
}

}  // namespace
}  // namespace vask::test
