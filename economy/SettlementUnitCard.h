// One unit card of the settlement market (also the army menu's detail card): the stack's name and
// level, its price per soldier, its coin and food upkeep, its count, its picture in the player's
// colour and one bar per other stat of its class. A tap on a market card picks the stack for buying.
#pragma once

#include <string>
#include <vector>

#include "campaign/GarrisonUnit.h"
#include "engine/scene/Component.h"

namespace vask {

class Button;
class Image;
class SettlementShopManager;
class Slider;
class TextLabel;

// One stat bar of a card.
class SettlementUnitCardStatLine : public Component {
public:
    Ref<Slider> slider;  // a bar: minimum 0, maximum the stat's top, value the stack's stat
    Ref<Image> icon;
};

class SettlementUnitCard : public Component {
public:
    static constexpr const char* CoinConsumptionStatName = "Coin Consumption";
    static constexpr const char* FoodConsumptionStatName = "Food Consumption";

    Ref<SettlementShopManager> mgr;  // the market that made the card; none on the army menu's card
    Ref<TextLabel> unitNameText;
    Ref<TextLabel> unitPriceText;
    Ref<TextLabel> coinUpkeepText;
    Ref<TextLabel> foodUpkeepText;
    Ref<TextLabel> unitCountText;
    Ref<Image> unitIcon;
    Ref<GameObject> statLineParent;
    std::vector<Ref<SettlementUnitCardStatLine>> statLines;  // in order; more stats than lines are skipped
    Ref<Button> button;
    GarrisonUnitPtr unit;
    int price = 0;

    void OnEnable() override;
    void OnDisable() override;

    // Fills the card for the stack at `price` coins per soldier.
    void DealCreate(const GarrisonUnitPtr& unit, int price);
    // The card's click: hands the stack and price to the market.
    void BuyUnit();
    // Authoring aid: lists every stat line below statLineParent, hidden.
    void FillStatLinesList();

    static std::string FormatTo3Signs(float value);

private:
    int _clickListener = 0;
    bool _hasClickListener = false;
};

}  // namespace vask
