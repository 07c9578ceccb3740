// The UI's place in the frame. At the start of a frame the event system handles the pointers and
// typed text; in the render step the UI brings every rectangle up to date, rebuilds the layouts
// marked dirty (once, and only those), reports size changes, then draws every canvas through the
// screen overlay in draw order.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventData.h"

namespace vask {

class RectTransform;
struct UiDrawContext;

struct UiFrameStats {
    int graphicsDrawn = 0;  // graphics that submitted geometry
    int rectangles = 0;     // rectangles brought up to date
    bool layoutRebuilt = false;
};

class UiSystem : public EngineSystem {
public:
    // After input (its state is fresh at our BeginFrame) and the locale hook, before the renderer.
    static constexpr int Order = 950;
    static void Ensure();
    static UiSystem& Instance();

    // Without a GL device the UI still lays out and answers taps but submits nothing, unless asked
    // to (tests that read the overlay's draw list).
    static void SetDrawWithoutDevice(bool on);
    static const UiFrameStats& lastFrame();

    // Brings the rectangles under root up to date and raises the size changes, without marking
    // layouts dirty (after a forced rebuild).
    static void ReportSizes(RectTransform* root);
    // The render step's work without drawing: rectangles, dirty layouts and size events.
    static void UpdateLayout();

    // Typed text from the platform goes to the selected field while text input is on.
    static void SetTextInputActive(bool on);

    void BeginFrame() override;
    void Render() override;
    void OnEngineReset() override;

private:
    void Sync(RectTransform& rt, const void* parentRect, bool markDirty);
    void DrawTree(RectTransform& rt, float alpha, UiDrawContext& ctx);
    void FlushSizeEvents();

    std::vector<Ref<RectTransform>> _sizeEvents, _firing;
    int _drawCounter = 0;
    UiFrameStats _stats;
    bool _drawWithoutDevice = false;
    bool _textInput = false;
};

}  // namespace vask
