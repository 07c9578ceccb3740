// The base of everything a canvas draws (images, text labels). A graphic has a colour, may be a
// raycast target (pointer hits stop at it), and is drawn in hierarchy order: later siblings and
// children over earlier ones. Controls tint it through a separate transition colour, so the
// graphic's own colour stays what the game set.
#pragma once

#include <memory>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

namespace vask {

class Canvas;
class Material;
class RectTransform;
class ScreenDrawList;

// What a graphic draws with this frame.
struct UiDrawContext {
    ScreenDrawList* list = nullptr;  // null: nothing is submitted (headless)
    int order = 0;                   // the canvas's sorting order
    float alpha = 1;                 // canvas groups above the graphic
    float canvasScale = 1;           // screen pixels per canvas unit
    int drawn = 0;                   // graphics drawn so far this frame
};

class Graphic : public Component {
public:
    Color color = Color::White();
    // Pointer hits stop at this graphic (it can be the target of a press).
    bool raycastTarget = true;
    // Null draws with the default sprite material.
    std::shared_ptr<Material> material;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // The transition colour controls blend in (multiplied with color when drawn).
    Color tint() const { return _tint; }
    void SetTint(Color c);
    // Fades the transition colour towards target (its alpha too when useAlpha) over duration seconds.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // The colour drawn: color x tint x the alpha of the groups above.
    Color DrawColor(float groupAlpha) const { return color * _tint * Color(1, 1, 1, groupAlpha); }

    // Whether a pointer at this screen point hits the graphic, once inside its rectangle.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) const { return true; }
    virtual void Draw(UiDrawContext& context) {}

    // Draw position among all graphics of the last frame (-1 when not drawn).
    int depth() const { return _depth; }

    void Awake() override;
    void OnDestroy() override;

protected:
    friend class UiSystem;
    Color _tint = Color::White();
    Tween _fade;
    int _depth = -1;
};

}  // namespace vask
