// Labels over many parties while the view pans: CPU time and heap allocations per frame of the
// label pass (placement and count text for every label, the view moving every frame), at 50, 200
// and 500 labels. Steady frames should allocate nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "AllocationCounter.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "map/PartyLabelService.h"

namespace {

using namespace vask;

RectTransform* Label(Transform* parent) {
    RectTransform* rect = UiFactory::CreateRect("Label", parent->gameObject()->GetComponent<RectTransform>(), {80, 40});
    UiFactory::CreateText("Text", rect, "", 24, {80, 40});
    return rect;
}

void BM_PartyLabelsWhilePanning(benchmark::State& state) {
    Engine::Reset();
    Graphics::UseNullRenderer(true);
    Screen::SetSize(1280, 720);
    UiSystem::SetDrawWithoutDevice(true);
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->tag = "MainCamera";
    camObject->transform().SetPosition({0, 0, -10});
    camObject->AddComponent<Camera>()->orthographicSize = 14;

    GameObject* canvasObject = GameObject::CreateInactive("CanvasPartyLabels");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>()->referenceResolution = {1920, 1080};
    auto* labels = canvasObject->AddComponent<PartyLabelService>();
    labels->_labelTemplate = &Label;
    canvasObject->SetActive(true);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        GameObject* anchor = GameObject::Create("Anchor");
        anchor->transform().SetPosition({static_cast<float>(i % 40) - 20, static_cast<float>(i / 40) - 6, 0});
        labels->Register("squad." + std::to_string(i), &anchor->transform(), PartyLabelFaction::Enemy);
    }
    Engine::StepFrames(10);  // every label placed, its text laid out and its draw buffers built
    long before = bench::Allocations();
    float x = 0;
    for (auto _ : state) {
        x = x > 4 ? -4 : x + 0.05f;
        camObject->transform().SetPosition({x, 0, -10});
        Engine::Step(1.0f / 60.0f);
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    UiSystem::SetDrawWithoutDevice(false);
    Engine::Reset();
}
BENCHMARK(BM_PartyLabelsWhilePanning)->Arg(50)->Arg(200)->Arg(500);

}  // namespace
