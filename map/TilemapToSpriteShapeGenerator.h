// Builds filled spline shapes from the islands of tile layers: one shape per island on the
// battlefield, coloured by the battle's ground tint and per-tile colour rules, and one or more per
// island on the campaign map, drawn with the profiles of the island's terrain record.
#pragma once

#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "map/TileIslandGeometry.h"

namespace vask {

class GameObject;
class MapTile;
class Tile;
class Tilemap;
class Transform;
struct SpriteShapeProfile;
struct TileSO;

enum class ColorMathType { Saturation = 0, Value = 1 };

struct TileColorMath {
    ColorMathType type = ColorMathType::Saturation;
    float colorMod = 0;  // added to the saturation or value
};

struct TileColorRule {
    const Tile* tile = nullptr;
    Color color = Color::White();
    std::vector<TileColorMath> colorMaths;
};

struct SpriteShapeProfileEntry {
    const SpriteShapeProfile* profile = nullptr;
    int sortingOrder = 0;
};

class TilemapToSpriteShapeGenerator : public Component {
public:
    Ref<Tilemap> tilemap;  // the battle path's layer; the map path sets it to each layer in turn
    bool generateOnStart = true;
    bool clearOldChildren = true;
    std::string childNamePrefix = "SpriteShape_Island_";
    Ref<GameObject> generatedParent;  // its transform holds the shapes; none: this object's
    const SpriteShapeProfile* spriteShapeProfile = nullptr;  // the battle path's; the map path's last fallback
    int spriteShapeDetail = 8;
    bool fillTesselation = false;
    bool autoUpdateCollider = true;
    // False: new shapes get their spline only, no meshes and no collider, for a caller that
    // changes the splines next and then builds each shape once.
    bool buildShapesOnCreate = true;
    std::vector<TileColorRule> tileColorRules;
    bool octalinearize = true;
    int minimumAlternatingStepsForDiagonal = 3;

    static constexpr Color NeutralTerrainColorFallback{0.35f, 0.42f, 0.48f, 1};
    // Set once the missing battle colour has been reported; shared by every generator of the run.
    static bool _warnedMissingBattleTerrainColor;

    void Start() override;

    // Battle path: one shape per island of `tilemap`, with `spriteShapeProfile`, sorting order -8
    // and the battle colour of the island's tile; the layer is then deactivated.
    void Generate();
    // Map path: the islands of every layer in turn, each drawn with its terrain record's profiles
    // (white, their own sorting orders); each layer is deactivated after its islands. `tilemap` is
    // left on the last layer processed.
    void GenerateFromTileData(const std::vector<Tilemap*>& tilemaps);
    // The map path on `tilemap` alone.
    void GenerateFromTileData();

    // Steps of the paths.
    void ClearChildren();
    static std::vector<Vector3Int> GetOccupiedCells(const Tilemap& layer);
    const Tile* DetectTileType(const std::vector<Vector3Int>& island) const;
    const MapTile* DetectMapTile(const std::vector<Vector3Int>& island) const;
    // The island's outline cleaned up as the generator is set: 45-degree staircases when
    // octalinearize is set, else only straight runs merged. Empty when it has 2 points or fewer.
    std::vector<Vector2Int> BuildIslandPoints(const std::vector<Vector3Int>& island) const;
    std::vector<SpriteShapeProfileEntry> GetSpriteShapeProfiles(const TileSO* tileData) const;
    Color GetColorForTileType(const Tile* tileType) const;
    static Color ResolveBattleTerrainColor(Color serializedFallback);
    static void ApplyColorMaths(Color& color, const std::vector<TileColorMath>& colorMaths);
    GameObject* CreateSpriteShape(const std::vector<Vector2Int>& gridPoints, int index, const SpriteShapeProfile* profile,
                                  int sortingOrder, Color spriteShapeColor);
    Vector2 GridVertexToLocal(Vector2Int gridPoint) const;

private:
    Transform& ShapeParent() const;
    void WarnHere(std::string_view message) const;
};

}  // namespace vask
