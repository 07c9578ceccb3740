// Drop-down lists: the caption, and the list built when opened and dropped when closed.
#include "engine/ui/Dropdown.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

namespace vask {

// Holds the options and the chosen index, and writes that choice into the caption whenever either
// changes. Opening builds a blocker and a list of item buttons directly under the root canvas, and
// closing destroys both, so no list objects exist in between. Item and blocker taps come back
// through weak references to this control. The list reference doubles as the open or closed state.
void Dropdown::SetOptions(std::vector<OptionData> options) {
    _options = std::move(options);
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) _options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    _options.clear();
    // The choice returns to 0 without raising onValueChanged.
    _value = 0;
    RefreshShownValue();
}

void Dropdown::Set(int index, bool notify) {
    int n = static_cast<int>(_options.size());
    // The empty case is split off because clamp needs its upper bound not below its lower one.
    // With three options, index 7 becomes 2.
    int v = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    if (v == _value) {
        // Picking the current option again rewrites the caption but raises no event.
        RefreshShownValue();
        return;
    }
    _value = v;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(_value);
}

void Dropdown::RefreshShownValue() {
    // An index outside the options gives null, which blanks the text and switches the image off.
    const OptionData* o = _value >= 0 && _value < static_cast<int>(_options.size()) ? &_options[static_cast<size_t>(_value)] : nullptr;
    if (TextLabel* t = captionText.get()) t->SetText(o ? o->text : std::string());
    if (Image* img = captionImage.get()) {
        img->SetSprite(o ? o->image : nullptr);
        img->SetEnabled(o && o->image);
    }
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !IsInteractable()) return;
    RectTransform* self = rectTransform();
    Canvas* canvas = self ? self->rootCanvas() : nullptr;
    RectTransform* root = canvas ? canvas->rectTransform() : nullptr;
    if (!root) return;

    // A full-screen catcher under the list closes it on a tap outside.
    GameObject* blocker = GameObject::Create("Dropdown Blocker", &root->transform());
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->StretchToParent();
    auto* bimg = blocker->AddComponent<Image>();
    // Invisible, but still a graphic that pointer hits can land on.
    bimg->color = Color::Clear();
    auto* bbutton = blocker->AddComponent<Button>();
    bbutton->transition = Selectable::Transition::None;
    // The listeners hold this reference rather than a bare pointer, so a tap after the dropdown is
    // gone does nothing.
    Ref<Dropdown> me(this);
    bbutton->onClick.AddListener([me] {
        if (Dropdown* d = me.get()) d->Hide();
    });

    // The list opens below the control, or above it when there is no room below.
    auto corners = self->GetWorldCorners();
    // World corners are brought into the root's local space, so the width and the room checks are
    // in the same units as itemHeight.
    Vector3 bl = root->transform().InverseTransformPoint(corners[0]);
    Vector3 tl = root->transform().InverseTransformPoint(corners[1]);
    Vector3 br = root->transform().InverseTransformPoint(corners[3]);
    float width = br.x - bl.x;
    float height = itemHeight * static_cast<float>(_options.size());
    Rect canvasRect = root->rect();
    // Four items of 56 need 224. On a canvas from -540 to 540, a control spanning -400 to -340
    // would put the list down to -624, so it opens above, reaching -116. When neither side has
    // room it opens below.
    bool below = bl.y - height >= canvasRect.yMin() || tl.y + height > canvasRect.yMax();

    GameObject* list = GameObject::Create("Dropdown List", &root->transform());
    auto* lrt = list->AddComponent<RectTransform>();
    lrt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // The pivot is the list's left corner nearest the control: its top when it hangs below, its
    // bottom when it stands above.
    lrt->SetPivot({0, below ? 1.0f : 0.0f});
    lrt->SetSizeDelta({width, height});
    lrt->SetAnchoredPosition({bl.x, below ? bl.y : tl.y});
    list->AddComponent<Image>()->color = listColor;

    _items.clear();
    for (size_t i = 0; i < _options.size(); ++i) {
        GameObject* item = GameObject::Create("Item " + std::to_string(i) + ": " + _options[i].text, &list->transform());
        auto* irt = item->AddComponent<RectTransform>();
        // Anchored along the list's top edge at full width, so the zero width in the size delta
        // means as wide as the list.
        irt->SetAnchors({0, 1}, {1, 1});
        irt->SetPivot({0.5f, 1});
        irt->SetSizeDelta({0, itemHeight});
        // Rows go downwards from the top: at a height of 56, item 2 sits at -112.
        irt->SetAnchoredPosition({0, -itemHeight * static_cast<float>(i)});
        auto* bg = item->AddComponent<Image>();
        bg->color = static_cast<int>(i) == _value ? selectedItemColor : itemColor;
        auto* button = item->AddComponent<Button>();
        int index = static_cast<int>(i);
        button->onClick.AddListener([me, index] {
            if (Dropdown* d = me.get()) {
                // Closed before the value is set, so a listener of onValueChanged finds the list
                // closed and may open it again.
                d->Hide();
                d->SetValue(index);
            }
        });
        GameObject* label = GameObject::Create("Item Label", &item->transform());
        auto* lr = label->AddComponent<RectTransform>();
        lr->StretchToParent();
        lr->SetOffsetMin({16, 0});
        lr->SetOffsetMax({-16, 0});
        auto* text = label->AddComponent<TextLabel>();
        text->SetText(_options[i].text);
        text->SetFontSize(itemFontSize);
        text->color = itemTextColor;
        text->SetAlignment(HorizontalAlignment::Left, VerticalAlignment::Middle);
        text->SetWordWrap(false);
        text->raycastTarget = false;
        _items.emplace_back(item);
    }
    // Set last: IsExpanded turns true only once the list is complete.
    _blocker = blocker;
    _list = list;
}

void Dropdown::Hide() {
    for (Ref<GameObject>* r : {&_list, &_blocker}) {
        if (GameObject* go = r->get()) {
            go->SetActive(false);  // gone for taps at once; freed at the end of the frame
            Object::Destroy(go);
        }
        r->Reset();
    }
    _items.clear();
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The open list hangs under the root canvas, not under this object, so it has to be closed
    // here.
    Hide();
    Selectable::OnDisable();
}

}  // namespace vask
