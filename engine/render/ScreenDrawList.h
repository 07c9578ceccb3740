// Screen-space draws for the UI and other overlays: textured quads and triangle lists in screen
// pixels (origin bottom-left), submitted any time during the frame (the UI does it in its Render step)
// and drawn over every camera at the end of the frame, in increasing order, then submission order.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/DrawData.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace vask {

class ScreenDrawList {
public:
    // A quad over screenRect showing the uv part of texture (white when null), tinted by color.
    void AddQuad(const std::shared_ptr<Texture>& texture, Rect screenRect, Rect uv = {0, 0, 1, 1},
                 Color color = Color::White(), const std::shared_ptr<Material>& material = nullptr, int order = 0);
    // The sprite's rect of its texture stretched over screenRect.
    void AddSprite(const Sprite& sprite, Rect screenRect, Color color = Color::White(),
                   const std::shared_ptr<Material>& material = nullptr, int order = 0);
    // vertexCount vertices (positions in screen pixels, z ignored) to fill, with indices relative to them.
    Vertex* AddTriangles(const std::shared_ptr<Texture>& texture, int vertexCount, const uint32_t* indices,
                         int indexCount, const std::shared_ptr<Material>& material = nullptr, int order = 0);

    // Draws that follow are clipped to rect (screen pixels), nested inside the current clip.
    void PushClipRect(RectInt rect);
    void PopClipRect();

    int itemCount() const { return static_cast<int>(_items.size()); }
    bool empty() const { return _items.empty(); }
    void Clear();

    // Writes the items in draw order (the render system calls it).
    void Emit(GeometrySink& sink);

private:
    struct Item {
        int order;
        uint32_t sequence;
        std::shared_ptr<Texture> texture;
        std::shared_ptr<Material> material;
        RectInt clip;
        uint32_t firstVertex, vertexCount, firstIndex, indexCount;
    };
    std::vector<Item> _items;
    std::vector<uint32_t> _drawOrder;
    std::vector<Vertex> _vertices;
    std::vector<uint32_t> _indices;
    std::vector<RectInt> _clipStack;
};

}  // namespace vask
