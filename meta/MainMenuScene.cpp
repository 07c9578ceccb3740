// The main menu's objects. Sizes are in the canvas's 1920 x 1080 reference units; everything keeps
// a safe margin from the screen edges, and every button is at least 100 units tall.
#include "meta/MainMenuScene.h"

#include "campaign/CurrencyIds.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSkin.h"
#include "meta/MainMenuManager.h"
#include "meta/MainMenuWidgets.h"

namespace vask {

namespace {
// Builds the menu's object tree in code and hands the finished parts back to the caller.
// BuildMainMenuObjects makes the canvas, background, top bar, card row and delete dialog, then the
// manager that receives references to them. Cards are not made there: the manager gets
// BuildWorldCard as its template and calls for cards later. Counters, cards, dialog and manager
// all follow one order: the object is switched off, the component is added, its fields are filled,
// and only then is it switched on, because the components read those fields as they wake.
constexpr float SafeMargin = 48;
constexpr float CardWidth = 780, CardHeight = 860;
// The preview pictures are 1.6 times as wide as tall.
constexpr float PictureWidth = 576, PictureHeight = 360;
constexpr float CounterWidth = 300, CounterHeight = 96;
constexpr float SettingsSlotSize = 120;
constexpr Color BackgroundColor{0.11f, 0.13f, 0.2f, 1};
constexpr Color LockedOverlayColor{0.05f, 0.06f, 0.1f, 0.55f};
constexpr Color NewLabelColor{1.0f, 0.78f, 0.28f, 1};
constexpr Color DescriptionColor{0.85f, 0.87f, 0.92f, 1};
constexpr Color DeleteButtonColor{0.74f, 0.3f, 0.26f, 1};
constexpr Color AdButtonColor{0.36f, 0.62f, 0.38f, 1};

// Uses one point as both anchor and pivot, so the offset runs from a point of the parent to the
// same point of the rect. With {1, 1} and {-48, -48} the rect's top-right corner sits 48 units in
// from the parent's top-right corner; y grows upwards, so offsets from a top edge are negative.
void AnchorAt(RectTransform* rect, Vector2 anchor, Vector2 offset) {
    rect->SetAnchors(anchor, anchor);
    rect->SetPivot(anchor);
    rect->SetAnchoredPosition(offset);
}

// Makes an empty label; the caller or a widget writes the text later. It is no raycast target, so
// a label lying over a button does not take the tap meant for it.
TextLabel* Label(const char* name, RectTransform* parent, float size, Vector2 box, Vector2 anchor, Vector2 at,
                 HorizontalAlignment align = HorizontalAlignment::Center) {
    TextLabel* t = UiFactory::CreateText(name, parent, "", size, box);
    AnchorAt(t->rectTransform(), anchor, at);
    t->SetAlignment(align, VerticalAlignment::Middle);
    t->raycastTarget = false;
    return t;
}

Button* CardButton(const char* name, RectTransform* parent, Vector2 size, Vector2 anchor, Vector2 at, Color tint) {
    Button* b = UiFactory::CreateButton(name, parent, "", size);
    AnchorAt(b->rectTransform(), anchor, at);
    // The image and the label are looked up on what the factory made, and a missing one is
    // skipped, so the tint and font size apply only where there is something to set.
    if (auto* image = b->gameObject()->GetComponent<Image>()) image->color = tint;
    if (TextLabel* text = b->gameObject()->GetComponentInChildren<TextLabel>(true)) text->SetFontSize(40);
    return b;
}

Image* Icon(const char* name, RectTransform* parent, Vector2 anchor, Vector2 at) {
    Image* icon = UiFactory::CreateImage(name, parent, {60, 60});
    AnchorAt(icon->rectTransform(), anchor, at);
    icon->preserveAspect = true;
    icon->raycastTarget = false;
    return icon;
}

// Builds one counter for the top bar, hung from the parent's top-right corner. The icon spans 14
// to 82 from the left and the amount starts at 92, with 200 units of width inside the 300 of the
// frame.
MainMenuResourceCounter* BuildCounter(RectTransform* parent, const char* currencyId, Vector2 at) {
    Image* frame = UiFactory::CreatePanel(std::string("Counter ") + currencyId, parent, {CounterWidth, CounterHeight});
    RectTransform* rect = frame->rectTransform();
    AnchorAt(rect, {1, 1}, at);
    frame->raycastTarget = false;
    Image* icon = Icon("Icon", rect, {0, 0.5f}, {14, 0});
    icon->rectTransform()->SetSizeDelta({68, 68});
    TextLabel* amount = Label("Amount", rect, 44, {CounterWidth - 100, CounterHeight}, {0, 0.5f}, {92, 0},
                              HorizontalAlignment::Left);
    // The refill countdown, under the counter.
    TextLabel* detail = Label("Detail", rect, 32, {CounterWidth, 44}, {0.5f, 0}, {0, -48});
    GameObject* go = frame->gameObject();
    // Switched off before the component is added: its OnEnable subscribes, decides by currencyId
    // whether it needs the per-second update, and fills the labels at once, so the fields have to
    // be set first.
    go->SetActive(false);
    auto* counter = go->AddComponent<MainMenuResourceCounter>();
    counter->currencyId = currencyId;
    counter->iconImage = icon;
    counter->amountText = amount;
    counter->detailText = detail;
    go->SetActive(true);
    return counter;
}

WorldResetConfirmationPanel* BuildResetDialog(RectTransform* canvas) {
    // The dimmer is the dialog's root: it hides with the dialog and keeps taps off the cards.
    Image* dim = UiFactory::CreateImage("DeleteSaveDim", canvas, {0, 0}, {0, 0, 0, 0.6f});
    RectTransform* dimRect = dim->rectTransform();
    // Anchors on the parent's opposite corners with a zero size delta make the dimmer exactly as
    // large as the canvas, whatever the screen's shape.
    dimRect->SetAnchors({0, 0}, {1, 1});
    dimRect->SetSizeDelta({0, 0});
    Image* panelImage = UiFactory::CreatePopupPanel("DeleteSaveDialog", dimRect, {920, 500});
    RectTransform* rect = panelImage->rectTransform();
    TextLabel* title = Label("Title", rect, 64, {840, 100}, {0.5f, 1}, {0, -40});
    TextLabel* message = Label("Message", rect, 40, {820, 150}, {0.5f, 0.5f}, {0, 30});
    message->SetWordWrap(true);
    // The two buttons stand 200 units either side of the centre: Cancel spans -370 to -30 and
    // Confirm 30 to 370, which leaves 60 units between them against a mistaken tap.
    Button* cancel = CardButton("Cancel", rect, {340, 110}, {0.5f, 0}, {-200, 44}, UiSkin::Current().buttonColor);
    Button* confirm = CardButton("Confirm", rect, {340, 110}, {0.5f, 0}, {200, 44}, DeleteButtonColor);
    GameObject* go = dim->gameObject();
    // The dialog's Awake takes this object as its root, looks up the button labels and attaches
    // the clicks, so the buttons have to be assigned while it is still off. The manager is made
    // after the dialog, and the dialog copes with finding none when it first hides.
    go->SetActive(false);
    auto* dialog = go->AddComponent<WorldResetConfirmationPanel>();
    dialog->titleText = title;
    dialog->messageText = message;
    dialog->cancelButton = cancel;
    dialog->confirmButton = confirm;
    go->SetActive(true);  // wakes and hides itself
    return dialog;
}
}  // namespace

WorldCard* BuildWorldCard(RectTransform* parent) {
    Image* panel = UiFactory::CreatePanel("WorldCard", parent, {CardWidth, CardHeight});
    RectTransform* card = panel->rectTransform();
    GameObject* go = panel->gameObject();
    // Off until the widget's fields are filled at the end; WorldCard looks up its play button
    // once, in Awake, and attaches its clicks in OnEnable.
    go->SetActive(false);

    Image* picture = UiFactory::CreateImage("Picture", card, {PictureWidth, PictureHeight});
    AnchorAt(picture->rectTransform(), {0.5f, 1}, {0, -30});
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    // The overlay and the locked label are children of the picture, so they follow its place and
    // size. WorldCard shows and hides both by the same locked flag.
    Image* overlay = UiFactory::CreateImage("LockedOverlay", picture->rectTransform(), {0, 0}, LockedOverlayColor);
    overlay->rectTransform()->SetAnchors({0, 0}, {1, 1});
    overlay->rectTransform()->SetSizeDelta({0, 0});
    overlay->raycastTarget = false;
    RectTransform* locked = UiFactory::CreateRect("LockedState", picture->rectTransform(), {PictureWidth, 100});
    TextLabel* lockedLabel = Label("LockedLabel", locked, 60, {PictureWidth, 100}, {0.5f, 0.5f}, {0, 0});

    // From here the offsets count down from the card's top edge: the picture ends at 390, the name
    // runs from 400 to 470, the description to 566 and the preview row from 580 to 650. The
    // buttons begin at 714 (860 - 36 - 110), so a taller row has 64 units to grow into.
    TextLabel* name = Label("Name", card, 58, {CardWidth - 60, 70}, {0.5f, 1}, {0, -400});
    TextLabel* description = Label("Description", card, 32, {CardWidth - 80, 96}, {0.5f, 1}, {0, -470});
    description->SetWordWrap(true);
    description->color = DescriptionColor;

    RectTransform* preview = UiFactory::CreateRect("SavePreview", card, {CardWidth - 80, 70});
    AnchorAt(preview, {0.5f, 1}, {0, -580});
    // Positions count from the middle of the 700-unit row: coin icon -280 to -220, its amount -190
    // to 10, army icon 40 to 100, its amount 110 to 310.
    Image* coinIcon = Icon("CoinIcon", preview, {0.5f, 0.5f}, {-250, 0});
    TextLabel* coins = Label("Coins", preview, 44, {200, 70}, {0.5f, 0.5f}, {-90, 0}, HorizontalAlignment::Left);
    Image* armyIcon = Icon("ArmyIcon", preview, {0.5f, 0.5f}, {70, 0});
    TextLabel* army = Label("Army", preview, 44, {200, 70}, {0.5f, 0.5f}, {210, 0}, HorizontalAlignment::Left);
    // Takes the same place as the save preview. For an unlocked world the card shows exactly one
    // of the two, and for a locked one neither.
    RectTransform* newSave = UiFactory::CreateRect("NewSave", card, {CardWidth - 80, 70});
    AnchorAt(newSave, {0.5f, 1}, {0, -580});
    TextLabel* newLabel = Label("NewLabel", newSave, 48, {CardWidth - 80, 70}, {0.5f, 0.5f}, {0, 0});
    newLabel->color = NewLabelColor;

    // Play and the gem unlock share the bottom-left place, delete and the advertisement unlock the
    // bottom-right one. They do not collide, since the first of each pair shows only for an
    // unlocked world and the second only for a locked one. On the 780-unit card Play ends at 440
    // and delete starts at 450, so neither can be widened without moving the other.
    Button* play = CardButton("Play", card, {400, 110}, {0, 0}, {40, 36}, UiSkin::Current().buttonColor);
    if (TextLabel* text = play->gameObject()->GetComponentInChildren<TextLabel>(true)) {
        text->SetLocalizedString(LocalizedString(WorldCard::MainUiTable, "MainMenu_WorldCard_Play"));
        text->SetFontSize(48);
    }
    Button* deleteSave = CardButton("DeleteSave", card, {290, 110}, {1, 0}, {-40, 36}, DeleteButtonColor);
    // Uses the key of the dialog's confirm button, so the card and the dialog word the action
    // alike. This label and Play's are set once here; the unlock labels go to the widget, which
    // rewrites them at each refresh of a locked card.
    if (TextLabel* text = deleteSave->gameObject()->GetComponentInChildren<TextLabel>(true))
        text->SetLocalizedString(LocalizedString(WorldCard::MainUiTable, WorldResetConfirmationPanel::ConfirmKey));
    Button* gems = CardButton("UnlockGems", card, {400, 110}, {0, 0}, {40, 36}, UiSkin::Current().buttonColor);
    Button* ad = CardButton("UnlockAd", card, {280, 110}, {1, 0}, {-40, 36}, AdButtonColor);

    auto* widget = go->AddComponent<WorldCard>();
    widget->nameText = name;
    widget->descriptionText = description;
    widget->worldImage = picture;
    // The widget takes the game object here and not the Button, unlike for the other three
    // buttons.
    widget->playButton = play->gameObject();
    widget->resetSaveButton = deleteSave;
    widget->savePreviewRoot = preview->gameObject();
    widget->newSaveLabelRoot = newSave->gameObject();
    widget->coinPreviewText = coins;
    widget->armyPreviewText = army;
    widget->newSaveLabelText = newLabel;
    widget->coinPreviewIcon = coinIcon;
    widget->armyPreviewIcon = armyIcon;
    widget->lockedStateRoot = locked->gameObject();
    widget->lockedPreviewOverlay = overlay->gameObject();
    widget->lockedLabelText = lockedLabel;
    widget->gemUnlockButton = gems;
    widget->gemUnlockButtonText = gems->gameObject()->GetComponentInChildren<TextLabel>(true);
    widget->adUnlockButton = ad;
    widget->adUnlockButtonText = ad->gameObject()->GetComponentInChildren<TextLabel>(true);
    // The card wakes without a world and stays blank until Configure gives it one; taps before
    // that do nothing.
    go->SetActive(true);
    return widget;
}

MainMenuScene BuildMainMenuObjects() {
    MainMenuScene scene;
    scene.canvas = UiFactory::CreateCanvas("Main Menu", {1920, 1080}, MainMenuSortingOrder);
    // Scaled by the height alone: on the wider landscape phones (up to 21:9) the cards keep their
    // size and the row gains room at the sides, instead of the cards growing into the top bar.
    scene.canvas->matchWidthOrHeight = 1;
    RectTransform* root = scene.canvas->rectTransform();
    // Opaque, and a raycast target: the map behind the menu neither shows nor takes taps.
    Image* background = UiFactory::CreateImage("Background", root, {0, 0}, BackgroundColor);
    background->rectTransform()->SetAnchors({0, 0}, {1, 1});
    background->rectTransform()->SetSizeDelta({0, 0});

    TextLabel* title = Label("Title", root, 88, {700, 120}, {0, 1}, {SafeMargin + 12, -SafeMargin + 10},
                             HorizontalAlignment::Left);
    title->SetText("VASK");
    title->color = NewLabelColor;

    // The settings button's place, kept empty here: the top-right corner, one touch target wide.
    scene.settingsButtonSlot = UiFactory::CreateRect("SettingsButtonSlot", root, {SettingsSlotSize, SettingsSlotSize});
    // The slot is 24 units taller than the counters, so it is raised by 18: its centre lies 90
    // units below the top edge, close to the counters' 96.
    AnchorAt(scene.settingsButtonSlot, {1, 1}, {-SafeMargin, -SafeMargin + 18});
    // The top bar is laid out from right to left. The energy counter's right edge is at -48 - 120
    // - 32 = -200 and the gem counter's at -200 - 300 - 24 = -524, so a wider slot or counter
    // pushes the rest towards the title.
    const float energyX = -SafeMargin - SettingsSlotSize - 32;
    scene.energyCounter = BuildCounter(root, CurrencyIds::Energy, {energyX, -SafeMargin});
    scene.gemCounter = BuildCounter(root, CurrencyIds::Gem, {energyX - CounterWidth - 24, -SafeMargin});

    // The row is 1824 units wide. Two cards and their gap take 2 * 780 + 64 = 1624 and fit inside
    // it.
    scene.cardsContainer = UiFactory::CreateRect("WorldCards", root, {1920 - 2 * SafeMargin, CardHeight});
    AnchorAt(scene.cardsContainer, {0.5f, 0}, {0, SafeMargin});
    auto* row = scene.cardsContainer->gameObject()->AddComponent<HorizontalLayoutGroup>();
    row->SetSpacing(64);
    row->SetChildAlignment(TextAnchor::MiddleCenter);
    // The group only places the cards. With size control and forced expansion off they keep the
    // 780 x 860 that their inner offsets are reckoned from.
    row->SetChildControlWidth(false);
    row->SetChildControlHeight(false);
    row->SetChildForceExpandWidth(false);
    row->SetChildForceExpandHeight(false);

    scene.resetDialog = BuildResetDialog(root);

    // Made last, because it is given the card container, the canvas and the dialog, and inactive,
    // so that these are in place before it wakes.
    GameObject* go = GameObject::CreateInactive("MainMenuManager");
    scene.manager = go->AddComponent<MainMenuManager>();
    scene.manager->worldCardsContainer = scene.cardsContainer;
    scene.manager->worldCardTemplate = &BuildWorldCard;
    scene.manager->mainMenuCanvas = scene.canvas->gameObject();
    scene.manager->worldResetConfirmationPanel = scene.resetDialog;
    go->SetActive(true);
    return scene;
}

}  // namespace vask
