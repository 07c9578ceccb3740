// Collection and ordered emission of the screen overlay.
#include "engine/render/ScreenDrawList.h"

#include <algorithm>

namespace vask {

namespace {
// Draws are queued as items that point at ranges of shared vertex and index arrays, then replayed
// into the sink in sorted order. AddSprite goes through AddQuad and AddQuad through AddTriangles,
// which stamps the item with the clip on top of the stack at that moment, so a clip must be pushed
// before the draws it limits. Emit leaves the queue as it was; Clear is what empties it.
RectInt Intersect(RectInt a, RectInt b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
}  // namespace

// The returned pointer leads into _vertices, so fill it before the next add, which may reallocate
// the array. Negative counts are taken as 0.
Vertex* ScreenDrawList::AddTriangles(const std::shared_ptr<Texture>& texture, int vertexCount, const uint32_t* indices,
                                     int indexCount, const std::shared_ptr<Material>& material, int order) {
    Item item;
    item.order = order;
    item.sequence = static_cast<uint32_t>(_items.size());
    item.texture = texture;
    item.material = material;
    item.clip = _clipStack.empty() ? RectInt{} : _clipStack.back();
    item.firstVertex = static_cast<uint32_t>(_vertices.size());
    item.vertexCount = static_cast<uint32_t>(std::max(0, vertexCount));
    item.firstIndex = static_cast<uint32_t>(_indices.size());
    item.indexCount = static_cast<uint32_t>(std::max(0, indexCount));
    // Indices stay relative to the item's own first vertex: a second quad still stores 0, 1, 2, 0,
    // 2, 3 although its vertices begin at 4.
    _indices.insert(_indices.end(), indices, indices + item.indexCount);
    _vertices.resize(_vertices.size() + item.vertexCount);
    _items.push_back(std::move(item));
    return _vertices.data() + _items.back().firstVertex;
}

void ScreenDrawList::AddQuad(const std::shared_ptr<Texture>& texture, Rect r, Rect uv, Color color,
                             const std::shared_ptr<Material>& material, int order) {
    // Corners run bottom-left, bottom-right, top-right, top-left, and the two triangles share the
    // diagonal from 0 to 2.
    static const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    Vertex* v = AddTriangles(texture, 4, quad, 6, material, order);
    uint32_t c = PackColor(color);
    v[0] = {r.xMin(), r.yMin(), 0, uv.xMin(), uv.yMin(), c};
    v[1] = {r.xMax(), r.yMin(), 0, uv.xMax(), uv.yMin(), c};
    v[2] = {r.xMax(), r.yMax(), 0, uv.xMax(), uv.yMax(), c};
    v[3] = {r.xMin(), r.yMax(), 0, uv.xMin(), uv.yMax(), c};
}

void ScreenDrawList::AddSprite(const Sprite& sprite, Rect screenRect, Color color,
                               const std::shared_ptr<Material>& material, int order) {
    AddQuad(sprite.texture(), screenRect, sprite.uvRect(), color, material, order);
}

void ScreenDrawList::PushClipRect(RectInt rect) {
    if (rect.width < 0) rect.width = 0;
    if (rect.height < 0) rect.height = 0;
    // A zero-area clip is kept as 1x0 so it still clips everything rather than reading as "no clip".
    RectInt clip = _clipStack.empty() ? rect : Intersect(_clipStack.back(), rect);
    // Pushing {200, 0, 50, 50} inside {0, 0, 100, 50} leaves width 0, so {-10, 0, 1, 0} is stored.
    // Clips nested in it keep height 0.
    if (clip.width == 0) clip.height = 0, clip.width = 1, clip.x = -10;
    _clipStack.push_back(clip);
}

void ScreenDrawList::PopClipRect() {
    if (!_clipStack.empty()) _clipStack.pop_back();
}

void ScreenDrawList::Clear() {
    _items.clear();
    _vertices.clear();
    _indices.clear();
    // Dropping the clips too keeps an unmatched push from limiting draws added later.
    _clipStack.clear();
}

void ScreenDrawList::Emit(GeometrySink& sink) {
    _drawOrder.resize(_items.size());
    for (uint32_t i = 0; i < _drawOrder.size(); ++i) _drawOrder[i] = i;
    // Ties keep the order of adding; std::sort with the index as tie-break does that without the
    // scratch buffer stable_sort would allocate every frame.
    std::sort(_drawOrder.begin(), _drawOrder.end(), [&](uint32_t a, uint32_t b) {
        if (_items[a].order != _items[b].order) return _items[a].order < _items[b].order;
        return a < b;
    });
    for (uint32_t i : _drawOrder) {
        const Item& item = _items[i];
        sink.SetState(item.material.get(), nullptr, item.clip);
        Vertex* v = sink.AddVertices(item.texture.get(), static_cast<int>(item.vertexCount),
                                     _indices.data() + item.firstIndex, static_cast<int>(item.indexCount));
        std::copy_n(_vertices.data() + item.firstVertex, item.vertexCount, v);
    }
}

}  // namespace vask
