// What the render system draws through: the GLES device, or the null device of headless runs.
#pragma once

#include <optional>

#include "engine/assets/Assets.h"
#include "engine/render/DrawData.h"

namespace vask {

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual bool isNull() const = 0;
    // The drawable's size in pixels (headless: the screen size as set).
    virtual void DrawableSize(int& width, int& height) const = 0;
    // Draws passes into the frame being built (not yet shown).
    virtual void Execute(const FrameDrawData& frame) = 0;
    // Shows the frame and starts the next one.
    virtual void Present() = 0;
    // The last finished frame (or the one being built), bottom row first.
    virtual std::optional<Picture> ReadPixels() = 0;
};

}  // namespace vask
