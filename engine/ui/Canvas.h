// A screen-space canvas: the root of a UI tree, drawn over every camera. It scales its contents from a
// reference resolution (landscape by default) to the screen, so layouts authored at 1920 x 1080 fit
// any window. Canvases draw in increasing sortingOrder, then creation order.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vask {

class RectTransform;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1920, 1080};
    // 0 fits the width, 1 the height; in between blends the two (in log space, so 0.5 is fair).
    float matchWidthOrHeight = 0.5f;
    // The scale of ConstantPixelSize.
    float scaleFactor = 1;
    // Sprite pixels per canvas unit are sprite.pixelsPerUnit / referencePixelsPerUnit.
    float referencePixelsPerUnit = 100;
    int sortingOrder = 0;

    // Screen pixels per canvas unit, for the current screen size.
    float scale() const;
    // The canvas's own rectangle, in canvas units.
    Vector2 canvasSize() const;
    // A canvas on an object without a UI parent; nested canvases are plain rectangles.
    bool isRootCanvas() const;
    RectTransform* rectTransform() const;

    // Every enabled root canvas, in draw order.
    static const std::vector<Canvas*>& AllInDrawOrder();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace vask
