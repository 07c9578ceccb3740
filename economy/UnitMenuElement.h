// The army menu's rows: one row per stack (name and level, count, XP to the next level, upkeep;
// striped when the stack has the XP for its next level; widened while selected), and a collapsible
// level row with an arrow, a masked reveal and an upgrade button that runs the menu's upgrade.
#pragma once

#include "campaign/GarrisonUnit.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace vask {

class BuyButton;
class Image;
class RectMask2D;
class RectTransform;
class TextLabel;

class UnitMenuElement : public Component {
public:
    static constexpr float SelectedWidth = 624;
    static constexpr float NormalWidth = 560;

    Ref<Image> unitIcon;
    Ref<GameObject> stripedBackground;
    Ref<TextLabel> unitName, unitCount, unitXp, unitConsumption;
    float actionTime = 0.1f;
    GarrisonUnitPtr unitData;
    Ref<RectTransform> rt;
    Tween tween;
    bool isSelected = false;

    void Start() override;
    void OnDestroy() override;

    void SetUnitData(const GarrisonUnitPtr& unit);
    // The row's click.
    void OnUnitSelection();
    // The handler of OnUnitSelected: another stack was picked.
    void OnUnitDeselection(GarrisonUnit* unit);

private:
    RectTransform* Rect();
    void TweenWidth(float width);
    bool _subscribed = false;
};

class UnitMenuLevel : public Component {
public:
    static constexpr float MenuWidth = 616;
    static constexpr float OpenHeight = 378;
    static constexpr float ClosedHeight = 100;

    Ref<GameObject> arrow;
    Ref<GameObject> fullMenu;
    Ref<BuyButton> upgradeButton;  // carries no price: the menu's upgrade charges
    float actionTime = 0.2f;
    Sequence menuTween;
    Tween maskTween;
    bool isOpen = false;
    Ref<RectMask2D> rectMask;
    Ref<RectTransform> rectTransform;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void OpenCloseMenu();
    Tween MaskAppear(float delay);
    Tween MaskDisappear(float delay);
    void SetMaskHiddenImmediate();
    void SetMaskVisibleImmediate();
    void SetMaskValue(float value);

private:
    bool FindMask();
    float HiddenInset();
    Tween MaskTo(float target, float delay);
    void OnUpgradeClicked();

    Ref<RectTransform> _fullMenuRect;
    int _clickListener = 0;
    bool _hasClickListener = false;
};

}  // namespace vask
