// A line strip through points, with a width and colour that run from start to end.
#pragma once

#include <vector>

#include "engine/render/Renderer.h"

namespace vask {

class LineRenderer : public Renderer {
public:
    std::vector<Vector3> positions;
    bool useWorldSpace = true;  // else positions are in the object's own space
    bool loop = false;          // joins the last point back to the first
    float startWidth = 0.1f, endWidth = 0.1f;
    Color startColor = Color::White(), endColor = Color::White();
    // Kept for the callers that set them; joins are mitred (limited at sharp turns) and ends flat.
    int numCornerVertices = 0, numCapVertices = 0;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int n) { positions.resize(static_cast<size_t>(n < 0 ? 0 : n)); }
    void SetPosition(int index, Vector3 p) {
        if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = p;
    }
    void SetPositions(const std::vector<Vector3>& points) { positions = points; }
    void SetColor(Color c) { startColor = endColor = c; }
    void SetWidth(float w) { startWidth = endWidth = w; }

    Bounds bounds() const override;
    void Draw(GeometrySink& sink) override;

private:
    std::vector<Vector3> _world;  // reused each frame
    std::vector<uint32_t> _indices;
};

}  // namespace vask
