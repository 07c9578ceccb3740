// The squad, battle-point and spawner-carrying settlement templates.
#include "strategy/AmbientSquadTemplates.h"

#include "battle/BattleFlow.h"
#include "campaign/Garrison.h"
#include "core/PersistentId.h"
#include "engine/physics/Colliders.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "map/CameraController.h"
#include "map/PartyMapLabel.h"
#include "map/SettlementTemplates.h"
#include "map/ZoomScale.h"
#include "strategy/AmbientSettlementSpawner.h"
#include "strategy/AmbientSquadController.h"
#include "strategy/AmbientSquadSpawnContext.h"

namespace vask {

namespace {
constexpr const char* SquadSprite = "Sprites/Map/Squad";
constexpr const char* BattlePointSprite = "Sprites/Map/BattlePoint";
constexpr const char* SettlementKinds[] = {"Settlement_Capital", "Settlement_Town", "Settlement_Fort",
                                           "Settlement_Village"};
constexpr float SquadArtScale = 1.3f;     // a little smaller than the party's token
constexpr float ContactRadius = 0.45f;    // the party's circle touches this to engage
constexpr int SquadSortingOrder = 15;     // under the party, which walks over squads
}  // namespace

GameObject* BuildAmbientSquadTemplate(Transform* parent) {
    GameObject* go = GameObject::CreateInactive("AmbientSquad", parent);
    // The id bootstrap, the id and the garrison in that order of waking (the bootstrap's order key
    // puts it first whatever the order here).
    go->AddComponent<AmbientSquadGarrisonIdBootstrap>();
    go->AddComponent<PersistentId>()->generatedId = "AmbientSquad";
    go->AddComponent<Garrison>();
    auto* contact = go->AddComponent<CircleCollider2D>(ContactRadius);
    contact->SetIsTrigger(true);
    // Token and label anchor keep their size on screen when the view zooms out, like the party's.
    GameObject* token = GameObject::Create("Token", &go->transform());
    token->AddComponent<ZoomScale>()->persistentZoom = MapStartViewSize;
    GameObject* visualObject = GameObject::Create("Visual", &token->transform());
    auto* visual = visualObject->AddComponent<SpriteRenderer>();
    visual->sprite = SpriteRegistry::Get(SquadSprite);
    visual->SetSortingLayerName("Units");
    visual->sortingOrder = SquadSortingOrder;
    visualObject->transform().SetLocalScale({SquadArtScale, SquadArtScale, 1});
    GameObject* anchor = GameObject::Create("Label Anchor", &token->transform());
    anchor->transform().SetLocalPosition({0, 1.8f, 0});
    auto* controller = go->AddComponent<AmbientSquadController>();
    controller->battlePointTemplate = &BuildAmbientBattlePointTemplate;
    auto* label = go->AddComponent<PartyMapLabel>();
    label->_labelPosition = anchor;
    label->_mainVisual = visual;
    label->_faction = PartyLabelFaction::Enemy;
    return go;
}

GameObject* BuildAmbientBattlePointTemplate(Transform* parent) {
    GameObject* go = GameObject::CreateInactive("Battle Point", parent);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = SpriteRegistry::Get(BattlePointSprite);
    r->SetSortingLayerName("Units");
    r->sortingOrder = SquadSortingOrder + 10;  // over the squads crowding the place
    // The battle trigger the scene's test points carry; placed copies have it taken off.
    go->AddComponent<BattlePoint>();
    go->SetActive(true);
    return go;
}

void RegisterSettlementTemplatesWithSquadSpawners() {
    for (const char* name : SettlementKinds)
        SettlementTemplates::Register(name, [kind = std::string(name)](Transform* parent) {
            GameObject* go = SettlementTemplates::BuildSettlementObject(kind, parent);
            go->AddComponent<AmbientSettlementSpawner>()->squadTemplate = &BuildAmbientSquadTemplate;
            return go;
        });
}

bool CheckAmbientSquadTemplate(const ObjectTemplate& squadTemplate, std::string& problem) {
    problem.clear();
    GameObject* copy = squadTemplate ? Instantiate(squadTemplate, nullptr) : nullptr;
    if (!copy) {
        problem = "the template makes nothing";
        return false;
    }
    std::vector<const char*> missing = AmbientSquadController::MissingRequiredComponents(*copy);
    if (!copy->GetComponent<AmbientSquadController>()) missing.insert(missing.begin(), "AmbientSquadController");
    if (!copy->GetComponent<CircleCollider2D>() || !copy->GetComponent<CircleCollider2D>()->isTrigger())
        missing.push_back("a trigger circle");
    for (const char* name : missing) problem += (problem.empty() ? "missing " : ", ") + std::string(name);
    Object::Destroy(copy);
    return problem.empty();
}

}  // namespace vask
