// Inline icon lookup.
#include "engine/text/TextSprites.h"

#include <cctype>
#include <map>

#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRegistry.h"

namespace vask {

namespace {
std::map<std::string, std::shared_ptr<Sprite>, std::less<>>& Icons() {
    static std::map<std::string, std::shared_ptr<Sprite>, std::less<>> icons;
    return icons;
}

// Icon names come from rich text, so only plain names may become file paths.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 100) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != ' ') return false;
    return true;
}
}  // namespace

void TextSprites::Register(const std::string& name, std::shared_ptr<Sprite> sprite) { Icons()[name] = std::move(sprite); }

std::shared_ptr<Sprite> TextSprites::Find(const std::string& name) {
    auto& icons = Icons();
    if (auto it = icons.find(name); it != icons.end()) return it->second;
    std::shared_ptr<Sprite> sprite = IsPlainName(name) ? SpriteRegistry::Find("Sprites/Icons/" + name) : nullptr;
    if (!sprite) Log::Warning("Text: no inline icon named \"{}\"", name);
    icons[name] = sprite;  // misses too, so a label redrawn every frame logs once
    return sprite;
}

void TextSprites::Clear() { Icons().clear(); }

}  // namespace vask
