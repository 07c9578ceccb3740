// Renderer registry, materials and property blocks; sprite, line and mesh geometry.
#include "engine/render/Renderer.h"

#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"

namespace vask {

namespace {
// Keeps the list of live renderers and turns sprites, lines and meshes into vertices for a
// GeometrySink. Each Draw leaves early when it has nothing to show, sets the material and
// overrides on the sink, then adds vertices and fills them in world space through a Placement2D.
// Static meshes differ: their local-space copy is kept between frames and goes out with a matrix.
// The bounds methods supply the boxes that culling tests before Draw is called. The registry is a
// plain vector in which each renderer remembers its own index.
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

// Moves the four corners and boxes them again, since a turned box no longer lines up with the
// axes: a 2 by 2 square turned by 45 degrees needs a box about 2.83 wide. The local z range is
// dropped, as culling looks at x and y.
Bounds TransformBounds(const Transform& t, const Bounds& local) {
    Placement2D p = Placement2D::Of(t);
    Vector3 mn = local.min(), mx = local.max();
    Bounds out(p.Apply(mn.x, mn.y), {0, 0, 0});
    out.Encapsulate(p.Apply(mx.x, mn.y));
    out.Encapsulate(p.Apply(mx.x, mx.y));
    out.Encapsulate(p.Apply(mn.x, mx.y));
    return out;
}
}  // namespace

// ---- Renderer -----------------------------------------------------------------------------

Renderer::Renderer() {
    auto& r = Registry();
    // The index is stored so that the destructor can remove this entry without a search.
    _registryIndex = r.size();
    r.push_back(this);
}

Renderer::~Renderer() {
    auto& r = Registry();
    if (_registryIndex < r.size() && r[_registryIndex] == this) {
        // The last entry fills the gap and learns its new index, which keeps removal constant in
        // time but changes the list's order. When this is the last entry, it is written onto
        // itself and then popped.
        r[_registryIndex] = r.back();
        r[_registryIndex]->_registryIndex = _registryIndex;
        r.pop_back();
    }
}

const std::vector<Renderer*>& Renderer::All() { return Registry(); }

void Renderer::SetSortingLayerName(std::string_view name) {
    int id = SortingLayer::NameToID(name);
    // An unknown name gives a negative id and leaves the current layer as it was.
    if (id >= 0) sortingLayerID = id;
}

const std::shared_ptr<Material>& Renderer::material() {
    // Makes a private copy on first use, and again when sharedMaterial has since been pointed
    // elsewhere; the new copy then starts from what is drawn now. Repeated calls otherwise return
    // the same instance, so values set on it last.
    if (!_ownMaterial || sharedMaterial != _ownMaterial) {
        _ownMaterial = std::make_shared<Material>(drawMaterial());
        if (!_ownMaterial->name.empty()) _ownMaterial->name += " (Instance)";
        sharedMaterial = _ownMaterial;
    }
    return _ownMaterial;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
    // There is one material slot, so a block for another index is ignored, and reading one back
    // gives an empty set.
    if (materialIndex != 0) return;
    _block = block.values;
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& block, int materialIndex) const {
    block.values = materialIndex == 0 ? _block : PropertySet{};
}

// Samples the transform at the origin and one unit along x and y. The differences are the axes
// with turn and scale included, so further points need no more transform calls.
Placement2D Placement2D::Of(const Transform& t) {
    Vector3 o = t.TransformPoint({0, 0, 0});
    Vector3 x = t.TransformPoint({1, 0, 0});
    Vector3 y = t.TransformPoint({0, 1, 0});
    return {o, x - o, y - o};
}

// ---- SpriteRenderer -----------------------------------------------------------------------

Bounds SpriteRenderer::bounds() const {
    // Without a sprite the box is a point at the object, which culling can still accept; Draw then
    // adds nothing.
    if (!sprite) return Bounds(transform().position(), {0, 0, 0});
    Bounds local = sprite->bounds();
    if (drawMode != SpriteDrawMode::Simple) {
        Vector2 piv = sprite->pivot();
        // The centre is offset by how far the pivot lies from the middle: pivot (0.5, 0) with size
        // 4 by 2 puts it at (0, 1).
        local = Bounds({(0.5f - piv.x) * size.x, (0.5f - piv.y) * size.y, 0}, {size.x, size.y, 0});
    }
    return TransformBounds(transform(), local);
}

void SpriteRenderer::Draw(GeometrySink& sink) {
    if (!sprite || !sprite->texture()) return;
    Vector2 s = drawMode == SpriteDrawMode::Simple ? sprite->size() : size;
    Vector2 piv = sprite->pivot();
    // The pivot is a fraction of the size and lands on the local origin: pivot 0.25 and width 4
    // give -1 to 3.
    float x0 = -piv.x * s.x, x1 = (1 - piv.x) * s.x;
    float y0 = -piv.y * s.y, y1 = (1 - piv.y) * s.y;
    // Flipping mirrors about the pivot, as the sprite's own origin.
    if (flipX) std::swap(x0, x1), x0 = -x0, x1 = -x1;
    // Swapping before negating keeps the lower edge in y0: -1 to 3 becomes -3 to 1.
    if (flipY) std::swap(y0, y1), y0 = -y0, y1 = -y1;
    Rect uv = sprite->uvRect();
    float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    // The corners above stay in ascending order, so swapping the texture edges is what mirrors the
    // picture.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    Placement2D p = Placement2D::Of(transform());
    sink.SetState(&drawMaterial(), overrides());
    Vertex* v = sink.AddQuad(sprite->texture().get());
    uint32_t c = PackColor(color);
    Vector3 a = p.Apply(x0, y0), b = p.Apply(x1, y0), d = p.Apply(x1, y1), e = p.Apply(x0, y1);
    // Corners run counter-clockwise from the bottom left, in local terms, and the texture
    // coordinates follow the same order.
    v[0] = {a.x, a.y, a.z, u0, v0, c};
    v[1] = {b.x, b.y, b.z, u1, v0, c};
    v[2] = {d.x, d.y, d.z, u1, v1, c};
    v[3] = {e.x, e.y, e.z, u0, v1, c};
}

// ---- LineRenderer -------------------------------------------------------------------------

Bounds LineRenderer::bounds() const {
    if (positions.empty()) return Bounds(transform().position(), {0, 0, 0});
    float pad = std::max(startWidth, endWidth) * 0.5f;
    Bounds b;
    for (size_t i = 0; i < positions.size(); ++i) {
        Vector3 w = useWorldSpace ? positions[i] : transform().TransformPoint(positions[i]);
        // The first point replaces the default box, which would otherwise be stretched into the
        // result.
        if (i == 0) b = Bounds(w, {0, 0, 0});
        else b.Encapsulate(w);
    }
    b.extents = b.extents + Vector3{pad, pad, 0};
    return b;
}

void LineRenderer::Draw(GeometrySink& sink) {
    size_t n = positions.size();
    // One point has no direction and no length, so there is no strip to build.
    if (n < 2) return;
    _world.resize(n);
    if (useWorldSpace) {
        for (size_t i = 0; i < n; ++i) _world[i] = positions[i];
    } else {
        Placement2D p = Placement2D::Of(transform());
        for (size_t i = 0; i < n; ++i) {
            _world[i] = p.Apply(positions[i].x, positions[i].y);
            // Apply takes x and y, so the point's own depth is added afterwards.
            _world[i].z += positions[i].z;
        }
    }
    // Lengths along the strip drive the width and colour gradient.
    size_t points = loop ? n + 1 : n;
    float total = 0;
    for (size_t i = 1; i < points; ++i) total += Vector2::Distance(_world[(i) % n], _world[i - 1]);
    // Points that all coincide would make the division by total below a division by zero.
    if (total <= 0) return;

    _indices.clear();
    for (size_t i = 0; i + 1 < points; ++i) {
        uint32_t k = static_cast<uint32_t>(i * 2);
        // Each point owns two vertices, 2i on one side and 2i + 1 on the other. Segment 0
        // therefore uses 0, 1, 3 and 0, 3, 2, and segment 1 the same pattern shifted by 2.
        _indices.insert(_indices.end(), {k, k + 1, k + 3, k, k + 3, k + 2});
    }
    sink.SetState(&drawMaterial(), overrides());
    Vertex* v = sink.AddVertices(Texture::White().get(), static_cast<int>(points * 2), _indices.data(),
                                 static_cast<int>(_indices.size()));
    float along = 0;
    for (size_t i = 0; i < points; ++i) {
        Vector2 cur = _world[i % n];
        if (i > 0) along += Vector2::Distance(cur, _world[i - 1]);
        // The segment directions either side of this point (wrapping when the strip is closed).
        bool hasPrev = i > 0 || loop, hasNext = i + 1 < points || loop;
        Vector2 prev = hasPrev ? Vector2(_world[(i + n - 1) % n]) : cur;
        Vector2 next = hasNext ? Vector2(_world[(i + 1) % n]) : cur;
        if (loop && i == points - 1) next = Vector2(_world[1 % n]);
        Vector2 dIn = (cur - prev).Normalized(), dOut = (next - cur).Normalized();
        // An open end or a repeated point has no direction on that side, so it borrows the other
        // one; at an open end this gives the flat edge.
        if (!hasPrev || dIn.SqrMagnitude() == 0) dIn = dOut;
        if (!hasNext || dOut.SqrMagnitude() == 0) dOut = dIn;
        Vector2 nIn{-dIn.y, dIn.x}, nOut{-dOut.y, dOut.x};
        // The miter halves the angle between the two normals. When the strip turns straight back
        // they cancel out, and the outgoing normal is used instead of a zero vector.
        Vector2 miter = (nIn + nOut).Normalized();
        if (miter.SqrMagnitude() == 0) miter = nOut;
        float cosHalf = Vector2::Dot(miter, nOut);
        // Limit the miter at sharp turns so a hairpin does not shoot a spike.
        float scale = 1.0f / std::max(cosHalf, 0.25f);
        float t = along / total;
        float halfWidth = Mathf::Lerp(startWidth, endWidth, t) * 0.5f * scale;
        uint32_t c = PackColor(Color::Lerp(startColor, endColor, t));
        Vector2 off = miter * halfWidth;
        float z = _world[i % n].z;
        v[i * 2] = {cur.x + off.x, cur.y + off.y, z, 0, 0, c};
        v[i * 2 + 1] = {cur.x - off.x, cur.y - off.y, z, 0, 0, c};
    }
}

// ---- Mesh ---------------------------------------------------------------------------------

Mesh::Mesh() {
    // Counts from 1, so a serial never equals the 0 that a fresh KeptGeometry starts with.
    static uint64_t next = 0;
    _serial = ++next;
}

Bounds Mesh::bounds() const {
    if (vertices.empty()) return {};
    // The stored box is trusted while the version is unchanged, so an edit to a static mesh
    // without MarkChanged is not seen. Other meshes are measured on each call.
    if (isStatic && _boundsVersion == _version) return _bounds;
    Bounds b(vertices[0], {0, 0, 0});
    for (const Vector3& v : vertices) b.Encapsulate(v);
    if (isStatic) _bounds = b, _boundsVersion = _version;
    return b;
}

bool Mesh::IsValid() const {
    if (isStatic && _validVersion == _version) return _valid;
    bool valid = triangles.size() % 3 == 0;
    // Stops at the first index past the vertices. Draw relies on this check before it reads the
    // arrays by vertex index.
    for (size_t k = 0; valid && k < triangles.size(); ++k) valid = triangles[k] < vertices.size();
    // Colours and texture coordinates may be left out, but a partly filled array fails, since both
    // are read with the vertex index.
    valid = valid && (colors.empty() || colors.size() == vertices.size()) && (uv.empty() || uv.size() == vertices.size());
    if (isStatic) _valid = valid, _validVersion = _version;
    return valid;
}

Bounds MeshRenderer::bounds() const {
    if (!mesh || mesh->vertices.empty()) return Bounds(transform().position(), {0, 0, 0});
    return TransformBounds(transform(), mesh->bounds());
}

void MeshRenderer::Draw(GeometrySink& sink) {
    if (!mesh || mesh->triangles.empty()) return;
    if (!mesh->IsValid()) {
        if (!_warnedInvalid) Log::Warning("MeshRenderer on {}: mesh {} has bad indices or arrays; not drawn",
                                          gameObject()->name, mesh->name);
        // Remembered per renderer, so a bad mesh logs one line rather than one per frame.
        _warnedInvalid = true;
        return;
    }
    const Material& m = drawMaterial();
    const Texture* tex = texture.get();
    if (!tex)
        if (auto t = m.GetTexture(Material::MainTexId())) tex = t.get();
    sink.SetState(&m, overrides());
    if (mesh->isStatic) {
        DrawKept(sink, tex, *mesh, color, _static);
        return;
    }
    Vertex* v = sink.AddVertices(tex, static_cast<int>(mesh->vertices.size()), mesh->triangles.data(),
                                 static_cast<int>(mesh->triangles.size()));
    Placement2D p = Placement2D::Of(transform());
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
        const Vector3& local = mesh->vertices[i];
        Vector3 w = p.Apply(local.x, local.y);
        Color c = mesh->colors.empty() ? color : mesh->colors[i] * color;
        Vector2 uv = mesh->uv.empty() ? Vector2{} : mesh->uv[i];
        // The tint is baked into the vertex colour, and the vertex's own depth is added to the
        // placed point.
        v[i] = {w.x, w.y, w.z + local.z, uv.x, uv.y, PackColor(c)};
    }
}

void MeshRenderer::DrawKept(GeometrySink& sink, const Texture* texture, const Mesh& mesh, Color tint,
                            KeptGeometry& kept) const {
    // The local-space copy is rebuilt only when the mesh or the tint changes; every other frame
    // the transform alone moves it.
    uint32_t packedTint = PackColor(tint);
    // Held by the renderer, not the mesh, so two renderers of one mesh can have different tints at
    // the cost of two copies.
    if (!kept.geometry) kept.geometry = std::make_unique<StaticGeometry>();
    StaticGeometry& g = *kept.geometry;
    // Revision 0 means never built. The serial catches a swapped mesh, the version an edit
    // announced with MarkChanged, and the packed tint a new colour. Moving the object matches none
    // of these and costs no rebuild.
    if (g.revision == 0 || kept.serial != mesh.serial() || kept.version != mesh.version() || kept.color != packedTint) {
        g.vertices.resize(mesh.vertices.size());
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const Vector3& local = mesh.vertices[i];
            Color c = mesh.colors.empty() ? tint : mesh.colors[i] * tint;
            Vector2 uv = mesh.uv.empty() ? Vector2{} : mesh.uv[i];
            g.vertices[i] = {local.x, local.y, local.z, uv.x, uv.y, PackColor(c)};
        }
        g.indices = mesh.triangles;
        // Raised after each rebuild, so a holder of an older copy can tell that the contents
        // changed.
        ++g.revision;
        kept.serial = mesh.serial();
        kept.version = mesh.version();
        kept.color = packedTint;
    }
    // Read anew on each draw. For an object at (5, 2) turned by 90 degrees the axes are (0, 1) and
    // (-1, 0), and local (3, 0) lands at (5, 5).
    Placement2D p = Placement2D::Of(transform());
    // Column-major: x and y turn and scale in the plane, z adds the object's depth, as the CPU path does.
    const float model[16] = {p.axisX.x, p.axisX.y, 0, 0, p.axisY.x, p.axisY.y, 0, 0,
                             0,         0,         1, 0, p.origin.x, p.origin.y, p.origin.z, 1};
    sink.AddStatic(texture, g, model);
}

}  // namespace vask
