// The army menu.
#include "economy/UnitMenuManager.h"

#include <algorithm>

#include "campaign/CurrencyIds.h"
#include "campaign/GameManager.h"
#include "campaign/Garrison.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "economy/MarketRules.h"
#include "economy/SettlementUnitCard.h"
#include "economy/UnitMenuElement.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace vask {

void UnitMenuManager::OnEnable() {
    SingletonService::TryRegister<UnitMenuManager>(this);
    EventBusService::OnUnitSelected.Add(this, [this](GarrisonUnit* unit) { OnUnitSelection(unit); });
    if (Slider* s = upgradeCountSlider.get())
        s->onValueChanged.AddListener(this, &UnitMenuManager::OnUpgradeCountSliderChanged);
    // The slider comes before the button, because the button's price and state are worked out from
    // the count the slider holds.
    ConfigureUpgradeSlider(selectedUnit.get());
    UpdateUpgradeButtonState(selectedUnit.get());
}

// Takes back the two listeners OnEnable added, so enabling again does not double them. The service
// registration is not undone here.
void UnitMenuManager::OnDisable() {
    EventBusService::OnUnitSelected.Remove(this);
    if (Slider* s = upgradeCountSlider.get())
        s->onValueChanged.RemoveListener(this, &UnitMenuManager::OnUpgradeCountSliderChanged);
}

bool UnitMenuManager::IsSameUnitStack(const GarrisonUnit* left, const GarrisonUnit* right) {
    return MarketRules::IsSameUnitStack(left, right);
}

// Null when there is no game manager, or when it has no garrison under the player's id; callers
// have to test for it.
Garrison* UnitMenuManager::PlayerGarrison() const {
    GameManager* gm = GameManager::Current();
    return gm ? gm->GetGarrison(gm->PlayerGarrisonId()) : nullptr;
}

// Rebuilds the list from the garrison's current stacks and selects one row. The preferred stack is
// matched with IsSameUnitStack rather than by address, so it need not be the very object the
// garrison holds; without a match the first row is taken.
void UnitMenuManager::PopulateUnitsMenu(const GarrisonUnitPtr& preferredSelection) {
    GameObject* parent = elementsParent.get();
    if (parent)
        for (Transform* child : parent->transform().children()) GameObject::Destroy(child->gameObject());
    Garrison* garrison = PlayerGarrison();
    std::vector<GarrisonUnitPtr> stacks = garrison ? garrison->GetGarrisonUnits() : std::vector<GarrisonUnitPtr>{};
    const bool any = !stacks.empty();
    if (SettlementUnitCard* card = unitCard.get()) card->gameObject()->SetActive(any);
    if (GameObject* levels = levelsListParent.get()) levels->SetActive(any);
    if (GameObject* empty = emptyGarrisonText.get()) empty->SetActive(!any);
    // The card, the levels list and the empty text are switched before this return, so they follow
    // the army even when no rows can be built.
    if (!parent || !elementsPref) return;

    UnitMenuElement* first = nullptr;
    UnitMenuElement* preferred = nullptr;
    int index = 0;
    for (const GarrisonUnitPtr& stack : stacks) {
        GameObject* go = Instantiate(elementsPref, &parent->transform());
        auto* row = go ? go->GetComponent<UnitMenuElement>() : nullptr;
        if (!row) continue;
        // The index advances only for rows that were really made, so the names run Row_0, Row_1
        // and so on without gaps.
        go->name = "Row_" + std::to_string(index++);
        row->SetUnitData(stack);
        if (!first) first = row;
        if (!preferred && IsSameUnitStack(stack.get(), preferredSelection.get())) preferred = row;
    }
    // Selecting through the row raises OnUnitSelected, and that event is what brings the stack to
    // OnUnitSelection below, with its card, slider and button.
    if (UnitMenuElement* pick = preferred ? preferred : first) pick->OnUnitSelection();
}

// Turns the event's raw pointer back into a shared one. The pointer is only compared, not
// dereferenced, so an address that no row and no garrison stack holds simply gives null. Rows are
// searched first, then the garrison, which also covers a stack that has no row.
GarrisonUnitPtr UnitMenuManager::FindLiveStack(const GarrisonUnit* unit) const {
    if (!unit) return nullptr;
    if (GameObject* parent = elementsParent.get())
        for (Transform* child : parent->transform().children()) {
            auto* row = child->gameObject()->GetComponent<UnitMenuElement>();
            if (row && row->unitData.get() == unit) return row->unitData;
        }
    if (Garrison* garrison = PlayerGarrison())
        for (const GarrisonUnitPtr& stack : garrison->GetGarrisonUnits())
            if (stack.get() == unit) return stack;
    return nullptr;
}

void UnitMenuManager::OnUnitSelection(GarrisonUnit* garrisonUnit) {
    GarrisonUnitPtr unit = FindLiveStack(garrisonUnit);
    if (SettlementUnitCard* card = unitCard.get()) card->DealCreate(unit, 0);
    // Stored before the slider is touched, because the slider's change handler reads selectedUnit
    // and not a parameter.
    selectedUnit = unit;
    ConfigureUpgradeSlider(unit.get());
    UpdateUpgradeButtonState(unit.get());
}

// Limits the slider to 1 up to the stack's size and keeps the chosen number where it fits: with a
// stack of 3, a value of 5 becomes 3 and a value of 0 becomes 1. Without a stack, or with an empty
// one, the range and the value are all 0, which leaves the upgrade button unavailable.
void UnitMenuManager::ConfigureUpgradeSlider(const GarrisonUnit* unit) {
    Slider* s = upgradeCountSlider.get();
    if (!s) return;
    s->SetWholeNumbers(true);
    if (unit && unit->unitCount >= 1) {
        const float current = s->value();
        s->SetMinValue(1);
        s->SetMaxValue(static_cast<float>(unit->unitCount));
        s->SetValueWithoutNotify(Mathf::Clamp(current, 1.0f, static_cast<float>(unit->unitCount)));
    } else {
        s->SetMinValue(0);
        s->SetMaxValue(0);
        s->SetValueWithoutNotify(0);
    }
    // The value was set without notifying, so the change handler did not refresh the label and it
    // is done here.
    UpdateUpgradeCountText();
}

int UnitMenuManager::GetSelectedUpgradeCount() const {
    const Slider* s = upgradeCountSlider.get();
    // Without a slider the menu upgrades one soldier at a time.
    return s ? MarketRules::SliderCount(s->value()) : 1;
}

void UnitMenuManager::UpdateUpgradeCountText() {
    if (TextLabel* text = upgradeCountText.get()) text->SetText(std::to_string(GetSelectedUpgradeCount()));
}

void UnitMenuManager::OnUpgradeCountSliderChanged(float) {
    UpdateUpgradeCountText();
    UpdateUpgradeButtonState(selectedUnit.get());
}

bool UnitMenuManager::HasEnoughCurrency(const std::string& currencyId, int64_t amount) const {
    if (amount <= 0) return false;  // a level that costs nothing is not for sale here
    GameManager* gm = GameManager::Current();
    return gm && gm->GetResourceBalance(currencyId, 0) >= amount;
}

void UnitMenuManager::SetUpgradeButtonAvailable(bool available) {
    Button* button = upgradeButton.get();
    if (!button) return;
    if (Image* picture = button->image()) picture->color = available ? availableUpgradeButtonImageColor
                                                                     : unavailableUpgradeButtonImageColor;
    button->SetInteractable(available);
}

void UnitMenuManager::UpdateUpgradeButtonState(const GarrisonUnit* unit) {
    UpdateUpgradeCountText();
    if (!upgradeButton) return;
    // The code below dereferences the unit, so it relies on this test turning a null stack away.
    if (!MarketRules::HasUpgradeAvailable(unit)) {
        if (TextLabel* text = upgradeButtonText.get()) text->SetText("MAX");
        SetUpgradeButtonAvailable(false);
        return;
    }
    const int count = GetSelectedUpgradeCount();
    const int64_t xp = MarketRules::UpgradeXpCost(unit, count);
    const int64_t coins = MarketRules::UpgradeCoinCost(unit, count);
    if (TextLabel* text = upgradeButtonText.get())
        text->SetText("<sprite name=\"" + CurrencyIds::GetTextSpriteName(xpCurrencyId) + "\" tint=1> " +
                      std::to_string(xp) + "   <sprite name=\"" + CurrencyIds::GetTextSpriteName(upgradeCostCurrencyId) +
                      "\" tint=1>" + std::to_string(coins));
    // The price stays on the button even when it cannot be paid; only the colour and the click
    // change. HasEnoughCurrency refuses an amount of 0, so both costs must be positive as well as
    // covered.
    SetUpgradeButtonAvailable(count >= 1 && unit->unitCount >= count && HasEnoughCurrency(xpCurrencyId, xp) &&
                              HasEnoughCurrency(upgradeCostCurrencyId, coins));
}

// Tests everything again instead of trusting the button's state, then charges, splits the stack,
// stores the army, redraws and saves, in that order.
void UnitMenuManager::OnUnitUpgradeSimple() {
    // A shared copy, because redrawing the list selects another row and that replaces selectedUnit
    // while this method is still running.
    GarrisonUnitPtr selected = selectedUnit;
    const int count = GetSelectedUpgradeCount();
    GameManager* gm = GameManager::Current();
    Garrison* garrison = PlayerGarrison();
    const int64_t xp = MarketRules::UpgradeXpCost(selected.get(), count);
    const int64_t coins = MarketRules::UpgradeCoinCost(selected.get(), count);
    // A copy of the list: the split works on it, and the garrison gets the result only through
    // UpdateGarrisonUnitList.
    std::vector<GarrisonUnitPtr> army = garrison ? garrison->GetGarrisonUnits() : std::vector<GarrisonUnitPtr>{};
    // Both balances are tested before either is charged, so a refusal changes nothing. A stack the
    // army no longer holds (the army was rebuilt under the open menu) upgrades nobody.
    if (!selected || !MarketRules::HasUpgradeAvailable(selected.get()) || count < 1 || count > selected->unitCount ||
        !gm || !HasEnoughCurrency(xpCurrencyId, xp) || !HasEnoughCurrency(upgradeCostCurrencyId, coins) || !garrison ||
        std::find(army.begin(), army.end(), selected) == army.end()) {
        // Brings the price and the button's state up to date, since whatever caused the refusal
        // may have changed after they were last drawn.
        UpdateUpgradeButtonState(selected.get());
        return;
    }
    // The second write saves both balances, so the cache files are written once, not twice.
    gm->SetResourceBalance(xpCurrencyId, gm->GetResourceBalance(xpCurrencyId, 0) - xp, true);
    gm->SetResourceBalance(upgradeCostCurrencyId, gm->GetResourceBalance(upgradeCostCurrencyId, 0) - coins, false);
    GarrisonUnitPtr upgraded = MarketRules::SplitUpgradedStack(army, selected, count);
    // This has to come before PopulateUnitsMenu, which reads the stacks from the garrison again;
    // the other way round the menu would show the army as it was. The upgraded stack is passed on
    // so that its row becomes the selected one.
    garrison->UpdateGarrisonUnitList(army);
    PopulateUnitsMenu(upgraded);
    gm->SaveGarrionData();
}

}  // namespace vask
