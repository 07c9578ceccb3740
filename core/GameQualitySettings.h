// The three quality presets (0 low, 1 medium, 2 high; preference "Settings.QualityPreset", default 2).
// Each sets the engine quality level, the render scale and the frame-rate cap, switches vertical
// sync off, and sets how many soldiers of each side may stand on the battlefield at once.
#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace vask {

struct QualityPresetValues {
    const char* qualityLevelName;
    float renderScale;
    int frameRateCap;
    int battleUnitsPerSide;
};

class GameQualitySettings {
public:
    static constexpr const char* PrefKey = "Settings.QualityPreset";
    static constexpr int DefaultPreset = 2;

    // The values of a preset, clamped to 0..2.
    static const QualityPresetValues& PresetValues(int preset);

    // The stored preset, clamped; read afresh on every use.
    static int CurrentPreset();
    static int ClampPreset(int preset);
    static int CurrentBattleUnitsPerSide() { return GetBattleUnitsPerSide(CurrentPreset()); }
    static int GetBattleUnitsPerSide(int preset);

    // Switches the engine to the preset's quality level and run-time settings; with save, stores it.
    static void ApplyPreset(int preset, bool save);
    // The engine quality level for a preset: by name, else (with a warning) the preset itself.
    static int FindQualityLevel(int preset);
};

// Applies the stored preset and the device settings when the bootstrap scene is created: no running
// in the background, auto-rotation between the two landscape orientations, landscape-left, never sleep.
class AndroidSettings : public Component {
public:
    void Awake() override;
};

}  // namespace vask
