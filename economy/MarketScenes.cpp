// The market's and the army menu's objects, drawn with the game's UI skin.
#include "economy/MarketScenes.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/PersistentId.h"
#include "core/ui/PopupImage.h"
#include "core/ui/UITabs.h"
#include "economy/BuyButton.h"
#include "economy/PurchaseBlockers.h"
#include "economy/SettlementShopManager.h"
#include "economy/SettlementUnitCard.h"
#include "economy/ShopElement.h"
#include "economy/UnitMenuElement.h"
#include "economy/UnitMenuManager.h"
#include "engine/locale/LocalizedString.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"

namespace vask {

namespace {
// Taken off both sides of the 1920 reference width, which leaves the popups 1824 wide.
constexpr float SafeMargin = 48;
// 900 tall: a wider phone (up to 21:9) shows fewer reference units of height than 1080.
constexpr Vector2 PopupSize{1920 - 2 * SafeMargin, 900};
// The inset from a panel's edges. The page, list and upgrade panel sizes are worked out from it,
// so changing it moves them together.
constexpr float Padding = 32;
constexpr float CloseSize = 110;
// Shared by the market's cards and the army menu's detail card, and the upgrade panel takes its
// height. It has to fit the market's page, which is 900 - 170 - 32 = 698 tall.
constexpr Vector2 UnitCardSize{340, 660};
constexpr Vector2 SupplyCardSize{400, 660};
constexpr Vector2 RowSize{UnitMenuElement::NormalWidth, 104};
// One line per stat a class lists, the two upkeep stats included: the card skips every stat once
// its lines are used up, so fewer lines would leave the upkeep texts empty.
constexpr int StatLineCount = 6;
constexpr Color CardText{0.95f, 0.93f, 0.88f, 1};
constexpr Color QuietText{0.78f, 0.76f, 0.72f, 1};
constexpr Color StripeColor{0.98f, 0.82f, 0.36f, 0.28f};

// With the anchors on the parent's corners, a size delta of zero means exactly the parent's size,
// and the rect follows when the parent is resized.
void Stretch(RectTransform* rect) {
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    rect->SetAnchoredPosition({0, 0});
}

// The corner is given in fractions of the parent, {0, 1} being its top left, and the offset is
// counted from there with y upwards, so a distance below the top edge is negative.
TextLabel* Label(const std::string& name, RectTransform* parent, float size, Vector2 box, Vector2 corner,
                 Vector2 offset, HorizontalAlignment align = HorizontalAlignment::Left) {
    TextLabel* text = UiFactory::CreateText(name, parent, "", size, box);
    text->rectTransform()->PinTo(corner, offset);
    text->SetAlignment(align, VerticalAlignment::Middle);
    text->color = CardText;
    // Texts stay out of hit tests, so a tap or drag reaches the control or list beneath them.
    text->raycastTarget = false;
    return text;
}

// For fixed words that follow the selected language. Texts whose content a component writes at run
// time use Label instead.
TextLabel* Caption(const std::string& name, RectTransform* parent, const char* key, float size, Vector2 box,
                   Vector2 corner, Vector2 offset, HorizontalAlignment align = HorizontalAlignment::Left) {
    TextLabel* text = Label(name, parent, size, box, corner, offset, align);
    text->SetLocalizedString(LocalizedString("Main UI", key));
    return text;
}

// Relies on the factory naming a button's text child "Text". Returns null when there is none, so
// the result may be stored but not used unchecked.
TextLabel* ButtonLabel(Button* button, float size) {
    Transform* t = button->transform().Find("Text");
    TextLabel* label = t ? t->gameObject()->GetComponent<TextLabel>() : nullptr;
    if (label) label->SetFontSize(size);
    return label;
}

// A Main popup panel over the whole safe area, inactive until its component is added, with its
// close button.
struct Popup {
    // The panel and the popup component sit on the same object; the builders add their own
    // component to it as well.
    RectTransform* panel;
    PopupImage* popup;
};
// The caller gets the panel switched off, adds its manager, fills in the manager's fields and only
// then activates the panel. Skipping that last step leaves the whole popup off.
Popup MakePopup(const char* name, RectTransform* hudRoot) {
    Image* panelImage = UiFactory::CreatePopupPanel(name, hudRoot, PopupSize);
    // Has to come before any component is added, so that none of them becomes active with its
    // fields still unset.
    panelImage->gameObject()->SetActive(false);
    auto* popup = panelImage->gameObject()->AddComponent<PopupImage>();
    popup->direction = Direction::Down;
    popup->popupType = PopupType::Main;
    popup->centerOffset = {0, -56};  // under the HUD's counters, which roll as a purchase spends
    Button* close = UiFactory::CreateButton("Close", panelImage->rectTransform(), "X", {CloseSize, CloseSize});
    close->rectTransform()->PinTo({1, 1}, {-24, -24});
    // The captured popup is on the close button's own parent, so the two share a lifetime.
    close->onClick.AddListener([popup] { popup->HidePopup(false); });
    return {panelImage->rectTransform(), popup};
}

// A side panel with a title, the "Soldiers" count and the slider that picks it.
struct CountPanel {
    RectTransform* rect;
    // The number shown beside the slider. It is created empty and handed to the manager that owns
    // the panel.
    TextLabel* count;
    Slider* slider;
};
// Used for hiring in the market and for upgrades in the army menu. The caller pins the returned
// rect and adds its own button at the bottom.
CountPanel MakeCountPanel(const char* name, RectTransform* parent, const char* titleKey, Vector2 size) {
    RectTransform* rect = UiFactory::CreatePanel(name, parent, size)->rectTransform();
    Caption("Title", rect, titleKey, 46, {size.x - 2 * Padding, 70}, {0.5f, 1}, {0, -Padding},
            HorizontalAlignment::Center);
    Caption("CountLabel", rect, "Market_Count", 36, {300, 60}, {0, 1}, {Padding, -140});
    TextLabel* count = Label("CountValue", rect, 56, {200, 70}, {1, 1}, {-Padding, -136}, HorizontalAlignment::Right);
    Slider* slider = UiFactory::CreateSlider("Slider", rect, {size.x - 2 * Padding, 96});
    // The rows hang from the top edge. The market places its total at about 360, so the slider, 96
    // tall from 230, ends at 326 and stays clear of it.
    slider->rectTransform()->PinTo({0.5f, 1}, {0, -230});
    return {rect, count, slider};
}

// A row or column whose children keep their own sizes.
template <class Group>
Group* FixedSizeLayout(RectTransform* rect, float spacing, TextAnchor alignment) {
    auto* layout = rect->gameObject()->AddComponent<Group>();
    layout->SetSpacing(spacing);
    layout->SetChildAlignment(alignment);
    // With size control and forced expansion off, the group only positions its children. Otherwise
    // it could resize cards and rows whose inner parts are placed for a fixed size.
    layout->SetChildControlWidth(false);
    layout->SetChildControlHeight(false);
    layout->SetChildForceExpandWidth(false);
    layout->SetChildForceExpandHeight(false);
    return layout;
}

// Moves a list's content with a drag, kept inside the viewport: the army's rows and the market's
// cards may outgrow the screen.
class DragScroll : public Component, public IBeginDragHandler, public IDragHandler {
public:
    // Must be set before a drag has any effect; without it the component does nothing.
    Ref<RectTransform> content;  // anchored at the viewport's start (top or left)
    // True scrolls along y, as the army's rows do; the market's cards set it to false and scroll
    // along x.
    bool vertical = true;

    // Nothing needs remembering at the start, since OnDrag adds up the movement of each event.
    void OnBeginDrag(PointerEventData&) override {}
    // The pointer moves in screen pixels but the content in canvas units, so the movement is
    // divided by the root canvas scale: 30 pixels at a scale of 1.5 move the list by 20 units and
    // it stays under the finger.
    void OnDrag(PointerEventData& e) override {
        RectTransform* c = content.get();
        if (!c) return;
        Canvas* canvas = GetComponentInParent<Canvas>();
        float scale = canvas && canvas->rootCanvas() ? canvas->rootCanvas()->scale() : 1.0f;
        // Keeps the division below defined when the canvas reports no usable scale.
        if (scale <= 0) scale = 1;
        Vector2 p = c->anchoredPosition();
        if (vertical) p.y += e.delta.y / scale;
        else p.x += e.delta.x / scale;
        c->SetAnchoredPosition(p);
        Clamp();
    }
    // Also checked without a drag, because the content can shrink when a stack or card goes away
    // and would otherwise stay scrolled past its new end.
    void LateUpdate() override { Clamp(); }

private:
    void Clamp() {
        RectTransform* c = content.get();
        auto* view = GetComponent<RectTransform>();
        if (!c || !view) return;
        Vector2 p = c->anchoredPosition();
        if (vertical) {
            // Rows 900 tall in a view of 728 overflow by 172, so y runs from 0 (first row at the
            // top) to 172 (last row at the bottom). Content that fits has no overflow and stays at
            // 0.
            float overflow = std::max(0.0f, c->rect().height - view->rect().height);
            p.y = Mathf::Clamp(p.y, 0.0f, overflow);
        } else {
            // The content starts at the left, so scrolling on means a negative x: five cards of
            // 340 with gaps of 24 take 1796, and in a view of 1128 x runs from -668 to 0.
            float overflow = std::max(0.0f, c->rect().width - view->rect().width);
            p.x = Mathf::Clamp(p.x, -overflow, 0.0f);
        }
        // Written only on a real change, so a list at rest is not repositioned every frame.
        if (p.x != c->anchoredPosition().x || p.y != c->anchoredPosition().y) c->SetAnchoredPosition(p);
    }
};

// The tab carousel's buttons. Each is named after the page it leads to now ("Tab_Units",
// "Tab_Supplies"), so a script can tap a page by name although the buttons swap roles as the pages
// slide. The centre one, the shown page's, is never tappable, and an untappable control is drawn
// dimmed: the shown tab would look like the unavailable one. So the centre is drawn at full strength
// and the side buttons, whose arrows point at it, quieter.
class MarketTabButtons : public Component {
public:
    // The carousel that decides which button is in the centre and which page is current; this
    // component only reads it.
    Ref<UITabs> tabs;
    // All three navigation buttons, whatever role each has at the moment.
    std::vector<Ref<Button>> buttons;

    void LateUpdate() override {
        UITabs* t = tabs.get();
        if (!t || !t->IsInitialized()) return;
        // Runs before the early return below, so the colours follow the centre role even in frames
        // where the names are left alone.
        ShowCurrentTab(t->centerRole().button.get());
        // Names wait for the end of a slide, as the buttons have not settled into their new roles
        // until then, and are redone only when the page differs from the one last named for.
        if (t->IsAnimating() || t->CurrentIndex() == _namedFor) return;
        _namedFor = t->CurrentIndex();
        // Every button is cleared first. There are three buttons for two pages, and an old name
        // left on one would let two buttons answer to the same page.
        for (const auto& b : buttons)
            if (b) b->gameObject()->name = "Tab_Hidden";
        // In the order in which BuildSettlementMarketObjects adds the tabs. A new page needs a
        // name here and a higher bound in the loop below.
        static const char* const Names[] = {"Tab_Units", "Tab_Supplies"};
        for (int i = 0; i < t->Count() && i < 2; ++i)
            if (RectTransform* rect = t->GetNavigationTargetRectForTab(i)) rect->gameObject()->name = Names[i];
    }

private:
    // The current tab gets the same white in all five states, the disabled one included, since
    // that is the state the untappable centre button is drawn in.
    static ColorBlock Looks(bool current) {
        ColorBlock c;
        if (current) {
            c.normalColor = c.highlightedColor = c.pressedColor = c.selectedColor = c.disabledColor = Color::White();
            return c;
        }
        c.normalColor = c.selectedColor = Color{0.62f, 0.66f, 0.74f, 1};
        c.highlightedColor = Color{0.72f, 0.76f, 0.84f, 1};
        c.pressedColor = Color{0.52f, 0.56f, 0.64f, 1};
        // Off only while the pages slide; no flicker on the way.
        c.disabledColor = c.normalColor;
        return c;
    }
    // The roles rotate at the end of a slide.
    void ShowCurrentTab(Button* center) {
        // Colours are set again only when another button takes the centre. Nothing is remembered
        // at first, so the first call always styles all the buttons.
        if (_styledCenter && _styledCenter.get() == center) return;
        _styledCenter = center;
        for (const auto& b : buttons)
            if (b) b->SetColors(Looks(b.get() == center));
    }

    // The page the names were last given for; -1 matches no page, so the first settled frame names
    // the buttons.
    int _namedFor = -1;
    // The button that has the centre's look now.
    Ref<Button> _styledCenter;
};

// A stat bar: the stat's icon and a bar that shows the stack's value.
SettlementUnitCardStatLine* BuildStatLine(RectTransform* parent) {
    // The line is 300 wide: the icon takes 42 at the left and the bar 230 at the right, which
    // leaves 28 between them.
    RectTransform* rect = UiFactory::CreateRect("StatLine", parent, {UnitCardSize.x - 40, 44});
    auto* line = rect->gameObject()->AddComponent<SettlementUnitCardStatLine>();
    Image* icon = UiFactory::CreateImage("Icon", rect, {42, 42});
    icon->rectTransform()->PinTo({0, 0.5f}, {0, 0});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    Slider* bar = UiFactory::CreateSlider("Bar", rect, {UnitCardSize.x - 110, 22});
    bar->rectTransform()->PinTo({1, 0.5f}, {0, 0});
    bar->SetInteractable(false);  // a bar, not a control
    // The knob is hidden because the slider only displays a value; a slider without a handle is
    // accepted.
    if (RectTransform* handle = bar->handleRect.get()) handle->gameObject()->SetActive(false);
    line->slider = bar;
    line->icon = icon;
    return line;
}

// The price, count and upkeep of a market card, and its stat bars.
void BuildCardBody(SettlementUnitCard* card, RectTransform* rect) {
    // Each text is created empty and stored on the card, which owns the contents; this function
    // settles only position, size and style.
    card->unitNameText = Label("Name", rect, 40, {UnitCardSize.x - 32, 60}, {0.5f, 1}, {0, -14},
                               HorizontalAlignment::Center);
    Image* icon = UiFactory::CreateImage("Icon", rect, {210, 210});
    icon->rectTransform()->PinTo({0.5f, 1}, {0, -84});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    card->unitIcon = icon;
    card->unitCountText = Label("Count", rect, 40, {120, 56}, {1, 1}, {-16, -84}, HorizontalAlignment::Right);
    card->unitPriceText = Label("Price", rect, 44, {UnitCardSize.x - 32, 64}, {0.5f, 1}, {0, -292},
                                HorizontalAlignment::Center);
    card->coinUpkeepText = Label("CoinUpkeep", rect, 30, {150, 50}, {0, 1}, {16, -356});
    card->foodUpkeepText = Label("FoodUpkeep", rect, 30, {150, 50}, {1, 1}, {-16, -356}, HorizontalAlignment::Right);
    // Hidden lines take no room, so the four a class shows fill the card's foot.
    RectTransform* lines = UiFactory::CreateRect("StatLines", rect, {UnitCardSize.x - 40, 4 * 50});
    // Four lines of 44 with three gaps of 6 need 194 of the 200 units reserved. Starting 416 below
    // the top, the block ends at 616 on a card of 660.
    lines->PinTo({0.5f, 1}, {0, -416});
    FixedSizeLayout<VerticalLayoutGroup>(lines, 6, TextAnchor::UpperLeft);
    card->statLineParent = lines->gameObject();
    for (int i = 0; i < StatLineCount; ++i) BuildStatLine(lines);
    // Called last, when statLineParent is set and all the lines exist under it.
    card->FillStatLinesList();
}
}  // namespace

// Serves the market, which calls it through unitCardPref for its list, and the army menu, which
// builds a single one as the picked stack's detail view. A change of layout shows in both.
GameObject* BuildMarketUnitCard(RectTransform* parent) {
    Button* button = UiFactory::CreateButton("UnitCard", parent, "", UnitCardSize);
    GameObject* go = button->gameObject();
    // Kept off while the parts are added, so the card becomes active only with its button, texts
    // and stat lines in place.
    go->SetActive(false);
    // The card has its own labels, so the text the factory puts on every button is switched off.
    if (Transform* label = go->transform().Find("Text")) label->gameObject()->SetActive(false);
    auto* card = go->AddComponent<SettlementUnitCard>();
    card->button = button;
    BuildCardBody(card, button->rectTransform());
    go->SetActive(true);
    return go;
}

// Makes one stack's row; the menu calls it through elementsPref with the scrolling list as parent.
GameObject* BuildArmyMenuRow(RectTransform* parent) {
    Button* button = UiFactory::CreateButton("Row", parent, "", RowSize);
    GameObject* go = button->gameObject();
    go->SetActive(false);
    RectTransform* rect = button->rectTransform();
    if (Transform* label = go->transform().Find("Text")) label->gameObject()->SetActive(false);
    // Made before the icon and texts so that it lies behind them. It starts hidden, and the row
    // component is given the object to switch it.
    Image* stripes = UiFactory::CreateImage("Stripes", rect, {0, 0}, StripeColor);
    Stretch(stripes->rectTransform());
    stripes->raycastTarget = false;
    stripes->gameObject()->SetActive(false);
    Image* icon = UiFactory::CreateImage("Icon", rect, {84, 84});
    icon->rectTransform()->PinTo({0, 0.5f}, {14, 0});
    // Puts the icon's left edge, rather than its middle, 14 units in from the row's edge.
    icon->rectTransform()->SetPivot({0, 0.5f});
    icon->preserveAspect = true;
    icon->raycastTarget = false;

    auto* row = go->AddComponent<UnitMenuElement>();
    row->unitIcon = icon;
    row->stripedBackground = stripes->gameObject();
    row->unitName = Label("Name", rect, 36, {300, 50}, {0, 1}, {110, -6});
    row->unitXp = Label("Xp", rect, 28, {220, 42}, {0, 0}, {110, 8});
    row->unitXp->color = QuietText;
    row->unitCount = Label("Count", rect, 40, {110, 50}, {0, 1}, {430, -6}, HorizontalAlignment::Right);
    row->unitConsumption = Label("Upkeep", rect, 28, {210, 42}, {0, 0}, {330, 8}, HorizontalAlignment::Right);
    row->rt = rect;
    // The row component and the button are on the same object, so the captured pointer lives as
    // long as the listener can be called.
    button->onClick.AddListener([row] { row->OnUnitSelection(); });
    go->SetActive(true);
    return go;
}

// The index gives the card both its object name and its persistent id, so it must differ between
// the cards of one market.
GameObject* BuildSupplyCard(RectTransform* parent, int index) {
    Image* outline = UiFactory::CreatePanel("Supply_" + std::to_string(index), parent, SupplyCardSize);
    GameObject* go = outline->gameObject();
    go->SetActive(false);
    RectTransform* rect = outline->rectTransform();
    // Its countdown id is built from this id, so it stays the same from run to run.
    go->AddComponent<PersistentId>()->generatedId = "supply_" + std::to_string(index);
    // 384 by 644 on a card of 400 by 660 leaves a rim of 8 on each side, where the panel beneath
    // shows as the outline.
    Image* background = UiFactory::CreateImage("Background", rect, {SupplyCardSize.x - 16, SupplyCardSize.y - 16});
    background->raycastTarget = false;
    Image* stripes = UiFactory::CreateImage("Stripes", rect, {SupplyCardSize.x - 16, SupplyCardSize.y - 16}, StripeColor);
    stripes->raycastTarget = false;
    TextLabel* name = Label("Name", rect, 42, {SupplyCardSize.x - 40, 64}, {0.5f, 1}, {0, -20}, HorizontalAlignment::Center);
    Image* iconBackground = UiFactory::CreateImage("IconBackground", rect, {220, 220});
    iconBackground->rectTransform()->PinTo({0.5f, 1}, {0, -96});
    iconBackground->raycastTarget = false;
    Image* icon = UiFactory::CreateImage("Icon", iconBackground->rectTransform(), {170, 170});
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    Image* rewardField = UiFactory::CreateImage("RewardField", rect, {SupplyCardSize.x - 60, 80});
    rewardField->rectTransform()->PinTo({0.5f, 1}, {0, -334});
    rewardField->raycastTarget = false;
    TextLabel* reward = Label("Reward", rewardField->rectTransform(), 48, {SupplyCardSize.x - 80, 76}, {0.5f, 0.5f},
                              {0, 0}, HorizontalAlignment::Center);
    reward->rectTransform()->SetPivot({0.5f, 0.5f});
    TextLabel* special = Label("Special", rect, 40, {SupplyCardSize.x - 60, 60}, {0.5f, 1}, {0, -420},
                               HorizontalAlignment::Center);
    // A child of the reward text, so the line stays on the number wherever that is placed.
    Image* strike = UiFactory::CreateImage("Strike", reward->rectTransform(), {200, 6}, CardText);
    strike->raycastTarget = false;

    Button* buy = UiFactory::CreateButton("Buy", rect, "", {SupplyCardSize.x - 60, 120});
    buy->rectTransform()->PinTo({0.5f, 0}, {0, 28});
    // The same label goes to the buy button's controller and to the element as its price text, so
    // both refer to one object.
    TextLabel* price = ButtonLabel(buy, 40);
    BuyButton* buyButton = AddShopCardBuyButton(buy, price);

    auto* element = go->AddComponent<ShopElement>();
    element->buyButton = buy;
    element->buyButtonController = buyButton;
    element->mainOutlineImage = outline;
    element->mainBackgroundImage = background;
    element->stripedBackgroundImage = stripes;
    element->itemNameText = name;
    element->itemIcon = icon;
    element->itemIconBackground = iconBackground;
    element->rewardText = reward;
    element->rewardSpecialText = special;
    element->rewardStrikethroughLine = strike;
    element->rewardAmountField = rewardField;
    element->priceText = price;
    // The price has no field of its own; the buy button's image stands in for it.
    element->priceAmountField = buy->GetComponent<Image>();
    auto* giver = go->AddComponent<ShopRewardGiver>();
    // The giver works with the same BuyButton that the element uses, so a purchase and its reward
    // stay tied to one button.
    giver->buyButton = buyButton;
    go->SetActive(true);
    return go;
}

// Builds the popup from the outside in: frame, tab carousel, units page, supplies page, then the
// manager that is given references to them. The popup stays inactive until the manager is
// complete. Without a HUD root nothing is built and null is returned.
SettlementShopManager* BuildSettlementMarketObjects(RectTransform* hudRoot) {
    if (!hudRoot) return nullptr;
    const Popup frame = MakePopup("Market", hudRoot);
    RectTransform* panel = frame.panel;
    PopupImage* popup = frame.popup;
    GameObject* root = panel->gameObject();

    // The tab carousel: three navigation buttons over a viewport that slides between the pages.
    GameObject* tabsObject = GameObject::CreateInactive("Tabs", &panel->transform());
    Stretch(RectTransform::Ensure(tabsObject));
    RectTransform* nav = UiFactory::CreateRect("Market", RectTransform::Ensure(tabsObject), {1160, 110});
    nav->PinTo({0.5f, 1}, {0, -24});
    // Clips the buttons while they slide. At rest they fit: centred at -390, 0 and 390 and 340
    // wide, they reach 560 to either side in a bar that extends 580.
    nav->gameObject()->AddComponent<RectMask2D>();
    Button* left = UiFactory::CreateButton("Tab_Left", nav, "", {340, 96});
    Button* center = UiFactory::CreateButton("Tab_Center", nav, "", {340, 96});
    Button* right = UiFactory::CreateButton("Tab_Right", nav, "", {340, 96});
    left->rectTransform()->SetAnchoredPosition({-390, 0});
    right->rectTransform()->SetAnchoredPosition({390, 0});
    for (Button* b : {left, center, right}) ButtonLabel(b, 40);
    // 1760 by 698. The 170 taken off the height makes room for the tab bar, which starts 24 below
    // the top and is 110 tall.
    const Vector2 pageSize{PopupSize.x - 2 * Padding, PopupSize.y - 170 - Padding};
    RectTransform* viewport = UiFactory::CreateRect("Pages", RectTransform::Ensure(tabsObject), pageSize);
    viewport->PinTo({0.5f, 0}, {0, Padding});
    viewport->gameObject()->AddComponent<RectMask2D>();
    RectTransform* row = UiFactory::CreateRect("Row", viewport, pageSize);
    row->SetAnchors({0, 0}, {1, 1});
    // The pivot at the left edge makes the row's x position the start of the first page, from
    // which the pages extend to the right.
    row->SetPivot({0, 0.5f});
    row->SetSizeDelta({0, 0});
    row->gameObject()->AddComponent<HorizontalLayoutGroup>()->SetSpacing(40);
    RectTransform* unitsPage = UiFactory::CreateRect("UnitsPage", row, pageSize);
    RectTransform* suppliesPage = UiFactory::CreateRect("SuppliesPage", row, pageSize);
    auto* tabs = tabsObject->AddComponent<UITabs>();
    // This order fixes the tab indexes: units 0, supplies 1. MarketTabButtons names its buttons by
    // the same indexes.
    for (auto [page, key] : {std::pair{unitsPage, "Market_Units"}, std::pair{suppliesPage, "Market_Supplies"}}) {
        UITabs::Tab tab;
        tab._title = LocalizedString("Main UI", key);
        tab.content = page;
        tabs->tabs.push_back(tab);
    }
    tabs->tabsViewport = viewport;
    tabs->tabsContainer = row;
    tabs->navigationMask = nav;
    tabs->leftButton = left;
    tabs->centerButton = center;
    tabs->rightButton = right;
    auto* tabButtons = tabsObject->AddComponent<MarketTabButtons>();
    tabButtons->tabs = tabs;
    tabButtons->buttons = {left, center, right};
    // Activated only now, when the carousel has its pages, viewport and buttons and the button
    // styling knows the carousel.
    tabsObject->SetActive(true);

    // Units: the cards along the left, the purchase panel on the right.
    const float overlayWidth = 600;
    // 1760 - 600 - 32 = 1128 wide. Three cards with their gaps take 1068 and fit; a fourth makes
    // the list scroll.
    const Vector2 cardsView{pageSize.x - overlayWidth - 32, pageSize.y};
    RectTransform* view = UiFactory::CreateRect("CardsView", unitsPage, cardsView);
    view->PinTo({0, 0.5f}, {0, 0});
    view->gameObject()->AddComponent<RectMask2D>();
    view->gameObject()->AddComponent<Image>()->color = Color(0, 0, 0, 0);  // takes the drags between cards
    RectTransform* cards = UiFactory::CreateRect("Market", view, {cardsView.x, UnitCardSize.y});
    cards->PinTo({0, 0.5f}, {0, 0});
    FixedSizeLayout<HorizontalLayoutGroup>(cards, 24, TextAnchor::MiddleLeft);
    // Widens the content as cards are added. DragScroll reads its overflow from this width, so
    // without the fitter further cards could not be scrolled to.
    cards->gameObject()->AddComponent<ContentSizeFitter>()->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    auto* cardsScroll = view->gameObject()->AddComponent<DragScroll>();
    cardsScroll->content = cards;
    cardsScroll->vertical = false;

    // Lies in the same place as the hire panel and is made before it, so this hint is what the
    // player sees while that panel is hidden.
    Caption("PickUnit", unitsPage, "Market_PickUnit", 40, {overlayWidth, 120}, {1, 0.5f}, {0, 0},
            HorizontalAlignment::Center)
        ->color = QuietText;
    const CountPanel hire = MakeCountPanel("Market", unitsPage, "Market_Hire", {overlayWidth, pageSize.y});
    RectTransform* overlay = hire.rect;
    TextLabel* count = hire.count;
    Slider* slider = hire.slider;
    overlay->PinTo({1, 0.5f}, {0, 0});
    Caption("TotalLabel", overlay, "Market_Total", 36, {300, 60}, {0, 1}, {Padding, -360});
    TextLabel* total = Label("TotalValue", overlay, 56, {260, 70}, {1, 1}, {-Padding, -356}, HorizontalAlignment::Right);
    Button* buy = UiFactory::CreateButton("Buy", overlay, "", {overlayWidth - 2 * Padding, 130});
    buy->rectTransform()->PinTo({0.5f, 0}, {0, Padding});
    GameObject* buyObject = buy->gameObject();
    // Off until the BuyButton has its button, image and price text.
    buyObject->SetActive(false);
    auto* buyButton = buyObject->AddComponent<BuyButton>();
    buyButton->buyButton = buy;
    buyButton->buyButtonImage = buy->GetComponent<Image>();
    buyButton->priceText = ButtonLabel(buy, 52);
    buyObject->SetActive(true);

    // Supplies: the settlement's offers, one card each.
    RectTransform* offers = UiFactory::CreateRect("Market", suppliesPage, pageSize);
    Stretch(offers);
    FixedSizeLayout<HorizontalLayoutGroup>(offers, 24, TextAnchor::MiddleCenter);

    auto* market = root->AddComponent<SettlementShopManager>();
    market->unitCardsParent = cards->gameObject();
    // Takes the place of a prefab: the manager calls it for each card it needs and passes the
    // parent to build under.
    market->unitCardPref = [](Transform* parent) {
        return BuildMarketUnitCard(parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr);
    };
    // The hire panel is handed over as a whole, so the manager can show or hide it with everything
    // on it.
    market->overlay = overlay->gameObject();
    market->slider = slider;
    market->sliderValueText = count;
    market->buyButtonText = total;
    market->buyButton = buyButton;
    market->offersParent = offers->gameObject();
    // The cards have to exist under offersParent before PopulateShopElementsList is called.
    for (int i = 0; i < MarketSupplyCardCount; ++i) BuildSupplyCard(offers, i);
    market->PopulateShopElementsList();
    market->popupImage = popup;
    // The last step, since activating earlier would start the manager without its cards, slider or
    // popup.
    root->SetActive(true);
    return market;
}

// Lays the popup out from left to right: the list of stacks, the picked stack's card, then the
// upgrade panel in the width that remains. As in the market, the manager is added to an inactive
// root and activated at the end, and a missing HUD root gives null.
UnitMenuManager* BuildArmyMenuObjects(RectTransform* hudRoot) {
    if (!hudRoot) return nullptr;
    const Popup frame = MakePopup("ArmyMenu", hudRoot);
    RectTransform* panel = frame.panel;
    PopupImage* popup = frame.popup;
    GameObject* root = panel->gameObject();
    Caption("Title", panel, "ArmyMenu_Title", 56, {600, 90}, {0, 1}, {Padding + 8, -24});

    // The stacks, a list that scrolls once it outgrows the screen.
    const Vector2 listSize{UnitMenuElement::SelectedWidth + 16, PopupSize.y - 140 - Padding};
    RectTransform* listView = UiFactory::CreateRect("RowsView", panel, listSize);
    listView->PinTo({0, 0}, {Padding, Padding});
    listView->gameObject()->AddComponent<RectMask2D>();
    listView->gameObject()->AddComponent<Image>()->color = Color(0, 0, 0, 0);  // takes the drags between rows
    RectTransform* rows = UiFactory::CreateRect("ArmyMenu", listView, {listSize.x, listSize.y});
    rows->PinTo({0, 1}, {0, 0});
    FixedSizeLayout<VerticalLayoutGroup>(rows, 10, TextAnchor::UpperLeft);
    // Lets the content grow with the number of rows, which is the height DragScroll measures its
    // overflow by.
    rows->gameObject()->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    auto* rowsScroll = listView->gameObject()->AddComponent<DragScroll>();
    // The vertical default of DragScroll is what this list needs, so only the content is set.
    rowsScroll->content = rows;
    // Placed in the view rather than among the rows, so the layout group does not count it as a
    // row and scrolling does not move it.
    TextLabel* empty = Caption("Empty", listView, "ArmyMenu_Empty", 40, {listSize.x - 40, 200}, {0.5f, 1}, {0, -40},
                               HorizontalAlignment::Center);
    empty->SetWordWrap(true);

    // The picked stack on the market's card, and the upgrade beside it.
    GameObject* cardObject = BuildMarketUnitCard(panel);
    auto* card = cardObject->GetComponent<SettlementUnitCard>();
    if (Button* b = card->button.get()) b->SetInteractable(false);  // a detail card; nothing to pick here
    cardObject->GetComponent<RectTransform>()->PinTo({0, 0}, {Padding + listSize.x + 40, Padding});
    // A small holder at the card's lower left corner. Its size does not limit what the menu places
    // under it.
    RectTransform* levels = UiFactory::CreateRect("Levels", panel, {10, 10});
    levels->PinTo({0, 0}, {Padding + listSize.x + 40, Padding});

    // What is left of 1824 after the list, the card, two gaps of 40 and the padding on both sides,
    // which comes to 1324 minus UnitMenuElement::SelectedWidth. Widening the selected row narrows
    // this panel by the same amount.
    const float upgradeWidth = PopupSize.x - (Padding + listSize.x + 40 + UnitCardSize.x + 40) - Padding;
    const CountPanel upgradePanel =
        MakeCountPanel("ArmyMenu", panel, "ArmyMenu_Upgrade", {upgradeWidth, UnitCardSize.y});
    RectTransform* upgrade = upgradePanel.rect;
    TextLabel* count = upgradePanel.count;
    Slider* slider = upgradePanel.slider;
    upgrade->PinTo({1, 0}, {-Padding, Padding});
    Button* upgradeButton = UiFactory::CreateButton("Upgrade", upgrade, "", {upgradeWidth - 2 * Padding, 130});
    upgradeButton->rectTransform()->PinTo({0.5f, 0}, {0, Padding});

    auto* menu = root->AddComponent<UnitMenuManager>();
    menu->elementsParent = rows->gameObject();
    // Builds one row on demand. A missing parent is passed on as null rather than followed.
    menu->elementsPref = [](Transform* parent) {
        return BuildArmyMenuRow(parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr);
    };
    menu->emptyGarrisonText = empty->gameObject();
    menu->unitCard = card;
    menu->levelsListParent = levels->gameObject();
    menu->upgradeCountSlider = slider;
    menu->upgradeCountText = count;
    menu->upgradeButton = upgradeButton;
    menu->upgradeButtonText = ButtonLabel(upgradeButton, 44);
    // Connected after the menu exists, because the listener keeps a pointer to it. Both belong to
    // the same popup.
    upgradeButton->onClick.AddListener([menu] { menu->OnUnitUpgradeSimple(); });
    root->SetActive(true);

    // The HUD's army button opens the menu.
    if (Transform* armyButton = hudRoot->transform().FindDescendant("Army Button"))
        if (auto* button = armyButton->gameObject()->GetComponent<Button>())
            button->onClick.AddListener([popup, menu] {
                // Shown first and filled right after, on every tap, because the army may have
                // changed since the menu was last open.
                popup->ShowPopup();
                menu->PopulateUnitsMenu();
            });
    // Returned even when the HUD has no army button; the menu is then built but nothing here opens
    // it.
    return menu;
}

// The two popups are independent and each checks the HUD root itself, so a null root builds
// neither.
void BuildMarketAndArmyMenuObjects(RectTransform* hudRoot) {
    BuildSettlementMarketObjects(hudRoot);
    BuildArmyMenuObjects(hudRoot);
}

}  // namespace vask
