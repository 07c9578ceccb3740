// The render system: each frame after LateUpdate it steps the live follow camera, then for every
// camera collects the renderers it sees, sorts them back to front, batches their geometry and draws
// it; at the end of the frame it draws the screen overlay. The app then presents with Graphics.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/DrawData.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/scene/Engine.h"

namespace vask {

class Camera;
class Renderer;

struct FrameStats {
    int drawCalls = 0;  // commands executed this frame, scene and overlay
    int sceneDrawCalls = 0;
    int overlayDrawCalls = 0;
    int renderers = 0;  // drawn after culling
    int vertices = 0;
    int triangles = 0;
};

class RenderSystem : public EngineSystem {
public:
    static constexpr int Order = 1000;  // after other systems, so their overlay draws are in
    // Registers the system with the engine (idempotent; cameras and renderers call it).
    static void Ensure();
    static RenderSystem& Instance();

    void SetDevice(std::unique_ptr<RenderDevice> device);
    RenderDevice* device() const { return _device.get(); }
    // With the null device, still build the draw data (tests of batching and stats).
    void SetRecordWithoutDevice(bool record) { _recordWithoutDevice = record; }

    const FrameStats& stats() const { return _stats; }
    const FrameDrawData& lastSceneData() const { return _scene; }
    ScreenDrawList& overlay() { return _overlay; }

    // The renderers a camera draws, in draw order (sorting layer, order, render queue, creation).
    void CollectVisible(const Camera& camera, std::vector<Renderer*>& out);

    void BeginFrame() override;
    void Render() override;
    void EndFrame() override;

private:
    bool ShouldBuild() const;
    struct Entry {
        int layer, order, queue;
        int64_t id;
        Renderer* renderer;
    };
    std::unique_ptr<RenderDevice> _device;
    bool _recordWithoutDevice = false;
    FrameDrawData _scene, _overlayData;
    ScreenDrawList _overlay;
    std::vector<Entry> _entries;
    std::vector<Renderer*> _visible;
    FrameStats _stats, _building;
};

}  // namespace vask
