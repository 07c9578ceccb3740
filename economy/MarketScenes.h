// The settlement market and the army menu in the map HUD, laid out for a landscape phone (1920 x
// 1080 reference units, a safe margin from the edges, touch targets at least 96 tall). Both are
// Main popups. Objects scripts tap are named "Market/UnitCard_<i>", "Market/Slider", "Market/Buy",
// "Market/Tab_Supplies", "Market/Supply_<i>/Buy", "Market/Close", "ArmyMenu/Row_<i>",
// "ArmyMenu/Slider", "ArmyMenu/Upgrade" and "ArmyMenu/Close".
#pragma once

namespace vask {

class GameObject;
class RectTransform;
class SettlementShopManager;
class SettlementUnitCard;
class UnitMenuManager;

constexpr int MarketSupplyCardCount = 4;

// The market popup, opened by every OnCityMarketOpened.
SettlementShopManager* BuildSettlementMarketObjects(RectTransform* hudRoot);
// The army menu popup, opened by the HUD's "Army Button" when the root holds one.
UnitMenuManager* BuildArmyMenuObjects(RectTransform* hudRoot);

// Both, on the map HUD's canvas.
void BuildMarketAndArmyMenuObjects(RectTransform* hudRoot);

// The templates, for tests and benchmarks that build a screen piece by piece.
GameObject* BuildMarketUnitCard(RectTransform* parent);
GameObject* BuildArmyMenuRow(RectTransform* parent);
GameObject* BuildSupplyCard(RectTransform* parent, int index);

}  // namespace vask
