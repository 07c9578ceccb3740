// Triangle meshes (positions, colours, texture coordinates, indices) and their renderer, for filled
// shapes such as map regions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace vask {

class Mesh {
public:
    Mesh();
    std::string name;
    // A static mesh's vertices do not change from frame to frame: its renderers keep them on the
    // GPU and only move them with their transform. After editing a static mesh's arrays, call
    // MarkChanged so they are sent again. Meshes that change every frame leave it false.
    bool isStatic = false;
    std::vector<Vector3> vertices;
    std::vector<Color> colors;    // per vertex, or empty for white
    std::vector<Vector2> uv;      // per vertex, or empty for (0, 0)
    std::vector<uint32_t> triangles;  // three indices per triangle

    void Clear() {
        vertices.clear();
        colors.clear();
        uv.clear();
        triangles.clear();
        MarkChanged();
    }
    // The arrays were edited (a static mesh is sent to the GPU again).
    void MarkChanged() { ++_version; }
    uint64_t version() const { return _version; }
    // Unique per mesh for the run, so a renderer can tell a new mesh from its old one.
    uint64_t serial() const { return _serial; }
    // Local-space box of the vertices.
    Bounds bounds() const;
    // True when every index points at a vertex and the count is a multiple of three.
    bool IsValid() const;

private:
    uint64_t _version = 0;
    uint64_t _serial;
    // A static mesh's box and check, worked out once per version: they are asked every frame.
    mutable uint64_t _boundsVersion = ~uint64_t{0}, _validVersion = ~uint64_t{0};
    mutable Bounds _bounds;
    mutable bool _valid = false;
};

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
    Color color = Color::White();  // multiplies the vertex colours
    // Sampled by the mesh's uv; white when unset (and no "_MainTex" on the material).
    std::shared_ptr<Texture> texture;

    Bounds bounds() const override;
    void Draw(GeometrySink& sink) override;

    // The kept geometry of a static mesh (null until one is drawn); for tests and diagnostics.
    const StaticGeometry* staticGeometry() const { return _static.geometry.get(); }

protected:
    // A static mesh's local-space copy for the GPU, rebuilt only when the mesh or the tint changes.
    struct KeptGeometry {
        std::unique_ptr<StaticGeometry> geometry;
        uint64_t serial = 0, version = 0;
        uint32_t color = 0;
    };
    // Draws a static mesh from its kept copy, moved by the transform alone.
    void DrawKept(GeometrySink& sink, const Texture* texture, const Mesh& mesh, Color tint, KeptGeometry& kept) const;

private:
    bool _warnedInvalid = false;
    KeptGeometry _static;
};

}  // namespace vask
