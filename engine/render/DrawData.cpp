// Batching of the frame's geometry into draw commands.
#include "engine/render/DrawData.h"

#include <algorithm>

namespace vask {

namespace {
// Geometry is appended to the frame's shared arrays, and draw commands cover runs of its indices.
// SetState chooses the state for later draws; AddVertices then extends the last command or opens a
// new one, which the last pass counts. Static geometry is only pointed to, so it must stay alive
// until the frame has been drawn. Its id comes from a counter starting at 1 and is what the device
// gets to release buffers by.
uint64_t NextGeometryId() {
    static uint64_t next = 0;
    return ++next;
}
}  // namespace

StaticGeometry::StaticGeometry() : id(NextGeometryId()) {}

StaticGeometry::~StaticGeometry() {
    // Only the id is queued, since the object is gone by the time the device frees the buffers.
    if (onDevice) ReleasedIds().push_back(id);
}

std::vector<uint64_t>& StaticGeometry::ReleasedIds() {
    static std::vector<uint64_t> ids;
    return ids;
}

void GeometrySink::SetState(const Material* material, const PropertySet* overrides, RectInt clip) {
    _material = material ? material : Material::DefaultSprite().get();
    // An empty property set is stored as null, so such draws can still merge with draws that have
    // none.
    _overrides = overrides && !overrides->empty() ? overrides : nullptr;
    _clip = clip;
}

Vertex* GeometrySink::AddVertices(const Texture* texture, int vertexCount, const uint32_t* indices, int indexCount) {
    if (!texture) texture = Texture::White().get();
    if (!_material) _material = Material::DefaultSprite().get();
    auto& f = _frame;
    BlendState blend = _material->blendState();
    bool merge = false;
    if (!f.commands.empty() && !f.passes.empty()) {
        const DrawCommand& last = f.commands.back();
        const DrawPass& pass = f.passes.back();
        // The last command can grow only if its indices end where the new ones begin and it
        // belongs to the current pass. When commands.size() equals firstCommand the pass is still
        // empty, and merging would add to the previous pass's command.
        merge = !last.geometry && last.firstIndex + last.indexCount == f.indices.size() &&
                f.commands.size() > pass.firstCommand && last.texture == texture && last.material == _material &&
                last.overrides == _overrides && last.blend == blend && last.clip == _clip &&
                // Advanced blend equations read the destination: overlapping quads in one call would not see each other.
                blend.op != BlendOp::HardLight && blend.op != BlendOp::SoftLight;
    }
    if (!merge) {
        DrawCommand c;
        c.texture = texture;
        c.material = _material;
        c.overrides = _overrides;
        c.blend = blend;
        c.clip = _clip;
        c.firstIndex = static_cast<uint32_t>(f.indices.size());
        f.commands.push_back(c);
        if (!f.passes.empty()) ++f.passes.back().commandCount;
    }
    uint32_t base = static_cast<uint32_t>(f.vertices.size());
    // Indices become absolute in the frame: with 4 vertices already present, a quad's 0, 1, 2, 0,
    // 2, 3 become 4, 5, 6, 4, 6, 7.
    for (int i = 0; i < indexCount; ++i) f.indices.push_back(base + indices[i]);
    f.commands.back().indexCount += static_cast<uint32_t>(indexCount);
    f.vertices.resize(f.vertices.size() + static_cast<size_t>(vertexCount));
    // The pointer holds only until vertices are next added, because growing the array can move it;
    // fill the vertices before the next call.
    return &f.vertices[base];
}

void GeometrySink::AddStatic(const Texture* texture, const StaticGeometry& geometry, const float model[16]) {
    if (geometry.indices.empty()) return;
    if (!texture) texture = Texture::White().get();
    if (!_material) _material = Material::DefaultSprite().get();
    DrawCommand c;
    c.texture = texture;
    c.material = _material;
    c.overrides = _overrides;
    c.blend = _material->blendState();
    c.clip = _clip;
    c.firstIndex = static_cast<uint32_t>(_frame.indices.size());
    c.indexCount = static_cast<uint32_t>(geometry.indices.size());
    c.geometry = &geometry;
    // The matrix is copied, so the caller's array may go at once, unlike the geometry itself.
    std::copy(model, model + 16, c.model);
    _frame.commands.push_back(c);
    if (!_frame.passes.empty()) ++_frame.passes.back().commandCount;
}

Vertex* GeometrySink::AddQuad(const Texture* texture) {
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    static const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    return AddVertices(texture, 4, quad, 6);
}

}  // namespace vask
