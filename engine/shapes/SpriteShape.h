// Spline-outlined filled shapes: the profile (how a shape looks), the renderer that draws its fill and
// edge band through the mesh renderer, and the controller that owns the spline, rebuilds the meshes and
// bakes the collider.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/shapes/Spline.h"

namespace vask {

class Material;

// How a shape looks. Shared by every shape made from it; shapes hold it by pointer and never own
// it, so it must outlive them (packaged profiles live for the whole run, others belong to the scene
// that builds the shapes).
struct SpriteShapeProfile {
    std::string name;
    Color fillColor = Color::White();
    // Repeated across the fill in the shape's own space (fillPixelsPerUnit texels per unit); none
    // fills with the plain colour.
    std::shared_ptr<Texture> fillTexture;
    float fillPixelsPerUnit = 100;
    Color edgeColor = Color::White();
    float edgeWidth = 0;  // world units across the band, centred on the outline; 0: no band

    // A packaged profile by record name ("ShapeProfiles/Coast"), loaded once and kept for the run:
    // {"fillColor": [r, g, b, a], "fillTexture": picture name, "fillPixelsPerUnit",
    //  "edgeColor": [r, g, b, a], "edgeWidth"}. nullptr (logged once) when it is missing or unreadable.
    static const SpriteShapeProfile* Load(const std::string& name);
};

// Draws the fill (the mesh renderer's mesh and texture) and then the edge band over it. The renderer's
// colour tints both.
class SpriteShapeRenderer : public MeshRenderer {
public:
    std::shared_ptr<Mesh> edgeMesh;

    Bounds bounds() const override;
    void Draw(GeometrySink& sink) override;

private:
    KeptGeometry _keptEdge;
};

class SpriteShapeController : public Component {
public:
    const SpriteShapeProfile* spriteShape = nullptr;
    // Samples per curved segment (straight segments are never subdivided).
    int splineDetail = 16;
    // Rebuilding the mesh also rebakes the collider.
    bool autoUpdateCollider = true;
    // Kept for scenes that set it: every fill here is cut at once on the main thread.
    bool fillTessellation = false;

    Spline& spline() { return _spline; }
    const Spline& spline() const { return _spline; }

    // Rebuilds the fill and edge meshes from the spline and the profile and hands them to the
    // object's SpriteShapeRenderer (when it has one); with autoUpdateCollider also bakes the collider.
    void RefreshSpriteShape();
    // Rebuilds before the frame is drawn when the spline or the profile changed since the last build,
    // so code that edits a spline need not refresh it. Its collider follows at once, unless it was
    // baked since the last physics step: then it follows on a later frame, after a step (at most one
    // frame late), because the physics engine pays for every piece made and dropped within one step
    // with a search through all of them (a map's shapes rebuilt on load would stall the frame).
    void LateUpdate() override;
    // Writes the outline into the object's collider: a closed spline into its PolygonCollider2D, an
    // open one into its EdgeCollider2D, adding a trigger collider when there is none (a shape notices
    // overlaps but never pushes bodies). Skipped when the outline has not changed since the last bake.
    void BakeCollider();

    // The tessellated outline of the last rebuild, in the object's own space.
    const std::vector<Vector2>& outline() const { return _outline; }
    const std::shared_ptr<Mesh>& fillMesh() const { return _fill; }
    const std::shared_ptr<Mesh>& edgeMesh() const { return _edge; }
    // False when the last fill could not be cut cleanly (the outline crosses itself).
    bool fillIsClean() const { return _fillClean; }
    // How many times the collider was written (each bake builds its physics pieces anew).
    int colliderBakeCount() const { return _colliderBakeCount; }

private:
    void Rebuild();
    void BuildFill(const std::vector<OutlinePoint>& outline);
    void BuildEdge(const std::vector<OutlinePoint>& outline);

    Spline _spline;
    std::vector<Vector2> _outline;
    // Built once per spline change and only moved after: kept on the GPU.
    std::shared_ptr<Mesh> _fill = MakeStaticMesh();
    std::shared_ptr<Mesh> _edge = MakeStaticMesh();
    static std::shared_ptr<Mesh> MakeStaticMesh() {
        auto mesh = std::make_shared<Mesh>();
        mesh->isStatic = true;
        return mesh;
    }
    bool _fillClean = true;
    uint64_t _outlineVersion = 0, _bakedVersion = 0;
    uint64_t _builtSplineVersion = 0;
    const SpriteShapeProfile* _builtProfile = nullptr;
    bool _built = false;
    bool _colliderPending = false;
    int _colliderBakeCount = 0;
    int64_t _bakedFrame = 0;
    double _bakedFixedTime = -1;
};

}  // namespace vask
