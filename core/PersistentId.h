// The stable text id of a scene object, from which garrisons, settlements and markets build their
// keys and timer ids: its trimmed custom id when set, else the id assigned when it was authored.
#pragma once

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace vask {

class PersistentId : public Component {
public:
    // Assigned by the scene builder; unique among the objects that save under it.
    std::string generatedId;
    // Set by the scene builder or at run time.
    std::string customId;

    std::string Id() const;
    // Sets the custom id to the trimmed id; a blank id is ignored.
    void SetRuntimeCustomId(const std::string& id);

    static std::string Trim(const std::string& s);
};

}  // namespace vask
