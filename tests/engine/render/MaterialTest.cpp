// Shaders found by name, material parameters and blend state, per-renderer material instances.
#include "RenderTestSupport.h"
#include "engine/platform/Log.h"

namespace vask::test {

// Follows a shader from its name to the material a sprite renderer draws with. Shader::Find looks
// up a shader by name, and Material::Create builds a material on it that holds its own parameter
// values. The blend state is worked out from int parameters where the shader allows it, or from an
// explicit override. Renderers can share one material; asking a renderer for material() gives it
// an instance of its own, and property blocks are kept per renderer.
class MaterialTest : public HeadlessRenderTest {};

TEST_F(MaterialTest, ShadersAreFoundByNameWithTheirParameters) {
    auto overlay = Shader::Find("Vask/TerritoryOverlay");
    ASSERT_TRUE(overlay);
    auto m = Material::Create("Vask/TerritoryOverlay", "Territory Overlay Material");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->HasProperty("_DistortionStrength"));
    EXPECT_TRUE(m->HasProperty(Shader::PropertyToID("_NoiseScale")));
    EXPECT_FALSE(m->HasProperty("_BaseColor"));
    m->SetFloat("_DistortionStrength", 0.55f);
    // Written by name and read by id: both lead to the same parameter.
    EXPECT_FLOAT_EQ(m->GetFloat(Shader::PropertyToID("_DistortionStrength")), 0.55f);
    EXPECT_EQ(Shader::PropertyToID("_NoiseScale"), Shader::PropertyToID("_NoiseScale"));
    EXPECT_EQ(Shader::Find(Shader::DefaultName), Shader::Default());
}

// A fragment shader's ints are only 16-bit wide on many phone GPUs unless it asks for highp: one
// that computes with them (a hash that wraps at 2^32) must say so, or it works here and not there.
TEST_F(MaterialTest, FragmentShadersThatComputeWithIntegersAskForFullWidth) {
    const std::string folder = Files::Join(Assets::Root(), "shaders");
    int checked = 0;
    for (const std::string& file : Files::ListFiles(folder)) {
        if (!file.ends_with(".frag")) continue;
        auto source = Files::ReadText(Files::Join(folder, file));
        ASSERT_TRUE(source) << file;
        ++checked;
        // This is a plain text search, so a match inside a comment counts as well.
        bool integers = source->find("uint") != std::string::npos || source->find("uvec") != std::string::npos ||
                        source->find("ivec") != std::string::npos;
        if (integers) EXPECT_NE(source->find("precision highp int;"), std::string::npos) << file;
    }
    // Without this, a missing or empty folder would let the test pass with no shader looked at.
    EXPECT_GT(checked, 0);
}

TEST_F(MaterialTest, MissingOrUnsafeShaderNamesGiveNullAndLogOnce) {
    LogCapture log;
    // Each name is looked up twice, once directly and once through Material::Create, so four
    // warnings for eight lookups show that a failed name is remembered.
    for (const char* name : {"Nope/Missing", "../shaders/Sprites/Default", "/etc/passwd", ""}) {
        EXPECT_EQ(Shader::Find(name), nullptr) << name;
        EXPECT_EQ(Material::Create(name), nullptr) << name;
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 4) << "one line per name, not per lookup";
}

TEST_F(MaterialTest, MalformedShaderRecordsAreRejected) {
    std::string error;
    // Each record breaks one rule: invalid JSON, an unknown property type, a blend factor taken
    // from an undeclared property, and an unknown operation. The last record parses with the same
    // empty sources, so those are not what gets the others rejected.
    EXPECT_FALSE(Shader::Parse("x", "{not json", "", "", error));
    EXPECT_FALSE(Shader::Parse("x", R"({"properties":[{"name":"_A","type":"matrix"}]})", "", "", error));
    EXPECT_FALSE(Shader::Parse("x", R"({"blend":{"source":"_Missing"}})", "", "", error));
    EXPECT_FALSE(Shader::Parse("x", R"({"blend":{"op":"Sideways"}})", "", "", error));
    EXPECT_TRUE(Shader::Parse("x", R"({"blend":"off"})", "", "", error));
}

TEST_F(MaterialTest, BlendStateComesFromIntParametersOrTheOverride) {
    auto m = Material::Create("Custom/2D_Sprite_Shader");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->blendState(), BlendState::Alpha()) << "the shader's defaults: SrcAlpha, OneMinusSrcAlpha, Add";
    m->SetInt("_SourceBlend", 1);
    m->SetInt("_DestinationBlend", 1);
    // Factors and operations are numbered separately: 1 selects the factor One, while 28 selects
    // the operation HardLight.
    m->SetInt("_BlendOp", 28);
    BlendState s = m->blendState();
    EXPECT_EQ(s.source, BlendFactor::One);
    EXPECT_EQ(s.destination, BlendFactor::One);
    EXPECT_EQ(s.op, BlendOp::HardLight);
    m->SetInt("_BlendOp", 17);  // not an operation: the shader's own one applies
    EXPECT_EQ(m->blendState().op, BlendOp::Add);
    m->SetBlendState(BlendState::Screen());
    EXPECT_EQ(m->blendState(), BlendState::Screen());
    // Writing a blend parameter after SetBlendState takes effect again, so the order of the two
    // calls matters.
    m->SetInt("_BlendOp", 4);
    EXPECT_EQ(m->blendState().op, BlendOp::Max) << "the latest write wins";
    // A shader with fixed factors ignores the int parameters.
    auto fixed = Material::Create(Shader::DefaultName);
    fixed->SetInt("_SourceBlend", 1);
    EXPECT_EQ(fixed->blendState(), BlendState::Alpha());
}

TEST_F(MaterialTest, RendererMaterialIsAnInstanceOnlyForThatRenderer) {
    auto shared = Material::Create(Shader::DefaultName, "Shared");
    shared->SetColor({0, 0, 1, 1});
    auto sprite = Sprite::Create(SolidTexture(1, 1, Color::White()));
    auto* a = MakeSprite("a", sprite, {});
    auto* b = MakeSprite("b", sprite, {});
    a->sharedMaterial = b->sharedMaterial = shared;
    const auto& own = a->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(a->material(), own) << "made once and kept";
    own->SetColor({1, 0, 0, 1});
    EXPECT_EQ(shared->color(), Color::Blue());
    // The second renderer still draws with the shared material, so the red written to the first
    // one's instance must not show here.
    EXPECT_EQ(b->drawMaterial().color(), Color::Blue());
    EXPECT_EQ(own->renderQueue(), 3000);
    own->SetRenderQueue(3100);
    EXPECT_EQ(shared->renderQueue(), 3000);

    MaterialPropertyBlock block;
    // A renderer without a block gives back an empty one, so the caller can read, change and set
    // it without a special case.
    a->GetPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    block.SetColor("_Color", Color::Green());
    a->SetPropertyBlock(block);
    // Reading into a fresh block proves that the renderer kept the colour, as the first block
    // would hold it anyway.
    MaterialPropertyBlock read;
    a->GetPropertyBlock(read);
    EXPECT_EQ(read.GetColor(Material::ColorId()), Color::Green());
    EXPECT_FALSE(b->HasPropertyBlock());
}

}  // namespace vask::test
