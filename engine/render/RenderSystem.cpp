// Culling, sorting and batching of the scene, the overlay pass, and the null device.
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/FollowCamera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SortingLayer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
// Turns the live renderers into draw data once per frame and hands it to the device, which here
// may be one that draws nothing. BeginFrame matches the screen size to the drawable, Render builds
// and executes one pass per camera, and EndFrame adds the overlay pass and publishes the counters.
// The counters grow in _building and reach _stats at the end, so readers see a finished frame.
// Ensure and SetDevice both leave a device in place, the null one when none is given.
class NullDevice final : public RenderDevice {
public:
    bool isNull() const override { return true; }
    void DrawableSize(int& w, int& h) const override {
        w = Screen::width();
        h = Screen::height();
    }
    void Execute(const FrameDrawData&) override {}
    void Present() override {}
    std::optional<Picture> ReadPixels() override { return std::nullopt; }
};

// Column-major map from pixels, origin at the bottom left, to clip space. With w = 1280, x = 0
// gives -1, 640 gives 0 and 1280 gives 1. Depth is flattened to 0.
void ScreenOrtho(float m[16], float w, float h) {
    std::fill(m, m + 16, 0.0f);
    m[0] = 2 / w;
    m[5] = 2 / h;
    m[12] = -1;
    m[13] = -1;
    m[15] = 1;
}

// Touching edges count as overlap, so a box of zero size inside the view passes. Depth is ignored.
bool Overlaps(const Bounds& b, const Rect& r) {
    Vector3 mn = b.min(), mx = b.max();
    return mx.x >= r.xMin() && mn.x <= r.xMax() && mx.y >= r.yMin() && mn.y <= r.yMax();
}

void CountStats(const FrameDrawData& d, FrameStats& s) {
    s.vertices += static_cast<int>(d.vertices.size());
    s.triangles += static_cast<int>(d.indices.size() / 3);
    // Static geometry lives outside the frame's own arrays, so it is added from the commands that
    // refer to it.
    for (const DrawCommand& c : d.commands)
        if (c.geometry) {
            s.vertices += static_cast<int>(c.geometry->vertices.size());
            s.triangles += static_cast<int>(c.indexCount / 3);
        }
}
}  // namespace

RenderSystem& RenderSystem::Instance() {
    static RenderSystem system;
    return system;
}

void RenderSystem::Ensure() {
    static bool added = false;
    if (added) return;
    // Set before the calls below, so a nested Ensure returns at once instead of registering twice.
    added = true;
    RenderSystem& s = Instance();
    // SetDevice stores its device before calling Ensure, and this test keeps that one.
    if (!s._device) s._device = std::make_unique<NullDevice>();
    Engine::AddSystem(&s, Order);
}

void RenderSystem::SetDevice(std::unique_ptr<RenderDevice> device) {
    _device = device ? std::move(device) : std::make_unique<NullDevice>();
    Ensure();
}

bool RenderSystem::ShouldBuild() const { return (_device && !_device->isNull()) || _recordWithoutDevice; }

void RenderSystem::CollectVisible(const Camera& camera, std::vector<Renderer*>& out) {
    out.clear();
    // Scratch storage shared between calls, kept as a member to reuse its memory; a nested call
    // would overwrite it.
    _entries.clear();
    Rect view = camera.visibleWorldRect();
    for (Renderer* r : Renderer::All()) {
        if (!r->isActiveAndEnabled() || r->isDestroying()) continue;
        if (camera.CullsLayer(r->gameObject()->layer)) continue;
        if (!Overlaps(r->bounds(), view)) continue;
        // Sorts by the layer's value, not its id, as the two may differ.
        _entries.push_back({SortingLayer::GetLayerValueFromID(r->sortingLayerID), r->sortingOrder,
                            r->drawMaterial().renderQueue(), r->instanceId(), r});
    }
    // Layer outranks order: layer 0 with order 5 draws before layer 1 with order -3. The instance
    // id settles ties, which matters because std::sort is not stable and the registry changes its
    // order when a renderer is destroyed.
    std::sort(_entries.begin(), _entries.end(), [](const Entry& a, const Entry& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.queue != b.queue) return a.queue < b.queue;
        return a.id < b.id;
    });
    for (const Entry& e : _entries) out.push_back(e.renderer);
}

void RenderSystem::BeginFrame() {
    if (_device && !_device->isNull()) {
        int w = 0, h = 0;
        _device->DrawableSize(w, h);
        // A zero size is ignored, so the last usable screen size stays. The null device is left
        // out above because it reports Screen's own size.
        if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height())) Screen::SetSize(w, h);
    }
}

void RenderSystem::Render() {
    // The follow camera moves the view even headless: game code reads the camera's position.
    FollowCamera::UpdateLiveOncePerFrame();
    // Reset before the early return, so a frame that builds nothing reports zeros and an empty
    // scene, not the last one's.
    _building = {};
    _scene.Clear();
    if (!ShouldBuild()) return;
    GeometrySink sink(_scene);
    for (Camera* camera : Camera::allCameras()) {
        DrawPass pass;
        camera->ViewProjection(pass.viewProjection);
        Rect pr = camera->pixelRect();
        pass.viewport = {Mathf::RoundToInt(pr.x), Mathf::RoundToInt(pr.y), Mathf::RoundToInt(pr.width),
                         Mathf::RoundToInt(pr.height)};
        pass.clearColor = camera->clearFlags == CameraClearFlags::SolidColor;
        pass.background = camera->backgroundColor;
        // Taken before this camera's renderers draw: if the first camera left 3 commands, the
        // second pass starts at 3.
        pass.firstCommand = static_cast<uint32_t>(_scene.commands.size());
        _scene.passes.push_back(pass);
        CollectVisible(*camera, _visible);
        for (Renderer* r : _visible) r->Draw(sink);
        // Counted per camera, so a renderer seen by two cameras adds 2.
        _building.renderers += static_cast<int>(_visible.size());
    }
    _building.sceneDrawCalls = static_cast<int>(_scene.commands.size());
    CountStats(_scene, _building);
    if (_device) _device->Execute(_scene);
}

void RenderSystem::EndFrame() {
    FollowCamera::EndFrame();
    _overlayData.Clear();
    if (ShouldBuild() && !_overlay.empty()) {
        DrawPass pass;
        ScreenOrtho(pass.viewProjection, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        pass.viewport = {0, 0, Screen::width(), Screen::height()};
        pass.overlay = true;
        _overlayData.passes.push_back(pass);
        GeometrySink sink(_overlayData);
        _overlay.Emit(sink);
        _building.overlayDrawCalls = static_cast<int>(_overlayData.commands.size());
        CountStats(_overlayData, _building);
        if (_device) _device->Execute(_overlayData);
    }
    // Cleared even when nothing was built; otherwise headless runs would pile up overlay draws
    // frame after frame.
    _overlay.Clear();
    _building.drawCalls = _building.sceneDrawCalls + _building.overlayDrawCalls;
    _stats = _building;
}

}  // namespace vask
