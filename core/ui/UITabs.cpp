// The tab carousel: page row slides, button role rotation and localised titles.
#include "core/ui/UITabs.h"

#include <cstdlib>

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiTweens.h"

namespace vask {

// ---- Navigation items ----

UITabs::NavItem UITabs::NavItem::From(Button* button) {
    // Without a button the item stays empty, and its setters then do nothing.
    NavItem item;
    if (!button) return item;
    item.button = button;
    item.rect = button->GetComponent<RectTransform>();
    item.text = button->GetComponentInChildren<TextLabel>(true);
    return item;
}

void UITabs::NavItem::SetLabel(const std::string& label) const {
    if (TextLabel* t = text.get()) t->SetText(label);
}

void UITabs::NavItem::SetInteractable(bool on) const {
    if (Button* b = button.get()) b->SetInteractable(on);
}

// ---- Geometry and titles ----

float UITabs::GetTabsTargetX(int i) const {
    const RectTransform* viewport = tabsViewport.get();
    if (!viewport) return 0;
    float v = viewport->rect().width;
    float spacing = 0, left = 0;
    if (const HorizontalLayoutGroup* group = tabsLayoutGroup.get()) {
        spacing = group->spacing();
        left = static_cast<float>(group->padding().left);
    }
    // The row moves left by one viewport width and one gap per page, plus the left padding. A
    // width of 800, spacing 20 and padding 10 put page 2 at -(820 x 2 + 10) = -1650. This holds
    // only while each page is exactly one viewport wide, which FitTabsToViewport sees to.
    return -((v + spacing) * static_cast<float>(i) + left);
}

float UITabs::GetNavTravelDistance(const NavItem& item) const {
    // The mask width comes from the navigation mask, else from the button's parent, else it stays
    // at this fallback.
    float mask = 600;
    if (const RectTransform* m = navigationMask.get()) mask = m->rect().width;
    else if (const RectTransform* parent = item.rect ? item.rect->parentRect() : nullptr) mask = parent->rect().width;
    float buttonWidth = item.rect ? item.rect->rect().width : 100;
    // Half the mask plus a whole button and the padding: 600, 100 and 20 give 300 + 100 + 20 = 420
    // units beyond the visible place.
    return mask * 0.5f + buttonWidth + sideOffscreenPadding;
}

Vector2 UITabs::HiddenLeft(const NavItem& item) const {
    return {_leftVisiblePos.x - GetNavTravelDistance(item), _leftVisiblePos.y};
}

Vector2 UITabs::HiddenRight(const NavItem& item) const {
    return {_rightVisiblePos.x + GetNavTravelDistance(item), _rightVisiblePos.y};
}

std::string UITabs::FormatPrevTitle(const std::string& title) {
    return "<sprite name=\"IconArrowRight\" tint=1> " + title;
}

std::string UITabs::FormatNextTitle(const std::string& title) {
    return title + " <sprite name=\"IconArrowLeft\" tint=1>";
}

std::string UITabs::TitleAt(int index) const {
    return IsValidIndex(index) ? tabs[static_cast<size_t>(index)].title() : std::string();
}

void UITabs::FitTabsToViewport() {
    if (!fitTabWidthToViewport) return;
    RectTransform* viewport = tabsViewport.get();
    if (!viewport) return;
    float v = viewport->rect().width;
    // A viewport that has no width yet would collapse every page to nothing.
    if (v <= 0) return;
    for (Tab& tab : tabs) {
        RectTransform* page = tab.content.get();
        if (!page) continue;
        auto* element = page->GetComponent<LayoutElement>();
        if (!element) element = page->gameObject()->AddComponent<LayoutElement>();
        element->SetPreferredWidth(v);
        // No flexible share, so the layout group cannot stretch a page past the width that
        // GetTabsTargetX counts on.
        element->SetFlexibleWidth(0);
        page->SetSizeWithCurrentAnchors(RectAxis::Horizontal, v);
    }
}

void UITabs::PlaceRowAt(int index) {
    if (RectTransform* row = tabsContainer.get()) row->SetAnchoredPosition({GetTabsTargetX(index), _tabsStartY});
}

// ---- Buttons ----

void UITabs::RefreshNavigationLabelsOnly() {
    // The three roles are filled together or not at all; with one missing, no label is touched.
    if (!_left.exists() || !_center.exists() || !_right.exists()) return;
    if (tabs.empty()) {
        _left.SetLabel("");
        _center.SetLabel("");
        _right.SetLabel("");
        return;
    }
    _left.SetLabel(HasPrev(_currentIndex) ? FormatPrevTitle(TitleAt(_currentIndex - 1)) : std::string());
    _center.SetLabel(TitleAt(_currentIndex));
    _right.SetLabel(HasNext(_currentIndex) ? FormatNextTitle(TitleAt(_currentIndex + 1)) : std::string());
}

// Puts labels, positions and clickability at rest for _currentIndex without a tween. A side button
// with no page to lead to is parked out of sight, ready to slide in later.
void UITabs::RefreshNavigationImmediate() {
    if (!_left.exists() || !_center.exists() || !_right.exists()) return;
    RefreshNavigationLabelsOnly();
    bool any = !tabs.empty();
    if (RectTransform* r = _left.rect.get())
        r->SetAnchoredPosition(any && HasPrev(_currentIndex) ? _leftVisiblePos : HiddenLeft(_left));
    if (RectTransform* r = _center.rect.get()) r->SetAnchoredPosition(_centerVisiblePos);
    if (RectTransform* r = _right.rect.get())
        r->SetAnchoredPosition(any && HasNext(_currentIndex) ? _rightVisiblePos : HiddenRight(_right));
    UpdateInteractableState();
}

void UITabs::UpdateInteractableState() {
    // The side buttons are off during a slide, so this has to run again after _isAnimating
    // changes.
    bool sidesOn = !_isAnimating && !tabs.empty();
    _left.SetInteractable(sidesOn && HasPrev(_currentIndex));
    _right.SetInteractable(sidesOn && HasNext(_currentIndex));
    _center.SetInteractable(false);
}

void UITabs::RebindNavButtonHandlers() {
    // Buttons swap roles after each step, so each one drops both handlers first. A button that
    // went from right to left would otherwise still call NextTab as well.
    for (const NavItem* item : {&_left, &_center, &_right})
        if (Button* b = item->button.get()) {
            b->onClick.RemoveListener(this, &UITabs::PreviousTab);
            b->onClick.RemoveListener(this, &UITabs::NextTab);
        }
    if (Button* b = _left.button.get()) b->onClick.AddListener(this, &UITabs::PreviousTab);
    if (Button* b = _right.button.get()) b->onClick.AddListener(this, &UITabs::NextTab);
}

// ---- Set-up ----

void UITabs::CacheReferences() {
    if (!tabsLayoutGroup && tabsContainer) tabsLayoutGroup = tabsContainer->GetComponent<HorizontalLayoutGroup>();
    // Resets the roles to the authored order, undoing any rotation, so it must not run once steps
    // have been made.
    _left = NavItem::From(leftButton.get());
    _center = NavItem::From(centerButton.get());
    _right = NavItem::From(rightButton.get());
}

void UITabs::Initialize() {
    // Later calls must not get past here: the visible places are read from where the buttons
    // stand, and RefreshNavigationImmediate below may move a side button out of sight. A second
    // read would record that hidden place as the visible one.
    if (_initialized) return;
    CacheReferences();
    if (RectTransform* r = _left.rect.get()) _leftVisiblePos = r->anchoredPosition();
    if (RectTransform* r = _center.rect.get()) _centerVisiblePos = r->anchoredPosition();
    if (RectTransform* r = _right.rect.get()) _rightVisiblePos = r->anchoredPosition();
    if (RectTransform* row = tabsContainer.get()) _tabsStartY = row->anchoredPosition().y;
    RebindNavButtonHandlers();

    if (!tabs.empty()) {
        if (RectTransform* row = tabsContainer.get()) {
            // One viewport width per page.
            row->SetAnchorMax({static_cast<float>(row->transform().childCount()), 1});
            row->SetOffsetMax({0, 0});
        }
        _currentIndex = 0;
        FitTabsToViewport();
        PlaceRowAt(0);
    }
    RefreshNavigationImmediate();
    _initialized = true;
}

// ---- Page changes ----

void UITabs::NextTab() {
    // Set-up runs on demand, so a click or call that arrives before Start still finds the
    // positions recorded.
    Initialize();
    if (!_isAnimating && HasNext(_currentIndex)) AnimateStep(+1);
}

void UITabs::PreviousTab() {
    Initialize();
    if (!_isAnimating && HasPrev(_currentIndex)) AnimateStep(-1);
}

void UITabs::SetTab(int index, bool animate) {
    Initialize();
    // A request made during a slide is dropped, not queued.
    if (!IsValidIndex(index) || _isAnimating || index == _currentIndex) return;
    if (animate) {
        int distance = index - _currentIndex;
        // Only a neighbouring page can be reached by rotating the three buttons. From page 1, page
        // 2 is a step; page 4 is 3 away, so the row slides there directly and the buttons change
        // at the end.
        if (std::abs(distance) == 1) AnimateStep(distance);
        else AnimateDirect(index);
        return;
    }
    _currentIndex = index;
    FitTabsToViewport();
    PlaceRowAt(index);
    RefreshNavigationImmediate();
    // Raised last, when index, row and buttons already agree for the listeners.
    TabChanged.Raise(index);
}

// Only the current page and its direct neighbours have a button; other indexes give null. During a
// step the answer follows the old roles until the rotation callback has run.
RectTransform* UITabs::GetNavigationTargetRectForTab(int index) {
    Initialize();
    if (!IsValidIndex(index)) return nullptr;
    if (index == _currentIndex) return _center.rect.get();
    if (index == _currentIndex - 1 && HasPrev(_currentIndex)) return _left.rect.get();
    if (index == _currentIndex + 1 && HasNext(_currentIndex)) return _right.rect.get();
    return nullptr;
}

Sequence UITabs::NewSlide() {
    Sequence seq = Tweens::NewSequence();
    seq.SetTarget(static_cast<Object*>(this));
    if (ignoreTimeScale) seq.SetUnscaledTime();
    return seq;
}

// Slides the row by one page while the three buttons shift one place: one leaves past the edge,
// the centre one becomes a side button and the other side button becomes the centre. No button is
// created; the one that left is reused on the opposite side.
void UITabs::AnimateStep(int direction) {
    // Must precede setting the flag. The old sequence's OnKill handler returns while _isAnimating
    // is false; with it already true it would run the recovery and clear the flag for the new
    // slide.
    _sequence.Kill(false);
    _isAnimating = true;
    UpdateInteractableState();
    int previous = _currentIndex;
    int target = _currentIndex + direction;
    FitTabsToViewport();

    Sequence seq = NewSlide();
    bool first = true;
    // The first tween opens the sequence and the rest join it, so a missing button or row does not
    // delay the others.
    auto move = [&](const NavItem& item, Vector2 to) {
        RectTransform* r = item.rect.get();
        if (!r) return;
        Tween t = UiTweens::AnchorPos(*r, to, actionTime).SetEase(ease);
        if (first) seq.Append(t);
        else seq.Join(t);
        first = false;
    };
    auto moveRow = [&] {
        RectTransform* row = tabsContainer.get();
        if (!row) return;
        Tween t = UiTweens::AnchorPos(*row, {GetTabsTargetX(target), _tabsStartY}, actionTime).SetEase(ease);
        if (first) seq.Append(t);
        else seq.Join(t);
        first = false;
    };

    // Copies hold the roles as they were at the start, because the callback below reassigns the
    // members from them.
    NavItem oldLeft = _left, oldCenter = _center, oldRight = _right;
    // Labels are rewritten for the coming roles before anything moves. Going from page 1 to page
    // 2, the centre button already shows page 1 as the previous title and the right button shows
    // page 2 without an arrow.
    if (direction > 0) {
        oldCenter.SetLabel(FormatPrevTitle(TitleAt(_currentIndex)));
        oldRight.SetLabel(TitleAt(target));
        move(oldLeft, HiddenLeft(oldLeft));
        move(oldCenter, _leftVisiblePos);
        move(oldRight, _centerVisiblePos);
    } else {
        oldCenter.SetLabel(FormatNextTitle(TitleAt(_currentIndex)));
        oldLeft.SetLabel(TitleAt(target));
        move(oldRight, HiddenRight(oldRight));
        move(oldCenter, _rightVisiblePos);
        move(oldLeft, _centerVisiblePos);
    }
    moveRow();

    // The roles rotate once the buttons have arrived.
    seq.AppendCallback([this, direction, target, oldLeft, oldCenter, oldRight] {
        if (direction > 0) {
            _left = oldCenter;
            _center = oldRight;
            _right = oldLeft;
            if (RectTransform* r = _left.rect.get()) r->SetAnchoredPosition(_leftVisiblePos);
            if (RectTransform* r = _center.rect.get()) r->SetAnchoredPosition(_centerVisiblePos);
            // The button that left on the left side jumps to the right while both places are out
            // of view.
            if (RectTransform* r = _right.rect.get()) r->SetAnchoredPosition(HiddenRight(_right));
        } else {
            _left = oldRight;
            _center = oldLeft;
            _right = oldCenter;
            if (RectTransform* r = _left.rect.get()) r->SetAnchoredPosition(HiddenLeft(_left));
            if (RectTransform* r = _center.rect.get()) r->SetAnchoredPosition(_centerVisiblePos);
            if (RectTransform* r = _right.rect.get()) r->SetAnchoredPosition(_rightVisiblePos);
        }
        // The index has to change before the labels are refreshed, since they are built from it.
        _currentIndex = target;
        RebindNavButtonHandlers();
        RefreshNavigationLabelsOnly();
    });
    // Completion clears _isAnimating, so a kill that follows finds nothing to recover; only a
    // slide stopped early goes through RecoverFromStoppedSlide.
    seq.OnComplete([this, previous] { FinishSlide(previous); });
    seq.OnKill([this, previous] { RecoverFromStoppedSlide(previous); });
    _sequence = seq;
}

// Moves only the row. The buttons keep their roles and labels until the end, when FinishSlide sets
// them for the new page.
void UITabs::AnimateDirect(int index) {
    _sequence.Kill(false);
    _isAnimating = true;
    UpdateInteractableState();
    int previous = _currentIndex;
    FitTabsToViewport();

    Sequence seq = NewSlide();
    if (RectTransform* row = tabsContainer.get())
        seq.Append(UiTweens::AnchorPos(*row, {GetTabsTargetX(index), _tabsStartY}, actionTime).SetEase(ease));
    seq.OnComplete([this, index, previous] {
        // The index changes only on arrival, so a direct slide stopped early returns to the page
        // it left and raises no event.
        _currentIndex = index;
        FinishSlide(previous);
    });
    seq.OnKill([this, previous] { RecoverFromStoppedSlide(previous); });
    _sequence = seq;
}

void UITabs::FinishSlide(int previousIndex) {
    // A recycled button whose page exists stands at its visible place at once.
    RefreshNavigationImmediate();
    _isAnimating = false;
    // The refresh above still ran with the flag set and left the side buttons off; this turns them
    // on.
    UpdateInteractableState();
    if (_currentIndex != previousIndex) TabChanged.Raise(_currentIndex);
}

// A slide stopped before its end would otherwise leave every later page change ignored: settle on
// whichever page the slide had reached, with the row and the buttons at rest.
void UITabs::RecoverFromStoppedSlide(int previousIndex) {
    if (!_isAnimating) return;  // completed normally
    // Cleared before the refresh, so that it can switch the side buttons back on.
    _isAnimating = false;
    PlaceRowAt(_currentIndex);
    RefreshNavigationImmediate();
    // A step stopped after its rotation callback has already changed the index, and then counts as
    // a page change.
    if (_currentIndex != previousIndex) TabChanged.Raise(_currentIndex);
}

// ---- Titles and lifecycle ----

void UITabs::BindTitles() {
    // Enabling again must not leave two bindings on one title.
    UnbindTitles();
    _titleBindings.reserve(tabs.size());
    for (Tab& tab : tabs)
        _titleBindings.push_back(tab._title.Bind([this](const std::string&) {
            // A title change rewrites labels only, leaving positions alone; before set-up it is
            // ignored, as Initialize writes the labels itself.
            if (_initialized) RefreshNavigationLabelsOnly();
        }));
}

void UITabs::UnbindTitles() {
    // Binding i belongs to tab i, so tabs must keep their order while bound; the second bound
    // covers a list that has become shorter.
    for (size_t i = 0; i < _titleBindings.size() && i < tabs.size(); ++i) tabs[i]._title.Unbind(_titleBindings[i]);
    _titleBindings.clear();
}

// Page offsets depend on the viewport width, so pages, row and buttons are all placed again for
// the current page.
void UITabs::OnOwnSizeChanged() {
    if (!_initialized) return;
    FitTabsToViewport();
    PlaceRowAt(_currentIndex);
    RefreshNavigationImmediate();
}

void UITabs::Awake() {
    CacheReferences();
    RebindNavButtonHandlers();
    _ownRect = GetComponent<RectTransform>();
    if (RectTransform* own = _ownRect.get()) own->onSizeChanged.AddListener(this, &UITabs::OnOwnSizeChanged);
}

void UITabs::OnEnable() {
    // Looked up again only when a button is missing, which keeps a rotated order intact across
    // disabling and enabling.
    if (!_left.exists() || !_center.exists() || !_right.exists()) CacheReferences();
    BindTitles();
    RefreshNavigationLabelsOnly();
}

void UITabs::Start() { Initialize(); }

void UITabs::OnDisable() { UnbindTitles(); }

void UITabs::OnDestroy() {
    UnbindTitles();
    // The rectangle may already be gone by now, hence the check on the handle.
    if (RectTransform* own = _ownRect.get()) own->onSizeChanged.RemoveListener(this, &UITabs::OnOwnSizeChanged);
    _isAnimating = false;  // nothing to recover on the way out
    _sequence.Kill(false);
}

}  // namespace vask
