// Gives a sprite renderer its own material of the sprite shader "Custom/2D_Sprite_Shader" and sets
// that material's blend state to one of ten named blend modes.
#pragma once

#include <memory>

#include "engine/scene/Component.h"

namespace vask {

class Material;
class SpriteRenderer;

namespace CustomBlendModes {

enum class BlendModes : int {
    Opaque = 0,
    Add = 1,
    Multiply = 2,
    Screen = 3,
    Overlay = 4,
    Darken = 5,
    Lighten = 6,
    Subtract = 7,
    HardLightApproximation = 8,
    SoftLightApproximation = 9,
};

// The three integers a mode writes: "_SourceBlend", "_DestinationBlend" and "_BlendOp".
struct BlendModeValues {
    int sourceBlend = 5;
    int destinationBlend = 10;
    int blendOp = 0;
    bool operator==(const BlendModeValues&) const = default;
};
BlendModeValues ValuesFor(BlendModes mode);

class SpriteBlendingMode : public Component {
public:
    static constexpr const char* ShaderName = "Custom/2D_Sprite_Shader";

    BlendModes blendMode = BlendModes::Opaque;

    // Not part of the scene: a fresh component always starts from Opaque, so every other mode is
    // written on its first frame and Opaque keeps the shader's own defaults.
    BlendModes lastBlendMode = BlendModes::Opaque;
    Ref<SpriteRenderer> spriteRenderer;
    std::shared_ptr<Material> materialInstance;

    // Makes (once) this component's material and gives it to the renderer.
    void SetupMaterial();
    // Writes the current mode's three integers into the material.
    void UpdateBlendMode();
    // After a scene or tool changed the mode: set up, write and remember it.
    void OnValidate();

    void Awake() override { SetupMaterial(); }
    void OnEnable() override { SetupMaterial(); }
    void Update() override;
};

}  // namespace CustomBlendModes
}  // namespace vask
