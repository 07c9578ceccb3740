// Sprites by name ("Sprites/Units/Warrior"), cut from the packed atlases under data/Sprites/Atlases/.
// The index record "Sprites/Atlases/Atlases" lists the atlases; each atlas record names its texture
// and, per sprite, the rectangle, pivot, pixels per unit and nine-slice border. Records are read on
// first use, an atlas texture when its first sprite is asked for, and every sprite is made once.
// A name no atlas holds falls back to a packaged picture of that name, then to a white square.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace vask {

class SpriteRegistry {
public:
    // The sprite of that name. An empty name is no sprite (null, nothing logged). A missing sprite
    // logs one warning per name and answers a white square one unit across, so a screen that names
    // a picture nobody drew still shows something and never crashes.
    static std::shared_ptr<Sprite> Get(const std::string& name);
    // The same, but null and nothing logged when the name is missing.
    static std::shared_ptr<Sprite> Find(const std::string& name);
    // Whether an atlas or a packaged picture holds the name.
    static bool Has(const std::string& name);
    // Every sprite name the atlases hold, sorted.
    static std::vector<std::string> Names();
    // Forgets the records and sprites (tests that move the data folder; sprites in use stay alive).
    static void Clear();
};

}  // namespace vask
