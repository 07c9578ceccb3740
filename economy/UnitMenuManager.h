// The army menu: lists the stacks of the player's army, shows the picked stack on the market's unit
// card and upgrades a chosen number of its soldiers to the next level of their class (its first
// branch) for XP and coins. The upgraded soldiers form a new stack one level higher, and the army's
// save table is written at once. It registers itself every time it is enabled (the same instance
// again), so a level row can reach it.
#pragma once

#include <string>

#include "campaign/GarrisonUnit.h"
#include "core/IService.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace vask {

class Button;
class Garrison;
class SettlementUnitCard;
class Slider;
class TextLabel;

class UnitMenuManager : public Component, public IService {
public:
    Ref<GameObject> elementsParent;      // the rows' list
    ObjectTemplate elementsPref;         // one UnitMenuElement
    Ref<GameObject> emptyGarrisonText;   // shown while the army has no stacks
    GarrisonUnitPtr selectedUnit;        // a live stack of the player's army, or none
    Ref<SettlementUnitCard> unitCard;    // the detail card
    Ref<GameObject> levelsListParent;    // shown and hidden with the card
    Ref<Slider> upgradeCountSlider;
    Ref<TextLabel> upgradeCountText;
    Ref<Button> upgradeButton;           // runs OnUnitUpgradeSimple
    Ref<TextLabel> upgradeButtonText;
    Color availableUpgradeButtonImageColor{1, 1, 1, 1};
    Color unavailableUpgradeButtonImageColor{0.5f, 0.5f, 0.5f, 1};
    std::string xpCurrencyId = "XP";
    std::string upgradeCostCurrencyId = "COIN";

    void OnEnable() override;
    void OnDisable() override;

    void PopulateUnitsMenu() { PopulateUnitsMenu(nullptr); }
    void PopulateUnitsMenu(const GarrisonUnitPtr& preferredSelection);
    // The handler of OnUnitSelected.
    void OnUnitSelection(GarrisonUnit* garrisonUnit);
    void OnUnitUpgradeSimple();
    void UpdateUpgradeButton() { UpdateUpgradeButtonState(selectedUnit.get()); }
    void RefreshUpgradeButton() { UpdateUpgradeButtonState(selectedUnit.get()); }

    static bool IsSameUnitStack(const GarrisonUnit* left, const GarrisonUnit* right);

private:
    void ConfigureUpgradeSlider(const GarrisonUnit* unit);
    void UpdateUpgradeCountText();
    int GetSelectedUpgradeCount() const;
    void UpdateUpgradeButtonState(const GarrisonUnit* unit);
    bool HasEnoughCurrency(const std::string& currencyId, int64_t amount) const;
    void OnUpgradeCountSliderChanged(float value);
    void SetUpgradeButtonAvailable(bool available);
    Garrison* PlayerGarrison() const;
    GarrisonUnitPtr FindLiveStack(const GarrisonUnit* unit) const;
};

}  // namespace vask
