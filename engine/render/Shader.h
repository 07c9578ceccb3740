// Shaders found by name: GLSL ES 3.0 programs packaged under data/shaders/, each described by a JSON
// record ("Vask/TerritoryOverlay" is data/shaders/Vask/TerritoryOverlay.json) that names its sources,
// its parameters with their defaults, its blend state and its render queue.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

namespace vask {

// Blend factors and operations, numbered as the game's material parameters store them.
enum class BlendFactor : int {
    Zero = 0, One = 1, DstColor = 2, SrcColor = 3, OneMinusDstColor = 4, SrcAlpha = 5,
    OneMinusSrcColor = 6, DstAlpha = 7, OneMinusDstAlpha = 8, SrcAlphaSaturate = 9, OneMinusSrcAlpha = 10,
};
// HardLight and SoftLight need GLES's advanced blend equations (KHR_blend_equation_advanced). Where the
// driver lacks them the renderer falls back to Add with the material's own factors (DstColor,
// OneMinusSrcAlpha for the game's modes), which reads as a multiply: darker, never wrong-coloured.
enum class BlendOp : int { Add = 0, Subtract = 1, ReverseSubtract = 2, Min = 3, Max = 4, HardLight = 28, SoftLight = 29 };

struct BlendState {
    bool enabled = true;  // false: opaque, the source replaces what is there
    BlendFactor source = BlendFactor::SrcAlpha;
    BlendFactor destination = BlendFactor::OneMinusSrcAlpha;
    BlendOp op = BlendOp::Add;
    constexpr bool operator==(const BlendState&) const = default;

    static constexpr BlendState Alpha() { return {}; }
    static constexpr BlendState Premultiplied() { return {true, BlendFactor::One, BlendFactor::OneMinusSrcAlpha, BlendOp::Add}; }
    static constexpr BlendState Additive() { return {true, BlendFactor::SrcAlpha, BlendFactor::One, BlendOp::Add}; }
    static constexpr BlendState Multiply() { return {true, BlendFactor::DstColor, BlendFactor::OneMinusSrcAlpha, BlendOp::Add}; }
    static constexpr BlendState Screen() { return {true, BlendFactor::OneMinusDstColor, BlendFactor::One, BlendOp::Add}; }
    static constexpr BlendState Opaque() { return {false, BlendFactor::One, BlendFactor::Zero, BlendOp::Add}; }
};

enum class PropertyType { Float, Int, Color, Vector, Texture };

struct ShaderProperty {
    int id = -1;
    std::string name;
    PropertyType type = PropertyType::Float;
    Vector4 defaultValue;  // floats and ints in x; colours as r, g, b, a
};

class Shader {
public:
    // A stable integer for a parameter name, the same for the whole run ("_Color" always maps to one id).
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    // The shader of that name, loaded once; null and one warning when it is missing or malformed.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // The sprite shader every renderer uses without a material of its own ("Sprites/Default").
    static const std::shared_ptr<Shader>& Default();
    static constexpr const char* DefaultName = "Sprites/Default";

    const std::string& name() const { return _name; }
    const std::string& vertexSource() const { return _vertexSource; }
    const std::string& fragmentSource() const { return _fragmentSource; }
    const std::vector<ShaderProperty>& properties() const { return _properties; }
    const ShaderProperty* FindProperty(int id) const;
    int renderQueue() const { return _renderQueue; }

    // The blend state: fixed factors, or int parameters that each material sets.
    BlendState fixedBlend() const { return _fixedBlend; }
    int sourceBlendProperty() const { return _sourceBlendId; }        // -1 when fixed
    int destinationBlendProperty() const { return _destinationBlendId; }
    int blendOpProperty() const { return _blendOpId; }

    // The renderer's compiled program; 0 until first drawn. compileFailed stops retries.
    uint32_t deviceHandle = 0;
    bool compileFailed = false;

    // Parses a shader record (the JSON text) with its two sources; nullopt and an error when malformed.
    static std::shared_ptr<Shader> Parse(const std::string& name, const std::string& recordText,
                                         const std::string& vertexSource, const std::string& fragmentSource,
                                         std::string& error);

private:
    std::string _name, _vertexSource, _fragmentSource;
    std::vector<ShaderProperty> _properties;
    int _renderQueue = 3000;
    BlendState _fixedBlend;
    int _sourceBlendId = -1, _destinationBlendId = -1, _blendOpId = -1;
};

}  // namespace vask
