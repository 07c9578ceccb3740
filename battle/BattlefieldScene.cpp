// The battlefield builder and the soldier templates.
#include "battle/BattlefieldScene.h"

#include <cmath>
#include <map>

#include "battle/BattleWarrior.h"
#include "battle/BattlefieldTerrainGenerator.h"
#include "battle/BattlefieldTerrainRecord.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/BoxVolume.h"
#include "engine/scene/GameObject.h"
#include "engine/tiles/Grid.h"
#include "engine/tiles/Tilemap.h"
#include "map/SpriteShapeSmoother.h"
#include "map/TilemapToSpriteShapeGenerator.h"

namespace vask {

namespace {

// Assembles the battlefield's object tree and the soldiers that will fill it. BuildBattlefield
// creates the map, terrain generators, confiner, spawn anchors and parents, wires them into an
// inactive BattleManager and activates it last. The manager also receives one factory per class,
// each calling MakeSoldierObject, which falls back on a drawn mark from SoldierPlaceholderSprite
// when the class has no painted sprite. The marks are cached and shared between soldiers.
constexpr int SoldierSortingOrder = 10;
constexpr int MarkSize = 16;

// Inside test of each class's mark on a 16 x 16 grid centred at (7.5, 7.5), y up.
bool InsideMark(UnitClass c, float x, float y) {
    // Pixels run from 0 to 15, so 7.5 is the middle and the marks come out symmetric. Up in the
    // mark is the way the soldier faces, because GoToEnemy turns the up axis to the target.
    float dx = x - 7.5f, dy = y - 7.5f;
    float r = std::sqrt(dx * dx + dy * dy);
    bool disc = r <= 6.5f;
    bool nose = std::fabs(dx) <= 1.5f && dy > 4.0f && dy <= 7.5f;  // shows where the soldier faces
    switch (c) {
        case UnitClass::Knight: return (std::fabs(dx) <= 6.0f && std::fabs(dy) <= 6.0f) || nose;
        // A tall bar with a half disc below the middle.
        case UnitClass::Cavalry: return (std::fabs(dx) <= 4.0f && std::fabs(dy) <= 7.5f) || (disc && dy < 0);
        // A triangle pointing forward: its half width is 6.5 at the base, where dy is -6.5, and
        // shrinks to 0 at dy 6.5.
        case UnitClass::Archer: return (dy >= -6.5f && std::fabs(dx) <= (6.5f - dy) * 0.5f) || nose;
        // A ring three units or more from the centre, with a shaft running from the middle to the
        // front edge.
        case UnitClass::Pikeman: return (disc && r >= 3.0f) || (std::fabs(dx) <= 1.0f && dy > 0);
        default: return disc || nose;
    }
}

}  // namespace

std::shared_ptr<Sprite> SoldierPlaceholderSprite(UnitClass unitClass) {
    static std::map<UnitClass, std::shared_ptr<Sprite>> cache;
    // The lookup inserts an empty entry for a new class, and the reference stays valid in the map,
    // so storing the finished sprite through it below fills the cache.
    auto& sprite = cache[unitClass];
    if (sprite) return sprite;
    auto texture = Texture::Create(MarkSize, MarkSize, FilterMode::Point, "SoldierMark");
    for (int y = 0; y < MarkSize; ++y)
        for (int x = 0; x < MarkSize; ++x) {
            bool in = InsideMark(unitClass, static_cast<float>(x), static_cast<float>(y));
            // A darker rim keeps neighbours apart in a dense block.
            bool rim = in && (!InsideMark(unitClass, x + 1.0f, y) || !InsideMark(unitClass, x - 1.0f, y) ||
                              !InsideMark(unitClass, x, y + 1.0f) || !InsideMark(unitClass, x, y - 1.0f));
            // For the Knight, column 2 lies 5.5 from the centre and is inside while column 1 lies
            // 6.5 away and is outside, so column 2 becomes rim. White and grey carry no hue of
            // their own, which leaves the side's colour to the renderer.
            texture->SetPixel(x, y, in ? (rim ? Color(0.55f, 0.55f, 0.55f, 1) : Color::White()) : Color(0, 0, 0, 0));
        }
    texture->Apply();
    sprite = Sprite::Create(texture, {0.5f, 0.5f}, 24.0f, "SoldierMark");
    return sprite;
}

GameObject* MakeSoldierObject(UnitClass unitClass, Transform* parent, float radius) {
    // Created inactive so that the class, renderer and body are set before Awake runs, which reads
    // them. It is returned inactive too; activating it is up to the caller.
    GameObject* go = GameObject::CreateInactive(std::string("Soldier ") + std::string(UnitClassName(unitClass)), parent);
    // OnCollisionEnter2D ignores bodies on other layers, so without this soldiers would not pick
    // targets by contact.
    go->layer = BattleWarrior::SoldierLayer;
    // Kinematic while pooled; the spawn makes it dynamic, at once or after the ghost time.
    auto* body = go->AddComponent<Rigidbody2D>(RigidbodyType2D::Kinematic);
    body->SetLinearDrag(2);
    body->SetAngularDrag(20);
    go->AddComponent<CircleCollider2D>(radius);
    auto* renderer = go->AddComponent<SpriteRenderer>();
    // The painted soldier of the class, else a mark drawn here.
    renderer->sprite = SpriteRegistry::Find("Sprites/Units/" + std::string(UnitClassName(unitClass)));
    if (!renderer->sprite) renderer->sprite = SoldierPlaceholderSprite(unitClass);
    renderer->sortingOrder = SoldierSortingOrder;
    auto* warrior = go->AddComponent<BattleWarrior>();
    warrior->_npcType = unitClass;
    warrior->_spriteRenderer = renderer;
    warrior->_rigidbody = body;
    return go;
}

BattleManager* BuildBattlefield(const BattlefieldLayout& layout) {
    // Stays inactive until the fields below are filled, so that it does not start half wired.
    GameObject* managerObject = GameObject::CreateInactive("BattleManager");
    auto* bm = managerObject->AddComponent<BattleManager>();

    GameObject* map = GameObject::Create("BattleMap");
    map->transform().SetPosition(layout.centre);
    GameObject* ground = GameObject::Create("BattleGround", &map->transform());
    auto* groundRenderer = ground->AddComponent<SpriteRenderer>();
    groundRenderer->sprite = Sprite::Create(Texture::White(), {0.5f, 0.5f}, 1.0f, "BattleGround");
    groundRenderer->drawMode = SpriteDrawMode::Sliced;
    groundRenderer->size = layout.groundSize;
    // Far below the soldiers' order of 10, so the ground is drawn beneath them.
    groundRenderer->sortingOrder = -100;
    groundRenderer->color = BattleManager::NeutralTerrainColorFallback;

    // The generated ground: bands painted into a layer, then drawn as rounded shapes over the ground.
    BattlefieldTerrainData& terrainData = BattlefieldTerrainData::Packaged();
    Grid* terrainGrid = GameObject::Create("BattleTerrainGrid", &map->transform())->AddComponent<Grid>();
    Tilemap* terrainLayer = terrainGrid->CreateLayer("BattleTerrain");
    GameObject* terrainShapes = GameObject::Create("BattleTerrainShapes", &map->transform());
    GameObject* terrainObject = GameObject::Create("BattlefieldTerrain", &map->transform());
    auto* terrainGen = terrainObject->AddComponent<BattlefieldTerrainGenerator>();
    // A pointer into the packaged record, not a copy: the record must outlive the generator, and a
    // change to it reaches the generator.
    terrainGen->settings = &terrainData.settings;
    terrainGen->targetTilemap = terrainLayer;
    terrainGen->tileOrigin = terrainData.tileOrigin;
    terrainGen->buildDebugTextures = false;
    auto* shapeGen = terrainObject->AddComponent<TilemapToSpriteShapeGenerator>();
    // The same layer the terrain generator paints, so painting has to come before the shapes are
    // generated.
    shapeGen->tilemap = terrainLayer;
    // The layer is still empty at this point, so the shapes wait for an explicit call instead of
    // being generated on start.
    shapeGen->generateOnStart = false;
    shapeGen->generatedParent = terrainShapes;
    shapeGen->childNamePrefix = "BattleTerrain_Island_";
    shapeGen->spriteShapeProfile = terrainData.shapeProfile;
    shapeGen->tileColorRules = terrainData.tileColorRules;
    auto* smoother = terrainObject->AddComponent<SpriteShapeSmoother>();
    // The smoother works on the same parent the shape generator fills, so it has something to
    // smooth only after generation.
    smoother->parentObject = terrainShapes;

    GameObject* confiner = GameObject::Create("BattleConfiner", &map->transform());
    // A local position, so the offset counts from the map's centre.
    confiner->transform().SetLocalPosition(layout.confinerOffset);
    confiner->AddComponent<BoxVolume>(Vector3{0, 0, 0}, Vector3{layout.confinerSize.x, layout.confinerSize.y, 1});

    // The order is fixed, as the manager receives the anchors by index: 0 is the centre, 1 the
    // enemy side and 2 the ally side. Both arrays must keep it.
    const Vector3 anchors[3] = {{0, 0, 0}, layout.enemyAnchorOffset, layout.allyAnchorOffset};
    const char* names[3] = {"SpawnPos", "SpawnPosEnemy", "SpawnPosAlly"};
    for (int i = 0; i < 3; ++i) {
        GameObject* a = GameObject::Create(names[i], &map->transform());
        a->transform().SetLocalPosition(anchors[i]);
        bm->SpawnPoses.push_back(a);
    }
    // Corpses hang under the map and follow its transform, while the soldier pool is a root object
    // of its own.
    GameObject* corpses = GameObject::Create("BattleCorpses", &map->transform());
    GameObject* pool = GameObject::Create("BattleSoldierPool");

    bm->_battleMap = map;
    bm->battleMapRenderer = groundRenderer;
    bm->terrainGen = terrainGen;
    bm->spriteShapeGen = shapeGen;
    bm->spriteShapeSmoother = smoother;
    bm->battleConfiner = confiner;
    bm->_corpseParent = corpses;
    bm->_poolParent = pool;
    float radius = layout.soldierRadius;
    // The class and radius are captured by value, because the manager calls these factories after
    // this function and its layout reference are gone.
    for (UnitClass c : AllUnitClasses)
        bm->battleWarriorTemplates.push_back(
            {c, [c, radius](Transform* parent) { return MakeSoldierObject(c, parent, radius); }});
    // Last on purpose: activation lets the manager start, and by now its references and templates
    // are in place.
    managerObject->SetActive(true);
    return bm;
}

}  // namespace vask
