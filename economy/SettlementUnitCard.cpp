// The market's unit card.
#include "economy/SettlementUnitCard.h"

#include "campaign/RelationShipData.h"
#include "economy/MarketRules.h"
#include "economy/SettlementShopManager.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

namespace vask {

namespace {
void SetText(const Ref<TextLabel>& label, std::string text) {
    if (TextLabel* l = label.get()) l->SetText(std::move(text));
}

Color PlayerColor() {
    const Relationships::RelationShipData* palette = Relationships::RelationShipData::Current();
    return palette ? palette->GetOwnerColorSafe(Relationships::OwnerType::Player) : Color::White();
}

// The picture by sprite name; an empty name clears it.
void ShowSprite(Image* image, const std::string& name) {
    if (image) image->SetSprite(name.empty() ? nullptr : SpriteRegistry::Find(name));
}
}  // namespace

std::string SettlementUnitCard::FormatTo3Signs(float value) { return MarketRules::FormatTo3Signs(value); }

void SettlementUnitCard::OnEnable() {
    if (Button* b = button.get(); b && !_hasClickListener) {
        _clickListener = b->onClick.AddListener([this] { BuyUnit(); });
        _hasClickListener = true;
    }
}

void SettlementUnitCard::OnDisable() {
    if (Button* b = button.get(); b && _hasClickListener) b->onClick.RemoveListener(_clickListener);
    _hasClickListener = false;
}

void SettlementUnitCard::DealCreate(const GarrisonUnitPtr& stack, int unitPrice) {
    unit = stack;
    price = unitPrice;
    if (!stack) return;
    const UnitClassSO* unitClass = stack->unitClass;
    SetText(unitNameText, (unitClass ? unitClass->ClassName() : std::string()) + " Lv." + std::to_string(stack->UnitLevel()));
    SetText(unitPriceText,
            "<color=#F1B32B><size=56><voffset=-0.12em><sprite name=\"StatCoinConsumption\" tint=1></voffset></size></color>" +
                std::to_string(unitPrice));
    SetText(unitCountText, std::to_string(stack->unitCount) + "x");
    if (Image* icon = unitIcon.get()) {
        ShowSprite(icon, stack->UnitSprite());
        icon->color = PlayerColor();
    }

    for (const auto& line : statLines)
        if (line) line->gameObject()->SetActive(false);
    if (!unitClass) return;
    size_t used = 0;
    for (const auto& [stat, base] : unitClass->baseStats) {
        (void)base;
        if (used >= statLines.size()) {
            Log::Warning("Settlement shop tried to create card for unit with way too many stats! Unit class:" +
                         unitClass->ClassName());
            continue;
        }
        float value = stack->UnitStat(stat);
        const std::string name = stat ? stat->statName : std::string();
        if (name == CoinConsumptionStatName) {
            SetText(coinUpkeepText, "<color=#FFCB57><sprite name=\"StatCoinConsumption\" tint=1></color>" +
                                        FormatTo3Signs(value) + "/<sprite name=\"IconTimer\" tint=1>");
        } else if (name == FoodConsumptionStatName) {
            SetText(foodUpkeepText, "<color=#916B5C><sprite name=\"StatFoodConsumption\" tint=1></color>" +
                                        FormatTo3Signs(value) + "/<sprite name=\"IconTimer\" tint=1>");
        } else {
            SettlementUnitCardStatLine* line = statLines[used++].get();
            if (!line) continue;
            line->gameObject()->SetActive(true);
            if (Slider* bar = line->slider.get()) {
                bar->SetMinValue(0);
                bar->SetMaxValue(stat ? stat->maxValue : 1);
                bar->SetValueWithoutNotify(value);
            }
            if (stat) ShowSprite(line->icon.get(), stat->statIcon);
        }
    }
}

void SettlementUnitCard::BuyUnit() {
    if (SettlementShopManager* market = mgr.get()) market->OnUnitCardPressed(unit, price);
}

void SettlementUnitCard::FillStatLinesList() {
    statLines.clear();
    GameObject* parent = statLineParent.get();
    if (!parent) return;
    for (Transform* child : parent->transform().children()) {
        auto* line = child->gameObject()->GetComponent<SettlementUnitCardStatLine>();
        if (!line) continue;
        statLines.push_back(line);
        child->gameObject()->SetActive(false);
    }
}

}  // namespace vask
