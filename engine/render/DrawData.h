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

// One draw call: a run of indices that share texture, material, overrides and clip.
struct DrawCommand {
    const Texture* texture = nullptr;
    const Material* material = nullptr;
    const PropertySet* overrides = nullptr;  // a renderer's property block; never batched with others
    BlendState blend;
    RectInt clip;  // in target pixels; width 0 draws unclipped
    uint32_t firstIndex = 0, indexCount = 0;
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

    FrameDrawData& frame() { return _frame; }

private:
    FrameDrawData& _frame;
    const Material* _material = nullptr;
    const PropertySet* _overrides = nullptr;
    RectInt _clip;
};

inline uint32_t PackColor(Color c) { return c.ToRGBA32(); }

}  // namespace vask
