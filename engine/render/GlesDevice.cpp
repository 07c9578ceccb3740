// The GLES 3.0 device and the window: every GL call of the game lives in this file.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/time/Time.h"

namespace vask {

namespace {

// Maps one blend factor to its GL constant. The destination flag matters only for
// SrcAlphaSaturate; the other factors give the same constant on both sides. ApplyBlend passes
// false for the source and true for the destination.
GLenum GlFactor(BlendFactor f, bool destination) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::DstColor: return GL_DST_COLOR;
        case BlendFactor::SrcColor: return GL_SRC_COLOR;
        case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        // GLES accepts SrcAlphaSaturate only as a source factor; as a destination it reads as One.
        case BlendFactor::SrcAlphaSaturate: return destination ? GL_ONE : GL_SRC_ALPHA_SATURATE;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    }
    // Reached only by a value outside the listed enumerators, which then acts as One.
    return GL_ONE;
}

// HardLight and SoftLight have no core GL equation, so they land in the default and become a plain
// add with the state's own factors. ApplyBlend relies on this when the advanced blend extension is
// absent.
GLenum GlOp(BlendOp op) {
    switch (op) {
        case BlendOp::Add: return GL_FUNC_ADD;
        case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOp::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min: return GL_MIN;
        case BlendOp::Max: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// One shader property that the linked program really uses. ProgramFor builds these once per
// shader, and Draw walks them for each command, so no name lookup happens while drawing.
struct Uniform {
    int propertyId;
    GLint location;
    PropertyType type;
    // Texture properties get units from 1 up, as unit 0 belongs to the command's main texture;
    // other types hold an unused 0.
    int unit;  // textures
};

// A linked program with the locations of its built-in uniforms. A location of -1 means the shader
// does not use that uniform, and Draw tests for it before computing the value.
struct Program {
    GLuint name = 0;
    GLint viewProj = -1, time = -1, screenParams = -1, mainTex = -1, mainTexel = -1;
    std::vector<Uniform> uniforms;
};

// Returns 0 on failure, which GL never gives out as a shader name, so callers can test the result
// directly. On success the caller owns the shader and must delete it.
GLuint CompileStage(GLenum stage, const std::string& source, const std::string& shaderName) {
    GLuint s = glCreateShader(stage);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The buffer is zeroed and GL is told it is one byte shorter, so the text stays terminated
        // even when the log is cut.
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
        Log::Error("Shader {}: {} stage does not compile: {}", shaderName,
                   stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Column-major 4 x 4 product a * b.
void Multiply(const float a[16], const float b[16], float out[16]) {
    // Element (row, col) sits at col * 4 + row, so row 1 of column 2 is index 9. The output is
    // written while both inputs are still being read, so it must not be the same array as either
    // of them.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
            out[col * 4 + row] = sum;
        }
}

// Describes Vertex to the bound vertex array. Each pointer call captures the buffer bound to
// GL_ARRAY_BUFFER at that moment, so both the vertex array and its vertex buffer must be bound
// first. Slots 0, 1 and 2 must match the attribute locations that ProgramFor fixes before linking.
void SetVertexLayout() {
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    // Normalised bytes: a stored 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
}

// The buffers of one kept geometry, with the revision they hold.
struct KeptBuffers {
    GLuint vao = 0, vbo = 0, ibo = 0;
    // 0 stands for nothing uploaded yet. BindKept uploads when this differs from the geometry's
    // revision, so a geometry needs a nonzero revision for its first upload.
    uint64_t revision = 0;
    bool opaqueColors = false;  // every vertex's alpha is 255
};

// An offscreen colour texture with its framebuffer, without depth. Ensure creates or resizes it on
// demand, and Release must run while the context is still current.
class FrameTarget {
public:
    GLuint fbo = 0, color = 0;
    int width = 0, height = 0;
    void Ensure(int w, int h) {
        // Same size as last time: the storage is kept and nothing is bound, so callers bind the
        // framebuffer themselves instead of relying on Ensure to do it.
        if (fbo && w == width && h == height) return;
        if (!fbo) glGenFramebuffers(1, &fbo);
        if (!color) glGenTextures(1, &color);
        width = w;
        height = h;
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    }
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        // Zeroed names and sizes make a second Release harmless and let a later Ensure start
        // afresh.
        fbo = color = 0;
        width = height = 0;
    }
};

// Draws frames into an offscreen target and shows them. The first Execute or Present of a frame
// runs StartFrame, which frees queued names and clears the targets; Execute then uploads the
// shared vertices and indices and runs the passes in order; Present copies the result to the
// window and ends the frame. Programs, kept buffers and texture uploads are cached across frames.
// The device owns the window and context, and its calls need that context to be current.
class GlesDevice final : public RenderDevice {
public:
    GlesDevice(SDL_Window* window, SDL_GLContext context) : _window(window), _context(context) {
        _advancedBlend = epoxy_has_gl_extension("GL_KHR_blend_equation_advanced");
        // A new generation tells Bind that handles stored in textures come from an earlier
        // context. Names queued for deletion before now are dropped for the same reason: in this
        // context the same numbers could belong to other textures.
        _generation = ++Texture::LiveGeneration();
        Texture::ReleasedHandles().clear();
        glGenVertexArrays(1, &_vao);
        glGenBuffers(1, &_vbo);
        glGenBuffers(1, &_ibo);
        // The vertex array goes first because it records the index buffer binding and the
        // attribute layout made after it.
        glBindVertexArray(_vao);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        SetVertexLayout();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        Log::Info("Renderer: {} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }

    ~GlesDevice() override {
        // Queued texture names are deleted while the context still exists and before the
        // generation moves on. The context goes after every GL object, and the window after the
        // context.
        ReleaseTextures();
        for (auto& [id, k] : _kept) DeleteKept(k);
        for (auto& [shader, program] : _programs) glDeleteProgram(program.name);
        _main.Release();
        _scene.Release();
        glDeleteBuffers(1, &_vbo);
        glDeleteBuffers(1, &_ibo);
        glDeleteVertexArrays(1, &_vao);
        // Names of this context die with it; none may be deleted in a later one.
        ++Texture::LiveGeneration();
        Texture::ReleasedHandles().clear();
        SDL_GL_DeleteContext(_context);
        SDL_DestroyWindow(_window);
    }

    SDL_Window* window() const { return _window; }
    bool isNull() const override { return false; }

    void DrawableSize(int& w, int& h) const override { SDL_GL_GetDrawableSize(_window, &w, &h); }

    void Execute(const FrameDrawData& frame) override {
        StartFrame();
        if (frame.passes.empty()) return;
        // The stream vertex array must be bound before the index buffer. A kept mesh's array may
        // still be bound from the last draw, and binding _ibo then would replace that mesh's own
        // index buffer.
        glBindVertexArray(_vao);
        _keptBound = false;
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.vertices.size() * sizeof(Vertex)),
                     frame.vertices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(frame.indices.size() * sizeof(uint32_t)),
                     frame.indices.data(), GL_STREAM_DRAW);
        for (const DrawPass& pass : frame.passes) RunPass(frame, pass);
    }

    void Present() override {
        // With no Execute since the last Present, this clears the target, so a black frame is
        // shown rather than the previous one.
        StartFrame();
        ResolveScene();
        int w = 0, h = 0;
        DrawableSize(w, h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _main.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The scissor test also limits blits, so one left on would copy only part of the frame.
        glDisable(GL_SCISSOR_TEST);
        // The target has the Screen size and the window its drawable size. When the two differ,
        // the picture is stretched to fill the window.
        glBlitFramebuffer(0, 0, _main.width, _main.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        int vsync = QualitySettings::vSyncCount() > 0 ? 1 : 0;
        // _vsync starts at -1, so the first Present always sets the interval; later ones call SDL
        // only when the setting changes.
        if (vsync != _vsync) {
            SDL_GL_SetSwapInterval(vsync);
            _vsync = vsync;
        }
        SDL_GL_SwapWindow(_window);
        _frameStarted = false;
    }

    std::optional<Picture> ReadPixels() override {
        // Starts a frame only when no target exists yet. After a Present the target still holds
        // the frame just shown, and starting a new one here would clear it before the read.
        if (!_main.fbo) StartFrame();
        ResolveScene();
        Picture p;
        p.width = _main.width;
        p.height = _main.height;
        p.pixels.resize(static_cast<size_t>(p.width) * p.height * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, _main.fbo);
        // Rows are packed without padding, to match the width * height * 4 bytes reserved above.
        // GL returns the bottom row first.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.pixels.data());
        // The frame is what the player sees: always opaque.
        for (size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = 255;
        return p;
    }

private:
    // Binds and clears the frame target at the first draw of a frame.
    void StartFrame() {
        if (_frameStarted) return;
        _frameStarted = true;
        _sceneDrawn = false;
        // Names of textures and geometry dropped since the last frame are deleted here, before
        // this frame's commands are drawn.
        ReleaseTextures();
        ReleaseKept();
        int w = Screen::width(), h = Screen::height();
        _main.Ensure(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, _main.fbo);
        // The scissor test limits glClear too, so it must be off for the whole target to be
        // cleared.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Read once per frame, so that RunPass and ResolveScene agree on the target even if the
        // setting changes midway.
        _scale = QualitySettings::renderScale();
        if (_scale < 0.999f) {
            // The size is cut to whole pixels and kept at 1 or more: 1280 x 720 at 0.75 gives 960
            // x 540, while a width of 1 at 0.5 would otherwise give 0.
            _scene.Ensure(std::max(1, static_cast<int>(w * _scale)), std::max(1, static_cast<int>(h * _scale)));
            glBindFramebuffer(GL_FRAMEBUFFER, _scene.fbo);
            glViewport(0, 0, _scene.width, _scene.height);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }

    // With a render scale below 1 the scene is drawn small and stretched into the frame once.
    void ResolveScene() {
        if (_scale >= 0.999f || !_sceneDrawn) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _scene.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _main.fbo);
        glDisable(GL_SCISSOR_TEST);
        glBlitFramebuffer(0, 0, _scene.width, _scene.height, 0, 0, _main.width, _main.height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        // The copy covers the whole frame, so it runs again only after another scene pass has
        // drawn.
        _sceneDrawn = false;
    }

    void RunPass(const FrameDrawData& frame, const DrawPass& pass) {
        float scale = 1;
        if (pass.overlay) {
            // The small scene must be in the frame before an overlay draws on top at full
            // resolution. A scaled scene pass placed after an overlay would, once resolved, cover
            // that overlay, so scene passes come first.
            ResolveScene();
            glBindFramebuffer(GL_FRAMEBUFFER, _main.fbo);
        } else if (_scale < 0.999f) {
            glBindFramebuffer(GL_FRAMEBUFFER, _scene.fbo);
            scale = _scale;
            _sceneDrawn = true;
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, _main.fbo);
        }
        // Pass and clip rectangles are given in full-size pixels. At a scale of 0.5 a 1280 x 720
        // viewport becomes 640 x 360; overlays use scale 1 and keep their numbers.
        auto px = [scale](int v) { return static_cast<GLint>(std::lround(v * scale)); };
        glViewport(px(pass.viewport.x), px(pass.viewport.y), px(pass.viewport.width), px(pass.viewport.height));
        if (pass.clearColor) {
            // glClear ignores the viewport, so the scissor confines it to this pass's rectangle
            // and leaves other views in the target untouched.
            glEnable(GL_SCISSOR_TEST);
            glScissor(px(pass.viewport.x), px(pass.viewport.y), px(pass.viewport.width), px(pass.viewport.height));
            glClearColor(pass.background.r, pass.background.g, pass.background.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        ++_passSerial;
        for (uint32_t i = 0; i < pass.commandCount; ++i) {
            const DrawCommand& c = frame.commands[pass.firstCommand + i];
            if (c.indexCount == 0) continue;
            // A clip with no positive width means no clipping. The test is switched off explicitly
            // because the previous command may have left it on.
            if (c.clip.width > 0) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(px(c.clip.x), px(c.clip.y), px(c.clip.width), px(c.clip.height));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            Draw(c, pass);
        }
        glDisable(GL_SCISSOR_TEST);
    }

    // Sets up the complete state for one command: program, geometry, built-in uniforms, textures,
    // material values and blending, then draws. A material whose shader does not build is drawn
    // with the default shader; if that fails as well, the command is skipped.
    void Draw(const DrawCommand& c, const DrawPass& pass) {
        const Material* m = c.material ? c.material : Material::DefaultSprite().get();
        Program* program = ProgramFor(m->shader().get());
        if (!program) program = ProgramFor(Shader::Default().get());
        if (!program) return;
        glUseProgram(program->name);
        const KeptBuffers* kept = nullptr;
        if (c.geometry) {
            // Kept geometry: its own buffers, placed by its model matrix.
            kept = &BindKept(*c.geometry);
            float mvp[16];
            Multiply(pass.viewProjection, c.model, mvp);
            if (program->viewProj >= 0) glUniformMatrix4fv(program->viewProj, 1, GL_FALSE, mvp);
        } else {
            // Stream commands index the shared buffers, so the stream vertex array must return
            // after a kept mesh. The flag saves rebinding it between consecutive stream commands.
            if (_keptBound) {
                glBindVertexArray(_vao);
                _keptBound = false;
            }
            if (program->viewProj >= 0) glUniformMatrix4fv(program->viewProj, 1, GL_FALSE, pass.viewProjection);
        }
        if (program->time >= 0) {
            float t = static_cast<float>(Time::time());
            // At t = 10 seconds this gives 0.5, 10, 20 and 30.
            glUniform4f(program->time, t / 20, t, t * 2, t * 3);
        }
        if (program->screenParams >= 0) {
            float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
            glUniform4f(program->screenParams, w, h, 1 + 1 / w, 1 + 1 / h);
        }
        // Must come before the blend choice below: Bind uploads a changed texture and refreshes
        // uploadedOpaque, which that choice reads. A null texture binds white.
        Bind(0, c.texture);
        if (program->mainTex >= 0) glUniform1i(program->mainTex, 0);
        if (program->mainTexel >= 0 && c.texture) {
            float w = static_cast<float>(c.texture->width()), h = static_cast<float>(c.texture->height());
            // For a 256 x 128 texture this is 1/256, 1/128, 256, 128.
            glUniform4f(program->mainTexel, 1 / w, 1 / h, w, h);
        }
        float colorAlpha = 1;
        for (const Uniform& u : program->uniforms) {
            // A value is looked up in the command's overrides, then in the material, then in the
            // shader's declared default.
            const PropertySet::Value* v = c.overrides ? c.overrides->Find(u.propertyId) : nullptr;
            if (!v) v = m->values().Find(u.propertyId);
            Vector4 value;
            if (v) value = v->v;
            else if (const ShaderProperty* p = m->shader()->FindProperty(u.propertyId)) value = p->defaultValue;
            if (u.propertyId == Material::ColorId()) colorAlpha = value.w;
            switch (u.type) {
                case PropertyType::Float: glUniform1f(u.location, value.x); break;
                case PropertyType::Int: glUniform1i(u.location, static_cast<int>(std::lround(value.x))); break;
                case PropertyType::Color:
                case PropertyType::Vector: glUniform4f(u.location, value.x, value.y, value.z, value.w); break;
                case PropertyType::Texture:
                    Bind(u.unit, v && v->texture ? v->texture.get() : Texture::White().get());
                    glUniform1i(u.location, u.unit);
                    break;
            }
        }
        // An opaque kept mesh (the map's big fills) blends to exactly its own colour: drawn without
        // blending, the GPU need not read what lies under every pixel of it.
        BlendState blend = c.blend;
        // Every source of alpha has to be opaque: vertices, main texture and tint. The shader and
        // blend state must also be the defaults, since another shader could compute its own alpha
        // and another blend mode could change opaque pixels too.
        if (blend.enabled && kept && kept->opaqueColors && m->shader() == Shader::Default() &&
            blend == BlendState{} && (c.texture ? c.texture : Texture::White().get())->uploadedOpaque &&
            colorAlpha >= 1.0f)
            blend.enabled = false;
        ApplyBlend(blend);
        // A kept mesh is drawn from the start of its own index buffer. Stream commands use a byte
        // offset, so firstIndex 6 becomes 24.
        uintptr_t first = c.geometry ? 0 : static_cast<uintptr_t>(c.firstIndex);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(first * sizeof(uint32_t)));
    }

    // Binds the geometry's buffers, making or refreshing them when it is new or changed.
    const KeptBuffers& BindKept(const StaticGeometry& g) {
        // The first use of an id inserts an empty entry, whose zero vao leads to creating the
        // buffers. References into an unordered_map survive later insertions, so the result stays
        // valid until its entry is erased.
        KeptBuffers& k = _kept[g.id];
        if (!k.vao) {
            glGenVertexArrays(1, &k.vao);
            glGenBuffers(1, &k.vbo);
            glGenBuffers(1, &k.ibo);
            glBindVertexArray(k.vao);
            glBindBuffer(GL_ARRAY_BUFFER, k.vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, k.ibo);
            SetVertexLayout();
        } else {
            glBindVertexArray(k.vao);
        }
        _keptBound = true;
        // An unchanged mesh costs only a bind. Whoever edits its vertices or indices must change
        // the revision, or the old data keeps being drawn.
        if (k.revision != g.revision) {
            glBindBuffer(GL_ARRAY_BUFFER, k.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, k.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
                         g.indices.data(), GL_STATIC_DRAW);
            k.revision = g.revision;
            // Alpha is the top byte of the packed colour: 0xFF000000 counts as opaque, 0x80FFFFFF
            // does not. Checking here costs one scan per upload instead of one per draw.
            k.opaqueColors = std::all_of(g.vertices.begin(), g.vertices.end(), [](const Vertex& v) { return v.color >> 24 == 255; });
            const_cast<StaticGeometry&>(g).onDevice = true;
        }
        return k;
    }

    static void DeleteKept(KeptBuffers& k) {
        if (k.vao) glDeleteVertexArrays(1, &k.vao);
        if (k.vbo) glDeleteBuffers(1, &k.vbo);
        if (k.ibo) glDeleteBuffers(1, &k.ibo);
        k = {};
    }

    void ReleaseKept() {
        auto& released = StaticGeometry::ReleasedIds();
        for (uint64_t id : released)
            if (auto it = _kept.find(id); it != _kept.end()) {
                DeleteKept(it->second);
                _kept.erase(it);
            }
        released.clear();
    }



    void ApplyBlend(const BlendState& b) {
        if (!b.enabled) {
            glDisable(GL_BLEND);
            return;
        }
        glEnable(GL_BLEND);
        // These two modes use the extension's equations when the driver has it; otherwise they
        // fall through to GlOp's plain add.
        bool advanced = b.op == BlendOp::HardLight || b.op == BlendOp::SoftLight;
        if (advanced && _advancedBlend) {
            // Advanced equations ignore the factors and need a barrier between overlapping draws.
            glBlendEquation(b.op == BlendOp::HardLight ? GL_HARDLIGHT_KHR : GL_SOFTLIGHT_KHR);
            glBlendBarrierKHR();
            return;
        }
        glBlendEquationSeparate(GlOp(b.op), GL_FUNC_ADD);
        // The frame's alpha always accumulates coverage, so read-backs stay meaningful.
        glBlendFuncSeparate(GlFactor(b.source, false), GlFactor(b.destination, true), GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Makes the texture current on a unit, creating or refreshing its GL copy first. The handle
    // and upload state live in the Texture itself, hence the const_cast.
    void Bind(int unit, const Texture* t) {
        if (!t) t = Texture::White().get();
        auto* tex = const_cast<Texture*>(t);
        glActiveTexture(GL_TEXTURE0 + unit);
        // A handle from another context is forgotten, not deleted, since its number may now name
        // something else here.
        if (tex->deviceGeneration != _generation) {
            tex->deviceHandle = 0;
            tex->deviceGeneration = _generation;
        }
        if (!tex->deviceHandle) {
            GLuint name = 0;
            glGenTextures(1, &name);
            tex->deviceHandle = name;
            // Version 0 marks a name without storage, which forces the full glTexImage2D path
            // below.
            tex->uploadedVersion = 0;
        }
        glBindTexture(GL_TEXTURE_2D, tex->deviceHandle);
        if (tex->uploadedVersion != tex->version()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // With the size unchanged, the existing storage is overwritten in place; a new size or
            // a new name needs fresh storage.
            if (tex->uploadedWidth == tex->width() && tex->uploadedHeight == tex->height() && tex->uploadedVersion) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex->width(), tex->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                                tex->pixels().data());
            } else {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             tex->pixels().data());
            }
            // Filtering is set only along with an upload, so a changed filter mode reaches GL with
            // the next new version. The minifying filter must be set because GL's default expects
            // mipmaps, and only level 0 is uploaded.
            GLint filter = tex->filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            tex->uploadedVersion = tex->version();
            std::span<const uint8_t> px = tex->pixels();
            tex->uploadedOpaque = true;
            // Looks at each pixel's alpha byte (3, 7, 11 and so on) and stops at the first that is
            // not 255.
            for (size_t i = 3; i < px.size() && tex->uploadedOpaque; i += 4) tex->uploadedOpaque = px[i] == 255;
            tex->uploadedWidth = tex->width();
            tex->uploadedHeight = tex->height();
        }
        // Unit 0 is left active, so texture binds elsewhere do not disturb a material's other
        // units.
        glActiveTexture(GL_TEXTURE0);
    }

    // Builds a shader's program on first use and caches it. A failure is recorded on the shader,
    // so it is logged once and later draws go straight to the fallback instead of compiling again.
    Program* ProgramFor(Shader* shader) {
        if (!shader || shader->compileFailed) return nullptr;
        auto it = _programs.find(shader);
        if (it != _programs.end()) return &it->second;
        GLuint vs = CompileStage(GL_VERTEX_SHADER, shader->vertexSource(), shader->name());
        GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, shader->fragmentSource(), shader->name()) : 0;
        if (!vs || !fs) {
            // The fragment stage is compiled only after the vertex stage succeeds, so the vertex
            // shader is the only one that can be left over.
            if (vs) glDeleteShader(vs);
            shader->compileFailed = true;
            return nullptr;
        }
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        // Attribute locations take effect at link time, so they must be set before glLinkProgram.
        // They match the slots in SetVertexLayout.
        glBindAttribLocation(p, 0, "a_Position");
        glBindAttribLocation(p, 1, "a_TexCoord");
        glBindAttribLocation(p, 2, "a_Color");
        glLinkProgram(p);
        // The stages are still attached, so GL only marks them and frees them together with the
        // program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
            Log::Error("Shader {}: does not link: {}", shader->name(), log);
            glDeleteProgram(p);
            shader->compileFailed = true;
            return nullptr;
        }
        Program prog;
        prog.name = p;
        prog.viewProj = glGetUniformLocation(p, "u_ViewProj");
        prog.time = glGetUniformLocation(p, "_Time");
        prog.screenParams = glGetUniformLocation(p, "_ScreenParams");
        prog.mainTex = glGetUniformLocation(p, "_MainTex");
        prog.mainTexel = glGetUniformLocation(p, "_MainTex_TexelSize");
        int unit = 1;
        for (const ShaderProperty& sp : shader->properties()) {
            if (sp.name == "_MainTex") continue;
            GLint loc = glGetUniformLocation(p, sp.name.c_str());
            // A property the linker dropped is skipped and uses up no texture unit. With two live
            // textures besides _MainTex, they get units 1 and 2.
            if (loc < 0) continue;
            prog.uniforms.push_back({sp.id, loc, sp.type, sp.type == PropertyType::Texture ? unit++ : 0});
        }
        shader->deviceHandle = p;
        return &_programs.emplace(shader, std::move(prog)).first->second;
    }

    void ReleaseTextures() {
        auto& released = Texture::ReleasedHandles();
        if (released.empty()) return;
        glDeleteTextures(static_cast<GLsizei>(released.size()), released.data());
        released.clear();
    }

    SDL_Window* _window;
    SDL_GLContext _context;
    GLuint _vao = 0, _vbo = 0, _ibo = 0;
    FrameTarget _main, _scene;
    std::unordered_map<Shader*, Program> _programs;
    bool _advancedBlend = false;
    // The generation this device stamps on the textures it uploads; Bind compares against it.
    uint32_t _generation = 0;
    bool _frameStarted = false, _sceneDrawn = false;
    float _scale = 1;
    int _vsync = -1;
    uint64_t _passSerial = 0;
    std::unordered_map<uint64_t, KeptBuffers> _kept;
    // True while a kept mesh's vertex array is bound in place of _vao.
    bool _keptBound = false;
};

GlesDevice* g_device = nullptr;  // owned by the render system while it is the device
bool g_videoStarted = false;
}  // namespace

// Replaces any open window with a new one and installs its device. Each failure path switches to
// the null renderer and returns false, so the render system is not left holding an old device.
bool Graphics::OpenWindow(const WindowSettings& settings) {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::Error("Graphics: cannot start video: {}", SDL_GetError());
        UseNullRenderer();
        return false;
    }
    g_videoStarted = true;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(1, settings.width), std::max(1, settings.height), flags);
    if (!window) {
        Log::Error("Graphics: cannot open a window: {}", SDL_GetError());
        UseNullRenderer();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        Log::Error("Graphics: cannot create a GLES 3.0 context: {}", SDL_GetError());
        // No device owns the window yet, so it is destroyed here; after construction the
        // GlesDevice destructor does it.
        SDL_DestroyWindow(window);
        UseNullRenderer();
        return false;
    }
    // The device constructor makes GL calls and queries extensions, so the context has to be
    // current first.
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(QualitySettings::vSyncCount() > 0 ? 1 : 0);
    auto device = std::make_unique<GlesDevice>(window, context);
    g_device = device.get();
    int w = 0, h = 0;
    // On a high-DPI display the drawable can have more pixels than the requested window size, so
    // Screen takes its size from the drawable.
    device->DrawableSize(w, h);
    Screen::SetSize(w, h);
    RenderSystem::Instance().SetDevice(std::move(device));
    return true;
}

// Drops the window's device, after which hasWindow is false, Present does nothing and ReadFrame
// returns nothing.
void Graphics::UseNullRenderer(bool recordDrawData) {
    g_device = nullptr;
    RenderSystem::Instance().SetDevice(nullptr);
    RenderSystem::Instance().SetRecordWithoutDevice(recordDrawData);
}

void Graphics::Close() {
    if (g_device) {
        // Cleared before the device is handed back, so no function here can reach it while it is
        // being replaced. Without a window, Close leaves the render system as it is.
        g_device = nullptr;
        RenderSystem::Instance().SetDevice(nullptr);
    }
}

bool Graphics::hasWindow() { return g_device != nullptr; }
SDL_Window* Graphics::window() { return g_device ? g_device->window() : nullptr; }

void Graphics::Present() {
    if (g_device) g_device->Present();
}

std::optional<Picture> Graphics::ReadFrame() {
    if (!g_device) return std::nullopt;
    return g_device->ReadPixels();
}

// Returns false when there is no window; otherwise the result is that of writing the PNG.
bool Graphics::SaveScreenshot(const std::string& path) {
    auto frame = ReadFrame();
    if (!frame) {
        Log::Error("Graphics: no frame to save to {} (no window)", path);
        return false;
    }
    return Assets::SavePicturePng(*frame, path);
}

}  // namespace vask
