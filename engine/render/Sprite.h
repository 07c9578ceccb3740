// A sprite: a rectangle of a texture with a pivot and a pixels-per-unit scale.
#pragma once

#include <memory>
#include <string>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace vask {

class Sprite {
public:
    // rect in texture pixels (x, y from the bottom-left); pivot in 0..1 of the rect
    // ((0.5, 0.5) is the centre); pixelsPerUnit pixels make one world unit.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100.0f, std::string name = {});
    // The whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Vector2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100.0f, std::string name = {});

    std::string name;
    const std::shared_ptr<Texture>& texture() const { return _texture; }
    Rect rect() const { return _rect; }
    Vector2 pivot() const { return _pivot; }
    Vector2 pivotPixels() const { return {_pivot.x * _rect.width, _pivot.y * _rect.height}; }
    float pixelsPerUnit() const { return _pixelsPerUnit; }
    // Size in world units.
    Vector2 size() const { return {_rect.width / _pixelsPerUnit, _rect.height / _pixelsPerUnit}; }
    // Local-space box around the pivot.
    Bounds bounds() const;
    // Texture coordinates of the rect's corners (0..1).
    Rect uvRect() const;
    // Nine-slice border in pixels of the rect: x left, y bottom, z right, w top (all 0: not sliced).
    Vector4 border() const { return _border; }
    void SetBorder(Vector4 border);
    bool hasBorder() const { return _border.x > 0 || _border.y > 0 || _border.z > 0 || _border.w > 0; }

private:
    std::shared_ptr<Texture> _texture;
    Rect _rect;
    Vector2 _pivot;
    float _pixelsPerUnit = 100;
    Vector4 _border;
};

}  // namespace vask
