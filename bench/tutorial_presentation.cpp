// The tutorial's look while it runs: the dimming overlay following a moving button and a hint typed
// a word a frame, with its click. CPU time and heap allocations per frame (the typing's set-up at
// each new text is left out; the frames themselves should allocate nothing).
#include <benchmark/benchmark.h>

#include <string>

#include "AllocationCounter.h"
#include "core/VaskGameAudio.h"
#include "engine/audio/Audio.h"
#include "engine/render/Graphics.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "meta/TutorialSpotlight.h"
#include "meta/WordByWordText.h"

namespace {

using namespace vask;

constexpr float FrameTime = 1.0f / 60.0f;

void BM_SpotlightFollowsWhileAWordIsTyped(benchmark::State& state) {
    Engine::Reset();
    Graphics::UseNullRenderer(true);
    Screen::SetSize(1920, 1080);
    UiSystem::SetDrawWithoutDevice(true);
    Audio::UseNullBackend();
    SoundCatalogue catalogue;
    catalogue.sounds.push_back({40, "text_click", "audio/none.wav", "UI"});
    Audio::SetCatalogue(catalogue);
    GameObject::Create("Audio")->AddComponent<VaskGameAudio>()->_textClicks = {40};

    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1920, 1080});
    RectTransform* root = canvas->rectTransform();
    Button* target = UiFactory::CreateButton("Start", root, "Start battle");
    TextLabel* label = UiFactory::CreateText("Hint", root, "", 40, {1400, 300});
    label->rectTransform()->SetAnchoredPosition({0, 300});
    auto* typer = label->gameObject()->AddComponent<WordByWordText>();
    typer->SetPlayOnStart(false);
    TutorialSpotlight* spotlight = TutorialSpotlight::Create("Spotlight", root);
    spotlight->TrackRectTransform(target->rectTransform(), 10, 0.2f, false);

    const std::string text =
        "Your soldiers stand ready on the field. Tap an enemy to strike it, and keep your archers behind "
        "the spears until the riders have charged. When the last foe falls the road to the city is open.";
    // Every chunk once, so the label's buffers have met the whole text.
    typer->Play(text, FrameTime);
    for (int i = 0; i < 200 && typer->isTyping(); ++i) Engine::Step(FrameTime);

    long excluded = 0;
    int frame = 0;
    long before = bench::Allocations();
    for (auto _ : state) {
        if (!typer->isTyping()) {
            long start = bench::Allocations();
            typer->Play(text, -1);
            excluded += bench::Allocations() - start;
        }
        target->rectTransform()->SetAnchoredPosition({static_cast<float>(frame++ % 600) - 300, -200});
        Engine::Step(FrameTime);
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::Allocations() - before - excluded) / static_cast<double>(state.iterations()));
    UiSystem::SetDrawWithoutDevice(false);
    Engine::Reset();
}
BENCHMARK(BM_SpotlightFollowsWhileAWordIsTyped);

}  // namespace
