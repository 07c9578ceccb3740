#version 300 es
// The tutorial's dimming overlay: like the sprite shader, and also hands on where each vertex lands
// on the screen in viewport units (0..1, origin bottom left), which the hole is measured in.
uniform mat4 u_ViewProj;
in vec3 a_Position;
in vec2 a_TexCoord;
in vec4 a_Color;
out vec2 v_Viewport;
out vec4 v_Color;

void main() {
    v_Color = a_Color;
    gl_Position = u_ViewProj * vec4(a_Position.xy, 0.0, 1.0);
    v_Viewport = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
}
