// The standard controls' object trees.
#include "engine/ui/UiFactory.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSkin.h"

namespace vask {

namespace {
// Gives an image the skin's sprite, sliced when the sprite has a border.
void Skin(Image* image, const std::shared_ptr<Sprite>& sprite, Color color) {
    // The colour is set before the sprite check, so a control whose skin has no sprite still gets
    // its flat colour.
    image->color = color;
    if (!sprite) return;
    image->SetSprite(sprite);
    image->type = sprite->hasBorder() ? ImageType::Sliced : ImageType::Simple;
}

// Builds a child that fills its parent and follows its size. The insets move the two corners along
// the axes, so insetMin is positive and insetMax negative to shrink the child: {10, 10} and {-10,
// -10} in a 400 by 40 parent leave 380 by 20.
RectTransform* Stretched(const std::string& name, RectTransform* parent, Vector2 insetMin = {0, 0},
                         Vector2 insetMax = {0, 0}) {
    RectTransform* rt = UiFactory::CreateRect(name, parent);
    rt->SetAnchors({0, 0}, {1, 1});
    // CreateRect gave a size of 100 by 100. Under stretched anchors that would be added to the
    // parent's size, so it is cleared before the offsets are applied.
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    rt->SetOffsetMin(insetMin);
    rt->SetOffsetMax(insetMax);
    return rt;
}
}  // namespace

Canvas* UiFactory::CreateCanvas(const std::string& name, Vector2 referenceResolution, int sortingOrder) {
    // The object starts inactive so that the reference resolution and sorting order are in place
    // before the canvas first becomes active.
    GameObject* go = GameObject::CreateInactive(name);
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    canvas->referenceResolution = referenceResolution;
    canvas->sortingOrder = sortingOrder;
    go->SetActive(true);
    return canvas;
}

EventSystem* UiFactory::CreateEventSystem(const std::string& name) {
    return GameObject::Create(name)->AddComponent<EventSystem>();
}

RectTransform* UiFactory::CreateRect(const std::string& name, RectTransform* parent, Vector2 size,
                                     Vector2 anchoredPosition) {
    // A null parent is allowed and makes a root object.
    GameObject* go = GameObject::Create(name, parent ? &parent->transform() : nullptr);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(anchoredPosition);
    return rt;
}

Image* UiFactory::CreateImage(const std::string& name, RectTransform* parent, Vector2 size, Color color) {
    RectTransform* rt = CreateRect(name, parent, size);
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->color = color;
    return img;
}

Image* UiFactory::CreatePanel(const std::string& name, RectTransform* parent, Vector2 size) {
    // The skin is read once, while the control is built. Its colours are copied into the image, so
    // a skin installed later affects only controls built after that.
    const UiSkin& skin = UiSkin::Current();
    Image* panel = CreateImage(name, parent, size);
    Skin(panel, skin.panel, skin.panelColor);
    return panel;
}

Image* UiFactory::CreatePopupPanel(const std::string& name, RectTransform* parent, Vector2 size) {
    const UiSkin& skin = UiSkin::Current();
    Image* panel = CreateImage(name, parent, size);
    // Falls back from the popup frame to the plain panel sprite, and to a flat rectangle when
    // neither is set. The popup colour is used in all three cases.
    Skin(panel, skin.popupFrame ? skin.popupFrame : skin.panel, skin.popupColor);
    return panel;
}

Image* UiFactory::CreateBadge(const std::string& name, RectTransform* parent, const std::string& label, Vector2 size) {
    const UiSkin& skin = UiSkin::Current();
    Image* badge = CreateImage(name, parent, size);
    Skin(badge, skin.badge, skin.badgeColor);
    // Neither the badge nor its text takes raycasts, so a badge lying over a button does not catch
    // the button's taps.
    badge->raycastTarget = false;
    RectTransform* textRect = Stretched("Text", badge->rectTransform());
    auto* text = textRect->gameObject()->AddComponent<TextLabel>();
    text->SetText(label);
    text->SetFontSize(size.y * 0.55f);
    text->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    text->raycastTarget = false;
    return badge;
}

// The label is centred, and its raycastTarget is left as the component sets it, unlike the labels
// built inside buttons and badges. A caller that needs another value sets it on the returned
// label.
TextLabel* UiFactory::CreateText(const std::string& name, RectTransform* parent, const std::string& text,
                                 float fontSize, Vector2 size) {
    RectTransform* rt = CreateRect(name, parent, size);
    auto* label = rt->gameObject()->AddComponent<TextLabel>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    return label;
}

Button* UiFactory::CreateButton(const std::string& name, RectTransform* parent, const std::string& label, Vector2 size) {
    const UiSkin& skin = UiSkin::Current();
    Image* bg = CreateImage(name, parent, size);
    Skin(bg, skin.button, skin.buttonColor);
    auto* button = bg->gameObject()->AddComponent<Button>();
    // The skin's button has a lip along its bottom edge: the label sits on the face above it.
    float lip = skin.button ? size.y * 0.06f : 0;
    // Only the bottom edge is raised. For a button 80 high the lip is 4.8, so the text area is
    // 75.2 high and the label's centre moves up by 2.4.
    RectTransform* textRect = Stretched("Text", bg->rectTransform(), {0, lip}, {0, 0});
    auto* text = textRect->gameObject()->AddComponent<TextLabel>();
    text->color = skin.buttonTextColor;
    text->SetText(label);
    text->SetFontSize(size.y * 0.4f);
    text->SetAlignment(HorizontalAlignment::Center, VerticalAlignment::Middle);
    // The background object carries the Button, so the label stays out of raycasts and leaves the
    // pointer to it.
    text->raycastTarget = false;
    return button;
}

Slider* UiFactory::CreateSlider(const std::string& name, RectTransform* parent, Vector2 size) {
    const UiSkin& skin = UiSkin::Current();
    RectTransform* root = CreateRect(name, parent, size);
    // With the default 400 by 40, the background becomes a band 20 high, the middle half of the
    // root. The fill area is inset by 10 on each side, to 380 by 20, and lies inside that band.
    Image* background = CreateImage("Background", root, size);
    Skin(background, skin.sliderTrack, skin.trackColor);
    background->rectTransform()->SetAnchors({0, 0.25f}, {1, 0.75f});
    // CreateImage stored the full size as the size delta. With the anchors now stretched, it would
    // be added on top of the band, so it goes back to zero.
    background->rectTransform()->SetSizeDelta({0, 0});
    RectTransform* fillArea = Stretched("Fill Area", root, {size.y * 0.25f, size.y * 0.25f}, {-size.y * 0.25f, -size.y * 0.25f});
    Image* fill = CreateImage("Fill", fillArea, {0, 0});
    Skin(fill, skin.sliderFill, skin.accentColor);
    fill->rectTransform()->SetSizeDelta({0, 0});
    fill->raycastTarget = false;
    // The area is inset by half a handle width at both ends. At 400 by 40 it is 360 wide, so a
    // handle 40 wide centred on either end stops exactly at the slider's edge.
    RectTransform* handleArea = Stretched("Handle Slide Area", root, {size.y * 0.5f, 0}, {-size.y * 0.5f, 0});
    Image* handle = CreateImage("Handle", handleArea, {size.y, 0});
    Skin(handle, skin.sliderHandle, skin.handleColor);
    handle->preserveAspect = true;
    handle->rectTransform()->SetSizeDelta({size.y, 0});

    auto* slider = root->gameObject()->AddComponent<Slider>();
    slider->fillRect = fill->rectTransform();
    slider->handleRect = handle->rectTransform();
    slider->targetGraphic = handle;
    // Called after the fill and handle are assigned, because it can only place parts the slider
    // already knows.
    slider->UpdateVisuals();
    return slider;
}

Toggle* UiFactory::CreateToggle(const std::string& name, RectTransform* parent, const std::string& label, Vector2 size) {
    RectTransform* root = CreateRect(name, parent, size);
    const UiSkin& skin = UiSkin::Current();
    Image* box = CreateImage("Background", root, {size.y, size.y});
    // The field colour is a tint for the box sprite and is white by default. Without a sprite the
    // panel colour is used instead, so the box is not a plain white square.
    Skin(box, skin.toggleBox, skin.toggleBox ? skin.fieldColor : skin.panelColor);
    box->rectTransform()->SetAnchors({0, 0.5f}, {0, 0.5f});
    // The box is anchored at the left middle, and its position is that of its centre. Half its
    // width, 30 for a height of 60, brings its left edge onto the root's left edge.
    box->rectTransform()->SetAnchoredPosition({size.y * 0.5f, 0});
    Image* check = CreateImage("Checkmark", box->rectTransform(), {size.y * 0.7f, size.y * 0.7f});
    Skin(check, skin.toggleCheck, skin.accentColor);
    check->raycastTarget = false;
    // At 300 by 60 the label starts at 72, which leaves a gap of 12 after the box, and is 228
    // wide. The width must be more than 1.2 times the height, or nothing is left for the label.
    TextLabel* text = CreateText("Label", root, label, size.y * 0.45f, {size.x - size.y * 1.2f, size.y});
    text->rectTransform()->SetAnchors({0, 0.5f}, {0, 0.5f});
    // With the pivot on the left edge, the position below is where the text begins, whatever the
    // label's width.
    text->rectTransform()->SetPivot({0, 0.5f});
    text->rectTransform()->SetAnchoredPosition({size.y * 1.2f, 0});
    text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);

    auto* toggle = root->gameObject()->AddComponent<Toggle>();
    toggle->targetGraphic = box;
    toggle->graphic = check;
    // Toggles start switched on. The check mark is assigned first so that it can follow this
    // state, and no listener is told.
    toggle->SetIsOnWithoutNotify(true);
    return toggle;
}

InputField* UiFactory::CreateInputField(const std::string& name, RectTransform* parent, const std::string& placeholder,
                                        Vector2 size) {
    const UiSkin& skin = UiSkin::Current();
    Image* bg = CreateImage(name, parent, size);
    Skin(bg, skin.inputField, skin.fieldColor);
    float pad = size.y * 0.2f;
    // For a height of 70 the padding is 14 at the sides and 7 above and below, so a field 400 wide
    // has a text area of 372 by 56.
    RectTransform* area = Stretched("Text Area", bg->rectTransform(), {pad, pad * 0.5f}, {-pad, -pad * 0.5f});
    // The hint and the typed text fill the same area with the same font size and alignment, so
    // they line up. The hint is created first and therefore lies beneath the text.
    RectTransform* hintRect = Stretched("Placeholder", area);
    auto* hint = hintRect->gameObject()->AddComponent<TextLabel>();
    hint->SetText(placeholder);
    hint->SetFontSize(size.y * 0.45f);
    hint->color = {0.2f, 0.2f, 0.2f, 0.5f};
    hint->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    hint->SetWordWrap(false);
    hint->raycastTarget = false;
    RectTransform* textRect = Stretched("Text", area);
    auto* text = textRect->gameObject()->AddComponent<TextLabel>();
    text->SetFontSize(size.y * 0.45f);
    text->color = {0.1f, 0.1f, 0.1f, 1};
    text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    text->SetWordWrap(false);
    text->raycastTarget = false;

    auto* field = bg->gameObject()->AddComponent<InputField>();
    field->textComponent = text;
    field->placeholder = hint;
    field->SetTextWithoutNotify("");
    return field;
}

Dropdown* UiFactory::CreateDropdown(const std::string& name, RectTransform* parent,
                                    const std::vector<std::string>& options, Vector2 size) {
    const UiSkin& skin = UiSkin::Current();
    Image* bg = CreateImage(name, parent, size);
    Skin(bg, skin.button, skin.buttonColor);
    // The right inset equals the control's height and keeps a square free at that end. At 400 by
    // 70 the caption runs from 21 to 330.
    RectTransform* labelRect = Stretched("Label", bg->rectTransform(), {size.y * 0.3f, 0}, {-size.y, 0});
    auto* label = labelRect->gameObject()->AddComponent<TextLabel>();
    label->SetFontSize(size.y * 0.45f);
    label->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
    label->SetWordWrap(false);
    label->raycastTarget = false;
    auto* dropdown = bg->gameObject()->AddComponent<Dropdown>();
    dropdown->captionText = label;
    // List items are a little smaller than the control itself: a height of 70 gives items 56 high
    // with a font size of 28.
    dropdown->itemHeight = size.y * 0.8f;
    dropdown->itemFontSize = size.y * 0.4f;
    // Options go in last, once the caption label and item sizes are set.
    dropdown->AddOptions(options);
    return dropdown;
}

}  // namespace vask
