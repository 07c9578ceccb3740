// An image: a sprite (or a plain colour without one) stretched over its rectangle, optionally
// filled only in part (bars, radial timers) or sliced (the sprite's border keeps its size while the
// middle stretches, so panels and buttons grow without stretched corners), with an optional alpha
// hit test so that taps on the transparent parts of a sprite go through.
#pragma once

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"

namespace vask {

enum class ImageType { Simple, Filled, Sliced };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
enum class FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };

class Image : public Graphic, public ILayoutElement {
public:
    std::shared_ptr<Sprite> sprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite);

    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    // Keeps the sprite's aspect ratio inside the rectangle (simple and filled images).
    bool preserveAspect = false;
    // Sliced: whether the middle is drawn, and a factor that makes the border thinner (above 1)
    // or thicker (below 1) than the sprite's own pixels.
    bool fillCenter = true;
    float pixelsPerUnitMultiplier = 1;
    // Pointer hits need at least this sprite alpha at the point (0 tests nothing).
    float alphaHitTestMinimumThreshold = 0;

    float fillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount) { _fillAmount = Mathf::Clamp01(amount); }

    // Sizes the rectangle to the sprite's pixels (in canvas units).
    void SetNativeSize();

    bool IsRaycastLocationValid(Vector2 screenPoint) const override;
    void Draw(UiDrawContext& context) override;

    // The sprite's native size is the preferred size.
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }

    // The part of the rectangle the sprite covers (local space), after preserveAspect.
    Rect DrawRect() const;

private:
    Vector2 NativeSize() const;
    bool IsSliced() const;
    // The border in local units (left, bottom, right, top), shrunk to fit a small rectangle.
    Vector4 SlicedBorder(const Rect& r) const;
    void DrawSliced(UiDrawContext& context, const Rect& r, Color c);
    std::shared_ptr<Sprite> _sprite;
    float _fillAmount = 1;
};

}  // namespace vask
