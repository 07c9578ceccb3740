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
#include "engine/platform/Log.h"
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

// Turns settlements into a coloured map sprite in two stages. A full rebuild stores each pixel's
// nearest seed index and a border flag in _cells, then paints the texture from them. A change of
// owner only collects the seeds again and repaints, which holds while the seed ids and their order
// match the ones the cells were built from. Otherwise a rebuild is queued for the next frame, with
// at most one waiting. Camera zoom touches only the renderer's alpha, not the pixels.
uint8_t ToByte(float c) { return static_cast<uint8_t>(std::nearbyint(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// Red goes in the lowest byte and alpha in the highest, so magenta {1, 0, 1, 1} packs to
// 0xFFFF00FF. Unpack and PutPixel rely on this order.
uint32_t Pack(Color c) {
    return static_cast<uint32_t>(ToByte(c.r)) | static_cast<uint32_t>(ToByte(c.g)) << 8 |
           static_cast<uint32_t>(ToByte(c.b)) << 16 | static_cast<uint32_t>(ToByte(c.a)) << 24;
}

Color Unpack(uint32_t p) {
    return {(p & 0xff) / 255.0f, ((p >> 8) & 0xff) / 255.0f, ((p >> 16) & 0xff) / 255.0f, (p >> 24) / 255.0f};
}

// A missing tile, a tile without data and the type None all count as no territory; such cells get
// no pixels written and stay transparent.
bool IsTerritory(const MapTile* tile) {
    return tile && tile->tileData && tile->tileData->type != TileType::None;
}

// Without a layer or its grid, cells count as one unit wide and high, matching the fallback
// corners used elsewhere. The result also serves as the sprite's scale, hence the z of 1.
Vector3 CellSizeOf(const Tilemap* layer) {
    if (!layer || !layer->layoutGrid()) return {1, 1, 1};
    Vector3 size = layer->cellSize();
    return {size.x, size.y, 1};
}

// The wobble's inner sines depend on one coordinate each, so a cell's pixels share them by column
// and by row; every path goes through these, so the overlay and the open step agree to the bit.
float WobbleInnerX(float x, float f) { return std::sin(0.73f * x * f); }
float WobbleInnerY(float y, float f) { return std::sin(0.47f * y * f); }
// Each axis moves by at most s, since a sine stays within -1 and 1. The candidate search grows its
// boxes by exactly this much, so a larger shift here would make it miss seeds. The y shift reads
// the original p.x, not the x just computed.
Vector3 Wobble(Vector3 p, float s, float f, float innerX, float innerY) {
    float x = p.x + s * std::sin(p.y * f + 2.3f * innerX);
    float y = p.y + s * std::sin(0.91f * p.x * f + 1.9f * innerY);
    return {x, y, p.z};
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
    // Each handler added here is removed in OnDisable; the two lists must stay in step.
    EventBusService::OnSettlementOwnershipChanged.Add(this, &TerritoryOverlayRenderer::HandleOwnershipChanged);
    EventBusService::OnSettlementsStateReloaded.Add(this, &TerritoryOverlayRenderer::HandleSettlementsReloaded);
    WorldSaveContext::ActiveWorldChanged.Add(this, &TerritoryOverlayRenderer::HandleActiveWorldChanged);
    EventBusService::OnCameraSizeChanged.Add(this, &TerritoryOverlayRenderer::HandleCameraSizeChanged);
    // Enabling puts visibility back to its default, whatever it was before the object was
    // disabled.
    SetVisible(visibleByDefault);
}

void TerritoryOverlayRenderer::OnDisable() {
    EventBusService::OnSettlementOwnershipChanged.Remove(this, &TerritoryOverlayRenderer::HandleOwnershipChanged);
    EventBusService::OnSettlementsStateReloaded.Remove(this, &TerritoryOverlayRenderer::HandleSettlementsReloaded);
    WorldSaveContext::ActiveWorldChanged.Remove(this, &TerritoryOverlayRenderer::HandleActiveWorldChanged);
    EventBusService::OnCameraSizeChanged.Remove(this, &TerritoryOverlayRenderer::HandleCameraSizeChanged);
    // The waiting rebuild and the running fade both call back into this object, so neither may
    // outlive its enabled time.
    StopPendingRebuild();
    KillFade();
}

void TerritoryOverlayRenderer::OnDestroy() {
    DestroyGeneratedTexture();
    if (SpriteRenderer* r = _renderer.get()) {
        r->sprite.reset();
        // Another material assigned to the renderer in the meantime is left alone.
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
    // Set first, because both the fade and QueueRebuild below read it. Hiding only fades the alpha
    // to zero; the texture and the cells stay, so a later owner change can still repaint them.
    _visible = visible;
    EnsureRenderer();
    RefreshCameraFade(false);
    if (visible) QueueRebuild();
}

void TerritoryOverlayRenderer::SetDiplomacyPresentationMode(bool enabled) {
    // A second call with true would otherwise store the forced visibility as the one to return to.
    if (_diplomacyPresentationMode == enabled) return;
    _diplomacyPresentationMode = enabled;
    if (enabled) {
        _visibleBeforeDiplomacyMode = _visible;
        // Must come before QueueRebuild, which refuses while the overlay is hidden.
        _visible = true;
        EnsureRenderer();
        if (!TryRepaintFromInfluenceCache()) QueueRebuild();
    } else {
        _visible = _visibleBeforeDiplomacyMode;
        if (_visible && !TryRepaintFromInfluenceCache()) QueueRebuild();
    }
    if (SpriteRenderer* r = _renderer.get()) r->sortingOrder = EffectiveSortingOrder();
    // The camera fade does not apply in this mode, so the alpha jumps to 1 on entering and back to
    // the zoom's value, or to 0 if hidden, on leaving.
    RefreshCameraFade(true);
}

void TerritoryOverlayRenderer::QueueRebuild() {
    // Several requests within one frame end in a single rebuild. A request refused while hidden is
    // made up for later, since SetVisible(true) queues one itself.
    if (!isActiveAndEnabled() || !_visible || _rebuildRoutine.IsRunning()) return;
    _rebuildRoutine = StartRoutine(RebuildNextFrame());
}

Routine TerritoryOverlayRenderer::RebuildNextFrame() {
    co_await NextFrame();
    // The handle is dropped before the rebuild runs. RebuildNow can end in ClearShownOverlay,
    // which stops the pending routine, and that would be the very routine it is running in.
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
    // With the cache marked invalid, a later owner change cannot repaint a texture that is no
    // longer shown and asks for a full rebuild instead.
    InvalidateInfluenceCache();
}

void TerritoryOverlayRenderer::SetDataProvider(ITerritoryOverlayDataProvider* provider) {
    _provider = provider;
    // Another provider may give other seeds or another order, so the stored indices can no longer
    // be relied on.
    InvalidateInfluenceCache();
    QueueRebuild();
}

// Measures from the position as given, without the wobble, so close to a border the answer can
// differ from the painted pixel. With no seeds it returns an empty id and no owner.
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
    // The layers are scanned for occupied cells only when the map gives no bounds of its own.
    bool hasBox = mapManager->TryGetCurrentWorldCellBounds(box) || TryGetOccupiedBounds(layers, box);
    // Refills _seeds. The numbers written to _cells from here on are positions in this list, so it
    // must not be reordered before painting.
    if (!hasBox || !Provider().TryCollectSeeds(mapManager, _seeds)) {
        ClearShownOverlay();
        return;
    }
    // A seed's index shares its 16 bits with the border flag and the NoSeed value, which caps how
    // many seeds can be stored.
    if (_seeds.size() > MaxSeeds) {
        Log::Error("TerritoryOverlay: {} settlements are more than the overlay can tell apart ({}); it is not drawn.",
                   _seeds.size(), MaxSeeds);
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
    // Lowered one step at a time until both sides fit the texture limit, but not below 1. A map
    // 300 cells wide needs 2400 pixels at scale 8 and 2100 at scale 7.
    int scale = std::clamp(pixelsPerCell, 1, 8);
    while (scale > 1 && (cellsW * scale > MaxTextureSize || cellsH * scale > MaxTextureSize)) --scale;
    int width = cellsW * scale, height = cellsH * scale;

    EnsureTexture(width, height, scale);
    if (!_texture) {
        ClearShownOverlay();
        return;
    }
    EnsureInfluenceCache(width, height, scale);
    // When the size is unchanged, EnsureInfluenceCache leaves the last rebuild's indices and
    // border flags in place. Only territory cells are written below, so the others must be reset
    // here.
    ClearInfluenceCache();

    // An empty cell falls back to the map's lookup at its centre, which reads the same layers at the
    // cell that centre lies in. When every layer lays its cells where the reference layer does,
    // that is this very cell, empty in all of them, and the lookup can only give the default tile.
    bool layersShareCells = referenceLayer && &mapManager->CurrentTilemaps() == &layers;
    for (const Tilemap* layer : layers) {
        if (!layersShareCells) break;
        if (!layer) continue;
        layersShareCells = layer->cellSize() == referenceLayer->cellSize();
        // The same origin and the same step along each axis put the cells of two evenly laid out
        // layers in the same places.
        for (Vector3Int probe : {Vector3Int{0, 0, 0}, Vector3Int{1, 0, 0}, Vector3Int{0, 1, 0}})
            layersShareCells = layersShareCells && layer->CellToWorld(probe) == referenceLayer->CellToWorld(probe);
    }
    // Also checks that the centres of two opposite corner cells of the box lead back to those
    // cells. The flag is tested first, so a null referenceLayer is not touched.
    for (Vector3Int probe : {Vector3Int{box.xMin(), box.yMin(), 0}, Vector3Int{box.xMax() - 1, box.yMax() - 1, 0}})
        layersShareCells = layersShareCells && referenceLayer->WorldToCell(referenceLayer->GetCellCenterWorld(probe)) == probe;
    // A map has a handful of distinct tiles: the last one's kind check serves the cells that repeat it.
    const Tile* lastTile = nullptr;
    // Starting both at null is already the right pair for an empty cell, whose tile is null and
    // casts to null.
    const MapTile* lastMapTile = nullptr;
    auto mapTileAt = [&](const Tilemap* layer, Vector3Int cell) -> const MapTile* {
        const Tile* raw = layer->GetTile(cell);
        if (raw != lastTile) {
            lastTile = raw;
            lastMapTile = dynamic_cast<const MapTile*>(raw);
        }
        return lastMapTile;
    };
    auto fillCell = [&](int x, int y) {
        Vector3Int cell{box.position.x + x, box.position.y + y, 0};
        const MapTile* tile = nullptr;
        const Tilemap* tileLayer = nullptr;
        // Runs from the last layer to the first, and the first MapTile met wins. Testing before
        // decrementing lets the unsigned index stop at 0 without wrapping: three layers give 2, 1,
        // 0.
        for (size_t i = layers.size(); i-- > 0;) {
            const Tilemap* layer = layers[i];
            if (!layer) continue;
            if (const MapTile* found = mapTileAt(layer, cell)) {
                tile = found;
                tileLayer = layer;
                break;
            }
        }
        if (!tile && layersShareCells) {
            tile = mapManager->defaultTile;
        } else if (!tile) {
            Vector3 centre = referenceLayer ? referenceLayer->GetCellCenterWorld(cell)
                                            : Vector3{cell.x + 0.5f, cell.y + 0.5f, 0};
            tile = mapManager->DetectMapTile(centre);
        }
        // The samples are placed by the layer the tile was found in, since layers need not lay out
        // their cells alike.
        if (IsTerritory(tile)) FillTerritoryCellPixels(x, y, cell, scale, tileLayer ? tileLayer : referenceLayer);
    };
    // Blocks of cells first narrow the seeds down for their cells; a cell's own candidates, and so
    // its pixels, come out the same. Only where every layer lays cells alike is the block's box
    // known from the reference layer's corners.
    constexpr int Block = 8;
    float margin = boundaryWobbleStrengthCells > 0 ? boundaryWobbleStrengthCells : 0.0f;
    for (int by = 0; by < cellsH; by += Block)
        for (int bx = 0; bx < cellsW; bx += Block) {
            // Blocks at the far edges are cut short: a map 20 cells wide has blocks starting at 0,
            // 8 and 16, the last one 4 cells wide.
            int ex = std::min(cellsW, bx + Block), ey = std::min(cellsH, by + Block);
            _useBlockCandidates = layersShareCells;
            if (_useBlockCandidates) {
                // A cell's samples lie in its corner's box of one cell size; the corner moves
                // linearly with the cell, so the block's four corner cells bound every cell's box.
                Vector3 size = CellSizeOf(referenceLayer);
                // Starts as an inside-out box that the first corner replaces. The reach starts at
                // 1, so the slack has a floor even close to the origin.
                float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0, reach = 1;
                for (int cy : {by, ey - 1})
                    for (int cx : {bx, ex - 1}) {
                        Vector3 p = referenceLayer->CellToWorld({box.position.x + cx, box.position.y + cy, 0});
                        // Taking both ends of the cell keeps the box right for a negative cell
                        // size too.
                        for (float px : {p.x, p.x + size.x}) x0 = std::min(x0, px), x1 = std::max(x1, px);
                        for (float py : {p.y, p.y + size.y}) y0 = std::min(y0, py), y1 = std::max(y1, py);
                        reach = std::max({reach, std::fabs(p.x), std::fabs(p.y), std::fabs(size.x), std::fabs(size.y)});
                    }
                // Room for the cells' own corners rounding differently.
                float slack = margin + 1e-4f * reach;
                // The slack grows with the size of the coordinates, as float rounding does: at a
                // reach of 500 it adds 0.05 to the wobble margin.
                CollectCandidateSeeds(x0 - slack, y0 - slack, x1 + slack, y1 + slack, nullptr, _blockCandidates);
            }
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x) fillCell(x, y);
        }
    // Turned off so that a later candidate search does not start from the last block's list.
    _useBlockCandidates = false;

    // Has to wait until all cells are filled, because it compares each pixel with neighbours that
    // may lie in other cells and blocks.
    BuildBoundaryCandidateCache(BorderThickness(scale));
    std::vector<std::string> ids;
    ids.reserve(_seeds.size());
    for (const TerritoryOverlaySeed& seed : _seeds) ids.push_back(seed.settlementId);
    // Remembered in list order, so a later repaint can tell whether the indices in _cells still
    // mean the same settlements.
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
    // Comes after the sprite is assigned, because ApplyRendererAlpha enables the renderer only
    // when it has one.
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
                // The first tile sets all four limits. Starting from zero instead would stretch
                // the box to the origin for a map lying wholly on one side of it.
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
    // The limits include their last cell, hence the + 1: tiles from x = 2 to x = 5 give a width of
    // 4.
    bounds = BoundsInt(minX, minY, 0, maxX - minX + 1, maxY - minY + 1, 1);
    return true;
}

void TerritoryOverlayRenderer::EnsureTexture(int width, int height, int scale) {
    FilterMode filter = scale > 1 ? FilterMode::Bilinear : FilterMode::Point;
    // A texture of the right size is reused together with its sprite. The filter is still set,
    // because the same size can come from another scale.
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
    // Takes the sprite off the renderer only if it is the one made here, before the texture
    // beneath it is released.
    if (SpriteRenderer* r = _renderer.get())
        if (r->sprite && r->sprite == _sprite) r->sprite.reset();
    _sprite.reset();
    _texture.reset();
    InvalidateInfluenceCache();
}

void TerritoryOverlayRenderer::EnsureInfluenceCache(int width, int height, int scale) {
    size_t count = static_cast<size_t>(width) * height;
    // The scale is compared as well as the size: 10 cells at scale 4 and 20 cells at scale 2 both
    // give 40 pixels, but their border thickness can differ.
    bool fits = _cells.size() == count && _cacheTextureWidth == width && _cacheTextureHeight == height &&
                _cacheScale == scale;
    if (fits) return;
    _cells.assign(count, NoSeed);
    _cacheTextureWidth = width;
    _cacheTextureHeight = height;
    _cacheScale = scale;
    InvalidateInfluenceCache();
}

void TerritoryOverlayRenderer::ClearInfluenceCache() {
    std::fill(_cells.begin(), _cells.end(), NoSeed);
    InvalidateInfluenceCache();
}

void TerritoryOverlayRenderer::InvalidateInfluenceCache() {
    // Leaves the numbers in _cells as they are; only the permission to repaint from them is
    // withdrawn.
    _cachedSeedIds.reset();
    _hasInfluenceCache = false;
}

void TerritoryOverlayRenderer::FillTerritoryCellPixels(int cellX, int cellY, Vector3Int cell, int scale,
                                                       const Tilemap* layer) {
    Vector3 corner = layer ? layer->CellToWorld(cell) : Vector3{static_cast<float>(cell.x), static_cast<float>(cell.y), 0};
    Vector3 cellSize = CellSizeOf(layer);
    CollectCandidateSeeds(corner, cellSize);
    int width = _cacheTextureWidth;
    // One seed can be settled for the whole cell in two ways: it is the only candidate, or it is
    // shown to be nearest throughout. Only cells crossed by a possible border go on to the search
    // per pixel.
    int sure = _candidates.size() == 1 ? _candidates[0] : FindSureCandidateSeed(corner, cellSize);
    if (sure >= 0 || _candidates.empty()) {
        uint16_t value = sure >= 0 ? static_cast<uint16_t>(sure) : NoSeed;
        for (int py = 0; py < scale; ++py) {
            // With scale 4 and a texture 40 wide, cell (3, 2) has its second pixel row start at (2
            // * 4 + 1) * 40 + 12 = 372.
            uint16_t* row = &_cells[static_cast<size_t>(cellY * scale + py) * width + static_cast<size_t>(cellX * scale)];
            std::fill(row, row + scale, value);
        }
        return;
    }
    float s = boundaryWobbleStrengthCells, f = WobbleFrequency();
    bool wobble = s > 0;
    float innerX[8], innerY[8];  // the scale is at most 8
    for (int k = 0; wobble && k < scale; ++k) {
        // Samples lie at pixel centres: at scale 4 the fractions are 0.125, 0.375, 0.625 and
        // 0.875. The pixel loop must use the same fractions, since it pairs these sines with its
        // own positions.
        float fk = (k + 0.5f) / static_cast<float>(scale);
        innerX[k] = WobbleInnerX(corner.x + fk * cellSize.x, f);
        innerY[k] = WobbleInnerY(corner.y + fk * cellSize.y, f);
    }
    for (int py = 0; py < scale; ++py)
        for (int px = 0; px < scale; ++px) {
            float fx = (px + 0.5f) / static_cast<float>(scale), fy = (py + 0.5f) / static_cast<float>(scale);
            Vector3 world{corner.x + fx * cellSize.x, corner.y + fy * cellSize.y, corner.z};
            int seed = FindNearestCandidateSeed(wobble ? Wobble(world, s, f, innerX[px], innerY[py]) : world);
            size_t i = static_cast<size_t>(cellY * scale + py) * width + (cellX * scale + px);
            _cells[i] = seed >= 0 ? static_cast<uint16_t>(seed) : NoSeed;
        }
}

// Every sample of a cell, wobbled, lies in the cell's box grown by the wobble strength. A seed whose
// nearest point of that box is farther than another seed's farthest point can never be nearest (nor
// tie) for any of those samples, so the per-pixel search only visits the rest, in list order, and
// finds exactly what a search over every seed would.
void TerritoryOverlayRenderer::CollectCandidateSeeds(Vector3 corner, Vector3 cellSize) {
    float margin = boundaryWobbleStrengthCells > 0 ? boundaryWobbleStrengthCells : 0.0f;
    // The min and max put the edges in order when a cell size is negative.
    float x0 = std::min(corner.x, corner.x + cellSize.x) - margin, x1 = std::max(corner.x, corner.x + cellSize.x) + margin;
    float y0 = std::min(corner.y, corner.y + cellSize.y) - margin, y1 = std::max(corner.y, corner.y + cellSize.y) + margin;
    CollectCandidateSeeds(x0, y0, x1, y1, _useBlockCandidates ? &_blockCandidates : nullptr, _candidates);
}

// The candidates of a box from those of a larger box (or from every seed) are the same as from
// every seed: a seed that can be nearest in the small box can be in the large one, and the seed
// with the least farthest distance is one of them.
void TerritoryOverlayRenderer::CollectCandidateSeeds(float x0, float y0, float x1, float y1,
                                                     const std::vector<int>* from, std::vector<int>& out) {
    size_t count = from ? from->size() : _seeds.size();
    _candidateNear.resize(count);
    float bestFar = std::numeric_limits<float>::infinity();
    for (size_t k = 0; k < count; ++k) {
        size_t i = from ? static_cast<size_t>((*from)[k]) : k;
        float sx = _seeds[i].worldPosition.x, sy = _seeds[i].worldPosition.y;
        // Distance from the seed to the box along each axis, zero inside its range. For a box from
        // (0,0) to (1,1), a seed at (0.5,0.5) has near 0 and far 0.5 squared; one at (3,0.5) has
        // near 4 and drops out.
        float nx = std::max({x0 - sx, 0.0f, sx - x1}), ny = std::max({y0 - sy, 0.0f, sy - y1});
        float fx = std::max(std::fabs(sx - x0), std::fabs(sx - x1)), fy = std::max(std::fabs(sy - y0), std::fabs(sy - y1));
        _candidateNear[k] = nx * nx + ny * ny;
        bestFar = std::min(bestFar, fx * fx + fy * fy);
    }
    // A little slack for rounding: a few extra candidates cost nothing, a missing one would.
    float limit = bestFar * 1.0001f + 1e-6f;
    // The lists from and out must be different, since out is emptied here while from is still to
    // be read. Indices keep their ascending order, which decides ties later.
    out.clear();
    for (size_t k = 0; k < count; ++k)
        if (!(_candidateNear[k] > limit)) out.push_back(from ? (*from)[k] : static_cast<int>(k));
}

// The squared distance to seed j minus that to seed w is linear in the sample's position, so over
// the cell's grown box it is least at a corner. When it is clearly positive at all four corners
// for every other candidate, w is the nearest for every sample of the cell, wobbled or not, and
// the per-pixel search would find w everywhere: the float distances it compares are off by far
// less than the margin asked for here.
int TerritoryOverlayRenderer::FindSureCandidateSeed(Vector3 corner, Vector3 cellSize) const {
    // A result of -1 means no single winner could be shown, not that no seed is near; the caller
    // then searches per pixel.
    if (_candidates.empty()) return -1;
    double margin = (boundaryWobbleStrengthCells > 0 ? boundaryWobbleStrengthCells : 0.0f) + 1e-3;
    double x0 = std::min(corner.x, corner.x + cellSize.x) - margin, x1 = std::max(corner.x, corner.x + cellSize.x) + margin;
    double y0 = std::min(corner.y, corner.y + cellSize.y) - margin, y1 = std::max(corner.y, corner.y + cellSize.y) + margin;
    const double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    double cx = 0.5 * (x0 + x1), cy = 0.5 * (y0 + y1);
    auto distance = [&](int seed, double x, double y) {
        const Vector3& p = _seeds[static_cast<size_t>(seed)].worldPosition;
        double dx = p.x - x, dy = p.y - y;
        return dx * dx + dy * dy;
    };
    // Only the seed nearest to the centre can be nearest everywhere in the box, so it is the one
    // worth testing.
    int best = _candidates[0];
    double bestDistance = distance(best, cx, cy);
    for (int i : _candidates)
        if (double d = distance(i, cx, cy); d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    double nearest[4];
    for (int c = 0; c < 4; ++c) nearest[c] = distance(best, xs[c], ys[c]);
    for (int j : _candidates) {
        if (j == best) continue;
        double least = std::numeric_limits<double>::infinity(), most = 0;
        for (int c = 0; c < 4; ++c) {
            double other = distance(j, xs[c], ys[c]);
            least = std::min(least, other - nearest[c]);
            most = std::max(most, other + nearest[c]);
        }
        // Ignoring the margin, take a box from (0,0) to (1,1) and best at (0.5,0.5). A rival at
        // (1.6,0.5) is 0.11 farther at its closest corner, so best is sure; one at (1.5,0.5) ties
        // there and gives -1. The bound grows with the distances, as their rounding error does.
        if (!(least > 1e-5 * most + 1e-6)) return -1;
    }
    return best;
}

int TerritoryOverlayRenderer::FindNearestCandidateSeed(Vector3 position) const {
    int best = -1;
    float bestDistance = 0;
    for (int i : _candidates) {
        const Vector3& p = _seeds[static_cast<size_t>(i)].worldPosition;
        float dx = p.x - position.x, dy = p.y - position.y;
        float d = dx * dx + dy * dy;
        // On a tie the earlier seed stays. FindNearestSeedIndex uses the same strict comparison
        // over the whole list, so both pick the same seed for the same position.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// The floor keeps a zero or negative setting from flattening the waves.
float TerritoryOverlayRenderer::WobbleFrequency() const { return std::max(boundaryWobbleFrequency, 0.01f); }

// Feeding the result to FindNearestSeedIndex repeats for one point what FillTerritoryCellPixels
// does for its pixels.
Vector3 TerritoryOverlayRenderer::GetWobbledSeedSamplePosition(Vector3 p) const {
    float s = boundaryWobbleStrengthCells;
    if (!(s > 0)) return p;
    float f = WobbleFrequency();
    return Wobble(p, s, f, WobbleInnerX(p.x, f), WobbleInnerY(p.y, f));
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
    // Half a cell at most: scale 8 allows up to 4 pixels. At scales 1 to 3 the limit is 1, which
    // also keeps the clamp's bounds in order.
    int upper = std::max(1, scale / 2);
    return std::clamp(borderThicknessPixels, 1, upper);
}

// A pixel is a border candidate when another seed owns a territory pixel within t of it: the
// least and the greatest seed over its square differ. Both come from a pass along each row and
// then one down the columns over the last 2t + 1 rows' results.
void TerritoryOverlayRenderer::BuildBoundaryCandidateCache(int t) {
    int width = _cacheTextureWidth, height = _cacheTextureHeight;
    int span = 2 * t + 1;
    size_t ring = static_cast<size_t>(span) * width;
    _rowLeast.resize(ring);
    // The two extra rows at the end hold the column results. Pointers into them are taken only
    // after the resize, which can move the storage.
    _rowMost.resize(ring + 2 * static_cast<size_t>(width));
    uint16_t* columnLeast = &_rowMost[ring];
    uint16_t* columnMost = columnLeast + width;
    // Row r's least seed (NoSeed when none) and greatest seed + 1 (0 when none) within t along the
    // row, into ring slot r % span. Masked, a pixel of no seed is NoSeed and NoSeed + 1 wraps to 0,
    // so plain minima and maxima skip it.
    auto rowPass = [&](int r) {
        const uint16_t* __restrict cells = &_cells[static_cast<size_t>(r) * width];
        uint16_t* __restrict least = &_rowLeast[static_cast<size_t>(r % span) * width];
        uint16_t* __restrict most = &_rowMost[static_cast<size_t>(r % span) * width];
        for (int x = 0; x < width; ++x) {
            least[x] = cells[x] & SeedMask;
            most[x] = (cells[x] + 1) & SeedMask;
        }
        // Widens the window one step at a time, first to the right and then to the left. Splitting
        // the two directions keeps both loops inside the row without a bounds check per pixel.
        for (int d = 1; d <= t && d < width; ++d) {
            for (int x = 0; x + d < width; ++x) {
                least[x] = std::min<uint16_t>(least[x], cells[x + d] & SeedMask);
                most[x] = std::max<uint16_t>(most[x], (cells[x + d] + 1) & SeedMask);
            }
            for (int x = d; x < width; ++x) {
                least[x] = std::min<uint16_t>(least[x], cells[x - d] & SeedMask);
                most[x] = std::max<uint16_t>(most[x], (cells[x - d] + 1) & SeedMask);
            }
        }
    };
    int done = -1;  // the last row whose pass has run
    for (int y = 0; y < height; ++y) {
        // Keeps the row passes t rows ahead: with t = 2, row 0 runs passes 0 to 2 and row 1 adds
        // pass 3. Row y + t takes the slot of row y - t - 1, which has just left the window.
        for (int last = std::min(height - 1, y + t); done < last;) rowPass(++done);
        int y0 = std::max(0, y - t), y1 = std::min(height - 1, y + t);
        std::copy_n(&_rowLeast[static_cast<size_t>(y0 % span) * width], width, columnLeast);
        std::copy_n(&_rowMost[static_cast<size_t>(y0 % span) * width], width, columnMost);
        for (int r = y0 + 1; r <= y1; ++r) {
            const uint16_t* least = &_rowLeast[static_cast<size_t>(r % span) * width];
            const uint16_t* most = &_rowMost[static_cast<size_t>(r % span) * width];
            for (int x = 0; x < width; ++x) {
                columnLeast[x] = std::min(columnLeast[x], least[x]);
                columnMost[x] = std::max(columnMost[x], most[x]);
            }
        }
        uint16_t* __restrict cells = &_cells[static_cast<size_t>(y) * width];
        const uint16_t* __restrict least = columnLeast;
        const uint16_t* __restrict most = columnMost;
        for (int x = 0; x < width; ++x) {
            uint16_t own = cells[x] & SeedMask;
            uint16_t next = (own + 1) & SeedMask;
            // The stored maximum is seed + 1, so it is compared with own + 1. For own 4 with a
            // neighbour 7, the maximum is 8, not 5, and the pixel is flagged. With only empty
            // ground around, the values stay 4 and 5 and it is not.
            bool near = (own != NoSeed) & ((least[x] != own) | (most[x] != next));
            // The flag depends only on where seeds meet, not on who owns them, so it survives a
            // change of owner. It lies outside SeedMask, so readers must mask it off to get the
            // index.
            cells[x] = static_cast<uint16_t>(cells[x] | (near ? BorderCandidate : 0));
        }
    }
}

// ---- Repaint ----

bool TerritoryOverlayRenderer::HasMatchingSeedCache() const {
    // Order matters as well as the set of ids: the cells store list positions, so the same
    // settlements in another order would swap colours.
    if (!_cachedSeedIds || _cachedSeedIds->size() != _seeds.size()) return false;
    for (size_t i = 0; i < _seeds.size(); ++i)
        if ((*_cachedSeedIds)[i] != _seeds[i].settlementId) return false;
    return true;
}

bool TerritoryOverlayRenderer::TryRepaintFromInfluenceCache() {
    size_t count = static_cast<size_t>(_cacheTextureWidth) * _cacheTextureHeight;
    // Repainting needs cells and a texture of matching size from a finished rebuild; in other
    // cases the caller queues a full one.
    if (!_hasInfluenceCache || !_texture || count == 0 || _cells.size() != count ||
        _texture->width() != _cacheTextureWidth || _texture->height() != _cacheTextureHeight)
        return false;
    MapManager* mapManager = _mapManager;
    if (!mapManager && SingletonService::Current()) mapManager = SingletonService::Current()->Get<MapManager>();
    // This replaces _seeds even when the ids turn out not to match. The old picture then stays
    // until a rebuild brings the cells back in line with the list.
    if (!Provider().TryCollectSeeds(mapManager, _seeds) || !HasMatchingSeedCache()) return false;
    RepaintPixelsFromInfluenceCache();
    UploadPixels();
    return true;
}

namespace {
// Writes byte by byte, so the texture gets red, green, blue, alpha in that order on a machine of
// either byte order.
void PutPixel(uint8_t* bytes, size_t i, uint32_t rgba) {
    uint8_t* p = bytes + i * 4;
    p[0] = rgba & 0xff;
    p[1] = (rgba >> 8) & 0xff;
    p[2] = (rgba >> 16) & 0xff;
    p[3] = rgba >> 24;
}
}  // namespace

// Paints straight into the texture's pixels, which are the overlay's only copy of its colours.
void TerritoryOverlayRenderer::RepaintPixelsFromInfluenceCache() {
    // One fill per seed, not per pixel: the palette lookup is the costly part. The table's last
    // entry, for pixels of no seed, is transparent.
    _seedFills.resize(_seeds.size() + 1);
    for (size_t s = 0; s < _seeds.size(); ++s) _seedFills[s] = GetFillColor(_seeds[s].ownerType);
    _seedFills[_seeds.size()] = 0;
    // Relies on the texture having as many pixels as _cells has entries. RebuildNow sizes both
    // alike, and TryRepaintFromInfluenceCache checks it.
    uint8_t* bytes = _texture->MutablePixels().data();
    size_t none = _seeds.size();
    for (size_t i = 0; i < _cells.size(); ++i) {
        uint16_t seed = _cells[i] & SeedMask;
        // NoSeed lies beyond the list, so it falls to the last, transparent entry.
        PutPixel(bytes, i, _seedFills[seed < none ? seed : none]);
    }
    // Goes last, because the loop above overwrites the borders of the previous paint.
    DrawPixelBorders(BorderThickness(_cacheScale));
}

void TerritoryOverlayRenderer::DrawPixelBorders(int t) {
    int width = _cacheTextureWidth, height = _cacheTextureHeight;
    size_t seedCount = _seeds.size();
    _seedBorders.resize(seedCount);
    _seedOwners.resize(seedCount);
    for (size_t s = 0; s < seedCount; ++s) {
        // Gets the fill as well, because a border can be a darker shade of it and vanishes when
        // the fill is fully transparent.
        _seedBorders[s] = GetBorderColorForOwner(_seeds[s].ownerType, _seeds[s].relationshipType,
                                                 GetFillColor(_seeds[s].ownerType));
        _seedOwners[s] = _seeds[s].ownerType;
    }
    auto ownerAt = [&](size_t i, OwnerType& owner) {
        uint16_t seed = _cells[i] & SeedMask;
        if (seed >= seedCount) return false;
        owner = _seedOwners[seed];
        return owner != OwnerType::None;
    };
    uint8_t* bytes = _texture->MutablePixels().data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            OwnerType own;
            // The flag spares most pixels inside a territory the search below; pixels whose
            // settlement has no owner are passed over too.
            if (!(_cells[i] & BorderCandidate) || !ownerAt(i, own)) continue;
            bool nearOther = false;
            for (int ny = std::max(0, y - t); ny <= std::min(height - 1, y + t) && !nearOther; ++ny)
                for (int nx = std::max(0, x - t); nx <= std::min(width - 1, x + t); ++nx) {
                    size_t n = static_cast<size_t>(ny) * width + nx;
                    OwnerType other;
                    // Seeds differ but owners may not: where two settlements of one owner meet,
                    // the pixels are flagged yet get no border.
                    if (n != i && ownerAt(n, other) && other != own) {
                        nearOther = true;
                        break;
                    }
                }
            // Each side paints its own pixels in its own colour, so a straight border between two
            // owners is t pixels deep on either side.
            if (nearOther) PutPixel(bytes, i, _seedBorders[_cells[i] & SeedMask]);
        }
}

// Returns a copy in the same layout as Pack, or an empty list before a texture exists.
std::vector<uint32_t> TerritoryOverlayRenderer::pixels() const {
    std::vector<uint32_t> out;
    if (!_texture) return out;
    std::span<const uint8_t> bytes = _texture->pixels();
    out.resize(bytes.size() / 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bytes[i * 4] | bytes[i * 4 + 1] << 8 | bytes[i * 4 + 2] << 16 |
                 static_cast<uint32_t>(bytes[i * 4 + 3]) << 24;
    return out;
}

size_t TerritoryOverlayRenderer::CacheBytes() const {
    // Uses capacity, not size, so memory the vectors still hold after a larger map is counted as
    // well.
    size_t bytes = (_cells.capacity() + _rowLeast.capacity() + _rowMost.capacity()) * sizeof(uint16_t) +
                   (_seedFills.capacity() + _seedBorders.capacity()) * sizeof(uint32_t);
    return bytes + (_texture ? _texture->pixels().size() : 0);
}

std::vector<int> TerritoryOverlayRenderer::seedIndices() const {
    std::vector<int> out(_cells.size());
    for (size_t i = 0; i < _cells.size(); ++i) {
        uint16_t seed = _cells[i] & SeedMask;
        // The border flag is masked off first; without that, a flagged pixel would give a wrong
        // index.
        out[i] = seed == NoSeed ? -1 : seed;
    }
    return out;
}

uint32_t TerritoryOverlayRenderer::GetFillColor(OwnerType owner) const {
    if (owner == OwnerType::None) return 0;
    const Relationships::RelationShipData* palette = Relationships::RelationShipData::Current();
    Color c = palette ? palette->GetOwnerColor(owner) : Color{1, 0, 1, 1};
    // The palette's own alpha is replaced, so it has no effect on the overlay.
    c.a = EffectiveFillAlpha();
    return Pack(c);
}

uint32_t TerritoryOverlayRenderer::GetBorderColorForOwner(OwnerType owner, RelationshipType relationship,
                                                          uint32_t fill) const {
    if ((fill >> 24) == 0) return 0;
    const Relationships::RelationShipData* palette = Relationships::RelationShipData::Current();
    Color c;
    // The player's land is tested before the relationship, so it gets the player colour whatever
    // relationship its seed carries.
    if (owner == OwnerType::Player) {
        c = palette ? palette->GetOwnerColor(OwnerType::Player) : Color{0, 0, 1, 1};
    } else if (relationship == RelationshipType::Enemy) {
        c = palette ? palette->GetRelationshipColor(RelationshipType::Enemy) : Color{1, 0, 0, 1};
    } else {
        Color f = Unpack(fill);
        // Other owners get their own fill at 45 percent brightness: a red of 0.8 becomes 0.36. The
        // alpha given here is replaced below.
        c = {f.r * 0.45f, f.g * 0.45f, f.b * 0.45f, 1};
    }
    c.a = EffectiveBorderAlpha();
    return Pack(c);
}

void TerritoryOverlayRenderer::UploadPixels() {
    if (_texture) _texture->Apply();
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
    // The sprite's pivot is its lower left corner, so the object sits at the corner of the lowest
    // cell, not at its centre.
    transform().SetPosition(position);
    // With pixels per unit equal to the scale, the sprite is one unit per cell before this. At
    // scale 4, 40 pixels make 10 units, and a cell size of 0.5 brings them to 5.
    transform().SetLocalScale(CellSizeOf(referenceLayer));
}

// ---- Renderer, material and fade ----

void TerritoryOverlayRenderer::EnsureRenderer() {
    // Reuses a renderer already on the object before adding one, and looks again if the one held
    // has gone.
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
    // Puts the last alpha back, so calling this during a fade does not make the overlay jump.
    ApplyRendererAlpha(_rendererAlpha);
}

void TerritoryOverlayRenderer::EnsureMaterial() {
    if (_material) return;
    std::shared_ptr<Shader> shader = Shader::Find(ShaderName);
    // Leaves _material empty and the renderer with the material it has; the next EnsureRenderer
    // tries again.
    if (!shader) return;
    _material = std::make_shared<Material>(shader, "Territory Overlay Material");
    _material->SetFloat(DistortionStrengthId(), edgeWobbleStrength);
    _material->SetFloat(NoiseScaleId(), edgeWobbleScale);
}

float TerritoryOverlayRenderer::GetCameraFadeAlpha(float size) const {
    if (!fadeByCameraZoom || _diplomacyPresentationMode) return 1;
    // Equal or reversed zoom limits would make the division below fail or run backwards, so the
    // fade becomes a hard step at fadeStartZoom.
    if (!(fadeFullyVisibleZoom > fadeStartZoom)) return size >= fadeStartZoom ? 1.0f : 0.0f;
    // With a start of 5 and full visibility at 9, a camera size of 6 gives 0.25. A larger size
    // shows more of the map and more of the overlay.
    return std::clamp((size - fadeStartZoom) / (fadeFullyVisibleZoom - fadeStartZoom), 0.0f, 1.0f);
}

void TerritoryOverlayRenderer::RefreshCameraFade(bool instant) {
    Camera* camera = Camera::main();
    // Without an orthographic main camera the size counts as fadeFullyVisibleZoom, which gives
    // full alpha whenever that lies above fadeStartZoom.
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
    // Must come first, even for an instant change: a fade left running would overwrite the new
    // alpha on its next step.
    KillFade();
    if (instant || !(fadeDuration > 0)) {
        ApplyRendererAlpha(target);
        return;
    }
    SpriteRenderer* r = _renderer.get();
    // Turned on ahead of the tween when either end of the fade is above the threshold.
    // ApplyRendererAlpha decides again at each step and turns it off once the alpha has sunk to
    // the threshold.
    if (r && (target > disableAlphaThreshold || _rendererAlpha > disableAlphaThreshold) && r->sprite) r->SetEnabled(true);
    // Starts from the current alpha, so a fade that interrupts another carries on from where that
    // one stopped.
    _fadeTween = Tweens::To<float>([this] { return _rendererAlpha; }, [this](float a) { ApplyRendererAlpha(a); },
                                   target, fadeDuration)
                     .SetEase(Ease::OutQuad)
                     .SetLink(gameObject());
}

void TerritoryOverlayRenderer::ApplyRendererAlpha(float alpha) {
    _rendererAlpha = std::clamp(alpha, 0.0f, 1.0f);
    if (_material) {
        // Written again on each alpha change, so new values of the edge settings reach a material
        // that already exists.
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
    // The state passed in is not used, since the repaint collects all seeds afresh. It also works
    // while the overlay is hidden, whereas QueueRebuild would refuse.
    if (!TryRepaintFromInfluenceCache()) QueueRebuild();
}

void TerritoryOverlayRenderer::HandleSettlementsReloaded() {
    // Done before queuing: if the overlay is hidden and the request is refused, the old cells
    // still cannot be used for a repaint.
    InvalidateInfluenceCache();
    QueueRebuild();
}

void TerritoryOverlayRenderer::HandleActiveWorldChanged() {
    InvalidateInfluenceCache();
    QueueRebuild();
}

// Follows the camera at once and ends a fade in progress, because a new tween for each size change
// would lag behind the zoom.
void TerritoryOverlayRenderer::HandleCameraSizeChanged(float size) { RefreshCameraFade(true, size); }

}  // namespace vask
