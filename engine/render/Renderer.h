// The base of everything the scene draws: sorting layer and order, material, property block. Each
// renderer writes its own geometry; the render system sorts them back to front and batches the result.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/DrawData.h"
#include "engine/render/Material.h"
#include "engine/render/SortingLayer.h"
#include "engine/scene/Component.h"

namespace vask {

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    // Draw order: sorting layer (by its place in the layer list), then order in layer, then the
    // material's render queue, then creation order.
    int sortingLayerID = SortingLayer::DefaultId;
    int sortingOrder = 0;
    std::string sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID); }
    // An unknown name keeps the current layer.
    void SetSortingLayerName(std::string_view name);

    // The shared material (null draws with the default sprite material).
    std::shared_ptr<Material> sharedMaterial;
    // This renderer's own copy of its material, made on first use and kept.
    const std::shared_ptr<Material>& material();
    void SetMaterial(std::shared_ptr<Material> m) { sharedMaterial = std::move(m); }
    const Material& drawMaterial() const { return sharedMaterial ? *sharedMaterial : *Material::DefaultSprite(); }
    // Every material slot; renderers here have exactly one (the default sprite material when unset).
    std::vector<std::shared_ptr<Material>> sharedMaterials() const {
        return {sharedMaterial ? sharedMaterial : Material::DefaultSprite()};
    }

    // Overrides of material parameters for this renderer only. Only slot 0 exists.
    void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex = 0);
    void GetPropertyBlock(MaterialPropertyBlock& block, int materialIndex = 0) const;
    bool HasPropertyBlock() const { return !_block.empty(); }

    // World-space box for culling.
    virtual Bounds bounds() const = 0;
    // Writes this frame's geometry.
    virtual void Draw(GeometrySink& sink) = 0;

    // Every renderer that exists (active or not), for the render system.
    static const std::vector<Renderer*>& All();

protected:
    const PropertySet* overrides() const { return _block.empty() ? nullptr : &_block; }

private:
    PropertySet _block;
    std::shared_ptr<Material> _ownMaterial;
    size_t _registryIndex = 0;
};

// The 2D affine placement of a transform: world = origin + x * axisX + y * axisY.
struct Placement2D {
    Vector3 origin, axisX, axisY;
    static Placement2D Of(const Transform& t);
    Vector3 Apply(float x, float y) const {
        return {origin.x + axisX.x * x + axisY.x * y, origin.y + axisX.y * x + axisY.y * y, origin.z};
    }
};

}  // namespace vask
