// A decorative tree on the campaign map: turned to a random angle once, coloured per renderer.
#pragma once

#include <utility>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class MapTree : public Component {
public:
    // Renderer -> colour, in authored order.
    std::vector<std::pair<Ref<SpriteRenderer>, Color>> treeColors;
    bool rotated = false;  // a tree already turned keeps its angle

    void Start() override;
    // Gives each listed renderer that still exists its colour (authoring edits).
    void ApplyTreeColors();
};

}  // namespace vask
