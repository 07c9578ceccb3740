// Scene text: cached layout, world-space glyph quads.
#include "engine/text/TextRenderer.h"

#include "engine/scene/GameObject.h"

namespace vask {

// Lays out a label's text on demand and turns the result into world-space quads. Both the bounds
// query and drawing go through the cached layout, so whichever comes first does the work. They
// also share the pivot offset and the object's placement, which keeps the box and the drawn quads
// in agreement.
TextRenderer::TextRenderer() {
    settings.fontSize = 0.5f;
    // World text is small in units but large on screen: rasterise at 96 px per unit.
    settings.rasterScale = 96;
    settings.horizontal = HorizontalAlignment::Center;
    settings.vertical = VerticalAlignment::Middle;
}

const TextLayout& TextRenderer::layout() {
    // The flag forces the first layout, because empty text with default settings would already
    // equal the empty cache.
    if (!_laidOut || text != _laidText || !(settings == _laidSettings)) {
        LayoutText(text, settings, _layout);
        _laidText = text;
        _laidSettings = settings;
        _laidOut = true;
        ++_layoutCount;
    }
    return _layout;
}

Vector2 TextRenderer::Origin() const {
    // Layout y runs from 0 down to -height, so a 4 x 2 rectangle with pivot (0.5, 0.5) starts at
    // (-2, 1) and spans y from 1 to -1.
    return {-pivot.x * settings.rectSize.x, (1 - pivot.y) * settings.rectSize.y};
}

Bounds TextRenderer::bounds() const {
    // Culling asks before drawing, so the layout is brought up to date here (it is cached).
    Rect b = const_cast<TextRenderer*>(this)->layout().bounds;
    Vector2 o = Origin();
    Placement2D p = Placement2D::Of(transform());
    // Starts as a point and takes in the other three placed corners, since a rotated rectangle
    // needs all four.
    Bounds out(p.Apply(o.x + b.xMin(), o.y + b.yMin()), {0, 0, 0});
    out.Encapsulate(p.Apply(o.x + b.xMax(), o.y + b.yMin()));
    out.Encapsulate(p.Apply(o.x + b.xMax(), o.y + b.yMax()));
    out.Encapsulate(p.Apply(o.x + b.xMin(), o.y + b.yMax()));
    return out;
}

void TextRenderer::Draw(GeometrySink& sink) {
    const TextLayout& l = layout();
    if (l.quads.empty()) return;
    Vector2 o = Origin();
    Placement2D p = Placement2D::Of(transform());
    sink.SetState(&drawMaterial(), overrides());
    for (const TextQuad& q : l.quads) {
        Vertex* v = sink.AddQuad(q.texture.get());
        Rect uv = TextQuadUv(q);
        uint32_t c = PackColor(q.color);
        float x0 = o.x + q.rect.xMin(), x1 = o.x + q.rect.xMax(), y0 = o.y + q.rect.yMin(), y1 = o.y + q.rect.yMax();
        Vector3 a = p.Apply(x0, y0), b = p.Apply(x1, y0), d = p.Apply(x1, y1), e = p.Apply(x0, y1);
        v[0] = {a.x, a.y, a.z, uv.xMin(), uv.yMin(), c};
        v[1] = {b.x, b.y, b.z, uv.xMax(), uv.yMin(), c};
        v[2] = {d.x, d.y, d.z, uv.xMax(), uv.yMax(), c};
        v[3] = {e.x, e.y, e.z, uv.xMin(), uv.yMax(), c};
    }
}

}  // namespace vask
