// Selector buttons: the UI's press and deselection events drive every tween; no state of its own.
#include "core/ui/ButtonCustomBold.h"

#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTweens.h"

namespace vask {

namespace {

// Turns press and deselect events into colour and scale tweens on a button and its siblings. Awake
// fills in a missing group and image and sets the resting look that the tweens start from. A press
// expands the button's own filler and collapses the others, while a deselection collapses them all
// and returns them to their default colours. Siblings are reached through this helper, which
// visits only direct children of the group that have both images, so Collapse can use those images
// unchecked.
template <class F>
void ForOtherButtons(ButtonCustomBold* self, GameObject* group, F&& f) {
    for (Transform* child : group->transform().children()) {
        auto* other = child->gameObject()->GetComponent<ButtonCustomBold>();
        if (other && other != self && other->mainImage && other->fillerImage) f(*other);
    }
}

// Colour tweens are killed through the image and filler tweens through the filler's transform,
// matching the objects they were started on.
void StopTweensOf(ButtonCustomBold& b) {
    if (Image* image = b.mainImage.get()) Tweens::Kill(image);
    if (Image* filler = b.fillerImage.get()) Tweens::Kill(&filler->transform());
}

}  // namespace

void ButtonCustomBold::Awake() {
    // Without a parent the group stays null, Ready() is false, and presses and deselections do
    // nothing.
    if (!buttonGroup)
        if (Transform* parent = transform().parent()) buttonGroup = parent->gameObject();
    if (!mainImage) mainImage = GetComponent<Image>();
    if (Image* filler = fillerImage.get()) {
        filler->color = selectedColor;
        filler->transform().SetLocalScale({0, 1, 1});  // collapsed horizontally
    }
    if (Image* image = mainImage.get()) image->color = defaultColor;
}

void ButtonCustomBold::StopTweens() { StopTweensOf(*this); }

void ButtonCustomBold::BackgroundFadeOut() {
    if (Image* image = mainImage.get()) UiTweens::ColorTo(*image, deselectedColor, changeSpeed).SetEase(Ease::InOutSine);
}

void ButtonCustomBold::BackgroundFadeIn() {
    if (Image* image = mainImage.get()) UiTweens::ColorTo(*image, defaultColor, changeSpeed).SetEase(Ease::InOutSine);
}

// Needs both images to exist: callers have either passed Ready() or come through ForOtherButtons.
void ButtonCustomBold::Collapse(Color background) {
    Tweens::ScaleX(fillerImage->transform(), 0, changeSpeed).SetEase(Ease::InOutSine);
    UiTweens::ColorTo(*mainImage, background, changeSpeed).SetEase(Ease::InOutSine);
}

void ButtonCustomBold::OnPointerDown(PointerEventData&) {
    if (!Ready()) return;
    // The old colour and filler tweens go first, so they cannot pull against the new ones on the
    // same values.
    StopTweens();
    UiTweens::ColorTo(*mainImage, deselectedColor, changeSpeed).SetEase(Ease::InOutSine);
    Tweens::ScaleX(fillerImage->transform(), 1, changeSpeed).SetEase(Ease::InOutSine);
    Tweens::Scale(transform(), selectScale, changeSpeed).SetEase(Ease::InOutSine);
    // The deselection that came just before this press already started tweens on the others;
    // stopping them first leaves one tween per value.
    ForOtherButtons(this, buttonGroup.get(), [](ButtonCustomBold& other) {
        StopTweensOf(other);
        other.Collapse(other.deselectedColor);
    });
}

void ButtonCustomBold::OnDeselect(BaseEventData&) {
    if (!Ready()) return;
    StopTweens();
    Collapse(defaultColor);
    ForOtherButtons(this, buttonGroup.get(), [](ButtonCustomBold& other) { other.Collapse(other.defaultColor); });
}

void ButtonCustomBold::OnDestroy() {
    if (Image* image = mainImage.get()) Tweens::Kill(image);
    if (Image* filler = fillerImage.get()) Tweens::Kill(&filler->transform());
    // The selection scale runs on the button's own transform, which StopTweensOf does not cover,
    // so it is ended separately here.
    Tweens::Kill(&transform());
}

}  // namespace vask
