#version 300 es
// The territory overlay: the sprite tinted by the renderer's colour (its alpha carries the zoom fade),
// with region edges wobbled by value noise so the pixel borders read as hand-drawn.
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Color;
uniform float _DistortionStrength;
uniform float _NoiseScale;
in vec2 v_TexCoord;
in vec4 v_Color;
out vec4 fragColor;

float Hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1.0, 0.0)), u.x), mix(Hash(i + vec2(0.0, 1.0)), Hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

void main() {
    vec2 p = v_TexCoord * _NoiseScale;
    vec2 offset = vec2(Noise(p), Noise(p + vec2(17.3, 5.1))) - 0.5;
    // Strength is in texels, so the wobble keeps its size whatever the texture's resolution.
    vec2 uv = v_TexCoord + offset * _DistortionStrength * _MainTex_TexelSize.xy * 2.0;
    fragColor = texture(_MainTex, uv) * v_Color * _Color;
}
