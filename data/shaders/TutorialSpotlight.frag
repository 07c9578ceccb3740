#version 300 es
// The tutorial's dimming overlay: _Color everywhere except a round hole at _HoleCenter (viewport
// units) of radius _Radius (screen heights). Horizontal distances are scaled by _Aspect (width over
// height) so the hole is round on any screen, the same measure the overlay's hit test uses. The soft
// rim, _Softness screen heights wide, lies inside the radius: wherever the screen is dimmed at all
// the hole no longer lets taps through.
precision highp float;
uniform vec4 _Color;
uniform vec4 _HoleCenter;
uniform float _Radius;
uniform float _Softness;
uniform float _Aspect;
in vec2 v_Viewport;
in vec4 v_Color;
out vec4 fragColor;

void main() {
    vec2 d = vec2((v_Viewport.x - _HoleCenter.x) * _Aspect, v_Viewport.y - _HoleCenter.y);
    float distance = length(d);
    float dim = _Softness > 0.0 ? smoothstep(_Radius - _Softness, _Radius, distance) : float(distance > _Radius);
    vec4 c = _Color * v_Color;
    fragColor = vec4(c.rgb, c.a * dim);
}
