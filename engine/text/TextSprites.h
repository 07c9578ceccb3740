// The icons rich text can show inline (<sprite name="IconTimer" tint=1>): registered by name, or
// the sprite "Sprites/Icons/IconTimer" of the sprite registry (the icon atlas, or IconTimer.png).
#pragma once

#include <memory>
#include <string>

#include "engine/render/Sprite.h"

namespace vask {

class TextSprites {
public:
    static void Register(const std::string& name, std::shared_ptr<Sprite> sprite);
    // Null (and one log line per name) when there is no such icon.
    static std::shared_ptr<Sprite> Find(const std::string& name);
    static void Clear();
};

}  // namespace vask
