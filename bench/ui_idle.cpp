// A screen of widgets that nothing changes: CPU time and heap allocations per frame with the UI's
// drawing on (idle frames should allocate nothing once the layouts and text are built).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace {

using namespace vask;

void BM_IdleWidgetScreen(benchmark::State& state) {
    Engine::Reset();
    Graphics::UseNullRenderer(true);
    Screen::SetSize(1280, 720);
    UiSystem::SetDrawWithoutDevice(true);
    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1920, 1080});
    UiFactory::CreateEventSystem();
    RectTransform* row = UiFactory::CreateRect("Row", canvas->rectTransform(), {1800, 120});
    row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    for (int i = 0; i < 8; ++i) UiFactory::CreateButton("Button", row, "Button " + std::to_string(i));
    for (int i = 0; i < 4; ++i) UiFactory::CreateSlider("Slider", canvas->rectTransform());
    for (int i = 0; i < 12; ++i) UiFactory::CreateText("Label", canvas->rectTransform(), "Coins 1,234,567");
    Engine::StepFrames(10);  // layouts, text and draw buffers built
    long before = bench::Allocations();
    for (auto _ : state) Engine::Step(1.0f / 60.0f);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations()));
    UiSystem::SetDrawWithoutDevice(false);
    Engine::Reset();
}
BENCHMARK(BM_IdleWidgetScreen);

}  // namespace
