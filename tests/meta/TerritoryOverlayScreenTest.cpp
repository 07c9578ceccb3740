// The real game zoomed out over the default world on the offscreen driver: the territory overlay
// shows the owners' areas with their borders, and a conquest repaints it without a rebuild.
// With VASK_SHOT_DIR set, the frames are also written there as PNGs for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "campaign/ConquestService.h"
#include "campaign/SettlementController.h"
#include "campaign/registry/RegistryTestSupport.h"
#include "core/EventBusService.h"
#include "core/GameScenes.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ProjectSettings.h"
#include "engine/platform/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/Scene.h"
#include "map/MapManager.h"
#include "map/TerritoryOverlayRenderer.h"

namespace vask::test {
namespace {

class TerritoryOverlayScreenTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        SingletonService::ResetCurrent();
        SettlementController::ResetGarrisonReseedDecision();
        SettlementController::SettlementVarietyMigrationStore::ResetCache();
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowSettings w;
        w.width = 1280;
        w.height = 720;
        w.visible = false;
        w.resizable = false;
        if (!Graphics::OpenWindow(w)) GTEST_SKIP() << "no GLES 3.0 context on this machine (offscreen EGL)";
        Screen::SetSize(1280, 720);
        ProjectSettings::LoadAndApply();  // the sorting layers, as the app loads them
    }
    void TearDown() override {
        Engine::Reset();
        Graphics::Close();
        Graphics::UseNullRenderer(false);
        SortingLayer::ResetToDefault();
        MapRuntimeLinks::Current() = MapRuntimeLinks{};
        RegistryTest::TearDown();
    }
    Picture Frame(const char* shotName) {
        Frames(1);
        Graphics::Present();
        std::optional<Picture> p = Graphics::ReadFrame();
        EXPECT_TRUE(p.has_value());
        if (const char* dir = std::getenv("VASK_SHOT_DIR"); dir && p)
            Assets::SavePicturePng(*p, Files::Join(dir, shotName));
        return p ? *p : Picture{};
    }
    static int DifferingPixels(const Picture& a, const Picture& b) {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y);
        return n;
    }
};

TEST_F(TerritoryOverlayScreenTest, ZoomedOutTheOwnersTerritoriesShowWithBordersAndAConquestRepaints) {
    RegisterGameScenes();
    SceneManager::LoadNow(BootstrapSceneName);
    Frames(20);
    MapManager* map = SingletonService::Current()->Get<MapManager>();
    ASSERT_NE(map, nullptr);
    TerritoryOverlayRenderer* overlay = map->TerritoryOverlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->hasInfluenceCache());
    ASSERT_EQ(overlay->seeds().size(), 50u);
    ASSERT_TRUE(overlay->sprite());

    // Zoom out over the middle of the map, where the overlay is fully shown.
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    Vector3 middle = overlay->spriteRenderer()->bounds().center;
    camera->transform().SetPosition({middle.x, middle.y, -10});
    camera->orthographicSize = 30;
    EventBusService::OnCameraSizeChanged.Raise(30);
    EXPECT_FLOAT_EQ(overlay->rendererAlpha(), 1);
    EXPECT_TRUE(overlay->spriteRenderer()->enabled());
    Picture shown = Frame("territory_overlay_zoomed_out.png");

    // The same view without the overlay differs over most of the land.
    overlay->SetVisible(false);
    Frames(30);
    EXPECT_FALSE(overlay->spriteRenderer()->enabled());
    Picture hidden = Frame("territory_overlay_hidden.png");
    EXPECT_GT(DifferingPixels(shown, hidden), shown.width * shown.height / 4);

    // A settlement falls to the player: the overlay repaints from its cache.
    overlay->SetVisible(true);
    Frames(30);
    int rebuilds = overlay->fullRebuildCount();
    Picture before = Frame("territory_overlay_before_conquest.png");
    SettlementController* target = nullptr;
    float best = 1e9f;
    Vector3 centre = camera->transform().position();
    for (const auto& ref : map->RegisteredSettlements()) {
        SettlementController* s = ref.get();
        if (!s || !s->State() || s->State()->ownerType == Relationships::OwnerType::Player) continue;
        Vector3 p = s->transform().position();
        float d = (p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y);
        if (d < best) best = d, target = s;
    }
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(ConquestService::ChangeSettlementOwner(target->SettlementId(), Relationships::OwnerType::Player,
                                                       ConquestReason::DevTools, Relationships::OwnerType::Player));
    Picture after = Frame("territory_overlay_after_conquest.png");
    EXPECT_EQ(overlay->fullRebuildCount(), rebuilds);
    EXPECT_GT(DifferingPixels(before, after), 1000);
}

}  // namespace
}  // namespace vask::test
