// The battlefield as the game scene sets it up: the battle controller, the battle map root with its
// ground, the three spawn anchors, the confiner box that bounds the deploy zone (a plain box
// volume, never a solid body), the corpse parent and one soldier template per unit class.
#pragma once

#include <memory>

#include "battle/BattleManager.h"

namespace vask {

class Sprite;

struct BattlefieldLayout {
    Vector3 centre{-500, 500, 0};
    Vector2 confinerSize{44, 14};
    Vector3 confinerOffset{0, -7, 0};  // the deploy zone is the lower part of the field
    Vector3 enemyAnchorOffset{0, 10, 0};
    Vector3 allyAnchorOffset{0, -6, 0};
    // Wide enough that the camera, panned to any corner of its box at its widest zoom, sees only field.
    Vector2 groundSize{200, 120};
    float soldierRadius = 0.25f;
};

// How much larger than its body a soldier's picture is drawn, so that it reads at the battle zoom
// (about 30 pixels of figure at 1080 pixels of height, enough to tell one from the next on a
// phone); the figure fills about 1.05 of the 1.75-unit picture and formation cells are 1.2 apart,
// so neighbours still stand clear of each other.
inline constexpr float SoldierVisualScale = 3.5f;

// The battle controller and its battlefield; the map root starts inactive.
BattleManager* BuildBattlefield(const BattlefieldLayout& layout = {});

// A soldier template of that class: an inactive object on the soldiers' layer with a body, a
// circle collider, a sprite and a BattleWarrior.
GameObject* MakeSoldierObject(UnitClass unitClass, Transform* parent, float radius = 0.25f);

// A small white mark per class, tinted by side: what a soldier is drawn with when no painted
// soldier of its class is packaged.
std::shared_ptr<Sprite> SoldierPlaceholderSprite(UnitClass unitClass);

}  // namespace vask
