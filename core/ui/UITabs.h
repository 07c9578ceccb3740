// A paged control: a row of pages that slides horizontally inside a viewport, with a carousel of
// three navigation buttons above it. The centre button shows the current page's title, the side
// buttons the neighbours' titles; on a one-page step the buttons slide and swap roles, so the
// title the player tapped moves into the centre. Titles are localised and follow the language.
#pragma once

#include <string>
#include <vector>

#include "core/Event.h"
#include "engine/locale/LocalizedString.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace vask {

class Button;
class HorizontalLayoutGroup;
class RectTransform;
class TextLabel;

class UITabs : public Component {
public:
    struct Tab {
        LocalizedString _title;
        Ref<RectTransform> content;  // the page, a child of the pages row

        LocalizedString& titleSource() { return _title; }
        // The title in the current language; "" without a reference.
        std::string title() const { return _title.IsEmpty() ? std::string() : _title.GetLocalizedString(); }
    };

    // One navigation button in one of the three roles.
    struct NavItem {
        Ref<Button> button;
        Ref<RectTransform> rect;
        Ref<TextLabel> text;  // the first label below the button, inactive ones included

        static NavItem From(Button* button);
        bool exists() const { return static_cast<bool>(button); }
        void SetLabel(const std::string& label) const;
        void SetInteractable(bool on) const;
    };

    std::vector<Tab> tabs;
    Ref<RectTransform> tabsViewport;
    Ref<RectTransform> tabsContainer;
    // Looked up on the row when not set.
    Ref<HorizontalLayoutGroup> tabsLayoutGroup;
    bool fitTabWidthToViewport = true;
    Ref<RectTransform> navigationMask;  // clips the buttons
    Ref<Button> leftButton, centerButton, rightButton;
    float sideOffscreenPadding = 40;
    float actionTime = 0.35f;
    Ease ease = Ease::InOutCubic;
    bool ignoreTimeScale = true;

    // Raised with the new index, only when the index changes.
    Event<int> TabChanged;

    int CurrentIndex() const { return _currentIndex; }
    int Count() const { return static_cast<int>(tabs.size()); }
    const Tab* CurrentTab() const { return IsValidIndex(_currentIndex) ? &tabs[static_cast<size_t>(_currentIndex)] : nullptr; }
    bool IsAnimating() const { return _isAnimating; }
    bool IsInitialized() const { return _initialized; }

    void NextTab();
    void PreviousTab();
    void SetTab(int index, bool animate);
    // The button that leads to that page now (centre, left or right role), else null.
    RectTransform* GetNavigationTargetRectForTab(int index);
    void BindButtons() { RebindNavButtonHandlers(); }

    const NavItem& leftRole() const { return _left; }
    const NavItem& centerRole() const { return _center; }
    const NavItem& rightRole() const { return _right; }

    bool IsValidIndex(int i) const { return i >= 0 && i < Count(); }
    bool HasPrev(int i) const { return i > 0 && Count() > 1; }
    bool HasNext(int i) const { return Count() > 1 && i < Count() - 1; }
    // The row's anchored x for page i: -((viewport width + spacing) x i + left padding).
    float GetTabsTargetX(int i) const;
    float GetNavTravelDistance(const NavItem& item) const;
    static std::string FormatPrevTitle(const std::string& title);
    static std::string FormatNextTitle(const std::string& title);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void CacheReferences();
    void Initialize();
    void FitTabsToViewport();
    void PlaceRowAt(int index);
    std::string TitleAt(int index) const;
    Vector2 HiddenLeft(const NavItem& item) const;
    Vector2 HiddenRight(const NavItem& item) const;
    void RefreshNavigationLabelsOnly();
    void RefreshNavigationImmediate();
    void UpdateInteractableState();
    void RebindNavButtonHandlers();
    void AnimateStep(int direction);
    void AnimateDirect(int index);
    Sequence NewSlide();
    void FinishSlide(int previousIndex);
    void RecoverFromStoppedSlide(int previousIndex);
    void BindTitles();
    void UnbindTitles();
    void OnOwnSizeChanged();

    NavItem _left, _center, _right;
    int _currentIndex = 0;
    bool _isAnimating = false;
    bool _initialized = false;
    Vector2 _leftVisiblePos, _centerVisiblePos, _rightVisiblePos;
    float _tabsStartY = 0;
    Sequence _sequence;
    std::vector<int> _titleBindings;
    Ref<RectTransform> _ownRect;
};

}  // namespace vask
