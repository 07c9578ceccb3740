// Sprites cut from textures.
#include "engine/render/Sprite.h"

#include <algorithm>

namespace vask {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                                       std::string name) {
    auto s = std::make_shared<Sprite>();
    s->_texture = std::move(texture);
    s->_rect = rect;
    s->_pivot = pivot;
    // A zero or negative scale would put the sprite at infinity; one pixel per unit is harmless.
    s->_pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 1.0f;
    s->name = std::move(name);
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Vector2 pivot, float pixelsPerUnit,
                                       std::string name) {
    Rect r{0, 0, texture ? static_cast<float>(texture->width()) : 1.0f,
           texture ? static_cast<float>(texture->height()) : 1.0f};
    return Create(std::move(texture), r, pivot, pixelsPerUnit, std::move(name));
}

Bounds Sprite::bounds() const {
    Vector2 s = size();
    Vector3 center{(0.5f - _pivot.x) * s.x, (0.5f - _pivot.y) * s.y, 0};
    return Bounds(center, Vector3{s.x, s.y, 0});
}

void Sprite::SetBorder(Vector4 b) {
    // Borders stay inside the rect: negative ones are none, and opposite sides never overlap.
    auto clampPair = [](float& lo, float& hi, float size) {
        lo = std::max(0.0f, lo);
        hi = std::max(0.0f, hi);
        if (lo + hi > size && lo + hi > 0) {
            float k = size / (lo + hi);
            lo *= k;
            hi *= k;
        }
    };
    clampPair(b.x, b.z, _rect.width);
    clampPair(b.y, b.w, _rect.height);
    _border = b;
}

Rect Sprite::uvRect() const {
    float w = _texture ? static_cast<float>(_texture->width()) : 1.0f;
    float h = _texture ? static_cast<float>(_texture->height()) : 1.0f;
    return {_rect.x / w, _rect.y / h, _rect.width / w, _rect.height / h};
}

}  // namespace vask
