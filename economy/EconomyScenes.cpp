// The economy's scene objects: the ad service, the restock clock and the unit menu.
#include "economy/EconomyScenes.h"

#include "economy/AdManager.h"
#include "economy/ShopManager.h"
#include "economy/UnitMenuManager.h"
#include "engine/scene/GameObject.h"

namespace vask {

void BuildEconomyGameSceneObjects() {
    GameObject::Create("AdManager")->AddComponent<AdManager>();
    GameObject::Create("ShopManager")->AddComponent<ShopManager>();
    GameObject::Create("UnitMenuManager")->AddComponent<UnitMenuManager>();
}

}  // namespace vask
