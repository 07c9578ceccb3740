// The colour palette of owners and relationships: map sprites, labels, the territory overlay,
// soldiers and menus all colour by it. One record is installed at start-up as Current.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "campaign/OwnerType.h"
#include "core/GameInitiator.h"
#include "engine/assets/Record.h"
#include "engine/math/Math.h"

namespace vask::Relationships {

struct OwnerColorEntry {
    OwnerType ownerType = OwnerType::None;
    Color mainColor = Color::White();
};

struct RelationshipColorEntry {
    RelationshipType relationshipType = RelationshipType::None;
    Color mainColor = Color::White();
};

// A colour for one owner and relationship: the automatic blend of the two, or a designer's own.
struct PairColorEntry {
    OwnerType ownerType = OwnerType::None;
    RelationshipType relationshipType = RelationshipType::None;
    bool isAutomatic = true;
    Color manualColor = Color::White();
    Color previewColor = Color::White();
};

VASK_RECORD(OwnerColorEntry, ownerType, mainColor)
VASK_RECORD(RelationshipColorEntry, relationshipType, mainColor)
VASK_RECORD(PairColorEntry, ownerType, relationshipType, isAutomatic, manualColor, previewColor)

class RelationShipData : public IStartupRecord {
public:
    // What a palette answers for a colour it does not hold, so the gap shows on screen.
    static constexpr Color Magenta() { return {1, 0, 1, 1}; }

    std::vector<OwnerColorEntry> _ownerColors;
    std::vector<RelationshipColorEntry> _relationshipColors;
    std::vector<PairColorEntry> _pairColors;
    float _ownerWeight = 0.5f;  // how far an automatic pair colour moves towards the owner colour

    // The installed palette (the record itself, not a copy); nullptr before start-up installs one.
    static const RelationShipData* Current() { return CurrentStorage(); }
    static void SetCurrent(const RelationShipData* record) { CurrentStorage() = record; }
    // Start-up installs the record it holds: this very object becomes Current.
    void InstallAsCurrent() override { SetCurrent(this); }

    // The packaged palette "RelationShipData", loaded once; nullptr when it is missing.
    static const RelationShipData* LoadPackaged(const std::string& name = "RelationShipData");
    // A record of its own for start-up to hold and install: a copy of the packaged palette, or an
    // empty palette (every lookup magenta, with its error line) when the record is missing.
    static std::shared_ptr<RelationShipData> LoadForStartup(const std::string& name = "RelationShipData");

    // The owner's colour; magenta and an error line when the palette has none.
    Color GetOwnerColor(OwnerType owner) const;
    Color GetRelationshipColor(RelationshipType relationship) const;
    // The colour of a settlement with this owner and relationship: a manual pair colour, else the
    // blend of the two colours.
    Color GetColor(OwnerType owner, RelationshipType relationship) const;
    const PairColorEntry* FindPair(OwnerType owner, RelationshipType relationship) const;
    Color CalculateAutomaticColor(Color ownerColor, Color relationshipColor) const;
    // Like the lookups above, but white and silent for a missing entry.
    Color GetOwnerColorSafe(OwnerType owner) const;
    Color GetRelationshipColorSafe(RelationshipType relationship) const;

    // Authoring: adds an automatic pair for every owner and relationship that has none (and, with
    // overwriteExisting, makes existing pairs automatic again), then refreshes the previews.
    void GenerateAutomaticPairs(bool overwriteExisting);
    void UpdatePairPreviewColors();

    static std::optional<RelationShipData> FromJson(const Json& j, const std::string& name);

private:
    static const RelationShipData*& CurrentStorage() {
        static const RelationShipData* current = nullptr;
        return current;
    }
    const OwnerColorEntry* FindOwner(OwnerType owner) const;
    const RelationshipColorEntry* FindRelationship(RelationshipType relationship) const;
};

VASK_RECORD(RelationShipData, _ownerColors, _relationshipColors, _pairColors, _ownerWeight)

}  // namespace vask::Relationships
