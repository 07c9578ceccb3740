// Where the territory overlay's seeds come from: one seed per settlement on the map, with its
// position, owner and relationship to the player.
#pragma once

#include <string>
#include <vector>

#include "campaign/OwnerType.h"
#include "engine/math/Math.h"

namespace vask {

class MapManager;

struct TerritoryOverlaySeed {
    std::string settlementId;
    Vector3 worldPosition;
    Relationships::OwnerType ownerType = Relationships::OwnerType::None;
    Relationships::RelationshipType relationshipType = Relationships::RelationshipType::None;

    TerritoryOverlaySeed() = default;
    TerritoryOverlaySeed(std::string settlementId_, Vector3 worldPosition_, Relationships::OwnerType ownerType_,
                         Relationships::RelationshipType relationshipType_)
        : settlementId(std::move(settlementId_)), worldPosition(worldPosition_), ownerType(ownerType_),
          relationshipType(relationshipType_) {}
};

class ITerritoryOverlayDataProvider {
public:
    virtual ~ITerritoryOverlayDataProvider() = default;
    // Clears seeds, fills them, and says whether there is at least one.
    virtual bool TryCollectSeeds(const MapManager* mapManager, std::vector<TerritoryOverlaySeed>& seeds) = 0;
};

// The map's registered settlements in registry order, each with its own state or the registry's.
class SettlementOwnershipTerritoryOverlayDataProvider : public ITerritoryOverlayDataProvider {
public:
    bool TryCollectSeeds(const MapManager* mapManager, std::vector<TerritoryOverlaySeed>& seeds) override;
};

}  // namespace vask
