// The shop screen: a Main popup over the map with one card per offer of the record
// "Shop/ShopScreen", opened by the map HUD's shop button beside the currency counters. Objects are
// named for scripts: "Shop Button", "Shop/Card_<offerId>/Buy", "Shop/Close".
#pragma once

#include <string>
#include <vector>

#include "engine/assets/Record.h"
#include "engine/math/Math.h"

namespace vask {

class Button;
class PopupImage;
class RectTransform;
class ShopElement;
struct ShopOfferSO;

// Which offers the screen shows, in order (record names such as "Shop/Offer_DailyGift").
struct ShopScreenSO {
    static constexpr const char* RecordName = "Shop/ShopScreen";
    std::vector<std::string> offers;
};
VASK_RECORD(ShopScreenSO, offers)

struct ShopScreen {
    Button* openButton = nullptr;
    PopupImage* popup = nullptr;
    Button* closeButton = nullptr;
    std::vector<ShopElement*> cards;
};

// One card: its widgets, its buy button with both blockers, and its reward giver.
ShopElement* BuildShopCard(RectTransform* parent, const ShopOfferSO* offer);

// `hudRoot` is the map HUD canvas's rectangle, `mapPanels` its group of fixed map panels and
// `buttonCorner` the shop button's top-left corner in it. A missing offer record is logged and
// left out.
ShopScreen BuildShopScreenObjects(RectTransform* hudRoot, RectTransform* mapPanels, Vector2 buttonCorner);

}  // namespace vask
