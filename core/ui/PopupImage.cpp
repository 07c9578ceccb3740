// Popup slides, the open-menu count and the screen lock.
#include "core/ui/PopupImage.h"

#include <algorithm>

#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/ui/PopupOverlayHost.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"

namespace vask {

// Slides a panel between centerOffset and a point beyond one edge of its parent, with one running
// tween per popup. ShowPopup and HidePopup replace whatever slide is running; for a Main popup
// they also raise and lower the host's open-menu count and fade its screen lock alongside.
// _overlayCounted pairs the two changes, so one opening moves the count up once and down once. The
// bus handler, the forced calls and HideAll all end in these two methods. The instances share
// _activePopups, which Awake fills and OnDestroy empties.
IPopupOverlayHost* PopupImage::FindCampaignManager() {
    // An installed host is ignored until the singleton registry exists, so callers handle one
    // case: no host.
    if (!SingletonService::Current()) return nullptr;
    return IPopupOverlayHost::Current();
}

RectTransform* PopupImage::Rect() {
    if (!popupRectTransform) popupRectTransform = GetComponent<RectTransform>();
    return popupRectTransform.get();
}

RectTransform* PopupImage::ParentRect() {
    RectTransform* rect = Rect();
    if (!rect) return nullptr;
    if (RectTransform* parent = rect->parentRect()) return parent;
    // A popup placed outside the UI tree measures against the main canvas.
    if (IPopupOverlayHost* gm = FindCampaignManager())
        if (GameObject* canvas = gm->MainCanvas()) return canvas->GetComponent<RectTransform>();
    return nullptr;
}

void PopupImage::Awake() {
    Rect();
    _isShown = !isInitiallyHidden;
    // The flag keeps a repeated Awake from listing the popup twice.
    if (!_listed) {
        _activePopups.push_back(this);
        _listed = true;
    }
}

void PopupImage::Start() {
    if (!_subscribed) {
        EventBusService::OnForcedUI.Add(this, &PopupImage::HandleForcedUI);
        _subscribed = true;
    }
    if (isInitiallyHidden) SetHiddenInstant();
}

void PopupImage::OnDestroy() {
    if (_subscribed) {
        EventBusService::OnForcedUI.Remove(this, &PopupImage::HandleForcedUI);
        _subscribed = false;
    }
    if (_listed) {
        // The list holds plain pointers, so an entry left behind would dangle in IsAnySliding and
        // HideAll.
        std::erase(_activePopups, this);
        _listed = false;
    }
    tween.Kill(false);
}

bool PopupImage::IsSliding() const {
    return tween.IsPlaying() && !isDestroying() && gameObject()->activeInHierarchy();
}

bool PopupImage::IsAnySliding() {
    for (const PopupImage* popup : _activePopups)
        if (popup->IsSliding()) return true;
    return false;
}

void PopupImage::ShowPopup() {
    if (_isShown) return;
    // A hide cut short here never reaches its OnComplete, so the lock it was about to switch off
    // stays on for this opening.
    tween.Kill(false);
    _isShown = true;

    Sequence seq = Tweens::NewSequence();
    bool hasFirst = false;
    if (popupType == PopupType::Main) {
        IPopupOverlayHost* gm = FindCampaignManager();
        // The count is taken only when a host is there, so a popup shown without one gives nothing
        // back when it hides.
        if (gm && !_overlayCounted) {
            _overlayCounted = true;
            gm->ChangeMenuOverlaysCount(+1);
        }
        if (Image* lock = gm ? gm->ScreenLock() : nullptr) {
            lock->gameObject()->SetActive(true);
            seq.Append(UiTweens::Fade(*lock, LockAlpha, popupTime));
            hasFirst = true;
        }
    }
    if (RectTransform* rect = Rect()) {
        Tween slide = UiTweens::AnchorPos(*rect, centerOffset, popupTime).SetEase(Ease::OutQuad);
        // Join runs the slide alongside the fade; without a fade the slide has to open the
        // sequence itself.
        if (hasFirst) seq.Join(slide);
        else seq.Append(slide);
    }
    tween = seq.SetTarget(static_cast<Object*>(this));
}

void PopupImage::HidePopup(bool forced) {
    // A held count alone is enough to go on, so that it is given back.
    if (!_isShown && !_overlayCounted) return;
    tween.Kill(false);
    _isShown = false;

    IPopupOverlayHost* gm = FindCampaignManager();
    bool affectsOverlay = popupType == PopupType::Main && _overlayCounted;
    // The count drops before it is read for the fade. With two Main popups open it goes from 2 to
    // 1 and the lock stays at 0.5; closing the last takes it to 0 and the lock fades out.
    if (affectsOverlay) {
        if (gm) gm->ChangeMenuOverlaysCount(-1);
        _overlayCounted = false;
    }
    // Another Main popup still open keeps the screen dimmed.
    float targetAlpha = gm && gm->OpenMenuCount() > 0 ? LockAlpha : 0.0f;
    float duration = forced ? 0.0f : popupTime;

    Sequence seq = Tweens::NewSequence();
    bool hasFirst = false;
    if (affectsOverlay)
        if (Image* lock = gm ? gm->ScreenLock() : nullptr) {
            seq.Append(UiTweens::Fade(*lock, targetAlpha, duration));
            hasFirst = true;
        }
    if (RectTransform* rect = Rect()) {
        Tween slide = UiTweens::AnchorPos(*rect, GetHiddenPosition(), duration).SetEase(Ease::InQuad);
        if (hasFirst) seq.Join(slide);
        else seq.Append(slide);
    }
    // The callback captures no popup and looks the host up again at the end of the slide. It also
    // rereads the count, because another Main popup may have opened meanwhile and still need the
    // lock.
    seq.OnComplete([affectsOverlay] {
        if (!affectsOverlay) return;
        IPopupOverlayHost* host = FindCampaignManager();
        Image* lock = host ? host->ScreenLock() : nullptr;
        if (lock && host->OpenMenuCount() == 0) lock->gameObject()->SetActive(false);
    });
    tween = seq.SetTarget(static_cast<Object*>(this));
}

void PopupImage::ForceShowPopup() {
    if (!overrideForce) ShowPopup();
}

void PopupImage::ForceHidePopup(bool isInstant) {
    if (!overrideForce) HidePopup(isInstant);
}

void PopupImage::ForceHidePopupInternal(bool isInstant, bool ignoreOverride) {
    if (!overrideForce || ignoreOverride) HidePopup(isInstant);
}

void PopupImage::HideAll(bool instant, bool ignoreOverride) {
    // Hiding may create or destroy popups through their callers; work on a copy of handles.
    std::vector<Ref<PopupImage>> popups(_activePopups.begin(), _activePopups.end());
    for (const Ref<PopupImage>& popup : popups)
        if (PopupImage* p = popup.get(); p && !p->isDestroying()) p->ForceHidePopupInternal(instant, ignoreOverride);
}

void PopupImage::HandleForcedUI(PopupType forcedPopupType, bool hide) {
    if (forcedPopupType != popupType || overrideForce) return;
    if (hide) HidePopup(false);
    else ShowPopup();
}

Vector2 PopupImage::GetHiddenPosition() {
    RectTransform* rect = Rect();
    RectTransform* parent = ParentRect();
    // With nothing to measure against, the hidden place equals the shown one and the slide goes
    // nowhere.
    if (!rect || !parent) return centerOffset;
    Vector2 parentSize = parent->rect().size();
    Vector2 size = rect->rect().size();
    // Half of each size plus the extra carries the panel fully past the edge. A parent 1080 high,
    // a popup 400 high and an extra of 20 give 540 + 200 + 20 = 760, so Down from a centre of 0
    // ends at y = -760.
    float vertical = parentSize.y / 2 + size.y / 2 + extraHiddenOffset;
    float horizontal = parentSize.x / 2 + size.x / 2 + extraHiddenOffset;
    switch (direction) {
        case Direction::Up: return {centerOffset.x, centerOffset.y + vertical};
        case Direction::Down: return {centerOffset.x, centerOffset.y - vertical};
        case Direction::Left: return {centerOffset.x - horizontal, centerOffset.y};
        case Direction::Right: return {centerOffset.x + horizontal, centerOffset.y};
    }
    return centerOffset;
}

// Moves the rectangle only; _isShown and a running tween are left as they are.
void PopupImage::SetHiddenInstant() {
    if (RectTransform* rect = Rect()) rect->SetAnchoredPosition(GetHiddenPosition());
}

void PopupImage::GetCurrentPosition() {
    if (RectTransform* rect = Rect()) centerOffset = rect->anchoredPosition();
}

void PopupImage::EditorPopup() {
    RectTransform* rect = Rect();
    if (!rect) return;
    Vector2 d = rect->anchoredPosition() - centerOffset;
    // The distance is compared squared, so anything within about 0.03 units counts as the shown
    // place.
    if (d.x * d.x + d.y * d.y <= 0.001f) rect->SetAnchoredPosition(GetHiddenPosition());
    else rect->SetAnchoredPosition(centerOffset);
}

}  // namespace vask
