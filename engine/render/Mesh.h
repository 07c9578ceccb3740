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
    const StaticGeometry* staticGeometry() const { return _static.get(); }

private:
    void DrawStatic(GeometrySink& sink, const Texture* texture);

    bool _warnedInvalid = false;
    std::unique_ptr<StaticGeometry> _static;
    uint64_t _staticSerial = 0, _staticVersion = 0;
    uint32_t _staticColor = 0;
};

}  // namespace vask
