#version 300 es
// The territory overlay: the sprite tinted by the renderer's colour (its alpha carries the zoom fade),
// with region edges wobbled by value noise so the pixel borders read as hand-drawn.
precision highp float;
// The hash below wraps at 2^32; a fragment shader's ints are only mediump (16 bits on many phones) unless asked.
precision highp int;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Color;
uniform float _DistortionStrength;
uniform float _NoiseScale;
in vec2 v_TexCoord;
in vec4 v_Color;
out vec4 fragColor;

// Two random values in 0..1 for a lattice cell, from one integer hash: a software rasterizer (and a
// phone's GPU) runs integer steps far faster than the sines of the usual shader hash.
vec2 CellValues(vec2 cell) {
    uvec2 q = uvec2(ivec2(cell)) * uvec2(1597334673u, 3812015801u);
    uint n = (q.x ^ q.y) * 1597334673u;
    n ^= n >> 16;
    return vec2(float(n & 0xffffu), float(n >> 16)) * (1.0 / 65535.0);
}

// Two value noises at once, smoothly interpolated between the cell corners.
vec2 Noise2(vec2 p) {
    vec2 i = floor(p);
    vec2 f = p - i;
    vec2 u = f * f * (3.0 - 2.0 * f);
    vec2 a = CellValues(i), b = CellValues(i + vec2(1.0, 0.0));
    vec2 c = CellValues(i + vec2(0.0, 1.0)), d = CellValues(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

void main() {
    vec2 offset = Noise2(v_TexCoord * _NoiseScale) - 0.5;
    // Strength is in texels, so the wobble keeps its size whatever the texture's resolution.
    vec2 uv = v_TexCoord + offset * _DistortionStrength * _MainTex_TexelSize.xy * 2.0;
    fragColor = texture(_MainTex, uv) * v_Color * _Color;
}
