// The army menu as the game scene builds it: upgrading part of a stack (both balances charged, the
// split, the new stack selected, the save written), a whole stack merging into an equal higher one,
// "MAX" at the last level, a refused upgrade that changes nothing, a level that costs nothing, the
// slider clamped on another stack, and the rows' texts, stripes and widths.
#include <gtest/gtest.h>

#include "MarketTestSupport.h"
#include "campaign/CampaignTestSupport.h"
#include "economy/BuyButton.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace vask::test {
namespace {

class UnitMenuTest : public MarketFixture {
protected:
    void SetUp() override {
        MarketFixture::SetUp();
        // The model's first level needs 40 XP and 25 coins a soldier; three levels in all.
        model.unitClass.classLevels[0]->requiredExp = 40;
        model.unitClass.classLevels[0]->levelUpgrades[0]->upgradeCost = 25;
        gm->statCoinConsumption = UnitStatSO::Load("Stats/CoinConsumption");
        gm->statFoodConsumption = UnitStatSO::Load("Stats/FoodConsumption");
        model.unitClass.baseStats.push_back({gm->statCoinConsumption, 0.5f});
        model.unitClass.baseStats.push_back({gm->statFoodConsumption, 0.25f});
        gm->unitClasses[UnitClass::Warrior] = &model.unitClass;
        gm->unitClassesBySO[&model.unitClass] = UnitClass::Warrior;
    }

    // The army, the menu and its first population, as the army button opens it.
    UnitMenuManager* Open(std::vector<GarrisonUnitPtr> stacks) {
        MakeWorld(std::move(stacks), {});
        menu = BuildArmyMenuObjects(canvas->rectTransform());
        Frames(1);
        menu->PopulateUnitsMenu();
        Frames(1);  // the rows start, and hear each other's selection from now on
        return menu;
    }
    GarrisonUnitPtr Tester(int count, std::vector<int> leading = {}, int xp = 0) {
        auto s = std::make_shared<GarrisonUnit>(model.Stack(std::move(leading), count));
        s->unitExp = xp;
        return s;
    }
    UnitMenuElement* RowOf(const GarrisonUnit* unit) {
        for (UnitMenuElement* row : Rows(menu))
            if (row->unitData.get() == unit) return row;
        return nullptr;
    }
    // Level and count of each stack, e.g. "L1 x7, L2 x3".
    std::string ArmyLevels() const {
        std::string out;
        for (const auto& s : army->GetGarrisonUnits())
            out += (out.empty() ? "" : ", ") + std::string("L") + std::to_string(s->UnitLevel()) + " x" +
                   std::to_string(s->unitCount);
        return out;
    }
    std::string ButtonText() const { return menu->upgradeButtonText->text(); }
    bool ButtonOn() const { return menu->upgradeButton->interactable(); }

    TestUnitModel model;
    UnitMenuManager* menu = nullptr;
};

TEST_F(UnitMenuTest, UpgradingThreeOfTenChargesBothBalancesAndSelectsTheNewStack) {
    SetBalance("XP", 500);
    SetBalance("COIN", 500);
    Open({Tester(10, {}, 40)});
    ASSERT_EQ(Rows(menu).size(), 1u);
    UnitMenuElement* row = Rows(menu)[0];
    EXPECT_EQ(row->unitName->text(), "Tester Lv. 1");
    EXPECT_EQ(row->unitCount->text(), "10");
    EXPECT_EQ(row->unitXp->text(), "XP: 40");
    EXPECT_EQ(row->unitConsumption->text(),
              "<sprite name=\"Sprites/Stats/CoinConsumption\"> 0.5<sprite name=\"Sprites/Stats/FoodConsumption\"> 0.25");
    EXPECT_TRUE(row->stripedBackground->activeSelf()) << "the stack has the XP for its next level";
    EXPECT_TRUE(row->isSelected);
    EXPECT_EQ(menu->selectedUnit, row->unitData);
    EXPECT_EQ(menu->unitCard->unitNameText->text(), "Tester Lv.1");

    menu->upgradeCountSlider->SetValue(3);
    EXPECT_EQ(menu->upgradeCountText->text(), "3");
    EXPECT_EQ(ButtonText(), "<sprite name=\"IconXp\" tint=1> 120   <sprite name=\"IconCoin\" tint=1>75");
    EXPECT_TRUE(ButtonOn());
    menu->upgradeButton->onClick.Invoke();

    EXPECT_EQ(Balance("XP"), 380);
    EXPECT_EQ(Balance("COIN"), 425);
    EXPECT_EQ(ArmyLevels(), "L1 x7, L2 x3");
    ASSERT_TRUE(menu->selectedUnit);
    EXPECT_EQ(menu->selectedUnit->unitCount, 3);
    EXPECT_EQ(menu->selectedUnit->UnitLevel(), 2);
    EXPECT_EQ(menu->selectedUnit->unitExp, 40);
    Frames(12);  // the widths settle (0.1 s)
    ASSERT_EQ(Rows(menu).size(), 2u);
    for (UnitMenuElement* r : Rows(menu))
        EXPECT_FLOAT_EQ(r->rt->sizeDelta().x, r->isSelected ? UnitMenuElement::SelectedWidth : UnitMenuElement::NormalWidth);

    auto saved = ReadJson("worlds/default/garrisons.json");
    ASSERT_TRUE(saved) << "the army is saved at once";
    std::string text = saved->dump();
    EXPECT_NE(text.find("\"unitCount\":7"), std::string::npos) << text;
    EXPECT_NE(text.find("\"unitCount\":3"), std::string::npos) << text;
}

TEST_F(UnitMenuTest, AWholeStackMergesIntoAnEqualHigherStackWhichIsSelected) {
    SetBalance("XP", 500);
    SetBalance("COIN", 500);
    GarrisonUnitPtr recruits = Tester(4), veterans = Tester(2, {0});
    Open({recruits, veterans});
    RowOf(recruits.get())->OnUnitSelection();
    menu->upgradeCountSlider->SetValue(4);
    menu->upgradeButton->onClick.Invoke();
    EXPECT_EQ(ArmyLevels(), "L2 x6");
    ASSERT_TRUE(menu->selectedUnit);
    EXPECT_EQ(menu->selectedUnit->unitCount, 6) << "the merged stack";
    EXPECT_EQ(Balance("XP"), 500 - 4 * 40);
    EXPECT_EQ(Balance("COIN"), 500 - 4 * 25);
}

TEST_F(UnitMenuTest, TheLastLevelShowsMaxAndAGreyButton) {
    SetBalance("XP", 5000);
    SetBalance("COIN", 5000);
    Open({Tester(10, {0, 0, 0})});
    EXPECT_EQ(Rows(menu)[0]->unitXp->text(), "MAX");
    EXPECT_EQ(ButtonText(), "MAX");
    EXPECT_FALSE(ButtonOn());
    EXPECT_EQ(menu->upgradeButton->image()->color, menu->unavailableUpgradeButtonImageColor);
    EXPECT_FALSE(Rows(menu)[0]->stripedBackground->activeSelf());
}

TEST_F(UnitMenuTest, ARefusedUpgradeLeavesBalancesAndArmyUntouched) {
    struct Case {
        const char* name;
        int64_t xp, coins;
        int requiredExp;
    };
    const Case cases[] = {
        {"too few coins", 500, 10, 40},
        {"too little XP", 10, 500, 40},
        {"a level that needs no XP is not for sale", 500, 500, 0},
    };
    Open({Tester(10)});
    const std::string before = ReadJson("worlds/default/garrisons.json").value_or(Json()).dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.unitClass.classLevels[0]->requiredExp = c.requiredExp;
        SetBalance("XP", c.xp);
        SetBalance("COIN", c.coins);
        menu->upgradeCountSlider->SetValue(3);
        EXPECT_FALSE(ButtonOn());
        EXPECT_EQ(menu->upgradeButton->image()->color, menu->unavailableUpgradeButtonImageColor);
        menu->OnUnitUpgradeSimple();  // as a press would, were the button not grey
        EXPECT_EQ(Balance("XP"), c.xp);
        EXPECT_EQ(Balance("COIN"), c.coins);
        EXPECT_EQ(ArmyLevels(), "L1 x10");
        EXPECT_EQ(ReadJson("worlds/default/garrisons.json").value_or(Json()).dump(), before);
    }
    EXPECT_EQ(ButtonText(), "<sprite name=\"IconXp\" tint=1> 0   <sprite name=\"IconCoin\" tint=1>75");
}

TEST_F(UnitMenuTest, TheSliderIsClampedOnAnotherStackAndAnEmptyArmyShowsItsText) {
    GarrisonUnitPtr many = Tester(10), few = Stack(UnitClass::Archer, 2);
    Open({many, few});
    RowOf(many.get())->OnUnitSelection();
    menu->upgradeCountSlider->SetValue(8);
    RowOf(few.get())->OnUnitSelection();
    EXPECT_EQ(menu->upgradeCountSlider->maxValue(), 2);
    EXPECT_EQ(menu->upgradeCountSlider->value(), 2);
    EXPECT_EQ(menu->upgradeCountText->text(), "2");
    EXPECT_FALSE(RowOf(many.get())->isSelected) << "one row is selected at a time";

    army->UpdateGarrisonUnitList(std::vector<GarrisonUnitPtr>{});
    menu->PopulateUnitsMenu();
    EXPECT_TRUE(menu->emptyGarrisonText->activeSelf());
    EXPECT_FALSE(menu->unitCard->gameObject()->activeSelf());
    EXPECT_FALSE(menu->levelsListParent->activeSelf());
}

// A saved stack far above the data's sizes, with balances to match: the upgrade costs its whole
// price, not one capped at 32 bits.
TEST_F(UnitMenuTest, AHugeStackPaysItsWholePrice) {
    model.unitClass.classLevels[0]->levelUpgrades[0]->upgradeCost = 40000;
    SetBalance("XP", 10'000'000'000);
    SetBalance("COIN", 10'000'000'000);
    Open({Tester(100000)});
    menu->upgradeCountSlider->SetValue(100000);
    EXPECT_EQ(ButtonText(), "<sprite name=\"IconXp\" tint=1> 4000000   <sprite name=\"IconCoin\" tint=1>4000000000");
    menu->upgradeButton->onClick.Invoke();
    EXPECT_EQ(Balance("XP"), 10'000'000'000 - 100000 * 40);
    EXPECT_EQ(Balance("COIN"), 10'000'000'000 - 4'000'000'000);
    EXPECT_EQ(ArmyLevels(), "L2 x100000");
}

// The army is replaced under the open menu (a reload): the stale stack upgrades nobody and
// charges nothing.
TEST_F(UnitMenuTest, AStackNoLongerInTheArmyIsNotUpgraded) {
    SetBalance("XP", 5000);
    SetBalance("COIN", 5000);
    Open({Tester(10)});
    menu->upgradeCountSlider->SetValue(8);
    army->UpdateGarrisonUnitList({Tester(4)});
    menu->upgradeButton->onClick.Invoke();
    EXPECT_EQ(Balance("XP"), 5000);
    EXPECT_EQ(Balance("COIN"), 5000);
    EXPECT_EQ(ArmyLevels(), "L1 x4");
}

// A level row: the arrow and the full menu open and close together, the mask's left inset hides
// and reveals the row, and its upgrade button runs the menu's upgrade only while it may be pressed.
TEST_F(UnitMenuTest, ALevelRowOpensRevealsAndUpgradesOnlyWhileItsButtonMayBePressed) {
    SetBalance("XP", 500);
    SetBalance("COIN", 500);
    Open({Tester(10)});
    RectTransform* rowRect = UiFactory::CreateRect("Level", canvas->rectTransform(), {616, 100});
    GameObject* rowObject = rowRect->gameObject();
    rowObject->SetActive(false);
    rowObject->AddComponent<RectMask2D>();
    RectTransform* full = UiFactory::CreateRect("Full", rowRect, {616, 100});
    RectTransform* arrow = UiFactory::CreateRect("Arrow", rowRect, {40, 40});
    Button* click = UiFactory::CreateButton("Upgrade", rowRect, "", {200, 90});
    GameObject* buyObject = click->gameObject();
    buyObject->SetActive(false);
    auto* buy = buyObject->AddComponent<BuyButton>();
    buy->buyButton = click;
    buyObject->SetActive(true);
    auto* level = rowObject->AddComponent<UnitMenuLevel>();
    level->arrow = arrow->gameObject();
    level->fullMenu = full->gameObject();
    level->upgradeButton = buy;
    rowObject->SetActive(true);
    Frames(1);

    level->OpenCloseMenu();
    Frames(20);
    EXPECT_TRUE(level->isOpen);
    EXPECT_NEAR(full->sizeDelta().y, 378, 0.01f);
    EXPECT_NEAR(full->sizeDelta().x, 616, 0.01f);
    EXPECT_NEAR(arrow->transform().localRotation(), -90, 0.01f);
    level->OpenCloseMenu();
    Frames(20);
    EXPECT_FALSE(level->isOpen);
    EXPECT_NEAR(full->sizeDelta().y, 100, 0.01f);
    EXPECT_NEAR(arrow->transform().localRotation(), 0, 0.01f);

    level->MaskDisappear(0.1f);
    Frames(30);
    EXPECT_NEAR(level->rectMask->padding().x, 616, 0.01f) << "hidden: the inset is the row's width";
    level->MaskAppear(0);
    Frames(20);
    EXPECT_NEAR(level->rectMask->padding().x, 0, 0.01f);

    menu->upgradeCountSlider->SetValue(2);
    buy->LockExternally(true);
    click->onClick.Invoke();
    EXPECT_EQ(ArmyLevels(), "L1 x10") << "refused while its button is locked";
    buy->LockExternally(false);
    click->onClick.Invoke();
    EXPECT_EQ(ArmyLevels(), "L1 x8, L2 x2");
    EXPECT_EQ(Balance("XP"), 500 - 2 * 40);
}

}  // namespace
}  // namespace vask::test
