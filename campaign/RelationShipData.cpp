// Palette lookups and the blend of owner and relationship colours.
#include "campaign/RelationShipData.h"

#include "campaign/AssetCache.h"

namespace vask::Relationships {

namespace {
// Answers which colour an owner, a relationship or the pair of them is drawn in, from three lists
// that are searched in order, the first match winning. A pair's colour is either a designer's
// manual one or a blend of the owner and relationship colours, weighted by the palette's owner
// weight. The plain lookups log a gap and answer magenta, while the Safe ones answer white
// silently and feed the authoring previews. Start-up gets a palette object of its own, even when
// the packaged record is missing.
Color Blend(Color owner, Color relationship, float weight) {
    // Clamped, so a weight outside 0 to 1 cannot push a channel past either colour. With weight
    // 0.5, an owner red of 1.0 and a relationship red of 0.2 give 0.2 + 0.8 * 0.5 = 0.6; the alpha
    // of both inputs is ignored.
    float w = Mathf::Clamp01(weight);
    return {relationship.r + (owner.r - relationship.r) * w, relationship.g + (owner.g - relationship.g) * w,
            relationship.b + (owner.b - relationship.b) * w, 1};
}
}  // namespace

const RelationShipData* RelationShipData::LoadPackaged(const std::string& name) {
    return AssetCache<RelationShipData>::Get(name);
}

std::shared_ptr<RelationShipData> RelationShipData::LoadForStartup(const std::string& name) {
    // Copied, so that changes to the installed palette leave the cached record as it was loaded.
    if (const RelationShipData* packaged = LoadPackaged(name)) return std::make_shared<RelationShipData>(*packaged);
    Log::Error("RelationShipData: packaged palette \"{}\" is missing; owner colours will show magenta", name);
    return std::make_shared<RelationShipData>();
}

std::optional<RelationShipData> RelationShipData::FromJson(const Json& j, const std::string&) {
    RelationShipData r;
    from_json(j, r);
    return r;
}

const OwnerColorEntry* RelationShipData::FindOwner(OwnerType owner) const {
    for (const OwnerColorEntry& e : _ownerColors)
        if (e.ownerType == owner) return &e;
    return nullptr;
}

const RelationshipColorEntry* RelationShipData::FindRelationship(RelationshipType relationship) const {
    for (const RelationshipColorEntry& e : _relationshipColors)
        if (e.relationshipType == relationship) return &e;
    return nullptr;
}

Color RelationShipData::GetOwnerColor(OwnerType owner) const {
    if (const OwnerColorEntry* e = FindOwner(owner)) return e->mainColor;
    Log::Error("No owner color found for owner type: {}", OwnerTypeName(owner));
    return Magenta();
}

Color RelationShipData::GetRelationshipColor(RelationshipType relationship) const {
    if (const RelationshipColorEntry* e = FindRelationship(relationship)) return e->mainColor;
    Log::Error("No relationship color found for relationship type: {}", RelationshipTypeName(relationship));
    return Magenta();
}

Color RelationShipData::GetOwnerColorSafe(OwnerType owner) const {
    const OwnerColorEntry* e = FindOwner(owner);
    return e ? e->mainColor : Color::White();
}

Color RelationShipData::GetRelationshipColorSafe(RelationshipType relationship) const {
    const RelationshipColorEntry* e = FindRelationship(relationship);
    return e ? e->mainColor : Color::White();
}

const PairColorEntry* RelationShipData::FindPair(OwnerType owner, RelationshipType relationship) const {
    for (const PairColorEntry& p : _pairColors)
        if (p.ownerType == owner && p.relationshipType == relationship) return &p;
    return nullptr;
}

Color RelationShipData::CalculateAutomaticColor(Color ownerColor, Color relationshipColor) const {
    return Blend(ownerColor, relationshipColor, _ownerWeight);
}

Color RelationShipData::GetColor(OwnerType owner, RelationshipType relationship) const {
    Color ownerColor = GetOwnerColor(owner);
    Color relationshipColor = GetRelationshipColor(relationship);
    // Both single colours are looked up before this, so a missing owner or relationship logs its
    // error even when a manual pair colour is returned.
    if (const PairColorEntry* pair = FindPair(owner, relationship); pair && !pair->isAutomatic) return pair->manualColor;
    return CalculateAutomaticColor(ownerColor, relationshipColor);
}

void RelationShipData::GenerateAutomaticPairs(bool overwriteExisting) {
    for (OwnerType owner : AllOwnerTypes)
        for (RelationshipType relationship : AllRelationshipTypes) {
            bool found = false;
            for (PairColorEntry& p : _pairColors)
                if (p.ownerType == owner && p.relationshipType == relationship) {
                    found = true;
                    if (overwriteExisting) p.isAutomatic = true;
                    break;
                }
            // Appended only after the inner loop has ended, because growing the vector would
            // invalidate its references. An empty list ends up with 7 * 6 = 42 pairs.
            if (!found) _pairColors.push_back({owner, relationship, true, Color::White(), Color::White()});
        }
    UpdatePairPreviewColors();
}

void RelationShipData::UpdatePairPreviewColors() {
    for (PairColorEntry& p : _pairColors)
        p.previewColor = p.isAutomatic ? CalculateAutomaticColor(GetOwnerColorSafe(p.ownerType),
                                                                 GetRelationshipColorSafe(p.relationshipType))
                                       : p.manualColor;
}

}  // namespace vask::Relationships
