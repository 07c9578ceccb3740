// Colour conversions, rounding and Perlin noise.
#include "engine/math/Math.h"

#include <cctype>
#include <cstring>

namespace vask {

// Writes out only after every digit has been accepted, so a failed parse leaves the caller's
// colour as it was.
bool Color::TryParseHtml(const char* text, Color& out) {
    if (!text) return false;
    if (*text == '#') ++text;
    size_t n = std::strlen(text);
    if (n != 6 && n != 8) return false;
    // The last byte starts at 255, so six digits give an opaque colour.
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < n; i += 2) {
        int v = 0;
        for (size_t k = 0; k < 2; ++k) {
            // tolower is undefined for negative values, which a plain char can hold, hence the
            // unsigned cast.
            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + k])));
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            // Two digits make one byte: "8F" gives 8 * 16 + 15 = 143.
            v = v * 16 + d;
        }
        bytes[i / 2] = static_cast<uint8_t>(v);
    }
    out = FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

// Red takes the lowest byte, so opaque red is 0xFF0000FF. Clamping before scaling keeps each
// channel within 255; a larger value would spill into its neighbour.
uint32_t Color::ToRGBA32() const {
    auto byte = [](float v) { return static_cast<uint32_t>(Mathf::RoundToInt(Mathf::Clamp01(v) * 255.0f)); };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

// Hue counts in turns and wraps, so -0.25 equals 0.75. It is split into six sectors i and a
// position f within the sector. With h = 0.5 and s = v = 1, i is 3 and f is 0, which gives p = 0
// and q = 1, the colour (0, 1, 1).
Color Color::HSVToRGB(float h, float s, float v) {
    h = Mathf::Repeat(h, 1.0f) * 6.0f;
    // Repeat can return exactly 1 through rounding, which makes h 6; the modulo takes it back to
    // sector 0.
    int i = static_cast<int>(std::floor(h)) % 6;
    float f = h - std::floor(h);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

// The inverse of HSVToRGB: the largest channel picks the third of the colour circle, the
// difference of the other two the place in it.
void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float d = mx - mn;
    v = mx;
    s = mx > 0 ? d / mx : 0;
    // Greys have no hue; 0 is reported and the divisions by d below are avoided.
    if (d <= 0) { h = 0; return; }
    // Adding 6 keeps the hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, which is about
    // 0.917 after the division by 6.
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2;
    else h = (c.r - c.g) / d + 4;
    h /= 6;
}

// The box is stored as centre and half size, so it is turned into corners, widened and turned
// back. A box from -1 to 1 on x that takes in 3 becomes -1 to 3, with centre 1 and extent 2. A
// default box already holds the origin, which therefore stays inside.
void Bounds::Encapsulate(Vector3 p) {
    Vector3 a = min(), b = max();
    a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
    b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
    center = (a + b) * 0.5f;
    extents = (b - a) * 0.5f;
}

// A point inside the box comes back unchanged; one outside lands on the surface.
Vector3 Bounds::ClosestPoint(Vector3 p) const {
    Vector3 a = min(), b = max();
    return {Mathf::Clamp(p.x, a.x, b.x), Mathf::Clamp(p.y, a.y, b.y), Mathf::Clamp(p.z, a.z, b.z)};
}

namespace Mathf {

// Does not overshoot: from 0 to 10 in steps of 3 it returns 3, 6, 9 and then 10 exactly.
float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

// Follows the target like a critically damped spring. velocity is the caller's state: it is read
// and updated here, and must be passed back in on the next step.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
    // Keeps the division for omega away from zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits the distance the spring sees, which limits its speed. The working target is moved to
    // match, while original keeps the real one for the test below.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Both comparisons agree when the result has passed the real target, from either side; it is
    // then put on the target instead of swinging back.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = 0;  // landed on the target; (out - original) / deltaTime, without 0/0 in a paused frame
    }
    return out;
}

bool Approximately(float a, float b) {
    // The tolerance grows with the larger value, about 0.001 near 1000, and has a small fixed
    // floor so that values around zero can still match.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8);
}

// Using floor makes negative input wrap upwards: Repeat(-1, 3) gives 2. The clamp catches rounding
// at the ends, so the result can equal length.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

// Rises to length and falls back over a period of twice that: with length 3, an input of 4 gives 3
// - |4 - 3| = 2.
float PingPong(float t, float length) {
    t = Repeat(t, length * 2);
    return length - std::fabs(t - length);
}

float Round(float v) { return std::nearbyintf(v); }  // default FE_TONEAREST is half to even
// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The value must fit an int.
int RoundToInt(float v) { return static_cast<int>(std::nearbyintf(v)); }
// Rounds down for negatives as well: -0.5 gives -1, where a bare cast would give 0.
int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }

namespace {
// Ken Perlin's reference permutation, doubled so lookups never wrap.
constexpr uint8_t Permutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask does the wrapping: 256 reads entry 0 and -1 reads entry 255. The noise therefore
// repeats every 256 cells along each axis.
int P(int i) { return Permutation[i & 255]; }
// Runs from 0 to 1 with zero slope at both ends, so neighbouring cells join without a visible
// crease.
float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low three bits of the hash choose one of eight directions; the result is that direction's
// dot product with the offset.
float Grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}
}  // namespace

// Blends the gradients of the four corners of the cell that holds the point. On whole coordinates
// the corner offset is zero, so the result there is 0.5.
float PerlinNoise(float x, float y) {
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    float xf = x - std::floor(x), yf = y - std::floor(y);
    float u = Fade(xf), v = Fade(yf);
    // The first letter stands for the x side and the second for the y side. Nesting the lookups
    // makes the hash depend on both coordinates and their order.
    int aa = P(P(xi) + yi), ab = P(P(xi) + yi + 1);
    int ba = P(P(xi + 1) + yi), bb = P(P(xi + 1) + yi + 1);
    // Each corner needs the offset from itself, hence xf - 1 on the right-hand side and yf - 1 on
    // the upper one.
    float x1 = LerpUnclamped(Grad(aa, xf, yf), Grad(ba, xf - 1, yf), u);
    float x2 = LerpUnclamped(Grad(ab, xf, yf - 1), Grad(bb, xf - 1, yf - 1), u);
    float n = LerpUnclamped(x1, x2, v);  // about -1..1
    return Clamp01(n * 0.5f + 0.5f);
}

}  // namespace Mathf
}  // namespace vask
