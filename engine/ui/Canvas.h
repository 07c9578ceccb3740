// A screen-space canvas: the root of a UI tree, drawn over every camera. It scales its contents from a
// reference resolution (landscape by default) to the screen, so layouts authored at 1920 x 1080 fit
// any window. Canvases draw in increasing sortingOrder, then creation order.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class Camera;
class RectTransform;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
// Overlay: drawn over every camera. Camera: tied to a camera (its worldCamera), which code that
// converts screen points for this canvas passes along.
enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };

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
    // Both modes lay the canvas over the whole screen in screen pixels; a camera whose viewport is
    // only part of the screen does not shrink a camera canvas yet.
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;

    Camera* worldCamera() const { return _worldCamera.get(); }
    void SetWorldCamera(Camera* camera);
    // The camera screen points of this canvas go through: null for an overlay canvas, or for a
    // camera canvas without a live camera (the screen itself then, as for an overlay). A nested
    // canvas answers for its root canvas.
    Camera* eventCamera() const;
    // The outermost canvas this one lies in (itself when it is a root).
    Canvas* rootCanvas() const;

    // Screen pixels per canvas unit, for the current screen size.
    float scale() const;
    // The canvas's own rectangle, in canvas units.
    Vector2 canvasSize() const;
    // A canvas on an object without a UI parent; nested canvases are plain rectangles.
    bool isRootCanvas() const;
    RectTransform* rectTransform() const;

    // Every enabled root canvas, in draw order.
    static const std::vector<Canvas*>& AllInDrawOrder();
    // Applies every pending layout rebuild now and brings every rectangle up to date (with its size
    // events), so code can read positions in the same frame instead of after the next draw.
    static void ForceUpdateCanvases();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Ref<Camera> _worldCamera;
};

}  // namespace vask
