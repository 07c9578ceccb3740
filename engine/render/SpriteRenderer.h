// Draws a sprite at its object's transform, tinted and optionally flipped.
#pragma once

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace vask {

enum class SpriteDrawMode { Simple, Sliced, Tiled };

class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false, flipY = false;
    // Simple draws the sprite at its own size; the other modes stretch it to size (world units).
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vector2 size{1, 1};

    Bounds bounds() const override;
    void Draw(GeometrySink& sink) override;
};

}  // namespace vask
