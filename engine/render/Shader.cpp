// The shader registry: records and sources read from data/shaders/, parameter ids interned per run.
#include "engine/render/Shader.h"

#include <map>
#include <unordered_map>

#include "engine/assets/Assets.h"
#include "engine/assets/Record.h"
#include "engine/platform/Files.h"
#include "engine/platform/Log.h"

namespace vask {

namespace {
// Parameter names are interned to small integers, and shaders are built from a JSON record plus
// two source texts. Find answers from the registry when it can; otherwise it checks the name,
// reads the record and the sources it names, and hands them to Parse, which resolves parameters
// and blend state. Failures become a null entry in the same registry. Default puts an embedded
// shader behind Find, so sprites do not depend on the data folder.
struct PropertyNames {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
// Held in a function-local static so it is built on first use, even when another file's static
// initialiser asks for an id.
PropertyNames& Names() {
    static PropertyNames n;
    return n;
}

// Keyed by shader name; a null value marks a lookup that has already failed.
std::map<std::string, std::shared_ptr<Shader>>& Loaded() {
    static std::map<std::string, std::shared_ptr<Shader>> shaders;
    return shaders;
}

// Shader names come from code and data; only plain relative names may reach the file system.
bool IsSafeName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    // The <= gives a trailing slash one more round: for "a/" start reaches 2, the size, and the
    // empty last part is refused. Parts are compared whole, so "a..b" passes while "a/../b" does
    // not.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string_view part(name.data() + start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Matching is exact and case-sensitive. An unknown name gives nullopt, which Parse turns into an
// error instead of picking a factor silently.
std::optional<BlendFactor> FactorByName(const std::string& s) {
    static const std::pair<const char*, BlendFactor> table[] = {
        {"Zero", BlendFactor::Zero}, {"One", BlendFactor::One}, {"DstColor", BlendFactor::DstColor},
        {"SrcColor", BlendFactor::SrcColor}, {"OneMinusDstColor", BlendFactor::OneMinusDstColor},
        {"SrcAlpha", BlendFactor::SrcAlpha}, {"OneMinusSrcColor", BlendFactor::OneMinusSrcColor},
        {"DstAlpha", BlendFactor::DstAlpha}, {"OneMinusDstAlpha", BlendFactor::OneMinusDstAlpha},
        {"SrcAlphaSaturate", BlendFactor::SrcAlphaSaturate}, {"OneMinusSrcAlpha", BlendFactor::OneMinusSrcAlpha}};
    for (auto& [n, f] : table)
        if (s == n) return f;
    return std::nullopt;
}

// Has the same shape as FactorByName so that the slot helper in Parse can take either one.
std::optional<BlendOp> OpByName(const std::string& s) {
    static const std::pair<const char*, BlendOp> table[] = {
        {"Add", BlendOp::Add}, {"Subtract", BlendOp::Subtract}, {"ReverseSubtract", BlendOp::ReverseSubtract},
        {"Min", BlendOp::Min}, {"Max", BlendOp::Max}, {"HardLight", BlendOp::HardLight},
        {"SoftLight", BlendOp::SoftLight}};
    for (auto& [n, o] : table)
        if (s == n) return o;
    return std::nullopt;
}

std::optional<PropertyType> TypeByName(const std::string& s) {
    if (s == "float") return PropertyType::Float;
    if (s == "int") return PropertyType::Int;
    if (s == "color") return PropertyType::Color;
    if (s == "vector") return PropertyType::Vector;
    if (s == "texture") return PropertyType::Texture;
    return std::nullopt;
}
}  // namespace

// An id is the name's index in names, so both containers must grow together and entries must never
// be removed or reordered. Ids start at 0, which leaves -1 free to mean no parameter.
int Shader::PropertyToID(std::string_view name) {
    auto& n = Names();
    std::string key(name);
    if (auto it = n.ids.find(key); it != n.ids.end()) return it->second;
    int id = static_cast<int>(n.names.size());
    n.names.push_back(key);
    n.ids.emplace(std::move(key), id);
    return id;
}

// An unknown id gives an empty string. The reference points into a growing vector, so copy it if
// new names may be interned while it is held.
const std::string& Shader::PropertyName(int id) {
    static const std::string none;
    auto& n = Names();
    return id >= 0 && id < static_cast<int>(n.names.size()) ? n.names[static_cast<size_t>(id)] : none;
}

// A linear scan; if a record declares a name twice, the first declaration wins.
const ShaderProperty* Shader::FindProperty(int id) const {
    for (const auto& p : _properties)
        if (p.id == id) return &p;
    return nullptr;
}

std::shared_ptr<Shader> Shader::Parse(const std::string& name, const std::string& recordText,
                                      const std::string& vertexSource, const std::string& fragmentSource,
                                      std::string& error) {
    // With exceptions turned off here, bad JSON comes back as a discarded value and is tested
    // below.
    Json j = Json::parse(recordText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return nullptr;
    }
    auto shader = std::make_shared<Shader>();
    shader->_name = name;
    shader->_vertexSource = vertexSource;
    shader->_fragmentSource = fragmentSource;
    try {
        shader->_renderQueue = j.value("queue", 3000);
        if (auto props = j.find("properties"); props != j.end()) {
            // Properties must be read before the blend section, because a blend parameter is
            // looked up among them.
            for (const Json& p : *props) {
                ShaderProperty prop;
                prop.name = p.at("name").get<std::string>();
                prop.id = PropertyToID(prop.name);
                auto type = TypeByName(p.value("type", std::string("float")));
                if (!type) {
                    error = "property " + prop.name + " has an unknown type";
                    return nullptr;
                }
                prop.type = *type;
                if (auto d = p.find("default"); d != p.end()) {
                    if (d->is_number()) prop.defaultValue.x = d->get<float>();
                    else if (d->is_array()) {
                        float v[4] = {0, 0, 0, 0};
                        // Short arrays are padded with zeros and extra entries are ignored: [1,
                        // 0.5] becomes (1, 0.5, 0, 0). A non-number throws and is reported by the
                        // catch below.
                        for (size_t i = 0; i < d->size() && i < 4; ++i) v[i] = (*d)[i].get<float>();
                        prop.defaultValue = {v[0], v[1], v[2], v[3]};
                    }
                } else if (prop.type == PropertyType::Color) {
                    // White leaves a multiplied tint unchanged, so a colour without a default has
                    // no effect.
                    prop.defaultValue = {1, 1, 1, 1};
                }
                shader->_properties.push_back(std::move(prop));
            }
        }
        if (auto b = j.find("blend"); b != j.end()) {
            // Only "off" is recognised as a string. Any other string, like a missing section,
            // keeps BlendState's default alpha blending.
            if (b->is_string() && b->get<std::string>() == "off") {
                shader->_fixedBlend = BlendState::Opaque();
            } else if (b->is_object()) {
                // Each slot is a fixed name ("SrcAlpha") or an int parameter ("_SourceBlend").
                auto slot = [&](const char* key, int& propertyId, auto parse, auto& fixed) -> bool {
                    // An absent key keeps the default for that slot, so a record may override just
                    // one of the three.
                    if (!b->contains(key)) return true;
                    std::string v = (*b)[key].get<std::string>();
                    if (!v.empty() && v[0] == '_') {
                        propertyId = PropertyToID(v);
                        // PropertyToID accepts any name, so this lookup is what proves the record
                        // itself declares the parameter. The fixed value stays at its default and
                        // the stored id takes its place.
                        const ShaderProperty* p = shader->FindProperty(propertyId);
                        if (!p || p->type != PropertyType::Int) {
                            error = "blend parameter " + v + " is not an int property";
                            return false;
                        }
                        return true;
                    }
                    auto parsed = parse(v);
                    if (!parsed) {
                        error = std::string("unknown blend value ") + v;
                        return false;
                    }
                    fixed = *parsed;
                    return true;
                };
                // The first slot that fails stops the chain, so error describes that one.
                if (!slot("source", shader->_sourceBlendId, FactorByName, shader->_fixedBlend.source) ||
                    !slot("destination", shader->_destinationBlendId, FactorByName, shader->_fixedBlend.destination) ||
                    !slot("op", shader->_blendOpId, OpByName, shader->_fixedBlend.op))
                    return nullptr;
            }
        }
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return nullptr;
    }
    return shader;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto& loaded = Loaded();
    if (auto it = loaded.find(name); it != loaded.end()) return it->second;
    std::shared_ptr<Shader> shader;
    if (!IsSafeName(name)) {
        Log::Warning("Shader: \"{}\" is not a valid shader name", name);
    } else {
        std::string folder = Files::Join(Assets::Root(), "shaders");
        auto record = Files::ReadText(Files::Join(folder, name + ".json"));
        if (!record) {
            Log::Warning("Shader: \"{}\" not found", name);
        } else {
            // Parsed here only to learn the two file names; Parse reads the text again for the
            // rest. A record that is not an object leaves both names empty, which IsSafeName
            // refuses, so it is reported as missing sources.
            Json j = Json::parse(*record, nullptr, false);
            std::string vertexFile = j.is_object() ? j.value("vertex", std::string()) : std::string();
            std::string fragmentFile = j.is_object() ? j.value("fragment", std::string()) : std::string();
            std::optional<std::string> vs, fs;
            if (IsSafeName(vertexFile) && IsSafeName(fragmentFile)) {
                // Source paths start at the shaders folder, not at the folder of the record.
                vs = Files::ReadText(Files::Join(folder, vertexFile));
                fs = Files::ReadText(Files::Join(folder, fragmentFile));
            }
            std::string error;
            if (!vs || !fs) error = "its sources are missing";
            else shader = Parse(name, *record, *vs, *fs, error);
            if (!shader) Log::Warning("Shader: \"{}\" cannot be used: {}", name, error);
        }
    }
    // Missing shaders are remembered too, so a per-frame lookup logs once.
    loaded[name] = shader;
    return shader;
}

const std::shared_ptr<Shader>& Shader::Default() {
    static std::shared_ptr<Shader> shader = [] {
        // The packaged shader wins when it loads. The embedded one is returned only from Default;
        // Find keeps its null for that name.
        auto s = Find(DefaultName);
        if (s) return s;
        // Built in as well, so a broken data folder still draws sprites.
        static const char* vs =
            "#version 300 es\nuniform mat4 u_ViewProj;\nin vec3 a_Position;\nin vec2 a_TexCoord;\nin vec4 a_Color;\n"
            "out vec2 v_TexCoord;\nout vec4 v_Color;\nvoid main() { v_TexCoord = a_TexCoord; v_Color = a_Color;\n"
            "gl_Position = u_ViewProj * vec4(a_Position, 1.0); }\n";
        static const char* fs =
            "#version 300 es\nprecision mediump float;\nuniform sampler2D _MainTex;\nuniform vec4 _Color;\n"
            "in vec2 v_TexCoord;\nin vec4 v_Color;\nout vec4 fragColor;\n"
            "void main() { fragColor = texture(_MainTex, v_TexCoord) * v_Color * _Color; }\n";
        std::string error;
        // Queue and blend are left out, so they fall back to 3000 and alpha blending, and _Color
        // starts white.
        return Parse(DefaultName,
                     R"({"properties":[{"name":"_Color","type":"color"},{"name":"_MainTex","type":"texture"}]})", vs,
                     fs, error);
    }();
    return shader;
}

}  // namespace vask
