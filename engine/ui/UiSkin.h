// The look of the standard controls that UiFactory builds: sliced sprites and colours. The game
// installs its skin at start-up; with no sprite set a control falls back to a flat colour, as a
// bare engine test sees it.
#pragma once

#include <memory>

#include "engine/math/Math.h"
#include "engine/render/Sprite.h"

namespace vask {

struct UiSkin {
    std::shared_ptr<Sprite> panel, popupFrame;
    std::shared_ptr<Sprite> button;
    std::shared_ptr<Sprite> sliderTrack, sliderFill, sliderHandle;
    std::shared_ptr<Sprite> toggleBox, toggleCheck;
    std::shared_ptr<Sprite> inputField;
    std::shared_ptr<Sprite> badge;

    Color panelColor{0.16f, 0.18f, 0.2f, 1};
    Color popupColor{0.16f, 0.18f, 0.2f, 1};
    Color buttonColor{0.16f, 0.18f, 0.2f, 1};
    Color buttonTextColor = Color::White();
    Color trackColor{0.16f, 0.18f, 0.2f, 1};
    Color accentColor{0.35f, 0.62f, 0.9f, 1};
    Color handleColor = Color::White();
    Color fieldColor = Color::White();
    Color badgeColor{0.9f, 0.3f, 0.28f, 1};

    static const UiSkin& Current() { return Storage(); }
    static void Set(UiSkin skin) { Storage() = std::move(skin); }
    static void Reset() { Storage() = UiSkin{}; }

private:
    static UiSkin& Storage() {
        static UiSkin skin;
        return skin;
    }
};

}  // namespace vask
