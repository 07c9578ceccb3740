// The territory overlay: collecting seeds, partitioning the map's pixels by nearest settlement,
// painting fills and borders, and fading with the camera.
#include "map/TerritoryOverlayRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "campaign/RelationShipData.h"
#include "core/EventBusService.h"
#include "core/SingletonService.h"
#include "core/WorldSaveContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/MapManager.h"
#include "map/MapTile.h"

namespace vask {

using Relationships::OwnerType;
using Relationships::RelationshipType;

namespace {

uint8_t ToByte(float c) { return static_cast<uint8_t>(std::nearbyint(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

uint32_t Pack(Color c) {
    return static_cast<uint32_t>(ToByte(c.r)) | static_cast<uint32_t>(ToByte(c.g)) << 8 |
           static_cast<uint32_t>(ToByte(c.b)) << 16 | static_cast<uint32_t>(ToByte(c.a)) << 24;
}

Color Unpack(uint32_t p) {
    return {(p & 0xff) / 255.0f, ((p >> 8) & 0xff) / 255.0f, ((p >> 16) & 0xff) / 255.0f, (p >> 24) / 255.0f};
}

bool IsTerritory(const MapTile* tile) {
    return tile && tile->tileData && tile->tileData->type != TileType::None;
}

Vector3 CellSizeOf(const Tilemap* layer) {
    if (!layer || !layer->layoutGrid()) return {1, 1, 1};
    Vector3 size = layer->cellSize();
    return {size.x, size.y, 1};
}

}  // namespace

int TerritoryOverlayRenderer::DistortionStrengthId() {
    static const int id = Shader::PropertyToID("_DistortionStrength");
    return id;
}

int TerritoryOverlayRenderer::NoiseScaleId() {
    static const int id = Shader::PropertyToID("_NoiseScale");
    return id;
}

// ---- Lifecycle ----

void TerritoryOverlayRenderer::Awake() { EnsureRenderer(); }

void TerritoryOverlayRenderer::OnEnable() {
    EventBusService::OnSettlementOwnershipChanged.Add(this, &TerritoryOverlayRenderer::HandleOwnershipChanged);
    EventBusService::OnSettlementsStateReloaded.Add(this, &TerritoryOverlayRenderer::HandleSettlementsReloaded);
    WorldSaveContext::ActiveWorldChanged.Add(this, &TerritoryOverlayRenderer::HandleActiveWorldChanged);
    EventBusService::OnCameraSizeChanged.Add(this, &TerritoryOverlayRenderer::HandleCameraSizeChanged);
    SetVisible(visibleByDefault);
}

void TerritoryOverlayRenderer::OnDisable() {
    EventBusService::OnSettlementOwnershipChanged.Remove(this, &TerritoryOverlayRenderer::HandleOwnershipChanged);
    EventBusService::OnSettlementsStateReloaded.Remove(this, &TerritoryOverlayRenderer::HandleSettlementsReloaded);
    WorldSaveContext::ActiveWorldChanged.Remove(this, &TerritoryOverlayRenderer::HandleActiveWorldChanged);
    EventBusService::OnCameraSizeChanged.Remove(this, &TerritoryOverlayRenderer::HandleCameraSizeChanged);
    StopPendingRebuild();
    KillFade();
}

void TerritoryOverlayRenderer::OnDestroy() {
    DestroyGeneratedTexture();
    if (SpriteRenderer* r = _renderer.get()) {
        r->sprite.reset();
        if (r->sharedMaterial == _material) r->sharedMaterial.reset();
    }
    _material.reset();
}

// ---- Interfaces ----

void TerritoryOverlayRenderer::Initialize(MapManager* mapManager) {
    _mapManager = mapManager;
    EnsureRenderer();
    SetVisible(visibleByDefault);
}

void TerritoryOverlayRenderer::SetVisible(bool visible) {
    _visible = visible;
    EnsureRenderer();
    RefreshCameraFade(false);
    if (visible) QueueRebuild();
}

void TerritoryOverlayRenderer::SetDiplomacyPresentationMode(bool enabled) {
    if (_diplomacyPresentationMode == enabled) return;
    _diplomacyPresentationMode = enabled;
    if (enabled) {
        _visibleBeforeDiplomacyMode = _visible;
        _visible = true;
        EnsureRenderer();
        if (!TryRepaintFromInfluenceCache()) QueueRebuild();
    } else {
        _visible = _visibleBeforeDiplomacyMode;
        if (_visible && !TryRepaintFromInfluenceCache()) QueueRebuild();
    }
    if (SpriteRenderer* r = _renderer.get()) r->sortingOrder = EffectiveSortingOrder();
    RefreshCameraFade(true);
}

void TerritoryOverlayRenderer::QueueRebuild() {
    if (!isActiveAndEnabled() || !_visible || _rebuildRoutine.IsRunning()) return;
    _rebuildRoutine = StartRoutine(RebuildNextFrame());
}

Routine TerritoryOverlayRenderer::RebuildNextFrame() {
    co_await NextFrame();
    _rebuildRoutine = {};
    RebuildNow();
}

void TerritoryOverlayRenderer::StopPendingRebuild() {
    if (_rebuildRoutine) StopRoutine(_rebuildRoutine);
    _rebuildRoutine = {};
}

void TerritoryOverlayRenderer::ClearOverlay() { ClearShownOverlay(); }

void TerritoryOverlayRenderer::ClearShownOverlay() {
    StopPendingRebuild();
    if (SpriteRenderer* r = _renderer.get()) {
        r->sprite.reset();
        r->SetEnabled(false);
    }
    InvalidateInfluenceCache();
}

void TerritoryOverlayRenderer::SetDataProvider(ITerritoryOverlayDataProvider* provider) {
    _provider = provider;
    InvalidateInfluenceCache();
    QueueRebuild();
}

TerritoryOverlaySeed TerritoryOverlayRenderer::FindNearestSeed(Vector3 worldCenter) const {
    int index = FindNearestSeedIndex(worldCenter);
    if (index < 0) return {"", worldCenter, OwnerType::None, RelationshipType::None};
    return _seeds[static_cast<size_t>(index)];
}

// ---- Full rebuild ----

void TerritoryOverlayRenderer::RebuildNow() {
    EnsureRenderer();
    MapManager* mapManager = _mapManager;
    if (!mapManager && SingletonService::Current()) mapManager = SingletonService::Current()->Get<MapManager>();
    if (!mapManager) {
        ClearShownOverlay();
        return;
    }
    mapManager->RefreshTilemapCache();
    const std::vector<Tilemap*>& layers = mapManager->CurrentTilemaps();

    BoundsInt box;
    bool hasBox = mapManager->TryGetCurrentWorldCellBounds(box) || TryGetOccupiedBounds(layers, box);
    if (!hasBox || !Provider().TryCollectSeeds(mapManager, _seeds)) {
        ClearShownOverlay();
        return;
    }

    const Tilemap* referenceLayer = nullptr;
    for (const Tilemap* layer : layers)
        if (layer) {
            referenceLayer = layer;
            break;
        }

    int cellsW = std::max(1, box.size.x), cellsH = std::max(1, box.size.y);
    int scale = std::clamp(pixelsPerCell, 1, 8);
    while (scale > 1 && (cellsW * scale > MaxTextureSize || cellsH * scale > MaxTextureSize)) --scale;
    int width = cellsW * scale, height = cellsH * scale;

    EnsureTexture(width, height, scale);
    EnsureInfluenceCache(width, height, scale);
    ClearInfluenceCache();

    for (int y = 0; y < cellsH; ++y)
        for (int x = 0; x < cellsW; ++x) {
            Vector3Int cell{box.position.x + x, box.position.y + y, 0};
            const MapTile* tile = nullptr;
            const Tilemap* tileLayer = nullptr;
            for (size_t i = layers.size(); i-- > 0;) {
                const Tilemap* layer = layers[i];
                if (!layer) continue;
                if (const MapTile* found = layer->GetTile<MapTile>(cell)) {
                    tile = found;
                    tileLayer = layer;
                    break;
                }
            }
            if (!tile) {
                Vector3 centre = referenceLayer ? referenceLayer->GetCellCenterWorld(cell)
                                                : Vector3{cell.x + 0.5f, cell.y + 0.5f, 0};
                tile = mapManager->DetectMapTile(centre);
            }
            if (IsTerritory(tile)) FillTerritoryCellPixels(x, y, cell, scale, tileLayer ? tileLayer : referenceLayer);
        }

    BuildBoundaryCandidateCache(BorderThickness(scale));
    std::vector<std::string> ids;
    ids.reserve(_seeds.size());
    for (const TerritoryOverlaySeed& seed : _seeds) ids.push_back(seed.settlementId);
    _cachedSeedIds = std::move(ids);
    _hasInfluenceCache = true;
    RepaintPixelsFromInfluenceCache();
    UploadPixels();
    ++_fullRebuildCount;

    EnsureSprite(box, scale, referenceLayer);
    if (SpriteRenderer* r = _renderer.get()) {
        r->sprite = _sprite;
        r->sortingOrder = EffectiveSortingOrder();
    }
    RefreshCameraFade(true);
}

bool TerritoryOverlayRenderer::TryGetOccupiedBounds(const std::vector<Tilemap*>& layers, BoundsInt& bounds) const {
    bool any = false;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const Tilemap* layer : layers) {
        if (!layer) continue;
        BoundsInt cells = layer->cellBounds();
        for (int y = cells.yMin(); y < cells.yMax(); ++y)
            for (int x = cells.xMin(); x < cells.xMax(); ++x) {
                if (!layer->GetTile<MapTile>({x, y, 0})) continue;
                if (!any) {
                    minX = maxX = x;
                    minY = maxY = y;
                    any = true;
                } else {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
            }
    }
    if (!any) return false;
    bounds = BoundsInt(minX, minY, 0, maxX - minX + 1, maxY - minY + 1, 1);
    return true;
}

void TerritoryOverlayRenderer::EnsureTexture(int width, int height, int scale) {
    FilterMode filter = scale > 1 ? FilterMode::Bilinear : FilterMode::Point;
    if (_texture && _texture->width() == width && _texture->height() == height) {
        _texture->SetFilterMode(filter);
        return;
    }
    DestroyGeneratedTexture();
    std::string name = "TerritoryOverlay_" + WorldSaveContext::ActiveWorldId() + "_" + std::to_string(width) + "x" +
                       std::to_string(height);
    _texture = Texture::Create(width, height, filter, name);
}

void TerritoryOverlayRenderer::DestroyGeneratedTexture() {
    if (SpriteRenderer* r = _renderer.get())
        if (r->sprite && r->sprite == _sprite) r->sprite.reset();
    _sprite.reset();
    _texture.reset();
    InvalidateInfluenceCache();
}

void TerritoryOverlayRenderer::EnsureInfluenceCache(int width, int height, int scale) {
    size_t count = static_cast<size_t>(width) * height;
    bool fits = _pixels.size() == count && _territoryPixels.size() == count && _boundaryCandidatePixels.size() == count &&
                _seedIndices.size() == count && _fillColors.size() == count && _borderPixels.size() == count &&
                _cacheTextureWidth == width && _cacheTextureHeight == height && _cacheScale == scale;
    if (fits) return;
    _pixels.assign(count, 0);
    _territoryPixels.assign(count, 0);
    _boundaryCandidatePixels.assign(count, 0);
    _seedIndices.assign(count, -1);
    _fillColors.assign(count, 0);
    _borderPixels.assign(count, 0);
    _cacheTextureWidth = width;
    _cacheTextureHeight = height;
    _cacheScale = scale;
    InvalidateInfluenceCache();
}

void TerritoryOverlayRenderer::ClearInfluenceCache() {
    std::fill(_pixels.begin(), _pixels.end(), 0u);
    std::fill(_territoryPixels.begin(), _territoryPixels.end(), uint8_t{0});
    std::fill(_boundaryCandidatePixels.begin(), _boundaryCandidatePixels.end(), uint8_t{0});
    std::fill(_seedIndices.begin(), _seedIndices.end(), -1);
    std::fill(_fillColors.begin(), _fillColors.end(), 0u);
    std::fill(_borderPixels.begin(), _borderPixels.end(), 0u);
    InvalidateInfluenceCache();
}

void TerritoryOverlayRenderer::InvalidateInfluenceCache() {
    _cachedSeedIds.reset();
    _hasInfluenceCache = false;
}

void TerritoryOverlayRenderer::FillTerritoryCellPixels(int cellX, int cellY, Vector3Int cell, int scale,
                                                       const Tilemap* layer) {
    Vector3 corner = layer ? layer->CellToWorld(cell) : Vector3{static_cast<float>(cell.x), static_cast<float>(cell.y), 0};
    Vector3 cellSize = CellSizeOf(layer);
    CollectCandidateSeeds(corner, cellSize);
    int width = _cacheTextureWidth;
    for (int py = 0; py < scale; ++py)
        for (int px = 0; px < scale; ++px) {
            float fx = (px + 0.5f) / static_cast<float>(scale), fy = (py + 0.5f) / static_cast<float>(scale);
            Vector3 world{corner.x + fx * cellSize.x, corner.y + fy * cellSize.y, corner.z};
            int seed = FindNearestCandidateSeed(GetWobbledSeedSamplePosition(world));
            size_t i = static_cast<size_t>(cellY * scale + py) * width + (cellX * scale + px);
            _territoryPixels[i] = 1;
            _seedIndices[i] = seed;
        }
}

// Every sample of a cell, wobbled, lies in the cell's box grown by the wobble strength. A seed whose
// nearest point of that box is farther than another seed's farthest point can never be nearest (nor
// tie) for any of those samples, so the per-pixel search only visits the rest, in list order, and
// finds exactly what a search over every seed would.
void TerritoryOverlayRenderer::CollectCandidateSeeds(Vector3 corner, Vector3 cellSize) {
    float margin = boundaryWobbleStrengthCells > 0 ? boundaryWobbleStrengthCells : 0.0f;
    float x0 = std::min(corner.x, corner.x + cellSize.x) - margin, x1 = std::max(corner.x, corner.x + cellSize.x) + margin;
    float y0 = std::min(corner.y, corner.y + cellSize.y) - margin, y1 = std::max(corner.y, corner.y + cellSize.y) + margin;
    _candidateNear.resize(_seeds.size());
    float bestFar = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < _seeds.size(); ++i) {
        float sx = _seeds[i].worldPosition.x, sy = _seeds[i].worldPosition.y;
        float nx = std::max({x0 - sx, 0.0f, sx - x1}), ny = std::max({y0 - sy, 0.0f, sy - y1});
        float fx = std::max(std::fabs(sx - x0), std::fabs(sx - x1)), fy = std::max(std::fabs(sy - y0), std::fabs(sy - y1));
        _candidateNear[i] = nx * nx + ny * ny;
        bestFar = std::min(bestFar, fx * fx + fy * fy);
    }
    // A little slack for rounding: a few extra candidates cost nothing, a missing one would.
    float limit = bestFar * 1.0001f + 1e-6f;
    _candidates.clear();
    for (size_t i = 0; i < _seeds.size(); ++i)
        if (!(_candidateNear[i] > limit)) _candidates.push_back(static_cast<int>(i));
}

int TerritoryOverlayRenderer::FindNearestCandidateSeed(Vector3 position) const {
    int best = -1;
    float bestDistance = 0;
    for (int i : _candidates) {
        const Vector3& p = _seeds[static_cast<size_t>(i)].worldPosition;
        float dx = p.x - position.x, dy = p.y - position.y;
        float d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

Vector3 TerritoryOverlayRenderer::GetWobbledSeedSamplePosition(Vector3 p) const {
    float s = boundaryWobbleStrengthCells;
    if (!(s > 0)) return p;
    float f = std::max(boundaryWobbleFrequency, 0.01f);
    float x = p.x + s * std::sin(p.y * f + 2.3f * std::sin(0.73f * p.x * f));
    float y = p.y + s * std::sin(0.91f * p.x * f + 1.9f * std::sin(0.47f * p.y * f));
    return {x, y, p.z};
}

int TerritoryOverlayRenderer::FindNearestSeedIndex(Vector3 position) const {
    int best = -1;
    float bestDistance = 0;
    for (size_t i = 0; i < _seeds.size(); ++i) {
        float dx = _seeds[i].worldPosition.x - position.x, dy = _seeds[i].worldPosition.y - position.y;
        float d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

int TerritoryOverlayRenderer::BorderThickness(int scale) const {
    int upper = std::max(1, scale / 2);
    return std::clamp(borderThicknessPixels, 1, upper);
}

void TerritoryOverlayRenderer::BuildBoundaryCandidateCache(int t) {
    int width = _cacheTextureWidth, height = _cacheTextureHeight;
    std::fill(_boundaryCandidatePixels.begin(), _boundaryCandidatePixels.end(), uint8_t{0});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            int own = _seedIndices[i];
            if (!_territoryPixels[i] || own < 0) continue;
            bool near = false;
            for (int ny = std::max(0, y - t); ny <= std::min(height - 1, y + t) && !near; ++ny)
                for (int nx = std::max(0, x - t); nx <= std::min(width - 1, x + t); ++nx) {
                    size_t n = static_cast<size_t>(ny) * width + nx;
                    if (n == i || !_territoryPixels[n]) continue;
                    int other = _seedIndices[n];
                    if (other >= 0 && other != own) {
                        near = true;
                        break;
                    }
                }
            _boundaryCandidatePixels[i] = near;
        }
}

// ---- Repaint ----

bool TerritoryOverlayRenderer::HasMatchingSeedCache() const {
    if (!_cachedSeedIds || _cachedSeedIds->size() != _seeds.size()) return false;
    for (size_t i = 0; i < _seeds.size(); ++i)
        if ((*_cachedSeedIds)[i] != _seeds[i].settlementId) return false;
    return true;
}

bool TerritoryOverlayRenderer::TryRepaintFromInfluenceCache() {
    size_t count = static_cast<size_t>(_cacheTextureWidth) * _cacheTextureHeight;
    if (!_hasInfluenceCache || !_texture || count == 0 || _pixels.size() != count || _territoryPixels.size() != count ||
        _boundaryCandidatePixels.size() != count || _seedIndices.size() != count || _fillColors.size() != count ||
        _borderPixels.size() != count)
        return false;
    MapManager* mapManager = _mapManager;
    if (!mapManager && SingletonService::Current()) mapManager = SingletonService::Current()->Get<MapManager>();
    if (!Provider().TryCollectSeeds(mapManager, _seeds) || !HasMatchingSeedCache()) return false;
    RepaintPixelsFromInfluenceCache();
    UploadPixels();
    return true;
}

void TerritoryOverlayRenderer::RepaintPixelsFromInfluenceCache() {
    // One fill per seed, not per pixel: the palette lookup is the costly part.
    std::vector<uint32_t> seedFills(_seeds.size());
    for (size_t s = 0; s < _seeds.size(); ++s) seedFills[s] = GetFillColor(_seeds[s].ownerType);
    int seedCount = static_cast<int>(_seeds.size());
    for (size_t i = 0; i < _pixels.size(); ++i) {
        int seed = _seedIndices[i];
        uint32_t colour = _territoryPixels[i] && seed >= 0 && seed < seedCount ? seedFills[static_cast<size_t>(seed)] : 0u;
        _pixels[i] = colour;
        _fillColors[i] = colour;
    }
    DrawPixelBorders(BorderThickness(_cacheScale));
}

void TerritoryOverlayRenderer::DrawPixelBorders(int t) {
    int width = _cacheTextureWidth, height = _cacheTextureHeight;
    int seedCount = static_cast<int>(_seeds.size());
    std::vector<uint32_t> seedBorders(_seeds.size());
    for (size_t s = 0; s < _seeds.size(); ++s)
        seedBorders[s] = GetBorderColorForOwner(_seeds[s].ownerType, _seeds[s].relationshipType,
                                                GetFillColor(_seeds[s].ownerType));
    auto ownerAt = [&](size_t i, OwnerType& owner) {
        int seed = _seedIndices[i];
        if (!_territoryPixels[i] || seed < 0 || seed >= seedCount) return false;
        owner = _seeds[static_cast<size_t>(seed)].ownerType;
        return owner != OwnerType::None;
    };
    _borderPixels = _pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            OwnerType own;
            if (!_boundaryCandidatePixels[i] || !ownerAt(i, own)) continue;
            bool nearOther = false;
            for (int ny = std::max(0, y - t); ny <= std::min(height - 1, y + t) && !nearOther; ++ny)
                for (int nx = std::max(0, x - t); nx <= std::min(width - 1, x + t); ++nx) {
                    size_t n = static_cast<size_t>(ny) * width + nx;
                    OwnerType other;
                    if (n != i && ownerAt(n, other) && other != own) {
                        nearOther = true;
                        break;
                    }
                }
            if (nearOther) _borderPixels[i] = seedBorders[static_cast<size_t>(_seedIndices[i])];
        }
    _pixels.swap(_borderPixels);
}

uint32_t TerritoryOverlayRenderer::GetFillColor(OwnerType owner) const {
    if (owner == OwnerType::None) return 0;
    const Relationships::RelationShipData* palette = Relationships::RelationShipData::Current();
    Color c = palette ? palette->GetOwnerColor(owner) : Color{1, 0, 1, 1};
    c.a = EffectiveFillAlpha();
    return Pack(c);
}

uint32_t TerritoryOverlayRenderer::GetBorderColorForOwner(OwnerType owner, RelationshipType relationship,
                                                          uint32_t fill) const {
    if ((fill >> 24) == 0) return 0;
    const Relationships::RelationShipData* palette = Relationships::RelationShipData::Current();
    Color c;
    if (owner == OwnerType::Player) {
        c = palette ? palette->GetOwnerColor(OwnerType::Player) : Color{0, 0, 1, 1};
    } else if (relationship == RelationshipType::Enemy) {
        c = palette ? palette->GetRelationshipColor(RelationshipType::Enemy) : Color{1, 0, 0, 1};
    } else {
        Color f = Unpack(fill);
        c = {f.r * 0.45f, f.g * 0.45f, f.b * 0.45f, 1};
    }
    c.a = EffectiveBorderAlpha();
    return Pack(c);
}

void TerritoryOverlayRenderer::UploadPixels() {
    if (!_texture) return;
    _texture->SetPixels32(_pixels);
    _texture->Apply();
}

void TerritoryOverlayRenderer::EnsureSprite(const BoundsInt& bounds, int scale, const Tilemap* referenceLayer) {
    if (!_texture) return;
    // A sprite made for another texture or another scale would place every pixel wrongly.
    if (!_sprite || _sprite->texture() != _texture || _sprite->pixelsPerUnit() != static_cast<float>(scale))
        _sprite = Sprite::Create(_texture, Vector2{0, 0}, static_cast<float>(scale),
                                 "TerritoryOverlaySprite_" + WorldSaveContext::ActiveWorldId());
    Vector3Int lowest{bounds.position.x, bounds.position.y, 0};
    Vector3 position = referenceLayer ? referenceLayer->CellToWorld(lowest)
                                      : Vector3{static_cast<float>(lowest.x), static_cast<float>(lowest.y), 0};
    transform().SetPosition(position);
    transform().SetLocalScale(CellSizeOf(referenceLayer));
}

// ---- Renderer, material and fade ----

void TerritoryOverlayRenderer::EnsureRenderer() {
    if (!_renderer) {
        SpriteRenderer* found = gameObject()->GetComponent<SpriteRenderer>();
        if (!found) found = gameObject()->AddComponent<SpriteRenderer>();
        _renderer = found;
    }
    EnsureMaterial();
    SpriteRenderer* r = _renderer.get();
    if (!r) return;
    if (_material) r->sharedMaterial = _material;
    r->SetSortingLayerName(sortingLayerName);
    r->sortingOrder = EffectiveSortingOrder();
    ApplyRendererAlpha(_rendererAlpha);
}

void TerritoryOverlayRenderer::EnsureMaterial() {
    if (_material) return;
    std::shared_ptr<Shader> shader = Shader::Find(ShaderName);
    if (!shader) return;
    _material = std::make_shared<Material>(shader, "Territory Overlay Material");
    _material->SetFloat(DistortionStrengthId(), edgeWobbleStrength);
    _material->SetFloat(NoiseScaleId(), edgeWobbleScale);
}

float TerritoryOverlayRenderer::GetCameraFadeAlpha(float size) const {
    if (!fadeByCameraZoom || _diplomacyPresentationMode) return 1;
    if (!(fadeFullyVisibleZoom > fadeStartZoom)) return size >= fadeStartZoom ? 1.0f : 0.0f;
    return std::clamp((size - fadeStartZoom) / (fadeFullyVisibleZoom - fadeStartZoom), 0.0f, 1.0f);
}

void TerritoryOverlayRenderer::RefreshCameraFade(bool instant) {
    Camera* camera = Camera::main();
    float size = camera && camera->orthographic ? camera->orthographicSize : fadeFullyVisibleZoom;
    RefreshCameraFade(instant, size);
}

void TerritoryOverlayRenderer::RefreshCameraFade(bool instant, float size) {
    SetRendererAlpha(_visible ? GetCameraFadeAlpha(size) : 0.0f, instant);
}

void TerritoryOverlayRenderer::KillFade() {
    if (_fadeTween.IsActive()) _fadeTween.Kill();
    _fadeTween = {};
}

void TerritoryOverlayRenderer::SetRendererAlpha(float target, bool instant) {
    KillFade();
    if (instant || !(fadeDuration > 0)) {
        ApplyRendererAlpha(target);
        return;
    }
    SpriteRenderer* r = _renderer.get();
    if (r && (target > disableAlphaThreshold || _rendererAlpha > disableAlphaThreshold) && r->sprite) r->SetEnabled(true);
    _fadeTween = Tweens::To<float>([this] { return _rendererAlpha; }, [this](float a) { ApplyRendererAlpha(a); },
                                   target, fadeDuration)
                     .SetEase(Ease::OutQuad)
                     .SetLink(gameObject());
}

void TerritoryOverlayRenderer::ApplyRendererAlpha(float alpha) {
    _rendererAlpha = std::clamp(alpha, 0.0f, 1.0f);
    if (_material) {
        _material->SetFloat(DistortionStrengthId(), edgeWobbleStrength);
        _material->SetFloat(NoiseScaleId(), edgeWobbleScale);
    }
    SpriteRenderer* r = _renderer.get();
    if (!r) return;
    r->color.a = _rendererAlpha;
    r->SetEnabled(_rendererAlpha > disableAlphaThreshold && r->sprite != nullptr);
}

// ---- Events ----

void TerritoryOverlayRenderer::HandleOwnershipChanged(SettlementData::SettlementState*) {
    if (!TryRepaintFromInfluenceCache()) QueueRebuild();
}

void TerritoryOverlayRenderer::HandleSettlementsReloaded() {
    InvalidateInfluenceCache();
    QueueRebuild();
}

void TerritoryOverlayRenderer::HandleActiveWorldChanged() {
    InvalidateInfluenceCache();
    QueueRebuild();
}

void TerritoryOverlayRenderer::HandleCameraSizeChanged(float size) { RefreshCameraFade(true, size); }

}  // namespace vask
