// Shape meshes: the fill cut by ear clipping, the edge band as a strip along the outline, and the
// collider baked from the same outline.
#include "engine/shapes/SpriteShape.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/assets/Record.h"
#include "engine/physics/Colliders.h"
#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/Triangulator.h"

namespace vask {

namespace {
// Repeats its texture across the fill (the sprite shader would clamp at the texture's edge).
const std::shared_ptr<Material>& TiledFillMaterial() {
    static std::shared_ptr<Material> material = Material::Create("Vask/ShapeFill", "Shape Fill");
    return material;
}

Vector2 LeftNormal(Vector2 d) { return {-d.y, d.x}; }
}  // namespace

// ---- profiles --------------------------------------------------------------------------------

const SpriteShapeProfile* SpriteShapeProfile::Load(const std::string& requested) {
    static std::map<std::string, std::unique_ptr<SpriteShapeProfile>> loaded;
    std::string name = requested;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
    if (name.empty()) return nullptr;
    if (auto it = loaded.find(name); it != loaded.end()) return it->second.get();
    std::unique_ptr<SpriteShapeProfile> profile;
    if (auto json = Assets::LoadJson(name); json && json->is_object()) {
        profile = std::make_unique<SpriteShapeProfile>();
        profile->name = name;
        record_detail::ReadMember(*json, "fillColor", profile->fillColor);
        record_detail::ReadMember(*json, "fillPixelsPerUnit", profile->fillPixelsPerUnit);
        record_detail::ReadMember(*json, "edgeColor", profile->edgeColor);
        record_detail::ReadMember(*json, "edgeWidth", profile->edgeWidth);
        std::string texture;
        record_detail::ReadMember(*json, "fillTexture", texture);
        if (!texture.empty()) profile->fillTexture = Texture::Load(texture, FilterMode::Bilinear);
    } else {
        Log::Warning("SpriteShapeProfile: {} is missing or not a JSON object", name);
    }
    const SpriteShapeProfile* result = profile.get();
    loaded.emplace(name, std::move(profile));
    return result;
}

// ---- renderer --------------------------------------------------------------------------------

Bounds SpriteShapeRenderer::bounds() const {
    Bounds b = MeshRenderer::bounds();
    if (!edgeMesh || edgeMesh->vertices.empty()) return b;
    Placement2D p = Placement2D::Of(transform());
    bool first = !mesh || mesh->vertices.empty();
    for (const Vector3& v : edgeMesh->vertices) {
        Vector3 w = p.Apply(v.x, v.y);
        if (first) b = Bounds(w, {0, 0, 0}), first = false;
        else b.Encapsulate(w);
    }
    return b;
}

void SpriteShapeRenderer::Draw(GeometrySink& sink) {
    MeshRenderer::Draw(sink);
    if (!edgeMesh || edgeMesh->triangles.empty() || !edgeMesh->IsValid()) return;
    sink.SetState(&drawMaterial(), overrides());
    Vertex* v = sink.AddVertices(Texture::White().get(), static_cast<int>(edgeMesh->vertices.size()),
                                 edgeMesh->triangles.data(), static_cast<int>(edgeMesh->triangles.size()));
    Placement2D p = Placement2D::Of(transform());
    for (size_t i = 0; i < edgeMesh->vertices.size(); ++i) {
        const Vector3& local = edgeMesh->vertices[i];
        Vector3 w = p.Apply(local.x, local.y);
        Color c = edgeMesh->colors.empty() ? color : edgeMesh->colors[i] * color;
        v[i] = {w.x, w.y, w.z + local.z, 0, 0, PackColor(c)};
    }
}

// ---- controller ------------------------------------------------------------------------------

void SpriteShapeController::LateUpdate() {
    if (!_built || _spline.version() != _builtSplineVersion || spriteShape != _builtProfile) RefreshSpriteShape();
}

void SpriteShapeController::RefreshSpriteShape() {
    _built = true;
    _builtSplineVersion = _spline.version();
    _builtProfile = spriteShape;
    std::vector<OutlinePoint> outline = TessellateSpline(_spline, splineDetail);
    _outline.clear();
    _outline.reserve(outline.size());
    for (const OutlinePoint& p : outline) _outline.push_back(p.position);
    ++_outlineVersion;

    BuildFill(outline);
    BuildEdge(outline);

    if (auto* r = GetComponent<SpriteShapeRenderer>()) {
        r->mesh = _fill;
        r->edgeMesh = _edge;
        bool textured = spriteShape && spriteShape->fillTexture;
        r->texture = textured ? spriteShape->fillTexture : nullptr;
        const auto& tiled = TiledFillMaterial();
        if (textured && !r->sharedMaterial && tiled) r->sharedMaterial = tiled;
        else if (!textured && r->sharedMaterial == tiled) r->sharedMaterial = nullptr;
    }
    if (autoUpdateCollider) BakeCollider();
}

void SpriteShapeController::BuildFill(const std::vector<OutlinePoint>& outline) {
    _fill->Clear();
    _fill->name = gameObject()->name + " fill";
    _fillClean = true;
    if (_spline.isOpenEnded || _outline.size() < 3) return;
    _fillClean = TriangulatePolygon(_outline, _fill->triangles);
    if (!_fillClean)
        Log::Warning("SpriteShapeController on '{}': the outline crosses itself; its fill is approximate",
                     gameObject()->name);
    Color fill = spriteShape ? spriteShape->fillColor : Color::White();
    _fill->vertices.reserve(_outline.size());
    for (Vector2 p : _outline) _fill->vertices.push_back(Vector3(p));
    _fill->colors.assign(_outline.size(), fill);
    if (spriteShape && spriteShape->fillTexture) {
        const Texture& t = *spriteShape->fillTexture;
        float ppu = spriteShape->fillPixelsPerUnit > 0 ? spriteShape->fillPixelsPerUnit : 100;
        float su = ppu / static_cast<float>(t.width()), sv = ppu / static_cast<float>(t.height());
        _fill->uv.reserve(_outline.size());
        for (Vector2 p : _outline) _fill->uv.push_back({p.x * su, p.y * sv});
    }
}

void SpriteShapeController::BuildEdge(const std::vector<OutlinePoint>& outline) {
    _edge->Clear();
    _edge->name = gameObject()->name + " edge";
    float width = spriteShape ? spriteShape->edgeWidth : 0;
    size_t n = outline.size();
    bool closed = !_spline.isOpenEnded;
    if (width <= 0 || n < 2 || (closed && n < 3)) return;
    Color color = spriteShape->edgeColor;
    auto& verts = _edge->vertices;
    auto& tris = _edge->triangles;

    // Per point: the pair of band vertices its incoming segment ends on, and the pair its outgoing
    // segment starts from (the same pair at a mitred joint).
    std::vector<uint32_t> inLeft(n), inRight(n), outLeft(n), outRight(n);
    auto add = [&](Vector2 p) {
        verts.push_back(Vector3(p));
        return static_cast<uint32_t>(verts.size() - 1);
    };
    for (size_t i = 0; i < n; ++i) {
        Vector2 cur = outline[i].position;
        bool hasPrev = closed || i > 0, hasNext = closed || i + 1 < n;
        Vector2 prev = outline[(i + n - 1) % n].position, next = outline[(i + 1) % n].position;
        Vector2 dIn = hasPrev ? (cur - prev).Normalized() : Vector2{};
        Vector2 dOut = hasNext ? (next - cur).Normalized() : Vector2{};
        if (dIn.SqrMagnitude() == 0) dIn = dOut;
        if (dOut.SqrMagnitude() == 0) dOut = dIn;
        float half = width * std::max(outline[i].height, 0.0f) * 0.5f;
        Vector2 nIn = LeftNormal(dIn), nOut = LeftNormal(dOut);
        bool turns = Vector2::Dot(dIn, dOut) < 0.999f;
        if (outline[i].corner || !turns || !hasPrev || !hasNext) {
            Vector2 miter = (nIn + nOut).Normalized();
            if (miter.SqrMagnitude() == 0) miter = nOut;
            // Limit the mitre at sharp turns so a hairpin does not shoot a spike.
            float scale = 1.0f / std::max(Vector2::Dot(miter, nOut), 0.25f);
            inLeft[i] = outLeft[i] = add(cur + miter * (half * scale));
            inRight[i] = outRight[i] = add(cur - miter * (half * scale));
        } else {
            // Cut square: each segment keeps its own width to the point, and a wedge either side
            // closes the gap between them.
            uint32_t centre = add(cur);
            inLeft[i] = add(cur + nIn * half);
            inRight[i] = add(cur - nIn * half);
            outLeft[i] = add(cur + nOut * half);
            outRight[i] = add(cur - nOut * half);
            tris.insert(tris.end(), {centre, inLeft[i], outLeft[i], centre, outRight[i], inRight[i]});
        }
    }
    size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        size_t j = (i + 1) % n;
        tris.insert(tris.end(), {outRight[i], inRight[j], inLeft[j], outRight[i], inLeft[j], outLeft[i]});
    }
    _edge->colors.assign(verts.size(), color);
}

void SpriteShapeController::BakeCollider() {
    if (_bakedVersion == _outlineVersion && _outlineVersion != 0) return;
    if (_outlineVersion == 0) RefreshSpriteShape();  // never built: build first (that bakes when auto)
    if (_bakedVersion == _outlineVersion) return;
    _bakedVersion = _outlineVersion;
    GameObject* go = gameObject();
    if (_spline.isOpenEnded) {
        auto* edge = go->GetComponent<EdgeCollider2D>();
        if (!edge) {
            edge = go->AddComponent<EdgeCollider2D>();
            edge->SetIsTrigger(true);
        }
        edge->SetPoints(_outline, false);
        return;
    }
    auto* polygon = go->GetComponent<PolygonCollider2D>();
    if (!polygon) {
        polygon = go->AddComponent<PolygonCollider2D>();
        polygon->SetIsTrigger(true);
    }
    polygon->SetPoints(_outline);
}

}  // namespace vask
