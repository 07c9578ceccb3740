// What the settlements need of the shop: the offer record and the provider of an extra offer key.
#pragma once

#include <string>

#include "engine/assets/Record.h"

namespace vask {

// One shop offer; its id keys purchase counts and timers.
struct ShopOfferSO {
    std::string offerId;
};
VASK_RECORD(ShopOfferSO, offerId)

// Keeps each settlement's offer progress apart: a shop element uses the first provider among the
// components of its parents.
class IShopOfferAdditionalIdProvider {
public:
    virtual ~IShopOfferAdditionalIdProvider() = default;
    virtual std::string GetAdditionalShopOfferId() const = 0;
};

}  // namespace vask
