// The two shape-building paths over tile layers, and the battle colour rules.
#include "map/TilemapToSpriteShapeGenerator.h"

#include <algorithm>

#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/shapes/SpriteShape.h"
#include "engine/tiles/Tilemap.h"
#include "map/BattleTerrainColorSource.h"
#include "map/MapTile.h"
#include "map/TileSO.h"

namespace vask {

// Each path clears the old shapes, splits a layer's occupied cells into islands, picks one tile to
// stand for each island, turns its outline into points and creates closed spline objects from
// them, then deactivates the layer. The battle path gives an island one shape with a colour worked
// out from rules; the map path gives it one white shape per resolved profile. Tile detection and
// the conversion from grid to local space read the member `tilemap` instead of taking a layer, so
// it has to point at the layer being processed throughout.
bool TilemapToSpriteShapeGenerator::_warnedMissingBattleTerrainColor = false;

namespace {
// The sorting order of every battle shape, under the soldiers.
constexpr int BattleShapeSortingOrder = -8;

// A pointer that is already set wins and the name is then ignored. A profile loaded by name is not
// written back to the record, so the lookup repeats on the next call.
const SpriteShapeProfile* Resolve(const SpriteShapeProfile* profile, const std::string& name) {
    if (profile) return profile;
    return name.empty() ? nullptr : SpriteShapeProfile::Load(name);
}
}  // namespace

void TilemapToSpriteShapeGenerator::Start() {
    if (generateOnStart) Generate();
}

void TilemapToSpriteShapeGenerator::WarnHere(std::string_view message) const {
    Log::Warning("{} ({})", message, gameObject()->name);
}

// Clearing, parenting and the conversion to local points all go through here, so they agree on one
// parent.
Transform& TilemapToSpriteShapeGenerator::ShapeParent() const {
    if (GameObject* parent = generatedParent.get()) return parent->transform();
    return transform();
}

// ---- paths -----------------------------------------------------------------------------------

void TilemapToSpriteShapeGenerator::Generate() {
    Tilemap* layer = tilemap.get();
    if (!layer || !spriteShapeProfile) {
        WarnHere("Tilemap or SpriteShape profile is missing.");
        return;
    }
    // Runs after the check above, so a generator with missing settings keeps the shapes it already
    // has.
    ClearChildren();
    int index = 0;
    for (const auto& island : TileIslandGeometry::FindIslands(GetOccupiedCells(*layer))) {
        const Tile* tile = DetectTileType(island);
        std::vector<Vector2Int> points = BuildIslandPoints(island);
        // Skipping without advancing the index keeps the names consecutive: if the second of three
        // islands has no outline, the shapes are numbered 0 and 1.
        if (points.empty()) continue;
        CreateSpriteShape(points, index, spriteShapeProfile, BattleShapeSortingOrder, GetColorForTileType(tile));
        ++index;
    }
    layer->gameObject()->SetActive(false);
}

void TilemapToSpriteShapeGenerator::GenerateFromTileData(const std::vector<Tilemap*>& tilemaps) {
    // Cleared once, before the loop; clearing per layer would also remove the shapes of the layers
    // before it.
    ClearChildren();
    int index = 0;
    for (Tilemap* layer : tilemaps) {
        if (!layer || layer->isDestroying()) continue;
        // Must come before the island loop, because DetectMapTile and GridVertexToLocal read this
        // member.
        tilemap = layer;
        for (const auto& island : TileIslandGeometry::FindIslands(GetOccupiedCells(*layer))) {
            const MapTile* mapTile = DetectMapTile(island);
            const TileSO* data = mapTile ? mapTile->tileData : nullptr;
            std::vector<Vector2Int> points = BuildIslandPoints(island);
            if (points.empty()) continue;
            std::vector<SpriteShapeProfileEntry> entries = GetSpriteShapeProfiles(data);
            if (entries.empty()) continue;
            for (size_t k = 0; k < entries.size(); ++k)
                CreateSpriteShape(points, index + static_cast<int>(k), entries[k].profile, entries[k].sortingOrder,
                                  Color::White());
            // The index counts shapes across all layers, not islands: an island with two profiles
            // takes 0 and 1, and the next one starts at 2.
            index += static_cast<int>(entries.size());
        }
        layer->gameObject()->SetActive(false);
    }
}

void TilemapToSpriteShapeGenerator::GenerateFromTileData() {
    Tilemap* layer = tilemap.get();
    if (!layer) {
        WarnHere("Tilemaps are missing.");
        return;
    }
    GenerateFromTileData(std::vector<Tilemap*>{layer});
    tilemap = layer;
}

// ---- steps -----------------------------------------------------------------------------------

void TilemapToSpriteShapeGenerator::ClearChildren() {
    // With clearing off, shapes pile up under the parent, and their names repeat because each run
    // numbers from 0.
    if (!clearOldChildren) return;
    // Every child goes, not only shapes; destruction happens at the end of the frame.
    std::vector<Transform*> children = ShapeParent().children();
    // Since the old children last until the end of the frame, they sit beside the new shapes until
    // then.
    for (Transform* child : children) Object::Destroy(child->gameObject());
}

std::vector<Vector3Int> TilemapToSpriteShapeGenerator::GetOccupiedCells(const Tilemap& layer) {
    std::vector<Vector3Int> cells;
    cells.reserve(static_cast<size_t>(layer.tileCount()));
    layer.ForEachTile([&](Vector3Int cell, const Tile*) { cells.push_back(cell); });
    return cells;
}

// Islands are joined by adjacency, not by tile kind, so the first tile found in the island's
// breadth-first order decides for all its cells, even in a mixed island.
const Tile* TilemapToSpriteShapeGenerator::DetectTileType(const std::vector<Vector3Int>& island) const {
    const Tilemap* layer = tilemap.get();
    if (!layer) return nullptr;
    for (const Vector3Int& cell : island)
        if (const Tile* tile = layer->GetTile(cell)) return tile;
    return nullptr;
}

const MapTile* TilemapToSpriteShapeGenerator::DetectMapTile(const std::vector<Vector3Int>& island) const {
    const Tilemap* layer = tilemap.get();
    if (!layer) return nullptr;
    for (const Vector3Int& cell : island)
        if (const MapTile* tile = layer->GetTile<MapTile>(cell)) return tile;
    return nullptr;
}

std::vector<Vector2Int> TilemapToSpriteShapeGenerator::BuildIslandPoints(const std::vector<Vector3Int>& island) const {
    std::string_view context = gameObject()->name;
    std::vector<Vector2Int> outline = TileIslandGeometry::BuildBoundaryLoopGrid(island, context);
    if (outline.size() <= 2) return {};
    std::vector<Vector2Int> points =
        octalinearize ? TileIslandGeometry::MakeOctalinear(outline, minimumAlternatingStepsForDiagonal, context)
                      : TileIslandGeometry::SimplifyCollinearGrid(outline);
    // Checked again because the clean-up can drop points, and fewer than three cannot enclose an
    // area.
    if (points.size() <= 2) return {};
    return points;
}

// Falls back in three steps: the record's profile list, its single profile, then the generator's
// own. List entries that do not resolve are dropped, so the single profile counts only when none
// of the list resolves.
std::vector<SpriteShapeProfileEntry> TilemapToSpriteShapeGenerator::GetSpriteShapeProfiles(const TileSO* tileData) const {
    std::vector<SpriteShapeProfileEntry> entries;
    if (tileData)
        for (const TileShapeProfileOrder& e : tileData->spriteShapeProfiles)
            if (const SpriteShapeProfile* p = Resolve(e.profile, e.profileName)) entries.push_back({p, e.sortingOrder});
    if (!entries.empty()) return entries;
    if (tileData)
        if (const SpriteShapeProfile* p = Resolve(tileData->spriteShapeProfile, tileData->spriteShapeProfileName))
            return {{p, tileData->sortingOrder}};
    if (spriteShapeProfile) return {{spriteShapeProfile, BattleShapeSortingOrder}};
    return {};
}

// Rules match by tile pointer and the first match ends the search. The neutral colour returned for
// no tile or no matching rule skips the colour maths, while one returned by
// ResolveBattleTerrainColor goes through them.
Color TilemapToSpriteShapeGenerator::GetColorForTileType(const Tile* tileType) const {
    Color color = NeutralTerrainColorFallback;
    if (!tileType) return color;
    for (const TileColorRule& rule : tileColorRules) {
        if (rule.tile != tileType) continue;
        color = ResolveBattleTerrainColor(rule.color);
        ApplyColorMaths(color, rule.colorMaths);
        break;
    }
    return color;
}

Color TilemapToSpriteShapeGenerator::ResolveBattleTerrainColor(Color serializedFallback) {
    if (auto* battle = Engine::FindObjectOfType<IBattleTerrainColorSource>())
        if (std::optional<Color> tint = battle->BattleTileTerrainColor()) return *tint;
    Color c = serializedFallback;
    // A rule colour that is nearly transparent or nearly black counts as unset: channels 0.01,
    // 0.01 and 0.005 add up to 0.025 and are rejected. The battle's own tint above is returned
    // without this test.
    if (c.a > 0.01f && c.r + c.g + c.b > 0.03f) return c;
    if (!_warnedMissingBattleTerrainColor) {
        _warnedMissingBattleTerrainColor = true;
        Log::Warning("TilemapToSpriteShapeGenerator: battle terrain color is missing or black. Using neutral "
                     "fallback instead of serialized rule color.");
    }
    return NeutralTerrainColorFallback;
}

void TilemapToSpriteShapeGenerator::ApplyColorMaths(Color& color, const std::vector<TileColorMath>& colorMaths) {
    if (colorMaths.empty()) return;
    float h = 0, s = 0, v = 0;
    Color::RGBToHSV(color, h, s, v);
    // Clamping after each step makes the order matter: saturation 0.9 with +0.3 then -0.2 ends at
    // 0.8, but with -0.2 then +0.3 it ends at 1.
    for (const TileColorMath& m : colorMaths) {
        if (m.type == ColorMathType::Saturation) s = std::clamp(s + m.colorMod, 0.0f, 1.0f);
        else if (m.type == ColorMathType::Value) v = std::clamp(v + m.colorMod, 0.0f, 1.0f);
    }
    Color rgb = Color::HSVToRGB(h, s, v);
    // The alpha comes from the input, as hue, saturation and value do not carry it.
    color = {rgb.r, rgb.g, rgb.b, color.a};
}

GameObject* TilemapToSpriteShapeGenerator::CreateSpriteShape(const std::vector<Vector2Int>& gridPoints, int index,
                                                             const SpriteShapeProfile* profile, int sortingOrder,
                                                             Color spriteShapeColor) {
    GameObject* go = GameObject::Create(childNamePrefix + std::to_string(index));
    go->transform().SetParent(&ShapeParent(), false);
    auto* renderer = go->AddComponent<SpriteShapeRenderer>();
    auto* shape = go->AddComponent<SpriteShapeController>();
    shape->spriteShape = profile ? profile : spriteShapeProfile;
    shape->splineDetail = spriteShapeDetail;
    shape->autoUpdateCollider = autoUpdateCollider;
    shape->fillTessellation = fillTesselation;

    Spline& spline = shape->spline();
    spline.Clear();
    // The outline does not repeat its first vertex, so the spline has to close the last edge
    // itself.
    spline.isOpenEnded = false;
    for (size_t i = 0; i < gridPoints.size(); ++i) {
        int at = static_cast<int>(i);
        Vector2 local = GridVertexToLocal(gridPoints[i]);
        spline.InsertPointAt(at, {local.x, local.y, 0});
        // Linear mode with zero tangents keeps the edges between points straight.
        spline.SetTangentMode(at, ShapeTangentMode::Linear);
        spline.SetLeftTangent(at, {});
        spline.SetRightTangent(at, {});
        spline.SetHeight(at, 0);
        spline.SetCorner(at, true);
    }
    // Has to follow the point loop, since the mesh and collider are built from the finished
    // spline.
    if (buildShapesOnCreate) {
        shape->RefreshSpriteShape();
        shape->BakeCollider();
    }
    renderer->color = spriteShapeColor;
    renderer->sortingOrder = sortingOrder;
    return go;
}

Vector2 TilemapToSpriteShapeGenerator::GridVertexToLocal(Vector2Int gridPoint) const {
    const Tilemap* layer = tilemap.get();
    // A vertex is looked up as the cell whose lower corner it is, so the outline fits only while
    // CellToWorld returns that corner and not the cell's centre. Without a layer, one cell counts
    // as one world unit.
    Vector3 world = layer ? layer->CellToWorld({gridPoint.x, gridPoint.y, 0})
                          : Vector3{static_cast<float>(gridPoint.x), static_cast<float>(gridPoint.y), 0};
    Vector3 local = ShapeParent().InverseTransformPoint(world);
    return {local.x, local.y};
}

}  // namespace vask
