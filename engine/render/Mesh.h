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
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Color> colors;    // per vertex, or empty for white
    std::vector<Vector2> uv;      // per vertex, or empty for (0, 0)
    std::vector<uint32_t> triangles;  // three indices per triangle

    void Clear() {
        vertices.clear();
        colors.clear();
        uv.clear();
        triangles.clear();
    }
    // Local-space box of the vertices.
    Bounds bounds() const;
    // True when every index points at a vertex and the count is a multiple of three.
    bool IsValid() const;
};

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;
    Color color = Color::White();  // multiplies the vertex colours
    // Sampled by the mesh's uv; white when unset (and no "_MainTex" on the material).
    std::shared_ptr<Texture> texture;

    Bounds bounds() const override;
    void Draw(GeometrySink& sink) override;

private:
    bool _warnedInvalid = false;
};

}  // namespace vask
