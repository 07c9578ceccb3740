// Materials (a shader plus parameter values) and per-renderer property blocks that override them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace vask {

// Named parameter values keyed by Shader::PropertyToID.
class PropertySet {
public:
    struct Value {
        int id = -1;
        PropertyType type = PropertyType::Float;
        Vector4 v;
        std::shared_ptr<Texture> texture;
    };

    void SetFloat(int id, float value) { Put(id, PropertyType::Float, {value, 0, 0, 0}); }
    void SetInt(int id, int value) { Put(id, PropertyType::Int, {static_cast<float>(value), 0, 0, 0}); }
    void SetColor(int id, Color c) { Put(id, PropertyType::Color, {c.r, c.g, c.b, c.a}); }
    void SetVector(int id, Vector4 v) { Put(id, PropertyType::Vector, v); }
    void SetTexture(int id, std::shared_ptr<Texture> texture);
    const Value* Find(int id) const;
    bool empty() const { return _values.empty(); }
    void Clear() { _values.clear(); ++_version; }
    const std::vector<Value>& values() const { return _values; }
    // Changes whenever a value is written.
    uint64_t version() const { return _version; }

private:
    void Put(int id, PropertyType type, Vector4 v);
    std::vector<Value> _values;
    uint64_t _version = 0;
};

class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    // A copy with its own values (an instance of another material).
    Material(const Material& other);
    Material& operator=(const Material&) = delete;
    // A material on the shader of that name; null (the shader logs) when it is missing.
    static std::shared_ptr<Material> Create(const std::string& shaderName, std::string name = {});
    // The material renderers draw with when they have none: the default sprite shader.
    static const std::shared_ptr<Material>& DefaultSprite();

    std::string name;
    const std::shared_ptr<Shader>& shader() const { return _shader; }
    // Unique per material, for batching.
    uint64_t id() const { return _id; }

    // Declared by the shader (or set on this material).
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
    bool HasProperty(int id) const;

    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    void SetFloat(int id, float v) { _values.SetFloat(id, v); }
    void SetInt(std::string_view name, int v) { SetInt(Shader::PropertyToID(name), v); }
    void SetInt(int id, int v);
    void SetColor(std::string_view name, Color c) { SetColor(Shader::PropertyToID(name), c); }
    void SetColor(int id, Color c) { _values.SetColor(id, c); }
    void SetVector(std::string_view name, Vector4 v) { SetVector(Shader::PropertyToID(name), v); }
    void SetVector(int id, Vector4 v) { _values.SetVector(id, v); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { SetTexture(Shader::PropertyToID(name), std::move(t)); }
    void SetTexture(int id, std::shared_ptr<Texture> t) { _values.SetTexture(id, std::move(t)); }

    // The set value, else the shader's default, else zero (white for colours).
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    float GetFloat(int id) const;
    int GetInt(std::string_view name) const { return GetInt(Shader::PropertyToID(name)); }
    int GetInt(int id) const;
    Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    Color GetColor(int id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    Vector4 GetVector(int id) const;
    std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
    std::shared_ptr<Texture> GetTexture(int id) const;

    // "_Color", the tint every sprite shader multiplies by.
    Color color() const { return GetColor(ColorId()); }
    void SetColor(Color c) { SetColor(ColorId(), c); }
    static int ColorId();
    static int MainTexId();

    // The shader's render queue unless set here.
    int renderQueue() const { return _renderQueue >= 0 ? _renderQueue : (_shader ? _shader->renderQueue() : 3000); }
    void SetRenderQueue(int queue) { _renderQueue = queue; }

    // From the shader: its fixed factors, or this material's int blend parameters. SetBlendState
    // overrides both until an int blend parameter is written again (the latest write wins).
    BlendState blendState() const;
    void SetBlendState(BlendState state) { _blendOverride = state; _hasBlendOverride = true; }

    const PropertySet& values() const { return _values; }

private:
    std::shared_ptr<Shader> _shader;
    PropertySet _values;
    uint64_t _id;
    int _renderQueue = -1;
    BlendState _blendOverride;
    bool _hasBlendOverride = false;
};

// Per-renderer overrides of material parameters; a renderer copies the block it is given.
class MaterialPropertyBlock {
public:
    void SetFloat(std::string_view name, float v) { values.SetFloat(Shader::PropertyToID(name), v); }
    void SetFloat(int id, float v) { values.SetFloat(id, v); }
    void SetInt(std::string_view name, int v) { values.SetInt(Shader::PropertyToID(name), v); }
    void SetColor(std::string_view name, Color c) { values.SetColor(Shader::PropertyToID(name), c); }
    void SetColor(int id, Color c) { values.SetColor(id, c); }
    void SetVector(std::string_view name, Vector4 v) { values.SetVector(Shader::PropertyToID(name), v); }
    void SetVector(int id, Vector4 v) { values.SetVector(id, v); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { values.SetTexture(Shader::PropertyToID(name), std::move(t)); }
    void SetTexture(int id, std::shared_ptr<Texture> t) { values.SetTexture(id, std::move(t)); }
    bool HasProperty(int id) const { return values.Find(id) != nullptr; }
    Color GetColor(int id, Color fallback = Color::White()) const;
    float GetFloat(int id, float fallback = 0) const;
    bool isEmpty() const { return values.empty(); }
    void Clear() { values.Clear(); }

    PropertySet values;
};

}  // namespace vask
