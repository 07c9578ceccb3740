// Sorting of non-sprite renderers among the 2D sprites.
#include "core/ui/MeshRendererSorting.h"

#include "engine/render/Renderer.h"
#include "engine/render/SortingLayer.h"
#include "engine/scene/GameObject.h"

namespace vask {

void MeshRendererSorting::SetSortingLayerID(int id) {
    sortingLayerID = id;
    Apply();
}

void MeshRendererSorting::SetOrderInLayer(int order) {
    orderInLayer = order;
    Apply();
}

void MeshRendererSorting::Apply() {
    if (!_renderer) _renderer = GetComponent<Renderer>();
    Renderer* renderer = _renderer.get();
    if (!renderer) return;
    renderer->sortingLayerID = sortingLayerID;
    renderer->sortingOrder = orderInLayer;
    // The renderer's own instance, so other users of a shared material keep their queue.
    if (overrideRenderQueue)
        if (const auto& m = renderer->material()) m->SetRenderQueue(renderQueue);
}

void MeshRendererSorting::ResetToDefaults() {
    sortingLayerID = SortingLayer::NameToID("Default");
    orderInLayer = 0;
    overrideRenderQueue = false;
    renderQueue = 3000;
    Apply();
}

}  // namespace vask
