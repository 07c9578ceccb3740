// The battle suites' fixture: a campaign manager with the packaged unit data, the update loop, the
// packaged soldier rows, a recording battlefield camera and the battlefield with its controller.
#pragma once

#include <string>
#include <vector>

#include "battle/BattleManager.h"
#include "battle/BattleNPCData.h"
#include "battle/BattleWarrior.h"
#include "battle/BattlefieldScene.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/platform/Prefs.h"
#include "engine/render/SpriteRenderer.h"

namespace vask::test {

class RecordingBattleCamera : public IBattleCameraController {
public:
    std::vector<std::string> calls;
    void SetFollowPlayerWhileMoving(bool f) override { calls.push_back(f ? "follow" : "stop following"); }
    void ConfineToBattlefield() override { calls.push_back("confine"); }
    void ForceChangeCameraPos(Vector2 p, float) override { calls.push_back(fmt::format("pos {} {}", p.x, p.y)); }
    void ForceChangeCameraZoom(float s, float) override { calls.push_back(fmt::format("zoom {}", s)); }
    void SetPanEnabled(bool e) override { calls.push_back(e ? "pan on" : "pan off"); }
    void RestorePrevCameraState() override { calls.push_back("restore"); }
};

class BattleTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        Prefs::SetInt("Settings.QualityPreset", 2);
        GameObject* loop = GameObject::CreateInactive("UpdateManager");
        loop->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        loop->SetActive(true);
        NPCData::BattleNPCData::SetCurrent(NPCData::BattleNPCData::LoadPackaged());
        IBattleCameraController::Current() = &camera;
        gm = MakeGameManager();
        bm = BuildBattlefield();
        Frames(1);
    }
    void TearDown() override {
        IBattleCameraController::Current() = nullptr;
        NPCData::BattleNPCData::SetCurrent(nullptr);
        BattleManager::battleAgainstEnemyRequiresEnergy = nullptr;
        RegistryTest::TearDown();
    }
    // A roster of the given stacks that belongs to no registered garrison.
    static BattleRosterSnapshotPtr Roster(std::vector<std::pair<UnitClass, int>> stacks, const std::string& id = "x") {
        std::vector<GarrisonUnitPtr> units;
        for (auto [c, n] : stacks) units.push_back(Stack(c, n));
        return BattleRosterSnapshot::FromGarrisonUnitsDeployable(id, units);
    }
    bool Start(BattleRosterSnapshotPtr allies, BattleRosterSnapshotPtr enemies, const std::string& playerId = "Player",
               const std::string& enemyId = "enemy") {
        return bm->StartBattle(std::move(allies), std::move(enemies), playerId, enemyId, 0);
    }
    // Kills the first n soldiers of a side on the field, one by one, as blows would.
    void Kill(Relationships::RelationshipType side, int n) {
        for (int i = 0; i < n && !bm->AllNPCs[side].empty(); ++i) bm->AllNPCs[side].front()->GetAttacked(1'000'000);
    }
    static void Steps(int n) { Engine::StepFrames(n, Time::FixedDeltaTime); }

    RecordingBattleCamera camera;
    GameManager* gm = nullptr;
    BattleManager* bm = nullptr;
};

}  // namespace vask::test
