// A text label in the scene (a name over a settlement, a count on a marker), sorted with the sprites.
// It lays its text out again only when the text or its settings change.
#pragma once

#include <string>

#include "engine/render/Renderer.h"
#include "engine/text/TextLayout.h"

namespace vask {

class TextRenderer : public Renderer {
public:
    TextRenderer();

    std::string text;
    // fontSize in world units; the text's rectangle is settings.rectSize around the pivot.
    TextSettings settings;
    Vector2 pivot{0.5f, 0.5f};

    void SetText(std::string t) { text = std::move(t); }
    // The current layout (laid out now if anything changed).
    const TextLayout& layout();
    // How many times the text was laid out (stays put while nothing changes).
    int layoutCount() const { return _layoutCount; }

    Bounds bounds() const override;
    void Draw(GeometrySink& sink) override;

private:
    Vector2 Origin() const;
    TextLayout _layout;
    std::string _laidText;
    TextSettings _laidSettings;
    bool _laidOut = false;
    int _layoutCount = 0;
};

}  // namespace vask
