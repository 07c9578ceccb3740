// The frame's draw data: vertices, indices and batched draw commands built by the render system and
// executed by the device (GLES, or nothing at all for the null renderer).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace vask {

struct Vertex {
    float x, y, z;
    float u, v;
    uint32_t color;  // r | g << 8 | b << 16 | a << 24
};

// Geometry that stays on the GPU between frames: vertices in the renderer's local space and their
// indices. A device keeps buffers per geometry and uploads again only when the revision changes;
// the draw places it with its command's model matrix. Owned by the renderer that draws it.
struct StaticGeometry {
    StaticGeometry();
    ~StaticGeometry();
    StaticGeometry(const StaticGeometry&) = delete;
    StaticGeometry& operator=(const StaticGeometry&) = delete;

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    uint64_t revision = 0;  // raise after changing the arrays
    const uint64_t id;      // unique for the run, never reused
    // Set by a device that holds buffers for it, so their release is queued when it goes.
    bool onDevice = false;

    // Ids of geometry that had buffers and is gone; the device frees them at its next frame.
    static std::vector<uint64_t>& ReleasedIds();
};

// One draw call: a run of indices that share texture, material, overrides and clip.
struct DrawCommand {
    const Texture* texture = nullptr;
    const Material* material = nullptr;
    const PropertySet* overrides = nullptr;  // a renderer's property block; never batched with others
    BlendState blend;
    RectInt clip;  // in target pixels; width 0 draws unclipped
    uint32_t firstIndex = 0, indexCount = 0;
    // Kept geometry: drawn from its own buffers (indexCount of its indices) through the pass's
    // view-projection times this model matrix (column-major); firstIndex is unused.
    const StaticGeometry* geometry = nullptr;
    float model[16];
};

// A camera's view (or the screen overlay) over a run of commands.
struct DrawPass {
    float viewProjection[16];  // column-major
    RectInt viewport;          // in screen pixels, origin bottom-left
    bool clearColor = false;
    Color background;
    bool overlay = false;  // drawn at full resolution over the scaled scene
    uint32_t firstCommand = 0, commandCount = 0;
};

struct FrameDrawData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCommand> commands;
    std::vector<DrawPass> passes;
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
        passes.clear();
    }
};

// What renderers write their geometry into; consecutive draws with the same state merge into one command.
class GeometrySink {
public:
    explicit GeometrySink(FrameDrawData& frame) : _frame(frame) {}

    // The state for the draws that follow.
    void SetState(const Material* material, const PropertySet* overrides, RectInt clip = {});
    // Appends vertexCount vertices and returns them to fill; the indices are relative to the first.
    Vertex* AddVertices(const Texture* texture, int vertexCount, const uint32_t* indices, int indexCount);
    // A quad in the order bottom-left, bottom-right, top-right, top-left.
    Vertex* AddQuad(const Texture* texture);
    // Kept geometry placed by a model matrix (column-major); one command of its own, never merged.
    void AddStatic(const Texture* texture, const StaticGeometry& geometry, const float model[16]);

    FrameDrawData& frame() { return _frame; }

private:
    FrameDrawData& _frame;
    const Material* _material = nullptr;
    const PropertySet* _overrides = nullptr;
    RectInt _clip;
};

inline uint32_t PackColor(Color c) { return c.ToRGBA32(); }

}  // namespace vask
