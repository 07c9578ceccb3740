// A live settlement as the map spawns it (city garrison on its object, mercenaries and the visual on
// children), without the map's art templates, registered with the map. Shared by the strategy
// suites and benchmarks, so it includes no test framework.
#pragma once

#include "campaign/Garrison.h"
#include "campaign/SettlementController.h"
#include "campaign/SettlementDataSO.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "map/MapManager.h"

namespace vask::test {

inline SettlementController* SpawnBareSettlement(const SettlementData::SettlementDataSO& def, Vector3 at, MapManager* map) {
    GameObject* go = GameObject::CreateInactive(def.settlementId);
    go->transform().SetPosition(at);
    go->AddComponent<Garrison>();
    auto* merc = GameObject::Create("Mercenaries", &go->transform())->AddComponent<Garrison>();
    auto* sprite = GameObject::Create("Visual", &go->transform())->AddComponent<SpriteRenderer>();
    auto* controller = go->AddComponent<SettlementController>();
    controller->_mercGarrison = merc;
    controller->settlementVisual = sprite;
    controller->battleMarkerTemplate = [](Transform* parent) { return GameObject::Create("Battle Marker", parent); };
    controller->ConfigureRuntime(&def, def.settlementId + ".city", def.settlementId + ".merc");
    go->SetActive(true);
    if (map) map->RegisterAsSettlement(controller);
    return controller;
}

}  // namespace vask::test
