// Material parameter storage and blend resolution.
#include "engine/render/Material.h"

#include "engine/platform/Log.h"

namespace vask {

namespace {
// Stores parameter values by property id and turns them into what a draw needs. A read looks first
// at the material's own PropertySet, then, except for textures, at the default its shader
// declares, and last at a fixed fallback. The blend state follows the same idea, with a
// whole-state override on top that a later int write to a blend parameter cancels. Ids for
// materials come from one running counter, so a copy never shares its source's id.
uint64_t NextMaterialId() {
    static uint64_t next = 1;
    return next++;
}
}  // namespace

// ---- PropertySet --------------------------------------------------------------------------

void PropertySet::Put(int id, PropertyType type, Vector4 v) {
    // Bumped even when the same value is written again, so a changed version means "written", not
    // "different".
    ++_version;
    // A linear search keeps one entry per id: a second write replaces the first, even when its
    // type differs.
    for (Value& value : _values)
        if (value.id == id) {
            value.type = type;
            value.v = v;
            return;
        }
    _values.push_back({id, type, v, nullptr});
}

// A null texture is stored too: the id then counts as set, and reading it gives null.
void PropertySet::SetTexture(int id, std::shared_ptr<Texture> texture) {
    ++_version;
    for (Value& value : _values)
        if (value.id == id) {
            value.type = PropertyType::Texture;
            value.texture = std::move(texture);
            return;
        }
    _values.push_back({id, PropertyType::Texture, {}, std::move(texture)});
}

// The pointer goes into the vector, so a later write that adds an id may leave it dangling; use it
// at once.
const PropertySet::Value* PropertySet::Find(int id) const {
    for (const Value& value : _values)
        if (value.id == id) return &value;
    return nullptr;
}

// ---- Material -----------------------------------------------------------------------------

Material::Material(std::shared_ptr<Shader> shader, std::string n)
    : name(std::move(n)), _shader(shader ? std::move(shader) : Shader::Default()), _id(NextMaterialId()) {}

// Written out because a default copy would repeat the id. Values are copied, but textures and the
// shader stay shared.
Material::Material(const Material& other)
    : name(other.name),
      _shader(other._shader),
      _values(other._values),
      _id(NextMaterialId()),
      _renderQueue(other._renderQueue),
      _blendOverride(other._blendOverride),
      _hasBlendOverride(other._hasBlendOverride) {}

std::shared_ptr<Material> Material::Create(const std::string& shaderName, std::string name) {
    auto shader = Shader::Find(shaderName);
    if (!shader) return nullptr;
    return std::make_shared<Material>(std::move(shader), std::move(name));
}

// One shared instance: a value set on it shows in whatever draws with it.
const std::shared_ptr<Material>& Material::DefaultSprite() {
    static std::shared_ptr<Material> m = std::make_shared<Material>(Shader::Default(), "Sprites-Default");
    return m;
}

int Material::ColorId() {
    static int id = Shader::PropertyToID("_Color");
    return id;
}

int Material::MainTexId() {
    static int id = Shader::PropertyToID("_MainTex");
    return id;
}

bool Material::HasProperty(int id) const {
    return (_shader && _shader->FindProperty(id)) || _values.Find(id) != nullptr;
}

void Material::SetInt(int id, int v) {
    _values.SetInt(id, v);
    // Drops the SetBlendState override, so blendState() goes back to the shader's factors and the
    // int parameters.
    if (_shader && (id == _shader->sourceBlendProperty() || id == _shader->destinationBlendProperty() ||
                    id == _shader->blendOpProperty()))
        _hasBlendOverride = false;
}

// Reads the first component whatever the type, so a colour yields its red.
float Material::GetFloat(int id) const {
    if (auto* v = _values.Find(id)) return v->v.x;
    if (_shader)
        if (auto* p = _shader->FindProperty(id)) return p->defaultValue.x;
    return 0;
}

// Ints are kept as floats, so this rounds instead of truncating: 4.6 gives 5.
int Material::GetInt(int id) const { return static_cast<int>(std::lround(GetFloat(id))); }

Color Material::GetColor(int id) const {
    if (auto* v = _values.Find(id)) return {v->v.x, v->v.y, v->v.z, v->v.w};
    if (_shader)
        if (auto* p = _shader->FindProperty(id)) return {p->defaultValue.x, p->defaultValue.y, p->defaultValue.z, p->defaultValue.w};
    return Color::White();
}

Vector4 Material::GetVector(int id) const {
    if (auto* v = _values.Find(id)) return v->v;
    if (_shader)
        if (auto* p = _shader->FindProperty(id)) return p->defaultValue;
    return {};
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
    if (auto* v = _values.Find(id)) return v->texture;
    return nullptr;
}

BlendState Material::blendState() const {
    if (_hasBlendOverride) return _blendOverride;
    if (!_shader) return BlendState::Alpha();
    BlendState state = _shader->fixedBlend();
    auto factor = [&](int id, BlendFactor& out) {
        // A negative id means the shader names no parameter for this factor, and the fixed one
        // stays.
        if (id < 0) return;
        int v = GetInt(id);
        // Range check before the cast: 10 is taken, while 11 leaves the shader's fixed factor in
        // place.
        if (v >= 0 && v <= 10) out = static_cast<BlendFactor>(v);
    };
    factor(_shader->sourceBlendProperty(), state.source);
    factor(_shader->destinationBlendProperty(), state.destination);
    if (int id = _shader->blendOpProperty(); id >= 0) {
        int v = GetInt(id);
        // The accepted values have a gap: 4 and 28 are taken, 5 to 27 keep the fixed op.
        if ((v >= 0 && v <= 4) || v == 28 || v == 29) state.op = static_cast<BlendOp>(v);
    }
    return state;
}

// ---- MaterialPropertyBlock ----------------------------------------------------------------

Color MaterialPropertyBlock::GetColor(int id, Color fallback) const {
    // Unlike a material, a block has no shader default to ask, so the caller supplies the
    // fallback.
    if (auto* v = values.Find(id)) return {v->v.x, v->v.y, v->v.z, v->v.w};
    return fallback;
}

float MaterialPropertyBlock::GetFloat(int id, float fallback) const {
    if (auto* v = values.Find(id)) return v->v.x;
    return fallback;
}

}  // namespace vask
