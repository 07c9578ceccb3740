#version 300 es
// Shape fills: the texture repeated across the shape (texture coordinates run past 1), tinted by the
// vertex colour and the material's _Color.
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_TexCoord;
in vec4 v_Color;
out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, fract(v_TexCoord)) * v_Color * _Color;
}
