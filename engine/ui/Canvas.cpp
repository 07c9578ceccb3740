// Canvas scaling and the list of live canvases.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace vask {

namespace {
// Keeps the enabled canvases in a shared list and works out how each maps its units to screen
// pixels. OnEnable and OnDisable maintain that list, and the draw order is rebuilt from it on each
// request, with root canvases only. Awake ties the canvas to its rectangle and makes sure a
// raycaster and the UI system exist; OnDestroy undoes the tie.
std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> list;
    return list;
}
std::vector<Canvas*>& Sorted() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

float Canvas::scale() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // A reference side of zero or less falls back to the screen's own, so that axis asks for a
    // scale of 1.
    float rw = referenceResolution.x > 0 ? referenceResolution.x : w;
    float rh = referenceResolution.y > 0 ? referenceResolution.y : h;
    float m = Mathf::Clamp01(matchWidthOrHeight);
    // A 960 x 1080 screen with a 1920 x 1080 reference gives logs of -1 and 0; at a match of 0.5
    // they blend to -0.5, a scale of about 0.71.
    float logScale = (1 - m) * std::log2(w / rw) + m * std::log2(h / rh);
    return std::exp2(logScale);
}

Vector2 Canvas::canvasSize() const {
    float s = scale();
    return {Screen::width() / s, Screen::height() / s};
}

bool Canvas::isRootCanvas() const {
    Transform* p = transform().parent();
    return !p || !p->gameObject()->GetComponent<RectTransform>();
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    // The walk goes on to the top, so the last canvas found, the outermost, wins.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    return const_cast<Canvas*>(root);
}

void Canvas::SetWorldCamera(Camera* camera) { _worldCamera = camera; }

Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    Camera* cam = root->_worldCamera.get();
    return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

RectTransform* Canvas::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

const std::vector<Canvas*>& Canvas::AllInDrawOrder() {
    auto& out = Sorted();
    // The returned list is shared: the next call empties and refills it, so callers must not keep
    // it.
    out.clear();
    for (Canvas* c : Enabled())
        if (c->isRootCanvas()) out.push_back(c);
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {  // no buffer: runs every frame
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        // The id settles ties, so equal sorting orders can't swap places between frames.
        return a->instanceId() < b->instanceId();
    });
    return out;
}

void Canvas::ForceUpdateCanvases() { UiSystem::UpdateLayout(); }

void Canvas::Awake() {
    RectTransform* rt = RectTransform::Ensure(gameObject());
    rt->_canvas = this;
    rt->SyncSelf(Rect{});  // centred on the screen and scaled from the start
    // A canvas answers taps unless its raycaster is switched off.
    if (!gameObject()->GetComponent<BaseRaycaster>()) gameObject()->AddComponent<GraphicRaycaster>();
    UiSystem::Ensure();
}

void Canvas::OnEnable() {
    auto& list = Enabled();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Canvas::OnDisable() { std::erase(Enabled(), this); }

void Canvas::OnDestroy() {
    std::erase(Enabled(), this);
    // Clears the link only if it still names this canvas.
    if (auto* rt = gameObject()->GetComponent<RectTransform>(); rt && rt->_canvas.get() == this) rt->_canvas.Reset();
}

}  // namespace vask
