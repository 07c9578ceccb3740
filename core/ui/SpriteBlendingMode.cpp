// Blend modes as material parameters of the sprite shader.
#include "core/ui/SpriteBlendingMode.h"

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"

namespace vask::CustomBlendModes {

namespace {

// Maps a blend mode to three integers and writes them into a material that one component keeps for
// itself. SetupMaterial has to come first, because UpdateBlendMode does nothing without a
// material; Awake and OnEnable both call it. Update then writes only when blendMode differs from
// lastBlendMode, while OnValidate writes at once.
constexpr int F(BlendFactor f) { return static_cast<int>(f); }
constexpr int O(BlendOp o) { return static_cast<int>(o); }

}  // namespace

BlendModeValues ValuesFor(BlendModes mode) {
    using BF = BlendFactor;
    switch (mode) {
        case BlendModes::Opaque: return {F(BF::SrcAlpha), F(BF::OneMinusSrcAlpha), O(BlendOp::Add)};
        case BlendModes::Add: return {F(BF::One), F(BF::One), O(BlendOp::Add)};
        case BlendModes::Multiply: return {F(BF::DstColor), F(BF::OneMinusSrcAlpha), O(BlendOp::Add)};
        // Screen adds the source scaled by what the destination lacks: 0.5 over 0.5 gives 0.5 x
        // 0.5 + 0.5 = 0.75.
        case BlendModes::Screen: return {F(BF::OneMinusDstColor), F(BF::One), O(BlendOp::Add)};
        case BlendModes::Overlay: return {F(BF::One), F(BF::OneMinusSrcColor), O(BlendOp::Add)};
        case BlendModes::Darken: return {F(BF::SrcAlpha), F(BF::OneMinusSrcAlpha), O(BlendOp::Min)};
        case BlendModes::Lighten: return {F(BF::One), F(BF::One), O(BlendOp::Max)};
        // Reverse subtraction takes the source from the destination: 0.3 over 0.8 leaves 0.5.
        case BlendModes::Subtract: return {F(BF::One), F(BF::One), O(BlendOp::ReverseSubtract)};
        case BlendModes::HardLightApproximation: return {F(BF::DstColor), F(BF::OneMinusSrcAlpha), O(BlendOp::HardLight)};
        case BlendModes::SoftLightApproximation: return {F(BF::DstColor), F(BF::OneMinusSrcAlpha), O(BlendOp::SoftLight)};
    }
    // A number outside the enum falls back to the defaults of BlendModeValues.
    return {};
}

void SpriteBlendingMode::SetupMaterial() {
    if (!spriteRenderer) spriteRenderer = GetComponent<SpriteRenderer>();
    SpriteRenderer* renderer = spriteRenderer.get();
    if (!renderer) return;
    // Makes the call from OnEnable after Awake a no-op, unless the renderer has been given another
    // material since.
    if (materialInstance && renderer->sharedMaterial == materialInstance) return;
    // One material per component, reused for its life.
    if (!materialInstance) materialInstance = Material::Create(ShaderName);
    if (materialInstance) renderer->sharedMaterial = materialInstance;
}

void SpriteBlendingMode::UpdateBlendMode() {
    if (!materialInstance) return;
    // The property ids are looked up on the first call and shared by all components.
    static const int sourceId = Shader::PropertyToID("_SourceBlend");
    static const int destinationId = Shader::PropertyToID("_DestinationBlend");
    static const int opId = Shader::PropertyToID("_BlendOp");
    BlendModeValues v = ValuesFor(blendMode);
    materialInstance->SetInt(sourceId, v.sourceBlend);
    materialInstance->SetInt(destinationId, v.destinationBlend);
    materialInstance->SetInt(opId, v.blendOp);
}

void SpriteBlendingMode::Update() {
    if (blendMode == lastBlendMode) return;
    UpdateBlendMode();
    lastBlendMode = blendMode;
}

void SpriteBlendingMode::OnValidate() {
    SetupMaterial();
    UpdateBlendMode();
    // Remembering the mode spares the next Update a second write.
    lastBlendMode = blendMode;
}

}  // namespace vask::CustomBlendModes
