// Zoom-driven fading of map objects.
#include "map/ZoomFade.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "map/CameraController.h"

namespace vask {

namespace {
// Only an orthographic camera drives these; the first pass always refreshes (last is NaN).
bool SizeChanged(const Camera* camera, float last) {
    return std::isnan(last) || !CameraController::ApproximatelyEqual(camera->orthographicSize, last);
}
}  // namespace

// ---- ZoomFade ----

int ZoomFade::BaseColorId() {
    // A function-local static, so the name is looked up once at the first call and the id is
    // reused after that.
    static const int id = Shader::PropertyToID("_BaseColor");
    return id;
}

int ZoomFade::ColorId() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}

// The order matters: the renderer must be known before it is cached, and cached before the first
// fade, because fading changes the very alpha and enabled state that the cache records.
void ZoomFade::Awake() {
    if (!targetCamera) targetCamera = Camera::main();
    if (!targetRenderer) targetRenderer = GetComponent<Renderer>();
    CacheRendererData();
    Refresh();
}

// Takes the renderer's present state as the unfaded one. Called in the middle of a fade, it would
// record the reduced sprite alpha and a switched-off renderer as the base.
void ZoomFade::CacheRendererData() {
    Renderer* r = targetRenderer.get();
    _spriteRenderer = dynamic_cast<SpriteRenderer*>(r);
    _initialRendererEnabled = r ? r->enabled() : true;
    _lastAppliedSpriteAlphaMultiplier = 1;
    _materialColorSlots.clear();
    _hasAlphaSupport = false;
    if (SpriteRenderer* sprite = _spriteRenderer.get()) {
        _lastKnownSpriteBaseAlpha = sprite->color.a;
        _hasAlphaSupport = true;
        return;
    }
    if (!r) return;
    std::vector<std::shared_ptr<Material>> materials = r->sharedMaterials();
    for (size_t i = 0; i < materials.size(); ++i) {
        const Material* m = materials[i].get();
        if (!m) continue;
        // "_BaseColor" is preferred to "_Color"; a material with neither gets no slot and is not
        // faded. The slot keeps the material's index, since skipped materials make slot and
        // material numbers differ.
        int id = m->HasProperty(BaseColorId()) ? BaseColorId() : (m->HasProperty(ColorId()) ? ColorId() : -1);
        if (id < 0) continue;
        _materialColorSlots.push_back({static_cast<int>(i), id, m->GetColor(id)});
    }
    _hasAlphaSupport = !_materialColorSlots.empty();
}

void ZoomFade::Refresh() {
    Camera* camera = targetCamera.get();
    if (!camera || !camera->orthographic || !targetRenderer) return;
    Refresh(camera->orthographicSize);
}

void ZoomFade::Refresh(float zoom) {
    _lastZoom = zoom;
    float alpha;
    // A range of zero or less makes a hard step and avoids the division. Otherwise, with a start
    // of 14 and a range of 4, zoom 15 gives 0.75 and zoom 18 or more gives 0.
    if (fadeRange <= 0) alpha = zoom >= fadeStartZoom ? 0.0f : 1.0f;
    else alpha = 1 - std::clamp((zoom - fadeStartZoom) / fadeRange, 0.0f, 1.0f);
    ApplyAlpha(alpha);
    if (Renderer* r = targetRenderer.get()) {
        // A renderer that was off when cached is never switched on here. The switch also works for
        // renderers whose colour cannot be faded.
        bool on = _initialRendererEnabled && alpha > disableAlphaThreshold;
        if (r->enabled() != on) r->SetEnabled(on);
    }
}

void ZoomFade::ApplyAlpha(float alpha) {
    if (!_hasAlphaSupport) return;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // The base alpha is recovered by dividing out the last factor: if 0.5 was applied and someone
    // has since set the alpha to 0.3, the base becomes 0.6. After a factor near zero that is
    // impossible, so the old base is kept.
    if (SpriteRenderer* sprite = _spriteRenderer.get()) {
        // Colour changes made by others since the last fade survive it.
        if (_lastAppliedSpriteAlphaMultiplier > 0.0001f)
            _lastKnownSpriteBaseAlpha = sprite->color.a / _lastAppliedSpriteAlphaMultiplier;
        sprite->color.a = alpha * _lastKnownSpriteBaseAlpha;
        _lastAppliedSpriteAlphaMultiplier = alpha;
        return;
    }
    Renderer* r = targetRenderer.get();
    if (!r) return;
    for (const MaterialColorSlot& slot : _materialColorSlots) {
        // The present block is read first so that other properties set on it survive the write.
        r->GetPropertyBlock(_propertyBlock, slot.materialIndex);
        // Starts from the cached colour, so repeated fades do not multiply up.
        Color c = slot.baseColor;
        c.a *= alpha;
        _propertyBlock.SetColor(slot.colorPropertyId, c);
        r->SetPropertyBlock(_propertyBlock, slot.materialIndex);
    }
}

void ZoomFade::LateUpdate() {
    Camera* camera = targetCamera.get();
    if (!camera || !camera->orthographic || !targetRenderer) return;
    // Only a changed camera size triggers work, so new fade settings show at the next zoom change
    // or explicit Refresh.
    if (SizeChanged(camera, _lastZoom)) Refresh(camera->orthographicSize);
}

}  // namespace vask
