// The campaign map's scene component and the one owner of the loaded world on screen: the tile
// grids and their cached layers, the generated terrain shapes, the settlement registry, the root of
// spawned settlements and the territory overlay child. It loads a world's map, spawns and registers
// settlements, tears a world down before a switch or a reset, and answers the tile and
// terrain-speed questions that movement, saving and battle ask about a world point.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Event.h"
#include "core/IService.h"
#include "engine/math/BoundsInt.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace vask {

class GameObject;
class Grid;
class Tilemap;
class Transform;
class SettlementController;
class SpriteShapeSmoother;
class TerritoryOverlayRenderer;
class WorldLoader;
class TilemapToSpriteShapeGenerator;
class MapTile;
struct WorldLoadResult;
struct WorldDefinitionRuntime;
struct WorldSettlementLayoutSO;

// What the map's teardown asks of the strategic layer, which sits above the map. The game fills
// these in when it is assembled; an empty slot does nothing.
struct MapRuntimeLinks {
    std::function<void()> clearCampaignMarkers;    // only when the marker manager exists
    std::function<void()> clearThreatIndicators;   // only when the threat panel exists
    std::function<void()> cleanupTransientBattleGarrisons;
    // The roaming squads' objects (inactive ones too) that do not survive a world switch.
    std::function<std::vector<GameObject*>()> findAmbientSquadsToClear;

    static MapRuntimeLinks& Current() {
        static MapRuntimeLinks links;
        return links;
    }
};

class MapManager : public Component, public IService {
public:
    static constexpr const char* OverlayObjectName = "Territory Overlay";
    static constexpr const char* SettlementRootName = "Runtime Settlements";

    // --- Scene references ---
    Ref<WorldLoader> worldLoader;
    Ref<TilemapToSpriteShapeGenerator> tilemapToSpriteShapeGenerator;
    Ref<SpriteShapeSmoother> spriteShapeSmoother;
    Ref<TerritoryOverlayRenderer> territoryOverlayRenderer;
    Ref<GameObject> generatedShapes;  // parent of the terrain shapes, emptied at teardown
    // Terrain detail (shapes of these profiles) fades out as the view zooms out over these lens
    // sizes, so the owners' territories read plainly when the whole map is in view.
    std::vector<std::string> zoomFadedShapeProfiles;
    float terrainDetailFadeStartZoom = 18;
    float terrainDetailFadeRange = 8;
    std::vector<Ref<Grid>> grids;     // grids whose layers make up the map
    std::vector<Tilemap*> tilemaps;   // cached layers, rebuilt by FillGridLayers
    const MapTile* defaultTile = nullptr;

    // Raised when a settlement's panel opens; nothing in the game handles it.
    Event<SettlementController*> OnSettlementPanelOpened;

    void Awake() override;
    void OnDestroy() override;

    // --- Registry ---
    const std::vector<Ref<SettlementController>>& RegisteredSettlements() const { return _settlementsControllers; }
    const std::vector<Tilemap*>& CurrentTilemaps() const { return tilemaps; }
    TerritoryOverlayRenderer* TerritoryOverlay() const;
    // Appends the settlement unless it is none or listed already.
    void RegisterAsSettlement(SettlementController* settlement);
    void NotifyPanelOpened(SettlementController* openedSettlement);
    void NotifyInGameDayRollover();
    void RefreshAllSettlementVisuals();

    // --- Loading ---
    void EnsureTerritoryOverlayRenderer();
    WorldLoadResult TryLoadWorld(const WorldDefinitionRuntime* world);
    // Authoring entry: loads "world_map.png" from a folder below the data folder.
    void LoadWorld(const std::string& worldFolder);
    void RebuildMapRuntimeVisuals();
    // Gives the terrain detail shapes their zoom fade (once each).
    void FadeTerrainDetailWithZoom();
    void FillGridLayers();
    void RefreshTilemapCache() { FillGridLayers(); }
    void ClearCurrentWorldRuntime();
    void SpawnSettlements(const WorldSettlementLayoutSO* layout);
    Transform* settlementRuntimeRoot() const;

    // --- Tile queries ---
    // The tile of the last cached layer that has a MapTile at the point, else defaultTile.
    const MapTile* DetectMapTile(Vector3 worldPos) const;
    bool IsValidMapPosition(Vector3 worldPosition) const { return DetectMapTile(worldPosition) != nullptr; }
    float GetTerrainMovementMultiplier(Vector3 worldPos) const;
    bool TryGetCurrentWorldCellBounds(BoundsInt& bounds) const;
    // The loaded world's cells as a world-space rectangle (its far edges belong to no cell, as
    // Rect::Contains says); false without a loaded world or a grid.
    bool TryGetCurrentWorldArea(Rect& area) const;

private:
    std::vector<Ref<SettlementController>> _settlementsControllers;
    Ref<GameObject> _settlementRuntimeRoot;
};

}  // namespace vask
