// The settlement objects a world layout names ("Settlement_Capital", "Settlement_Town",
// "Settlement_Fort", "Settlement_Village"), kept by name so the map can spawn them.
// Each kind's record also names the offers its market's supplies tab sells ("shopOffers").
//
// Each template makes: the settlement object with its city garrison, a trigger circle for the
// party's contact and the controller; a child "Mercenaries" with the mercenary garrison; a child
// "Visual" with the map sprite its record "SettlementTemplates/<name>" names (tinted by owner); and a child "Name" with the settlement's name
// under the sprite.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace vask {

class Sprite;
struct ShopOfferSO;

class SettlementTemplates {
public:
    static void Register(const std::string& name, ObjectTemplate objectTemplate);
    // Null for a name nobody registered.
    static const ObjectTemplate* Find(const std::string& name);
    static void Clear();

    // Registers the four settlement kinds.
    static void RegisterDefaults();
    // A white silhouette of the kind drawn here: the battle marker, and the map sprite when the
    // packaged art is missing.
    static std::shared_ptr<Sprite> PlaceholderSprite(const std::string& templateName);
    // The template of one kind, by its name.
    static GameObject* BuildSettlementObject(const std::string& templateName, Transform* parent);
    // The offers the kind's record names, in order; a name without a packaged offer is skipped with
    // a warning. Empty while loadShopOffer is unset.
    static std::vector<const ShopOfferSO*> ShopOffersFor(const std::string& templateName);

    // Finds a packaged offer by record name; the economy lives above the map, so the scene assembly
    // fills this. Unset, settlements sell no supplies.
    static inline std::function<const ShopOfferSO*(const std::string&)> loadShopOffer;
};

}  // namespace vask
