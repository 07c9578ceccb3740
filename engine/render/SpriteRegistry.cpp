// Atlas records, sprite lookup and the missing-sprite fallback.
#include "engine/render/SpriteRegistry.h"

#include <cctype>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/render/Texture.h"

namespace vask {

namespace {
// Turns sprite names into shared Sprite objects, using one registry that is filled from JSON atlas
// records on first use. A lookup first makes sure the records belong to the current data folder,
// then checks the sprites already made, and only then builds one from an atlas rectangle or a
// single picture file. Misses are remembered as null next to the real sprites, while the white
// squares live in a map of their own, so a plain lookup still reports such a name as absent.
constexpr const char* AtlasIndex = "Sprites/Atlases/Atlases";

struct AtlasEntry {
    // Position in Registry::atlases, so atlases must not be removed or reordered while entries
    // refer to them.
    int atlas = 0;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    Vector4 border;
};

struct Atlas {
    std::string textureName;
    FilterMode filter = FilterMode::Bilinear;
    std::shared_ptr<Texture> texture;  // held once loaded, so every sprite of the atlas shares it
    // Set after one failed load, so the other sprites of this atlas do not try the same file
    // again.
    bool failed = false;
};

struct Registry {
    bool loaded = false;
    std::string root;  // the data folder the records came from
    std::vector<Atlas> atlases;
    std::map<std::string, AtlasEntry, std::less<>> entries;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;  // made so far, misses included
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> fallbacks; // missing names, warned once
};

Registry& State() {
    static Registry registry;
    return registry;
}

// A value of another JSON type gives the fallback, where get<float>() alone would throw.
float Number(const Json& j, float fallback) { return j.is_number() ? j.get<float>() : fallback; }

// Adds one atlas and its sprites. A record that is unreadable or names no texture adds nothing,
// while a bad sprite is logged and skipped and the rest still load.
void ReadAtlas(Registry& r, const std::string& recordName) {
    std::optional<Json> json = Assets::LoadJson(recordName);
    if (!json || !json->is_object()) {
        Log::Error("Sprites: atlas record \"{}\" cannot be read", recordName);
        return;
    }
    Atlas atlas;
    atlas.textureName = json->value("texture", std::string());
    atlas.filter = json->value("filter", std::string("bilinear")) == "point" ? FilterMode::Point : FilterMode::Bilinear;
    if (atlas.textureName.empty()) {
        Log::Error("Sprites: atlas record \"{}\" names no texture", recordName);
        return;
    }
    // Taken before the push, so it is the place the new atlas gets: with two atlases held, index
    // is 2.
    int index = static_cast<int>(r.atlases.size());
    r.atlases.push_back(atlas);
    auto sprites = json->find("sprites");
    if (sprites == json->end() || !sprites->is_object()) return;
    for (auto it = sprites->begin(); it != sprites->end(); ++it) {
        const Json& s = it.value();
        // contains() is false for anything but an object, so sprites that pass the next check can
        // be used with find() and value() below.
        const Json* rect = s.contains("rect") ? &s["rect"] : nullptr;
        if (!rect || !rect->is_array() || rect->size() != 4) {
            Log::Error("Sprites: \"{}\" in {} has no rectangle", it.key(), recordName);
            continue;
        }
        AtlasEntry e;
        e.atlas = index;
        // Parts that are not numbers become 0, so a bad width or height is caught by the size
        // check, while a bad x or y counts as 0.
        e.rect = {Number((*rect)[0], 0), Number((*rect)[1], 0), Number((*rect)[2], 0), Number((*rect)[3], 0)};
        if (e.rect.width <= 0 || e.rect.height <= 0) {
            Log::Error("Sprites: \"{}\" in {} has an empty rectangle", it.key(), recordName);
            continue;
        }
        // Pivot and border are optional: one that is absent or has the wrong number of elements
        // leaves the entry's default.
        if (auto p = s.find("pivot"); p != s.end() && p->is_array() && p->size() == 2)
            e.pivot = {Number((*p)[0], 0.5f), Number((*p)[1], 0.5f)};
        e.pixelsPerUnit = Number(s.value("pixelsPerUnit", Json(100)), 100);
        if (auto b = s.find("border"); b != s.end() && b->is_array() && b->size() == 4)
            e.border = {Number((*b)[0], 0), Number((*b)[1], 0), Number((*b)[2], 0), Number((*b)[3], 0)};
        // The first atlas to name a sprite keeps it.
        r.entries.emplace(it.key(), e);
    }
}

void EnsureLoaded(Registry& r) {
    // A test or tool that moves the data folder gets that folder's sprites.
    if (r.loaded && r.root == Assets::Root()) return;
    // Assigning in place keeps callers' references to the registry valid while the old folder's
    // sprites, misses and warnings are dropped together.
    r = Registry{};
    // Set before anything is read, so a missing or broken index is reported once and not on every
    // lookup.
    r.loaded = true;
    r.root = Assets::Root();
    if (!Assets::Exists(AtlasIndex)) {
        Log::Warning("Sprites: no atlas index \"{}\"; only single pictures can be found", AtlasIndex);
        return;
    }
    std::optional<Json> index = Assets::LoadJson(AtlasIndex);
    // On an object, [] adds a null for an absent key, and is_array() then rejects it.
    if (!index || !index->is_object() || !(*index)["atlases"].is_array()) {
        Log::Error("Sprites: atlas index \"{}\" cannot be read", AtlasIndex);
        return;
    }
    for (const Json& name : (*index)["atlases"])
        if (name.is_string()) ReadAtlas(r, name.get<std::string>());
}

// Picture names become file paths: only plain relative names are tried.
bool IsPlainAssetName(const std::string& name) {
    // Any ".." is refused, even inside a word: "Sprites/flag" passes, "../flag" and "a..b" do not.
    if (name.empty() || name.size() > 200 || name.front() == '/' || name.find("..") != std::string::npos) return false;
    // The cast matters because isalnum is undefined for negative values, which plain char can hold
    // for non-ASCII bytes.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' || c == '.' || c == ' '))
            return false;
    return true;
}

// Builds a sprite without storing it; Find does the caching. A name held by an atlas never goes on
// to the picture file, even when the atlas texture fails to load.
std::shared_ptr<Sprite> Make(Registry& r, const std::string& name) {
    if (auto it = r.entries.find(name); it != r.entries.end()) {
        const AtlasEntry& e = it->second;
        Atlas& atlas = r.atlases[e.atlas];
        if (!atlas.texture && !atlas.failed) {
            atlas.texture = Texture::Load(atlas.textureName, atlas.filter);
            atlas.failed = !atlas.texture;
        }
        if (atlas.texture) {
            auto sprite = Sprite::Create(atlas.texture, e.rect, e.pivot, e.pixelsPerUnit, name);
            // SetBorder needs the rect that Create stored, since it shrinks borders to fit: left
            // 30 and right 30 in a rect 40 wide become 20 each.
            sprite->SetBorder(e.border);
            return sprite;
        }
        return nullptr;
    }
    // Pictures outside the atlases get a centred pivot and 100 pixels per unit, so one 200 pixels
    // wide is 2 units wide.
    if (IsPlainAssetName(name) && Assets::Exists(name, ".png"))
        if (auto texture = Texture::Load(name)) return Sprite::Create(texture, {0.5f, 0.5f}, 100, name);
    return nullptr;
}

// Each missing name gets its own Sprite, so it keeps that name, but all share one 4x4 texture. At
// 4 pixels per unit the square measures 4 / 4 = 1 unit.
std::shared_ptr<Sprite> Fallback(const std::string& name) {
    static std::shared_ptr<Texture> white = [] {
        auto t = Texture::Create(4, 4, FilterMode::Point, "MissingSprite");
        t->Fill(Color::White());
        return t;
    }();
    return Sprite::Create(white, {0.5f, 0.5f}, 4, name);
}
}  // namespace

// EnsureLoaded must run before the cache is searched, or a sprite from the previous data folder
// could be returned. A null result is cached too, so a picture added later under a missed name is
// not seen until the registry is reset.
std::shared_ptr<Sprite> SpriteRegistry::Find(const std::string& name) {
    if (name.empty()) return nullptr;
    Registry& r = State();
    EnsureLoaded(r);
    if (auto it = r.sprites.find(name); it != r.sprites.end()) return it->second;
    auto sprite = Make(r, name);
    r.sprites.emplace(name, sprite);
    return sprite;
}

// Find has already brought the registry up to date, so State() can be used directly here. The
// fallback is stored on the first miss, which is what limits the warning to one per name.
std::shared_ptr<Sprite> SpriteRegistry::Get(const std::string& name) {
    if (name.empty()) return nullptr;
    if (auto sprite = Find(name)) return sprite;
    Registry& r = State();
    if (auto it = r.fallbacks.find(name); it != r.fallbacks.end()) return it->second;
    Log::Warning("Sprites: no sprite named \"{}\"; drawing a white square instead", name);
    return r.fallbacks.emplace(name, Fallback(name)).first->second;
}

bool SpriteRegistry::Has(const std::string& name) { return Find(name) != nullptr; }

// Lists atlas entries only, whether or not their texture can load; single pictures found by Find
// are not included. The sorted order comes from the map.
std::vector<std::string> SpriteRegistry::Names() {
    Registry& r = State();
    EnsureLoaded(r);
    std::vector<std::string> names;
    names.reserve(r.entries.size());
    for (const auto& [name, entry] : r.entries) names.push_back(name);
    return names;
}

// An empty registry has loaded == false, so the next lookup reads the records again, and names
// still missing warn once more.
void SpriteRegistry::Clear() { State() = Registry{}; }

}  // namespace vask
