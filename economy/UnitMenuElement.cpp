// The army menu's stack rows and level rows.
#include "economy/UnitMenuElement.h"

#include <set>

#include "campaign/GameManager.h"
#include "campaign/RelationShipData.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "economy/BuyButton.h"
#include "economy/MarketRules.h"
#include "economy/UnitMenuManager.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/text/TextSprites.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiTweens.h"

namespace vask {

namespace {
void SetText(const Ref<TextLabel>& label, const std::string& text) {
    if (TextLabel* l = label.get()) l->SetText(text);
}

// Stat icons are named by their sprite ("Sprites/Stats/CoinConsumption"), which rich text does not
// look up by itself: the sprite is registered as an inline icon under that name once.
const std::string& InlineIconName(const UnitStatSO* stat) {
    static const std::string none;
    if (!stat || stat->statIcon.empty()) return none;
    static std::set<std::string, std::less<>> registered;
    // The name is recorded before the sprite is searched for, so a name without a sprite is looked
    // up once and not on each refresh.
    if (!registered.count(stat->statIcon)) {
        registered.insert(stat->statIcon);
        if (auto sprite = SpriteRegistry::Find(stat->statIcon)) TextSprites::Register(stat->statIcon, sprite);
    }
    return stat->statIcon;
}
}  // namespace

// ---- stack row ------------------------------------------------------------------------------------

void UnitMenuElement::Start() {
    // The row also hears the event it raises itself; OnUnitDeselection drops that case by
    // comparing the unit.
    EventBusService::OnUnitSelected.Add(this, [this](GarrisonUnit* unit) { OnUnitDeselection(unit); });
    _subscribed = true;
}

// The handler captures this row, so it has to be removed before the row is gone. _subscribed skips
// the removal for a row whose Start never ran.
void UnitMenuElement::OnDestroy() {
    if (_subscribed) EventBusService::OnUnitSelected.Remove(this);
    _subscribed = false;
    tween.Kill();
}

RectTransform* UnitMenuElement::Rect() {
    if (!rt) rt = GetComponent<RectTransform>();
    return rt.get();
}

// Fills the row from one stack. A null stack is stored but leaves the widgets showing what they
// had.
void UnitMenuElement::SetUnitData(const GarrisonUnitPtr& unit) {
    unitData = unit;
    if (!unit) return;
    const UnitClassSO* unitClass = unit->unitClass;
    if (Image* icon = unitIcon.get()) {
        std::string sprite = unit->UnitSprite();
        icon->SetSprite(sprite.empty() ? nullptr : SpriteRegistry::Find(sprite));
        const Relationships::RelationShipData* palette = Relationships::RelationShipData::Current();
        icon->color = palette ? palette->GetOwnerColorSafe(Relationships::OwnerType::Player) : Color::White();
    }
    SetText(unitName, (unitClass ? unitClass->ClassName() : std::string()) + " Lv. " + std::to_string(unit->UnitLevel()));
    SetText(unitCount, std::to_string(unit->unitCount));
    // A negative value means no further level, or a stack without a class: the label reads MAX and
    // the stripes stay off. Otherwise the label shows the whole threshold, not what is left: with
    // a threshold of 100 and 120 XP held it reads "XP: 100" and the stripes are on.
    const int nextXp = unitClass ? unitClass->XpToNextLevel(unit->UnitLevelIndex()) : -1;
    SetText(unitXp, nextXp < 0 ? std::string("MAX") : "XP: " + std::to_string(nextXp));

    GameManager* gm = GameManager::Current();
    const UnitStatSO* coinStat = gm ? gm->statCoinConsumption : nullptr;
    const UnitStatSO* foodStat = gm ? gm->statFoodConsumption : nullptr;
    std::string consumption = "<sprite name=\"" + InlineIconName(coinStat) + "\"> ";
    consumption += MarketRules::FormatGeneral(unit->UnitStat(coinStat));
    consumption += "<sprite name=\"" + InlineIconName(foodStat) + "\"> ";
    consumption += MarketRules::FormatGeneral(unit->UnitStat(foodStat));
    SetText(unitConsumption, consumption);

    if (GameObject* stripes = stripedBackground.get()) stripes->SetActive(nextXp >= 0 && unit->unitExp >= nextXp);
}

// Animates the width alone; the height is taken from the rectangle as it stands. The handle is
// overwritten without stopping the old tween, so both callers kill it first.
void UnitMenuElement::TweenWidth(float width) {
    RectTransform* rect = Rect();
    if (!rect) return;
    tween = UiTweens::SizeDelta(*rect, {width, rect->sizeDelta().y}, actionTime);
}

void UnitMenuElement::OnUnitSelection() {
    if (isSelected) return;
    tween.Kill();
    // Set before the event goes out, so a second selection arriving while the handlers run returns
    // at the top. The other rows shrink in answer to this same event.
    isSelected = true;
    EventBusService::OnUnitSelected.Raise(unitData.get());
    TweenWidth(SelectedWidth);
}

void UnitMenuElement::OnUnitDeselection(GarrisonUnit* unit) {
    if (!isSelected || unit == unitData.get()) return;
    isSelected = false;
    tween.Kill();
    TweenWidth(NormalWidth);
}

// ---- level row ------------------------------------------------------------------------------------

void UnitMenuLevel::Awake() {
    if (GameObject* menu = fullMenu.get()) _fullMenuRect = menu->GetComponent<RectTransform>();
    FindMask();
}

void UnitMenuLevel::OnEnable() {
    BuyButton* buy = upgradeButton.get();
    Button* click = buy ? buy->buyButton.get() : nullptr;
    // The flag keeps repeated enabling from adding a second listener, which would run the upgrade
    // twice for one click.
    if (click && !_hasClickListener) {
        _clickListener = click->onClick.AddListener([this] { OnUpgradeClicked(); });
        _hasClickListener = true;
    }
}

void UnitMenuLevel::OnDisable() {
    BuyButton* buy = upgradeButton.get();
    if (Button* click = buy ? buy->buyButton.get() : nullptr; click && _hasClickListener)
        click->onClick.RemoveListener(_clickListener);
    _hasClickListener = false;
    menuTween.Kill();
    maskTween.Kill();
}

void UnitMenuLevel::OnUpgradeClicked() {
    BuyButton* buy = upgradeButton.get();
    if (buy && !buy->CanInteract()) return;
    if (!SingletonService::Current()) return;
    if (UnitMenuManager* menu = SingletonService::UnitMenuManager()) menu->OnUnitUpgradeSimple();
}

void UnitMenuLevel::OpenCloseMenu() {
    menuTween.Kill();
    GameObject* arrowObject = arrow.get();
    if (!arrowObject || !fullMenu) return;
    // Awake leaves this unset when the menu was not wired by then, so it is looked up again here.
    if (!_fullMenuRect) _fullMenuRect = fullMenu->GetComponent<RectTransform>();
    RectTransform* menuRect = _fullMenuRect.get();
    if (!menuRect) return;
    const bool opening = !isOpen;
    menuTween = Tweens::NewSequence();
    menuTween.Append(Tweens::RotateLocal(arrowObject->transform(), opening ? -90.0f : 0.0f, actionTime).SetEase(Ease::InOutSine))
        .Join(UiTweens::SizeDelta(*menuRect, {MenuWidth, opening ? OpenHeight : ClosedHeight}, actionTime)
                  .SetEase(Ease::InOutSine));
    menuTween.SetTarget(static_cast<Object*>(this));
    // Flipped as the animation starts, not when it ends, so a call in the middle of it sends the
    // menu the other way.
    isOpen = opening;
}

// Looks both components up on demand, so the mask methods do not depend on Awake having run.
bool UnitMenuLevel::FindMask() {
    if (!rectMask) rectMask = GetComponent<RectMask2D>();
    if (!rectTransform) rectTransform = GetComponent<RectTransform>();
    return rectMask && rectTransform;
}

// The x padding that covers the whole row, which is its width. Before a layout has run the width
// can be 0, the same value as fully visible, so a layout is forced to get the real one. The
// rectangle is dereferenced unchecked: call this only after FindMask returned true.
float UnitMenuLevel::HiddenInset() {
    RectTransform* rect = rectTransform.get();
    if (rect->rect().width <= 0) LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    return rect->rect().width;
}

// Moves the mask's x padding to the target: 0 shows the row, its full width hides it. The former
// mask tween is killed first, so two never write the padding at once. An empty tween comes back
// when a component is missing.
Tween UnitMenuLevel::MaskTo(float target, float delay) {
    maskTween.Kill();
    if (!FindMask()) return {};
    // The lambdas hold their own reference and test it at every step, so a mask that is gone in
    // mid-tween reads as 0 and is not written.
    Ref<RectMask2D> mask = rectMask;
    maskTween = Tweens::To<float>([mask] { return mask ? mask->padding().x : 0.0f; },
                                  [mask](float v) {
                                      if (RectMask2D* m = mask.get()) {
                                          Vector4 p = m->padding();
                                          p.x = v;
                                          m->SetPadding(p);
                                      }
                                  },
                                  target, actionTime)
                    .SetEase(Ease::OutQuad)
                    .SetTarget(static_cast<Object*>(this));
    if (delay > 0) maskTween.SetDelay(delay);
    return maskTween;
}

Tween UnitMenuLevel::MaskAppear(float delay) { return MaskTo(0, delay); }

Tween UnitMenuLevel::MaskDisappear(float delay) {
    // Tested here as well as in MaskTo, because HiddenInset is evaluated before MaskTo runs and
    // needs the rectangle.
    if (!FindMask()) return {};
    return MaskTo(HiddenInset(), delay);
}

void UnitMenuLevel::SetMaskHiddenImmediate() {
    if (FindMask()) SetMaskValue(HiddenInset());
}

void UnitMenuLevel::SetMaskVisibleImmediate() { SetMaskValue(0); }

void UnitMenuLevel::SetMaskValue(float value) {
    if (!FindMask()) return;
    // The padding is read, changed in x and written back whole, so the other three sides keep
    // their values.
    Vector4 p = rectMask->padding();
    p.x = value;
    rectMask->SetPadding(p);
}

}  // namespace vask
