// The scene data of roaming squads: the squad template (token, label, trigger circle, garrison, id
// and controller), the battle-point marker it places, and the four settlement templates again, each
// with a spawner of squads.
#pragma once

#include <string>

#include "engine/scene/Scene.h"

namespace vask {

class GameObject;
class Transform;

// A squad, left inactive: the spawner places it and gives it its orders before it wakes.
GameObject* BuildAmbientSquadTemplate(Transform* parent);
// The crossed-swords marker where a squad's battle starts, with the battle trigger that copies lose.
GameObject* BuildAmbientBattlePointTemplate(Transform* parent);
// Registers the four settlement kinds again, each carrying a spawner with the squad template.
void RegisterSettlementTemplatesWithSquadSpawners();

// False, with the missing parts named, when a copy of the template could not be a squad.
bool CheckAmbientSquadTemplate(const ObjectTemplate& squadTemplate, std::string& problem);

}  // namespace vask
