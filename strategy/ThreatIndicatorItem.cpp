// A threat indicator: its configuration, placement, tap and pulse, and the HUD's item template.
#include "strategy/ThreatIndicatorItem.h"

#include <algorithm>

#include "engine/render/SpriteRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTweens.h"

namespace vask {

// Runs one threat indicator through its life. Awake finds the parts, remembers the resting scale
// and attaches the tap listener; Configure then fills in the threat and its look, and can be
// called again on the same item. Activation starts the pulse and deactivation stops it, and both
// return to the scale saved in Awake, so that scale has to be read before the first pulse. A tap
// goes through HandleClick to the stored callback. The builder at the end assembles the object
// these methods work on and hands it over inactive.
void ThreatIndicatorItem::Awake() {
    EnsureReferences();
    _baseScale = transform().localScale();
    if (Button* b = button.get()) {
        b->onClick.AddListener(this, &ThreatIndicatorItem::HandleClick);
        _listening = true;
    }
}

void ThreatIndicatorItem::OnDestroy() {
    if (Button* b = button.get(); b && _listening) b->onClick.RemoveListener(this, &ThreatIndicatorItem::HandleClick);
    _listening = false;
    StopPulse();
}

// Fills gaps only: parts the template has already assigned are kept, and the icon and badge parts
// are not looked up at all.
void ThreatIndicatorItem::EnsureReferences() {
    if (!rectTransform) rectTransform = GetComponent<RectTransform>();
    if (!canvasGroup) canvasGroup = GetComponent<CanvasGroup>();
    if (!button) button = GetComponent<Button>();
    if (!backgroundImage) backgroundImage = GetComponent<Image>();
}

void ThreatIndicatorItem::Configure(const std::string& threatId, ThreatIndicatorKind kind, std::shared_ptr<Sprite> icon,
                                    Color color, const std::string& badge, ClickCallback clicked) {
    _threatId = threatId;
    _kind = kind;
    _clicked = std::move(clicked);
    if (Image* background = backgroundImage.get()) background->color = color;
    if (Image* image = iconImage.get()) {
        // Has to be read before the move below, which empties the pointer; tested afterwards, it
        // would hide the icon every time.
        const bool hasIcon = icon != nullptr;
        image->SetSprite(std::move(icon));
        image->gameObject()->SetActive(hasIcon);
        // White leaves the picture in its own colours; the threat's colour goes to the disc alone.
        image->color = Color::White();
    }
    if (TextLabel* text = badgeText.get()) text->SetText(badge);
    if (Image* badgeBackground = badgeBackgroundImage.get()) badgeBackground->gameObject()->SetActive(!badge.empty());
    if (CanvasGroup* group = canvasGroup.get()) group->SetAlpha(1);
}

void ThreatIndicatorItem::SetAnchoredPosition(Vector2 position) {
    if (RectTransform* rect = rectTransform.get()) rect->SetAnchoredPosition(position);
}

void ThreatIndicatorItem::SetVisible(bool visible) {
    if (gameObject()->activeSelf() != visible) gameObject()->SetActive(visible);
}

void ThreatIndicatorItem::HandleClick() {
    if (_threatId.empty() || !_clicked) return;
    // A copy: the callback may reconfigure this item.
    const std::string id = _threatId;
    _clicked(id, _kind);
}

// ---- The pulse ----

void ThreatIndicatorItem::StartPulse() {
    // Ends a pulse that is still running, so that two sequences never drive the same scale and
    // alpha.
    StopPulse();
    if (!isActiveAndEnabled() || !rectTransform) return;
    transform().SetLocalScale(_baseScale);
    CanvasGroup* group = canvasGroup.get();
    if (group) group->SetAlpha(1);
    // A zero or negative duration becomes 0.05 seconds.
    const float duration = std::max(pulseDuration, 0.05f);
    _pulseSequence = Tweens::NewSequence();
    // With the defaults the scale goes from 1 to 1.08 times the base in 0.65 seconds and back in
    // another 0.65. A pulseScale below 1 is raised to 1, which leaves only the fade.
    _pulseSequence.Append(Tweens::Scale(transform(), _baseScale * std::max(pulseScale, 1.0f), duration).SetEase(Ease::InOutSine));
    // Joined rather than appended, so the fade runs together with the scaling instead of after it.
    if (group) _pulseSequence.Join(UiTweens::Fade(*group, std::clamp(pulseMinAlpha, 0.0f, 1.0f), duration).SetEase(Ease::InOutSine));
    _pulseSequence.SetLoops(-1, LoopType::Yoyo).SetTarget(this);
}

// The sequence can be cut off at any point of its swing, so scale and alpha are put back by hand.
void ThreatIndicatorItem::StopPulse() {
    _pulseSequence.Kill(false);
    _pulseSequence.Reset();
    transform().SetLocalScale(_baseScale);
    if (CanvasGroup* group = canvasGroup.get()) group->SetAlpha(1);
}

// ---- The template ----

GameObject* BuildThreatIndicatorItemTemplate(Transform* parent) {
    auto* parentRect = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    Image* disc = UiFactory::CreateImage("ThreatIndicator", parentRect, {128, 128});
    GameObject* go = disc->gameObject();
    // Inactive while it is put together, so the pulse does not start on a half-built item; the
    // panel activates it later.
    go->SetActive(false);
    disc->SetSprite(SpriteRegistry::Get("Sprites/UI/ThreatIndicator"));
    disc->preserveAspect = true;
    auto* group = go->AddComponent<CanvasGroup>();
    auto* tap = go->AddComponent<Button>();
    tap->targetGraphic = disc;
    Image* icon = UiFactory::CreateImage("Icon", disc->rectTransform(), {76, 76});
    icon->preserveAspect = true;
    // Taps pass through the icon to the disc, which is the button's target.
    icon->raycastTarget = false;
    Image* badge = UiFactory::CreateBadge("Badge", disc->rectTransform(), "", {84, 52});
    RectTransform* badgeRect = badge->rectTransform();
    badgeRect->SetAnchors({1, 1}, {1, 1});
    // Measured from the upper right corner: 8 units to the left and 8 down.
    badgeRect->SetAnchoredPosition({-8, -8});
    badge->color = Color{0.18f, 0.14f, 0.2f, 0.92f};
    auto* item = go->AddComponent<ThreatIndicatorItem>();
    item->rectTransform = disc->rectTransform();
    item->canvasGroup = group;
    item->button = tap;
    item->backgroundImage = disc;
    item->iconImage = icon;
    item->badgeBackgroundImage = badge;
    // The label is made by the badge factory and found by name. If it is not found, badgeText
    // stays unset and Configure skips the text.
    if (Transform* text = badge->transform().Find("Text")) item->badgeText = text->gameObject()->GetComponent<TextLabel>();
    return go;
}

}  // namespace vask
