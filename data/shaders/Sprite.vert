#version 300 es
// Sprites, lines, meshes and text: world (or screen) positions, texture coordinates and a tint.
uniform mat4 u_ViewProj;
in vec3 a_Position;
in vec2 a_TexCoord;
in vec4 a_Color;
out vec2 v_TexCoord;
out vec4 v_Color;

void main() {
    v_TexCoord = a_TexCoord;
    v_Color = a_Color;
    gl_Position = u_ViewProj * vec4(a_Position.xy, 0.0, 1.0);
}
