// The party suites' fixture: a campaign manager, the update loop, the input owner with its action
// maps, a main camera that shows world (0, 0) at the screen centre with 72 pixels per world unit,
// and the party token on the map; taps and drags arrive as scripted pointer events.
#pragma once

#include <string>

#include "campaign/registry/RegistryTestSupport.h"
#include "core/InputManager.h"
#include "core/UpdateManagerSCRIPT.h"
#include "engine/input/Input.h"
#include "engine/input/SyntheticInput.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "map/PlayerController.h"

namespace vask::test {

class PartyTest : public RegistryTest {
protected:
    static constexpr float PixelsPerUnit = 72;
    void SetUp() override {
        RegistryTest::SetUp();
        Input::Install();
        Input::ResetState();
        Input::SetScreenSize(1280, 720);
        Screen::SetSize(1280, 720);
        Input::SetMousePresent(true);
        PartyChaseLinks::Current() = PartyChaseLinks{};
        GameObject::Create("UpdateManager")->AddComponent<UpdateManagerSCRIPT>()->Initialize();
        GameObject::Create("InputManager")->AddComponent<InputManager>()->Initialize();
        MakeGameManager();
        GameObject* camObject = GameObject::Create("Main Camera");
        camObject->tag = "MainCamera";
        camObject->transform().SetPosition({0, 0, -10});
        camera = camObject->AddComponent<Camera>();
        camera->orthographicSize = 5;
        Frames(1);
    }
    void TearDown() override {
        Input::ResetState();
        PartyChaseLinks::Current() = PartyChaseLinks{};
        RegistryTest::TearDown();
    }

    // The party token at a point, with the player's garrison of `soldiers` (none: an empty army).
    PlayerController* MakeParty(Vector3 at = {0, 0, 0}, int soldiers = 5) {
        GameObject* go = GameObject::CreateInactive("Player");
        go->tag = "Player";
        go->transform().SetPosition(at);
        go->AddComponent<PersistentId>()->generatedId = "Player";
        auto* garrison = go->AddComponent<Garrison>();
        if (soldiers > 0) garrison->garrisonUnits.Add(Stack(UnitClass::Warrior, soldiers));
        go->AddComponent<CircleCollider2D>(0.3f);
        auto* party = go->AddComponent<PlayerController>();
        go->SetActive(true);
        Frames(1);
        return party;
    }

    // Destroyed at the end of a frame, as the game destroys objects.
    static void Gone(GameObject* go) {
        Object::Destroy(go);
        Frames(1);
    }

    static Vector2 ScreenOf(Vector2 world) { return {640 + world.x * PixelsPerUnit, 360 + world.y * PixelsPerUnit}; }
    static Vector2 WorldOf(Vector2 screen) {
        return {(screen.x - 640) / PixelsPerUnit, (screen.y - 360) / PixelsPerUnit};
    }

    // Press, move in a few frames to the release point, release.
    void Drag(Vector2 from, Vector2 to) {
        SyntheticInput::PointerDown(from);
        Frames(1);
        SyntheticInput::PointerMove(from + (to - from) * 0.5f);
        Frames(1);
        SyntheticInput::PointerMove(to);
        Frames(1);
        SyntheticInput::PointerUp(to);
        Frames(2);
    }
    void Tap(Vector2 at) { Drag(at, at); }
    void TapWorld(Vector2 world) { Tap(ScreenOf(world)); }

    Camera* camera = nullptr;
};

}  // namespace vask::test
