// The settlement market: a popup with two tabs, opened by a settlement's Trade. The units tab sells
// the settlement's mercenary stacks (one card per stack, a count slider and a coin-priced buy
// button); bought soldiers leave the mercenaries and join the player's army with no XP. The supplies
// tab shows the settlement's shop offers in shop cards whose progress and countdowns are kept per
// world and settlement, after carrying older keys over. The first-launch tutorial drives the tabs
// through four hooks.
#pragma once

#include <string>
#include <vector>

#include "campaign/GarrisonUnit.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace vask {

class BuyButton;
class Garrison;
class PopupImage;
class RectTransform;
class SettlementController;
class ShopElement;
class Slider;
class TextLabel;
class UITabs;
struct ShopOfferSO;

class SettlementShopManager : public Component {
public:
    static constexpr int UnitsTabIndex = 0;
    static constexpr int SuppliesTabIndex = 1;

    Ref<GameObject> unitCardsParent;  // the cards' row
    ObjectTemplate unitCardPref;      // one SettlementUnitCard
    Ref<GameObject> overlay;          // the purchase panel, shown while a stack is picked
    Ref<Slider> slider;               // how many soldiers to buy
    Ref<TextLabel> sliderValueText;   // the count
    Ref<TextLabel> buyButtonText;     // the total
    Ref<BuyButton> buyButton;         // its own click is suppressed while the market is enabled
    std::string purchaseCurrencyId = "COIN";
    Ref<GameObject> offersParent;
    std::vector<Ref<ShopElement>> shopElements;  // the supply cards, in display order
    Ref<PopupImage> popupImage;
    Ref<SettlementController> curSettlement;
    Ref<UITabs> settlementTabs;  // resolved on first use
    std::string currentSettlementAdditionalId;
    std::string currentLegacySettlementAdditionalId;
    GarrisonUnitPtr selectedUnit;  // the live mercenary stack being bought from
    int selectedUnitPrice = 0;

    void OnEnable() override;
    void OnDisable() override;

    void OpenShop(SettlementController* openedSettlement);
    void SettlementShopPopulate();
    void OnUnitCardPressed(const GarrisonUnitPtr& unit, int price);

    // Tutorial hooks.
    bool ShowUnitsTabForTutorial();
    bool IsSuppliesTabActiveForTutorial();
    // The navigation button that leads to the supplies tab now; null without tabs.
    RectTransform* GetSuppliesTabNavigationTargetForTutorial();
    UITabs* GetTabsForTutorial() { return ResolveSettlementTabs(); }

    // Authoring aid: lists every shop card below offersParent, hidden.
    void PopulateShopElementsList();

    // The countdown id of a timer-managed supply card; "" (with a warning for a blank settlement id
    // or a card without a PersistentId) when it cannot be made.
    static std::string BuildTimerId(const SettlementController* settlement, const ShopElement* element,
                                    const ShopOfferSO* offer);

private:
    UITabs* ResolveSettlementTabs();
    void ResetUnitSelectionUI();
    void UpdatePurchaseUI();
    void OnSliderValueChanged(float value);
    void OnBuyButtonPressed();
    Garrison* GetPlayerGarrison() const;
    bool CanBuyNow() const;
    void TransferPurchasedUnitsToPlayer(const GarrisonUnitPtr& mercUnit, const GarrisonUnitPtr& snapshot, int amount);
    static void AddUnitsToPlayerGarrison(Garrison* playerGarrison, const GarrisonUnit* source, int amount);
    static void RemoveUnitsFromMercGarrison(Garrison* mercGarrison, const GarrisonUnit* mercUnit, int amount);
    void MigrateLegacyOfferProgressIfNeeded(const ShopOfferSO* offer) const;
    void MigrateLegacyTimerIfNeeded(const SettlementController* settlement, const ShopElement* element,
                                    const ShopOfferSO* offer, const std::string& newTimerId) const;
    static bool TryMoveTimerIfNeeded(const std::string& oldId, const std::string& newId);

    int _buyClickListener = 0;
    bool _hasBuyClickListener = false;
};

}  // namespace vask
