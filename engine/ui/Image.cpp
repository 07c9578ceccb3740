// Images: quads, partial fills and the alpha hit test.
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/render/Renderer.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"

namespace vask {

namespace {
// Local point and texture coordinate of one corner of the fill.
struct Corner {
    Vector2 p, uv;
};

Vector2 LerpRect(const Rect& r, Vector2 t) { return {r.x + r.width * t.x, r.y + r.height * t.y}; }

// Point where a ray from the centre at angle (radians, 0 = up, clockwise) leaves the unit square
// 0..1, so a radial fill cuts exactly along the sprite's edges.
Vector2 SquareEdgePoint(float angle) {
    float dx = std::sin(angle), dy = std::cos(angle);
    // Dividing by the larger component pushes the point out to the edge. At 45 degrees both are
    // about 0.707, which gives the corner (1, 1). Sine and cosine are never both zero, so m is
    // above zero.
    float m = std::max(std::abs(dx), std::abs(dy));
    return {0.5f + 0.5f * dx / m, 0.5f + 0.5f * dy / m};
}
}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    // Setting the same sprite again returns early and so asks for no layout rebuild.
    if (_sprite == sprite) return;
    _sprite = std::move(sprite);
    if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

Vector2 Image::NativeSize() const {
    if (!_sprite) return {0, 0};
    Canvas* c = canvas();
    float refPpu = c ? c->referencePixelsPerUnit : 100;
    float ppu = _sprite->pixelsPerUnit() > 0 ? _sprite->pixelsPerUnit() : 100;
    Rect r = _sprite->rect();
    // A sprite 200 pixels wide at 50 pixels per unit, on a canvas with 100 reference pixels per
    // unit, is 200 * 100 / 50 = 400 units wide.
    return {r.width * refPpu / ppu, r.height * refPpu / ppu};
}

float Image::preferredWidth() const { return NativeSize().x; }
float Image::preferredHeight() const { return NativeSize().y; }

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !_sprite) return;
    Vector2 n = NativeSize();
    // The anchors are brought together first so that the parent's size adds nothing and the size
    // delta alone gives the size.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(n);
}

// True also guarantees a sprite, which SlicedBorder and DrawSliced rely on without checking. A
// sliced image whose sprite has no border is treated as a plain one.
bool Image::IsSliced() const { return type == ImageType::Sliced && _sprite && _sprite->hasBorder(); }

Vector4 Image::SlicedBorder(const Rect& r) const {
    Canvas* c = canvas();
    float refPpu = c ? c->referencePixelsPerUnit : 100;
    float ppu = _sprite->pixelsPerUnit() > 0 ? _sprite->pixelsPerUnit() : 100;
    float multiplier = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
    // A 20 pixel border with 100 for both pixels-per-unit values and a multiplier of 2 gives k =
    // 0.5, so it is drawn 10 units thick.
    float k = refPpu / (ppu * multiplier);
    Vector4 b = _sprite->border();
    Vector4 out{b.x * k, b.y * k, b.z * k, b.w * k};
    // A rectangle smaller than its two borders shows both, each shrunk in proportion.
    if (out.x + out.z > r.width && out.x + out.z > 0) {
        // Borders of 30 and 10 in a width of 20 give f = 0.5 and become 15 and 5, which leaves no
        // middle.
        float f = r.width / (out.x + out.z);
        out.x *= f;
        out.z *= f;
    }
    if (out.y + out.w > r.height && out.y + out.w > 0) {
        float f = r.height / (out.y + out.w);
        out.y *= f;
        out.w *= f;
    }
    return out;
}

Rect Image::DrawRect() const {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    if (IsSliced()) return r;
    if (!preserveAspect || !_sprite || r.width <= 0 || r.height <= 0) return r;
    Vector2 n = _sprite->rect().size();
    if (n.x <= 0 || n.y <= 0) return r;
    float aspect = n.x / n.y;
    // The rectangle is wider than the sprite, so height decides. A square sprite in a 200 x 100
    // rectangle gets w = 100, and with a pivot of 0.5 the spare 100 puts 50 on the left.
    if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        return {r.x + (r.width - w) * rt->pivot().x, r.y, w, r.height};
    }
    float h = r.width / aspect;
    return {r.x, r.y + (r.height - h) * rt->pivot().y, r.width, h};
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint) const {
    if (alphaHitTestMinimumThreshold <= 0 || !_sprite || !_sprite->texture()) return true;
    if (alphaHitTestMinimumThreshold > 1) return false;
    RectTransform* rt = rectTransform();
    Vector2 local;
    if (!rt || !rt->ScreenPointToLocalPoint(screenPoint, local)) return false;
    Rect d = DrawRect();
    if (d.width <= 0 || d.height <= 0) return false;
    // Fractions of the area the sprite covers, not of the whole rectangle, so the strips left
    // empty by preserveAspect are not hit.
    float u = (local.x - d.x) / d.width, v = (local.y - d.y) / d.height;
    if (u < 0 || u > 1 || v < 0 || v > 1) return false;
    Rect sr = _sprite->rect();
    if (IsSliced()) {
        // Map the point through the slices: borders one to one, the middle stretched.
        Vector4 lb = SlicedBorder(d), pb = _sprite->border();
        // Turns a distance p along the drawn rectangle into a sprite pixel. With size 100, drawn
        // borders of 10, 40 pixels and pixel borders of 10, p = 5 gives 5, p = 50 gives 10 + 0.5 *
        // 20 = 20, and p = 95 gives 35. The checks for zero widths avoid dividing by zero.
        auto axis = [](float p, float size, float lo, float hi, float pixels, float plo, float phi) {
            if (p < lo) return lo > 0 ? p / lo * plo : 0.0f;
            if (p > size - hi) return hi > 0 ? pixels - (size - p) / hi * phi : pixels;
            float mid = size - lo - hi;
            return plo + (mid > 0 ? (p - lo) / mid : 0.0f) * (pixels - plo - phi);
        };
        u = axis(local.x - d.x, d.width, lb.x, lb.z, sr.width, pb.x, pb.z) / sr.width;
        v = axis(local.y - d.y, d.height, lb.y, lb.w, sr.height, pb.y, pb.w) / sr.height;
    }
    // At u = 1 the product lands one pixel past the sprite, so it is held to the last column: a 32
    // pixel sprite starting at 0 gives 31, not 32.
    int px = std::min(static_cast<int>(sr.x + u * sr.width), static_cast<int>(sr.x + sr.width) - 1);
    int py = std::min(static_cast<int>(sr.y + v * sr.height), static_cast<int>(sr.y + sr.height) - 1);
    return _sprite->texture()->GetPixel(px, py).a >= alphaHitTestMinimumThreshold;
}

void Image::Draw(UiDrawContext& ctx) {
    if (!ctx.list) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = DrawRect();
    if (r.width <= 0 || r.height <= 0) return;
    Color c = DrawColor(ctx.alpha);
    if (c.a <= 0) return;
    if (IsSliced()) {
        DrawSliced(ctx, r, c);
        return;
    }
    Rect uv = _sprite ? _sprite->uvRect() : Rect{0, 0, 1, 1};
    std::shared_ptr<Texture> texture = _sprite ? _sprite->texture() : nullptr;
    Placement2D place = Placement2D::Of(transform());
    uint32_t packed = PackColor(c);
    auto vertex = [&](Vertex& v, Vector2 t) {  // t: 0..1 across the rectangle
        Vector2 p = LerpRect(r, t);
        Vector3 w = place.Apply(p.x, p.y);
        Vector2 q = LerpRect(uv, t);
        v = {w.x, w.y, 0, q.x, q.y, packed};
    };

    // The fill's outline as fractions of the rectangle.
    Vector2 pts[8];
    int n = 0;
    float f = type == ImageType::Filled ? _fillAmount : 1;
    if (f <= 0) return;
    // A full radial fill is drawn as a plain quad, because its start and end points would
    // coincide.
    if (type != ImageType::Filled || fillMethod != FillMethod::Radial360 || f >= 1) {
        float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        if (type == ImageType::Filled && fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == 1) x0 = 1 - f;
            else x1 = f;
        } else if (type == ImageType::Filled && fillMethod == FillMethod::Vertical) {
            if (fillOrigin == 1) y0 = 1 - f;
            else y1 = f;
        }
        // The vertex lambda applies these fractions to both position and texture coordinate, so a
        // partial fill cuts the sprite off instead of squeezing it. A horizontal fill of 0.25 from
        // the right runs from 0.75 to 1 in both.
        pts[n++] = {x0, y0};
        pts[n++] = {x1, y0};
        pts[n++] = {x1, y1};
        pts[n++] = {x0, y1};
        static const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
        Vertex* v = ctx.list->AddTriangles(texture, 4, quad, 6, material, ctx.order);
        for (int i = 0; i < 4; ++i) vertex(v[i], pts[i]);
        ++ctx.drawn;
        return;
    }
    // Radial: a fan from the centre through the start edge point, every corner passed, the end point.
    float start = Pi - (fillOrigin & 3) * Pi * 0.5f;  // bottom, right, top, left
    // Angles grow clockwise, so a clockwise fill adds to the start angle.
    float dir = fillClockwise ? 1.0f : -1.0f;
    float sweep = f * 2 * Pi;
    pts[n++] = {0.5f, 0.5f};
    pts[n++] = SquareEdgePoint(start);
    // Corners sit at 45 degrees plus multiples of 90 from the top; take those inside the sweep, in order.
    std::pair<float, Vector2> corners[4];
    int nc = 0;
    for (int k = 0; k < 4; ++k) {
        float a = Pi * 0.25f + k * Pi * 0.5f;
        // How far the sweep travels from the start to reach this corner. fmod keeps the sign of
        // its input, so 8 * Pi is added to keep it positive. From the bottom (Pi) clockwise, the
        // corner at 5/4 Pi is 1/4 Pi away and the one at 1/4 Pi is 5/4 Pi away.
        float rel = std::fmod((dir > 0 ? a - start : start - a) + 8 * Pi, 2 * Pi);
        // Both comparisons are strict, so a corner exactly on the start or end point is not added
        // twice.
        if (rel > 0 && rel < sweep) corners[nc++] = {rel, SquareEdgePoint(a)};
    }
    // The loop above goes round from the top, not from the start, so the corners need sorting by
    // distance. Otherwise the fan's triangles would overlap.
    for (int i = 1; i < nc; ++i)
        for (int j = i; j > 0 && corners[j].first < corners[j - 1].first; --j) std::swap(corners[j], corners[j - 1]);
    for (int k = 0; k < nc; ++k) pts[n++] = corners[k].second;
    pts[n++] = SquareEdgePoint(start + dir * sweep);
    // At most seven points exist: centre, start, four corners and end. They make five triangles,
    // or 15 indices, which fits both arrays.
    uint32_t idx[18];
    int ni = 0;
    for (int i = 1; i + 1 < n; ++i) {
        idx[ni++] = 0;
        idx[ni++] = static_cast<uint32_t>(i);
        idx[ni++] = static_cast<uint32_t>(i + 1);
    }
    Vertex* v = ctx.list->AddTriangles(texture, n, idx, ni, material, ctx.order);
    for (int i = 0; i < n; ++i) vertex(v[i], pts[i]);
    ++ctx.drawn;
}

// Needs a sprite and a rectangle of positive size, both of which Draw has checked before calling.
void Image::DrawSliced(UiDrawContext& ctx, const Rect& r, Color c) {
    Vector4 b = SlicedBorder(r);
    Vector4 pb = _sprite->border();
    Rect sr = _sprite->rect();
    const std::shared_ptr<Texture>& texture = _sprite->texture();
    float tw = texture ? static_cast<float>(texture->width()) : 1.0f;
    float th = texture ? static_cast<float>(texture->height()) : 1.0f;
    // Entry i of xs pairs with entry i of us, and ys with vs in the same way. Only the positions
    // use the scaled border, while the texture side keeps the sprite's own, so the middle takes up
    // all the stretching.
    const float xs[4] = {r.x, r.x + b.x, r.xMax() - b.z, r.xMax()};
    const float ys[4] = {r.y, r.y + b.y, r.yMax() - b.w, r.yMax()};
    const float us[4] = {sr.x / tw, (sr.x + pb.x) / tw, (sr.xMax() - pb.z) / tw, sr.xMax() / tw};
    const float vs[4] = {sr.y / th, (sr.y + pb.y) / th, (sr.yMax() - pb.w) / th, sr.yMax() / th};
    // A 4 x 4 grid of corners; nine quads, or eight without the middle.
    uint32_t idx[54];
    int ni = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;  // an empty slice
            // Corners are numbered row by row from the bottom left, four to a row. The middle cell
            // (i = 1, j = 1) uses 5, 6, 10 and 9.
            uint32_t a = static_cast<uint32_t>(j * 4 + i), e = a + 1, f = a + 5, g = a + 4;
            const uint32_t quad[6] = {a, e, f, a, f, g};
            for (uint32_t q : quad) idx[ni++] = q;
        }
    if (ni == 0) return;
    Placement2D place = Placement2D::Of(transform());
    uint32_t packed = PackColor(c);
    // All 16 corners are sent even when slices were skipped, because the indices refer to the full
    // grid.
    Vertex* v = ctx.list->AddTriangles(texture, 16, idx, ni, material, ctx.order);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            Vector3 w = place.Apply(xs[i], ys[j]);
            v[j * 4 + i] = {w.x, w.y, 0, us[i], vs[j], packed};
        }
    ++ctx.drawn;
}

}  // namespace vask
