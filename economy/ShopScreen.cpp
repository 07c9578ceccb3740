// The shop screen's objects, drawn with the game's UI skin. Sizes are in the canvas's 1920 x 1080
// reference units; the popup keeps a safe margin from the screen edges, the cards stand in one row
// and every button is at least 110 units tall, a thumb's width.
#include "economy/ShopScreen.h"

#include <algorithm>

#include "core/ui/PopupImage.h"
#include "economy/BuyButton.h"
#include "economy/PurchaseBlockers.h"
#include "economy/ShopElement.h"
#include "economy/ShopOffers.h"
#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSkin.h"

namespace vask {

namespace {
constexpr float SafeMargin = 48;
constexpr float HudButtonSize = 96;
// The popup leaves the counters along the top in view, so a purchase shows them roll.
constexpr float CountersBottom = 150;
constexpr float PanelHeight = 1080 - CountersBottom - SafeMargin, PanelPadding = 36;
constexpr float CardWidth = 272, CardHeight = 640, CardSpacing = 12, CardInset = 8;
constexpr float BuyHeight = 116;

TextLabel* CardText(const std::string& name, RectTransform* parent, float size, Vector2 box, Vector2 at) {
    TextLabel* text = UiFactory::CreateText(name, parent, "", size, box);
    text->rectTransform()->PinTo({0.5f, 1}, at);
    text->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text->raycastTarget = false;
    return text;
}

Image* Plate(const std::string& name, RectTransform* parent, Vector2 size, Vector2 at) {
    Image* plate = UiFactory::CreatePanel(name, parent, size);
    plate->rectTransform()->PinTo({0.5f, 1}, at);
    plate->raycastTarget = false;
    return plate;
}
}  // namespace

ShopElement* BuildShopCard(RectTransform* parent, const ShopOfferSO* offer) {
    std::string id = offer ? offer->OfferId() : std::string("Empty");
    GameObject* go = GameObject::CreateInactive("Card_" + id, parent ? &parent->transform() : nullptr);
    auto* rect = go->AddComponent<RectTransform>();
    rect->SetSizeDelta({CardWidth, CardHeight});
    // The outline is the card's own plate; the background and its stripes sit inside it.
    Image* outline = go->AddComponent<Image>();
    if (const UiSkin& skin = UiSkin::Current(); skin.panel) {
        outline->SetSprite(skin.panel);
        outline->type = ImageType::Sliced;
    }
    Image* background = UiFactory::CreatePanel("Background", rect, {CardWidth - 2 * CardInset, CardHeight - 2 * CardInset});
    background->raycastTarget = false;
    Image* stripes = UiFactory::CreateImage("Stripes", background->rectTransform(), {CardWidth - 2 * CardInset, 200});
    stripes->rectTransform()->PinTo({0.5f, 1}, {0, -80});
    stripes->raycastTarget = false;

    TextLabel* name = CardText("Name", rect, 36, {CardWidth - 24, 64}, {0, -18});
    Image* iconPlate = Plate("IconPlate", rect, {176, 176}, {0, -92});
    Image* icon = UiFactory::CreateImage("Icon", iconPlate->rectTransform(), {132, 132});
    icon->preserveAspect = true;
    icon->raycastTarget = false;

    TextLabel* special = CardText("SpecialReward", rect, 50, {CardWidth - 24, 64}, {0, -282});
    Image* rewardField = Plate("RewardField", rect, {CardWidth - 48, 72}, {0, -352});
    TextLabel* reward = CardText("Reward", rewardField->rectTransform(), 42, {CardWidth - 60, 72}, {0, 0});
    Image* strike = UiFactory::CreateImage("Strikethrough", rewardField->rectTransform(), {130, 6}, {0.75f, 0.22f, 0.17f, 1});
    strike->raycastTarget = false;

    Button* buy = UiFactory::CreateButton("Buy", rect, "", {CardWidth - 24, BuyHeight});
    buy->rectTransform()->PinTo({0.5f, 0}, {0, 22});
    TextLabel* price = nullptr;
    if (Transform* t = buy->transform().Find("Text")) price = t->gameObject()->GetComponent<TextLabel>();
    // The label fills the button (it is stretched over it). An advertisement price is its icon
    // alone: drawn larger it reads at a glance, yet "..." and the loading text still fit.
    if (price) price->SetFontSize(offer && offer->UsesRewardedAdPrice() ? 48 : 38);
    // The buy button's own object carries the blockers, which it hands the card's offer.
    BuyButton* buyButton = AddShopCardBuyButton(buy, price);

    auto* card = go->AddComponent<ShopElement>();
    card->offerData = offer;
    card->buyButton = buy;
    card->mainOutlineImage = outline;
    card->mainBackgroundImage = background;
    card->stripedBackgroundImage = stripes;
    card->itemNameText = name;
    card->itemIcon = icon;
    card->itemIconBackground = iconPlate;
    card->rewardText = reward;
    card->rewardSpecialText = special;
    card->rewardStrikethroughLine = strike;
    card->rewardAmountField = rewardField;
    card->priceText = price;
    card->priceAmountField = buy->GetComponent<Image>();
    go->AddComponent<ShopRewardGiver>()->buyButton = buyButton;
    go->SetActive(true);
    return card;
}

ShopScreen BuildShopScreenObjects(RectTransform* hudRoot, RectTransform* mapPanels, Vector2 buttonCorner) {
    ShopScreen out;
    std::vector<const ShopOfferSO*> offers;
    if (std::optional<ShopScreenSO> screen = Assets::LoadRecord<ShopScreenSO>(ShopScreenSO::RecordName)) {
        for (const std::string& name : screen->offers) {
            if (const ShopOfferSO* offer = ShopOfferSO::Load(name))
                offers.push_back(offer);
            else
                Log::Warning("Shop: the offer \"{}\" of \"{}\" is missing; its card is left out", name, ShopScreenSO::RecordName);
        }
    }

    // The entry: a square button beside the counters, with the gem icon.
    out.openButton = UiFactory::CreateButton("Shop Button", mapPanels, "", {HudButtonSize, HudButtonSize});
    out.openButton->rectTransform()->PinTo({0, 1}, {buttonCorner.x, buttonCorner.y + 4});
    if (Transform* label = out.openButton->transform().Find("Text")) label->gameObject()->SetActive(false);
    Image* entryIcon = UiFactory::CreateImage("Icon", out.openButton->rectTransform(), {72, 72});
    entryIcon->SetSprite(SpriteRegistry::Get("Sprites/Icons/IconGem"));
    entryIcon->preserveAspect = true;
    entryIcon->raycastTarget = false;

    float rowWidth = offers.size() * CardWidth + (offers.empty() ? 0 : (offers.size() - 1) * CardSpacing);
    float panelWidth = std::clamp(rowWidth + 2 * PanelPadding, 800.0f, 1920.0f - 2 * SafeMargin);
    Image* panel = UiFactory::CreatePopupPanel("Shop", hudRoot, {panelWidth, PanelHeight});
    RectTransform* rect = panel->rectTransform();
    panel->gameObject()->SetActive(false);
    auto* popup = panel->gameObject()->AddComponent<PopupImage>();
    popup->popupType = PopupType::Main;
    popup->direction = Direction::Down;
    popup->centerOffset = {0, -(CountersBottom - SafeMargin) / 2};
    panel->gameObject()->SetActive(true);
    out.popup = popup;

    TextLabel* title = UiFactory::CreateText("Title", rect, "Shop", 56, {600, 90});
    title->rectTransform()->PinTo({0.5f, 1}, {0, -24});
    title->raycastTarget = false;
    static LocalizedString titleText{"Main UI", "Shop_Title"};
    title->SetLocalizedString(titleText);
    out.closeButton = UiFactory::CreateButton("Close", rect, "X", {120, 120});
    out.closeButton->rectTransform()->PinTo({1, 1}, {-20, -20});

    // The cards stand in one row right under the popup, so scripts find "Shop/Card_<offerId>/Buy".
    float rowLeft = (panelWidth - rowWidth) / 2;
    for (size_t i = 0; i < offers.size(); ++i) {
        ShopElement* card = BuildShopCard(rect, offers[i]);
        card->gameObject()->GetComponent<RectTransform>()->PinTo({0, 0},
                 {rowLeft + i * (CardWidth + CardSpacing), PanelPadding});
        out.cards.push_back(card);
    }

    out.openButton->onClick.AddListener([p = Ref<PopupImage>(popup)] {
        if (PopupImage* live = p.get()) live->ShowPopup();
    });
    out.closeButton->onClick.AddListener([p = Ref<PopupImage>(popup)] {
        if (PopupImage* live = p.get()) live->HidePopup(false);
    });
    return out;
}

}  // namespace vask
