// The territory overlay over the campaign map, a child of the map: one generated picture in which
// every territory cell belongs to its nearest settlement, filled in its owner's colour, with bands of
// stronger colour where two owners meet. The partition is cached per pixel, so a change of owner only
// repaints; the overlay fades in as the camera zooms out and has a stronger diplomacy look.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/BoundsInt.h"
#include "engine/math/Math.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "map/TerritoryOverlayData.h"

namespace vask {

class Material;
class MapManager;
class MapTile;
class Sprite;
class SpriteRenderer;
class Texture;
class Tilemap;
namespace SettlementData {
struct SettlementState;
}

class TerritoryOverlayRenderer : public Component {
public:
    static constexpr int MaxTextureSize = 2048;
    // Seeds are told apart by 15 bits of a pixel's cache entry.
    static constexpr size_t MaxSeeds = 0x7fff;
    static constexpr const char* ShaderName = "Vask/TerritoryOverlay";
    static int DistortionStrengthId();
    static int NoiseScaleId();

    // --- Settings ---
    bool visibleByDefault = true;
    int pixelsPerCell = 6;
    float fillAlpha = 0.24f;
    float borderAlpha = 0.8f;
    int borderThicknessPixels = 2;
    int sortingOrder = -25;
    // The map's terrain shapes draw in the default layer at orders from -1 up; the overlay goes in
    // the layer above them so that it is seen at all.
    std::string sortingLayerName = "Terrain";
    float boundaryWobbleStrengthCells = 0.35f;  // world units; map cells are one unit
    float boundaryWobbleFrequency = 0.18f;      // per world unit; at least 0.01 is used
    bool fadeByCameraZoom = true;
    float fadeStartZoom = 11;         // at and below: invisible
    float fadeFullyVisibleZoom = 26;  // at and above: fully visible
    float fadeDuration = 0.25f;
    float disableAlphaThreshold = 0.001f;
    float diplomacyFillAlpha = 0.36f;
    float diplomacyBorderAlpha = 1;
    int diplomacySortingOrder = -20;
    float edgeWobbleStrength = 0.55f;
    float edgeWobbleScale = 28;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Initialize(MapManager* mapManager);
    void SetVisible(bool visible);
    bool IsVisible() const { return _visible; }
    bool IsDiplomacyPresentationMode() const { return _diplomacyPresentationMode; }
    void SetDiplomacyPresentationMode(bool enabled);
    // One rebuild on the next frame, however often it is asked for in this one.
    void QueueRebuild();
    // Drops what the overlay shows of the world that is being torn down.
    virtual void ClearOverlay();
    // Null restores the settlements' own provider.
    void SetDataProvider(ITerritoryOverlayDataProvider* provider);
    void RebuildNow();
    // Repaints from the cached partition when the seeds are the same as at the last rebuild.
    bool TryRepaintFromInfluenceCache();
    TerritoryOverlaySeed FindNearestSeed(Vector3 worldCenter) const;

    // --- Steps, open for tests and tools ---
    int FindNearestSeedIndex(Vector3 worldPosition) const;
    Vector3 GetWobbledSeedSamplePosition(Vector3 position) const;
    float GetCameraFadeAlpha(float orthographicSize) const;
    int BorderThickness(int scale) const;
    uint32_t GetFillColor(Relationships::OwnerType owner) const;
    uint32_t GetBorderColorForOwner(Relationships::OwnerType owner, Relationships::RelationshipType relationship,
                                    uint32_t fill) const;
    float EffectiveFillAlpha() const { return _diplomacyPresentationMode ? diplomacyFillAlpha : fillAlpha; }
    float EffectiveBorderAlpha() const { return _diplomacyPresentationMode ? diplomacyBorderAlpha : borderAlpha; }
    int EffectiveSortingOrder() const { return _diplomacyPresentationMode ? diplomacySortingOrder : sortingOrder; }

    // --- What it shows ---
    MapManager* map() const { return _mapManager; }
    SpriteRenderer* spriteRenderer() const { return _renderer.get(); }
    const std::shared_ptr<Texture>& texture() const { return _texture; }
    const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
    const std::shared_ptr<Material>& material() const { return _material; }
    const std::vector<TerritoryOverlaySeed>& seeds() const { return _seeds; }
    float rendererAlpha() const { return _rendererAlpha; }
    bool hasInfluenceCache() const { return _hasInfluenceCache; }
    bool isRebuildPending() const { return static_cast<bool>(_rebuildRoutine); }
    int cacheScale() const { return _cacheScale; }
    int fullRebuildCount() const { return _fullRebuildCount; }
    // Copies of what the texture shows, packed r | g << 8 | b << 16 | a << 24, row 0 at the bottom;
    // and each pixel's seed (-1: not territory).
    std::vector<uint32_t> pixels() const;
    std::vector<int> seedIndices() const;
    // What the partition and the picture keep in memory, the texture's pixels included.
    size_t CacheBytes() const;

private:
    // What ClearOverlay does; the rebuild's own clears come here, not through the map's teardown entry.
    void ClearShownOverlay();
    void EnsureRenderer();
    void EnsureMaterial();
    void EnsureTexture(int width, int height, int scale);
    void EnsureInfluenceCache(int width, int height, int scale);
    void ClearInfluenceCache();
    void InvalidateInfluenceCache();
    void EnsureSprite(const BoundsInt& bounds, int scale, const Tilemap* referenceLayer);
    void DestroyGeneratedTexture();
    void FillTerritoryCellPixels(int cellX, int cellY, Vector3Int cell, int scale, const Tilemap* layer);
    void CollectCandidateSeeds(Vector3 corner, Vector3 cellSize);
    void CollectCandidateSeeds(float x0, float y0, float x1, float y1, const std::vector<int>* from,
                               std::vector<int>& out);
    int FindNearestCandidateSeed(Vector3 position) const;
    int FindSureCandidateSeed(Vector3 corner, Vector3 cellSize) const;
    float WobbleFrequency() const;
    void BuildBoundaryCandidateCache(int thickness);
    void RepaintPixelsFromInfluenceCache();
    void DrawPixelBorders(int thickness);
    bool HasMatchingSeedCache() const;
    bool TryGetOccupiedBounds(const std::vector<Tilemap*>& layers, BoundsInt& bounds) const;
    void UploadPixels();
    void RefreshCameraFade(bool instant);
    void RefreshCameraFade(bool instant, float orthographicSize);
    void SetRendererAlpha(float target, bool instant);
    void ApplyRendererAlpha(float alpha);
    void StopPendingRebuild();
    void KillFade();
    Routine RebuildNextFrame();
    ITerritoryOverlayDataProvider& Provider() { return _provider ? *_provider : _defaultProvider; }

    void HandleOwnershipChanged(SettlementData::SettlementState* state);
    void HandleSettlementsReloaded();
    void HandleActiveWorldChanged();
    void HandleCameraSizeChanged(float size);

    std::vector<TerritoryOverlaySeed> _seeds;
    SettlementOwnershipTerritoryOverlayDataProvider _defaultProvider;
    ITerritoryOverlayDataProvider* _provider = nullptr;
    MapManager* _mapManager = nullptr;
    Ref<SpriteRenderer> _renderer;
    std::shared_ptr<Material> _material;
    std::shared_ptr<Texture> _texture;
    std::shared_ptr<Sprite> _sprite;
    RoutineHandle _rebuildRoutine;
    bool _visible = false;
    bool _diplomacyPresentationMode = false;
    bool _visibleBeforeDiplomacyMode = false;
    float _rendererAlpha = 0;
    Tween _fadeTween;
    // Per pixel: the nearest seed's index in the low 15 bits (NoSeed: not territory), and whether
    // another seed's territory lies within the border's reach. The colours live in the texture.
    static constexpr uint16_t SeedMask = 0x7fff, NoSeed = 0x7fff, BorderCandidate = 0x8000;
    std::vector<uint16_t> _cells;
    std::vector<uint16_t> _rowLeast, _rowMost;  // the border pass's last rows (and its column results)
    std::vector<uint32_t> _seedFills, _seedBorders;
    std::vector<Relationships::OwnerType> _seedOwners;
    std::optional<std::vector<std::string>> _cachedSeedIds;
    int _cacheTextureWidth = 0, _cacheTextureHeight = 0, _cacheScale = 0;
    bool _hasInfluenceCache = false;
    int _fullRebuildCount = 0;
    std::vector<int> _candidates;        // seeds that can be nearest within the current cell
    std::vector<int> _blockCandidates;   // and within its block of cells
    bool _useBlockCandidates = false;
    std::vector<float> _candidateNear;
};

}  // namespace vask
