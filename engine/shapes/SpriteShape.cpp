// Shape meshes: the fill cut by ear clipping, the edge band as a strip along the outline, and the
// collider baked from the same outline.
#include "engine/shapes/SpriteShape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/assets/Assets.h"
#include "engine/assets/Record.h"
#include "engine/physics/Colliders.h"
#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/Triangulator.h"
#include "engine/time/Time.h"

namespace vask {

namespace {
// Repeats its texture across the fill (the sprite shader would clamp at the texture's edge).
const std::shared_ptr<Material>& TiledFillMaterial() {
    // Created on first use and shared by every shape, so Rebuild can recognise it by pointer.
    static std::shared_ptr<Material> material = Material::Create("Vask/ShapeFill", "Shape Fill");
    return material;
}

// The direction turned 90 degrees counter-clockwise: (1, 0) gives (0, 1).
Vector2 LeftNormal(Vector2 d) { return {-d.y, d.x}; }

// Joins the fill's triangles into convex pieces of at most 8 points (one physics polygon each):
// triangles meet across their inner edges, and each is joined to a neighbouring piece while the
// union stays convex. Cutting the whole outline again in the physics module would cost far more.
std::vector<std::vector<Vector2>> ConvexPieces(const std::vector<Vector2>& points, const std::vector<uint32_t>& tris) {
    constexpr size_t MaxPiecePoints = 8;
    // Positive when a, b, c turn left, which is how the corners of a counter-clockwise ring turn.
    auto cross = [&](uint32_t a, uint32_t b, uint32_t c) {
        Vector2 p = points[a], q = points[b], r = points[c];
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    auto convex = [&](const std::vector<uint32_t>& ring) {
        size_t n = ring.size();
        // Every corner must turn strictly left. A corner that runs straight on gives 0 and refuses
        // the join too.
        for (size_t i = 0; i < n; ++i)
            if (cross(ring[i], ring[(i + 1) % n], ring[(i + 2) % n]) <= 0) return false;
        return true;
    };
    size_t count = tris.size() / 3;
    // Each triangle starts as its own piece. owner links a piece to the one that absorbed it; a
    // piece that owns itself is current.
    std::vector<std::vector<uint32_t>> pieces(count);
    std::vector<int> owner(count);
    for (size_t t = 0; t < count; ++t) {
        pieces[t] = {tris[t * 3], tris[t * 3 + 1], tris[t * 3 + 2]};
        owner[t] = static_cast<int>(t);
    }
    // Inner edges: each is held once each way, by the two triangles either side.
    std::unordered_map<uint64_t, int> edgeOwner;
    edgeOwner.reserve(tris.size());
    // The direction is part of the key: a -> b and b -> a differ, so a triangle finds its
    // neighbour by looking up its own edge reversed.
    auto key = [](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; };
    for (size_t t = 0; t < count; ++t)
        for (int e = 0; e < 3; ++e) edgeOwner[key(tris[t * 3 + e], tris[t * 3 + (e + 1) % 3])] = static_cast<int>(t);
    auto find = [&](int t) {
        while (owner[static_cast<size_t>(t)] != t) t = owner[static_cast<size_t>(t)] = owner[static_cast<size_t>(owner[static_cast<size_t>(t)])];
        return t;
    };
    for (size_t t = 0; t < count; ++t) {
        for (int e = 0; e < 3; ++e) {
            uint32_t a = tris[t * 3 + e], b = tris[t * 3 + (e + 1) % 3];
            auto it = edgeOwner.find(key(b, a));
            // No triangle holds the reversed edge, so this one lies on the outline.
            if (it == edgeOwner.end()) continue;
            int p = find(static_cast<int>(t)), q = find(it->second);
            // The two sides were already joined across another edge.
            if (p == q) continue;
            std::vector<uint32_t>& P = pieces[static_cast<size_t>(p)];
            std::vector<uint32_t>& Q = pieces[static_cast<size_t>(q)];
            // The two ends of the shared edge are in both pieces and count once: 5 and 5 points
            // make 8 and may join, 5 and 6 make 9 and may not.
            if (P.size() + Q.size() - 2 > MaxPiecePoints) continue;
            // P holds a -> b and Q holds b -> a; the union walks P from b round to a, then Q's others.
            auto pb = std::find(P.begin(), P.end(), b), qa = std::find(Q.begin(), Q.end(), a);
            if (pb == P.end() || qa == Q.end()) continue;
            size_t ib = static_cast<size_t>(pb - P.begin()), ia = static_cast<size_t>(qa - Q.begin());
            // Earlier joins have reordered the rings, so check that the edge still links
            // neighbours in both: a just before b in P, b just before a in Q.
            if (P[(ib + P.size() - 1) % P.size()] != a || Q[(ia + Q.size() - 1) % Q.size()] != b) continue;
            std::vector<uint32_t> joined;
            // With P = {0, 1, 2}, Q = {2, 1, 3} and the edge 1 -> 2, P gives 2, 0, 1 and Q adds 3,
            // making 2, 0, 1, 3. Q's loop leaves out a and b, which P has already supplied.
            for (size_t k = 0; k < P.size(); ++k) joined.push_back(P[(ib + k) % P.size()]);
            for (size_t k = 1; k + 1 < Q.size(); ++k) joined.push_back(Q[(ia + k) % Q.size()]);
            if (!convex(joined)) continue;
            // P and Q refer into pieces, which keeps its size during the joins, so the references
            // hold. Q's slot stays behind empty and its owner link sends later lookups to P.
            P = std::move(joined);
            Q.clear();
            owner[static_cast<size_t>(q)] = p;
        }
    }
    std::vector<std::vector<Vector2>> out;
    for (size_t t = 0; t < count; ++t) {
        // Absorbed pieces are skipped; their points are in the piece that took them.
        if (owner[t] != static_cast<int>(t) || pieces[t].empty()) continue;
        std::vector<Vector2> piece;
        for (uint32_t i : pieces[t]) piece.push_back(points[i]);
        out.push_back(std::move(piece));
    }
    return out;
}
}  // namespace

// ---- profiles --------------------------------------------------------------------------------

const SpriteShapeProfile* SpriteShapeProfile::Load(const std::string& requested) {
    static std::map<std::string, std::unique_ptr<SpriteShapeProfile>> loaded;
    std::string name = requested;
    // Names with and without the extension share one cache entry.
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
    // Taken before the move; the profile itself stays at the same address inside the map's
    // pointer.
    const SpriteShapeProfile* result = profile.get();
    // A failed load is stored as null as well, so asking again returns null without another read
    // or warning.
    loaded.emplace(name, std::move(profile));
    return result;
}

// ---- renderer --------------------------------------------------------------------------------

// The edge band's box from its mesh's local box, as the fill's is: a shape's meshes are static, so
// neither box is worked out again until the shape is rebuilt.
Bounds SpriteShapeRenderer::bounds() const {
    Bounds b = MeshRenderer::bounds();
    if (!edgeMesh || edgeMesh->vertices.empty()) return b;
    Placement2D p = Placement2D::Of(transform());
    Bounds local = edgeMesh->bounds();
    Vector3 mn = local.min(), mx = local.max();
    // Without a fill, as for an open spline, the base box is dropped and the first corner of the
    // band starts a new one.
    bool first = !mesh || mesh->vertices.empty();
    // All four corners are placed because a turned object turns its box; two opposite corners
    // would not be enough to enclose it.
    for (Vector3 corner : {Vector3{mn.x, mn.y, 0}, Vector3{mx.x, mn.y, 0}, Vector3{mx.x, mx.y, 0}, Vector3{mn.x, mx.y, 0}}) {
        Vector3 w = p.Apply(corner.x, corner.y);
        if (first) b = Bounds(w, {0, 0, 0}), first = false;
        else b.Encapsulate(w);
    }
    return b;
}

void SpriteShapeRenderer::Draw(GeometrySink& sink) {
    // The fill goes first so that the band lies over it.
    MeshRenderer::Draw(sink);
    if (!edgeMesh || edgeMesh->triangles.empty() || !edgeMesh->IsValid()) return;
    sink.SetState(&drawMaterial(), overrides());
    // The controller's meshes are static and take this path. The code below places the vertices
    // anew on every draw, for an edge mesh that is not static.
    if (edgeMesh->isStatic) {
        DrawKept(sink, Texture::White().get(), *edgeMesh, color, _keptEdge);
        return;
    }
    Vertex* v = sink.AddVertices(Texture::White().get(), static_cast<int>(edgeMesh->vertices.size()),
                                 edgeMesh->triangles.data(), static_cast<int>(edgeMesh->triangles.size()));
    Placement2D p = Placement2D::Of(transform());
    for (size_t i = 0; i < edgeMesh->vertices.size(); ++i) {
        const Vector3& local = edgeMesh->vertices[i];
        Vector3 w = p.Apply(local.x, local.y);
        // A mesh without vertex colours takes the renderer's colour alone; otherwise the two are
        // multiplied.
        Color c = edgeMesh->colors.empty() ? color : edgeMesh->colors[i] * color;
        v[i] = {w.x, w.y, w.z + local.z, 0, 0, PackColor(c)};
    }
}

// ---- controller ------------------------------------------------------------------------------

void SpriteShapeController::LateUpdate() {
    // True once the fixed time has moved or more than one frame has passed since the bake, so a
    // standing fixed clock cannot hold a collider back for good. After a bake in frame 10, frame
    // 11 waits unless a step has run; frame 12 does not.
    bool steppedSinceBake = Time::fixedTime() != _bakedFixedTime || Time::frameCount() > _bakedFrame + 1;
    // Profiles are compared by pointer. A new splineDetail, or a changed field within the same
    // profile, is not noticed here and needs RefreshSpriteShape.
    if (!_built || _spline.version() != _builtSplineVersion || spriteShape != _builtProfile) {
        Rebuild();
        if (autoUpdateCollider) {
            // A baked version of 0 means there is no collider yet, so the first bake never waits.
            if (_bakedVersion == 0 || steppedSinceBake) BakeCollider();
            else _colliderPending = true;
        }
    } else if (_colliderPending && steppedSinceBake) {
        BakeCollider();
    }
}

// Bakes without waiting for a physics step, unlike LateUpdate.
void SpriteShapeController::RefreshSpriteShape() {
    Rebuild();
    if (autoUpdateCollider) BakeCollider();
}

void SpriteShapeController::Rebuild() {
    _built = true;
    _builtSplineVersion = _spline.version();
    _builtProfile = spriteShape;
    std::vector<OutlinePoint> outline = TessellateSpline(_spline, splineDetail);
    _outline.clear();
    _outline.reserve(outline.size());
    for (const OutlinePoint& p : outline) _outline.push_back(p.position);
    // Goes up on every rebuild, even if the points came out the same, so a change of profile alone
    // also leads to a new bake. 0 is left to mean never built.
    ++_outlineVersion;

    // BuildFill reads _outline as well as its argument, so _outline has to be filled first. The
    // meshes are refilled in place and marked changed once both are complete.
    BuildFill(outline);
    BuildEdge(outline);
    _fill->MarkChanged();
    _edge->MarkChanged();

    if (auto* r = GetComponent<SpriteShapeRenderer>()) {
        r->mesh = _fill;
        r->edgeMesh = _edge;
        bool textured = spriteShape && spriteShape->fillTexture;
        r->texture = textured ? spriteShape->fillTexture : nullptr;
        const auto& tiled = TiledFillMaterial();
        // The tiling material goes in only where none is set, and only that same material is taken
        // out again, so one assigned by the scene stays.
        if (textured && !r->sharedMaterial && tiled) r->sharedMaterial = tiled;
        else if (!textured && r->sharedMaterial == tiled) r->sharedMaterial = nullptr;
    }
}

void SpriteShapeController::BuildFill(const std::vector<OutlinePoint>& outline) {
    _fill->Clear();
    _fill->name = gameObject()->name + " fill";
    _fillClean = true;
    // The mesh was cleared above, so an open spline or fewer than three points leaves an empty
    // fill that counts as clean.
    if (_spline.isOpenEnded || _outline.size() < 3) return;
    // The triangles index into _outline. The vertices below must keep its order, and BakeCollider
    // relies on the same indices.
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
        // Repeats per unit: a texture 256 texels wide at 100 texels per unit gives about 0.39, so
        // one repeat spans 2.56 units. The coordinates come from local positions and run past 1,
        // which is why a repeating material is needed.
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
    // Without a profile the width is 0, so this return also guards the use of spriteShape below.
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
        // An end of an open spline, or a point lying on its neighbour, lacks one direction and
        // borrows the other. If both are missing they stay zero, and the band has no width there.
        if (dIn.SqrMagnitude() == 0) dIn = dOut;
        if (dOut.SqrMagnitude() == 0) dOut = dIn;
        // Height scales the width: width 2 at height 1.5 reaches 1.5 to each side. Negative
        // heights count as 0.
        float half = width * std::max(outline[i].height, 0.0f) * 0.5f;
        Vector2 nIn = LeftNormal(dIn), nOut = LeftNormal(dOut);
        // Turns below about 2.6 degrees count as straight and are mitred even without the corner
        // flag, so finely sampled curves share one pair of vertices per point.
        bool turns = Vector2::Dot(dIn, dOut) < 0.999f;
        if (outline[i].corner || !turns || !hasPrev || !hasNext) {
            Vector2 miter = (nIn + nOut).Normalized();
            // The normals cancel where the outline doubles straight back; the outgoing one is used
            // instead.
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
            // One wedge fills the gap on the outside of the turn; the other falls on the inside,
            // where the segments already overlap.
            tris.insert(tris.end(), {centre, inLeft[i], outLeft[i], centre, outRight[i], inRight[i]});
        }
    }
    size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        size_t j = (i + 1) % n;
        // Two triangles span from the pair leaving point i to the pair arriving at point j. On a
        // closed outline the last segment wraps round to point 0.
        tris.insert(tris.end(), {outRight[i], inRight[j], inLeft[j], outRight[i], inLeft[j], outLeft[i]});
    }
    _edge->colors.assign(verts.size(), color);
}

void SpriteShapeController::BakeCollider() {
    // Cleared before the early return, so a request that finds nothing new does not stay pending.
    _colliderPending = false;
    if (_outlineVersion == 0) Rebuild();  // never built: build first
    if (_bakedVersion == _outlineVersion) return;
    _bakedVersion = _outlineVersion;
    ++_colliderBakeCount;
    // LateUpdate measures its wait from these two values.
    _bakedFrame = Time::frameCount();
    _bakedFixedTime = Time::fixedTime();
    GameObject* go = gameObject();
    if (_spline.isOpenEnded) {
        auto* edge = go->GetComponent<EdgeCollider2D>();
        // Only a collider added here is made a trigger; one already on the object keeps its own
        // setting.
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
    // The pieces come from the fill's triangles and are used only if the cut was clean. A crossing
    // outline, or one without triangles, is passed on whole.
    if (_fillClean && !_fill->triangles.empty()) polygon->SetPaths(ConvexPieces(_outline, _fill->triangles));
    else polygon->SetPoints(_outline);
}

}  // namespace vask
