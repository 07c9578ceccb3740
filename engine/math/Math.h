// Small vector, colour and rectangle types and the scalar helpers the game's maths uses.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vask {

constexpr float Pi = 3.14159265358979323846f;
// A factor to multiply by: 90 * Deg2Rad is a quarter turn, Pi / 2.
constexpr float Deg2Rad = Pi / 180.0f;
constexpr float Rad2Deg = 180.0f / Pi;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Dividing by zero is not caught and gives infinities or NaN, so callers test first, as
    // Normalized and MoveTowards do.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Compares components exactly, so results of different calculations can differ by rounding;
    // Mathf::Approximately is the tolerant test for single values.
    constexpr bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when lengths are only compared; the limit then has to be squared too.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    // Vectors no longer than 1e-5 give zero, because their direction is mostly rounding noise and
    // a zero length cannot be divided by. Callers must expect a result of length 0.
    Vector2 Normalized() const { float m = Magnitude(); return m > 1e-5f ? *this / m : Vector2{}; }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        // Clamped, so the result stays between a and b: a t of 1.5 gives b.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * t;
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta) {
        Vector2 d = target - current;
        float m = d.Magnitude();
        // The test for 0 matters when maxDelta is negative, as d / m would otherwise be 0 / 0.
        // From (0, 0) towards (3, 4) with maxDelta 1, m is 5 and the step is (0.6, 0.8).
        if (m <= maxDelta || m == 0) return target;
        return current + d / m * maxDelta;
    }
    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
};
// Allows the factor on the left as well, so 2 * v equals v * 2.
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // The conversions to and from Vector2 are implicit. Widening sets z to 0 and narrowing drops
    // it without a cast, so handing Vector3 values to Vector2::Distance measures in the plane
    // only.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    constexpr operator Vector2() const { return {x, y}; }
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Includes z, so two points that coincide on screen can still be apart.
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * t;
    }
    // Multiplies axis by axis: (1, 2, 3) scaled by (2, 2, 0) gives (2, 4, 0).
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Sums are plain int arithmetic, so coordinates must stay well inside the int range; signed
// overflow is undefined in C++.
struct Vector2Int {
    int x = 0, y = 0;
    constexpr bool operator==(const Vector2Int&) const = default;
    constexpr Vector2Int operator+(Vector2Int o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2Int operator-(Vector2Int o) const { return {x - o.x, y - o.y}; }
};

struct Vector3Int {
    int x = 0, y = 0, z = 0;
    constexpr bool operator==(const Vector3Int&) const = default;
    constexpr Vector3Int operator+(Vector3Int o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3Int operator-(Vector3Int o) const { return {x - o.x, y - o.y, z - o.z}; }
};

// Holds four values and compares them; it has no arithmetic of its own.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

// RGBA in 0..1, linear blend like the engine's colour type.
struct Color {
    // Alpha starts at 1, so a default Color is opaque black and not Clear().
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    // Works as a tint: White() leaves a colour unchanged, and alpha is multiplied like the other
    // channels.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales alpha too; to change brightness alone, restore the alpha with WithAlpha.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    // Sums and differences are not clamped. Lerp relies on this, since b - a is often negative;
    // ToRGBA32 clamps on conversion.
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr Color Lerp(Color a, Color b, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * t;
    }
    // Dividing by 255 maps the full byte range onto 0..1, so 255 is exactly 1 and 51 is 0.2.
    static Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // Hex like "#RRGGBB" or "#RRGGBBAA" (leading # optional); false on anything else.
    static bool TryParseHtml(const char* text, Color& out);
    uint32_t ToRGBA32() const;  // bytes r,g,b,a in memory order
    static Color HSVToRGB(float h, float s, float v);
    static void RGBToHSV(Color c, float& h, float& s, float& v);
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

// x and y are the lowest corner. Sizes are taken as they are, so a rectangle with a negative width
// or height contains no point.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr Vector2 size() const { return {width, height}; }
    // The lower edges belong to the rectangle and the upper ones do not, so a point on the border
    // of two adjoining rectangles is in just one: x = 10 is outside 0..10 and inside 10..20.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    constexpr bool Overlaps(const Rect& o) const {
        // Strict comparisons, so rectangles that only touch, such as 0..10 and 10..20, do not
        // overlap.
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
};

struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const RectInt&) const = default;
};

// Axis-aligned box by centre and extents.
struct Bounds {
    Vector3 center, extents;
    constexpr Bounds() = default;
    // Takes the full size and stores half of it: a size of (4, 2, 0) is kept as extents (2, 1, 0).
    constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    constexpr bool Contains(Vector3 p) const {
        Vector3 a = min(), b = max();
        // Both ends count as inside, unlike Rect::Contains. A box with no depth holds only points
        // whose z equals its centre's.
        return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
    }
    void Encapsulate(Vector3 p);
    Vector3 ClosestPoint(Vector3 p) const;
};

namespace Mathf {
// Expects lo <= hi. NaN fails both comparisons and is passed through.
constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Without the clamp t can extrapolate: from 0 to 10, a t of 1.5 gives 15. At t = 1 rounding can
// leave the result slightly off b.
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends give 0 instead of a division by zero. The ends may be in falling order: a = 10, b =
// 0, v = 2.5 gives -7.5 / -10 = 0.75.
constexpr float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
float MoveTowards(float current, float target, float maxDelta);
// velocity has to live as long as the motion, one variable per smoothed value, starting at 0 for
// rest. The default maxSpeed is large enough to act as no limit.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
bool Approximately(float a, float b);
float Repeat(float t, float length);
float PingPong(float t, float length);
// Round half to even in single precision, as the game's balance maths expects.
float Round(float v);
int RoundToInt(float v);
int FloorToInt(float v);
int CeilToInt(float v);
// 2D Perlin noise in 0..1, the same for the same input on every run.
float PerlinNoise(float x, float y);

// atan2 in radians, evaluated in double: within a float's rounding of the true angle (the C
// library's float version is no closer) and several times faster, since every soldier aims with
// it each step. Zeros, infinities and NaN go to the C library.
inline float Atan2(float y, float x) {
    // The angle is first found for positive x and y; the signs are applied at the end.
    double ax = std::fabs(static_cast<double>(x)), ay = std::fabs(static_cast<double>(y));
    double hi = ax > ay ? ax : ay, lo = ax > ay ? ay : ax;
    // Written as a negation so that a NaN in hi is caught too, which hi <= 0 would let through.
    if (!(hi > 0) || !std::isfinite(hi)) return std::atan2(y, x);
    // Fold the ratio into |u| <= tan(pi/8): atan(t) = pi/4 + atan((t - 1) / (t + 1)).
    constexpr double TanPiOver8 = 0.41421356237309504880, PiOver4 = 0.78539816339744830962;
    // Compares by multiplying, so only one division is needed below. For x = y = 1 the ratio is
    // folded, u is 0 and the angle is exactly PiOver4.
    bool folded = lo > TanPiOver8 * hi;
    // With t = lo / hi, (t - 1) / (t + 1) is the same as (lo - hi) / (lo + hi). When folded, u is
    // zero or negative, and the polynomial in u * u handles either sign.
    double u = folded ? (lo - hi) / (lo + hi) : lo / hi;
    double z = u * u;
    // atan(u) / u as a polynomial in u^2 on [0, tan(pi/8)^2], Chebyshev fit, error below 1e-12.
    double p = -0.037655106012914020993;
    // Horner's scheme, from the highest power down; each line depends on the one before, so their
    // order is fixed.
    p = p * z + 0.069741976865952651326;
    p = p * z - 0.089925529061509114781;
    p = p * z + 0.11103456908947462942;
    p = p * z - 0.14285386553752139329;
    p = p * z + 0.19999993053555813595;
    p = p * z - 0.33333333276922492141;
    p = p * z + 0.99999999999924476158;
    double a = (folded ? PiOver4 : 0.0) + u * p;
    // So far the angle is measured from the longer axis. When that is y, the complement to a
    // quarter turn gives the angle from x.
    if (ay > ax) a = 1.57079632679489661923 - a;
    // Mirrors the angle for negative x. This must precede the sign of y: for (-1, -1) the angle
    // goes from pi/4 to 3pi/4 and then to -3pi/4.
    if (std::signbit(x)) a = 3.14159265358979323846 - a;
    return static_cast<float>(std::signbit(y) ? -a : a);
}
}  // namespace Mathf

}  // namespace vask
