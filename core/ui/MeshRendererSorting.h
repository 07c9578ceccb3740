// Puts a non-sprite renderer (a mesh, a particle effect) into the sprites' sorting: a sorting layer,
// an order in it and, optionally, a render queue for its materials.
#pragma once

#include "engine/scene/Component.h"

namespace vask {

class Renderer;

class MeshRendererSorting : public Component {
public:
    int sortingLayerID = 0;
    int orderInLayer = 0;
    bool overrideRenderQueue = false;
    int renderQueue = 3000;

    int SortingLayerID() const { return sortingLayerID; }
    void SetSortingLayerID(int id);
    int OrderInLayer() const { return orderInLayer; }
    void SetOrderInLayer(int order);

    // Writes the layer and order into the renderer, and the queue into its own materials when
    // overriding. Nothing happens without a renderer on the object.
    void Apply();
    // What a freshly added component starts with: layer "Default", order 0, no queue override,
    // queue 3000; then applies.
    void ResetToDefaults();
    // Applies after a scene or tool changed the fields.
    void OnValidate() { Apply(); }

    void OnEnable() override { Apply(); }

private:
    Ref<Renderer> _renderer;
};

}  // namespace vask
