// Quality presets and the device settings.
#include "core/GameQualitySettings.h"

#include <algorithm>

#include "engine/platform/Device.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Screen.h"

namespace vask {

namespace {
// Turns a preset number into engine settings and a soldier limit. The stored number is clamped to
// 0..2 before it picks a row, and ApplyPreset finds the engine level by the row's name, then sets
// scale and frame rate from the same row. The last column repeats what GetBattleUnitsPerSide
// returns, so the two change together.
constexpr QualityPresetValues Presets[3] = {
    {"Mobile Low", 0.7f, 30, 100},
    {"Mobile Medium", 0.85f, 60, 200},
    {"Mobile High", 1.0f, 60, 300},
};
}  // namespace

int GameQualitySettings::ClampPreset(int preset) { return std::clamp(preset, 0, 2); }

const QualityPresetValues& GameQualitySettings::PresetValues(int preset) { return Presets[ClampPreset(preset)]; }

int GameQualitySettings::CurrentPreset() {
    static const std::string key(PrefKey);  // read on every spawn batch: build the key once
    return ClampPreset(Prefs::GetInt(key, DefaultPreset));
}

// Needs no clamping: -3 gives 100 like preset 0, and 7 gives 300 like preset 2.
int GameQualitySettings::GetBattleUnitsPerSide(int preset) {
    if (preset <= 0) return 100;
    if (preset == 1) return 200;
    return 300;
}

int GameQualitySettings::FindQualityLevel(int preset) {
    const std::vector<std::string>& names = QualitySettings::names();
    // Also keeps the fallback below from computing -1 as the last index.
    if (names.empty()) return 0;
    const char* wanted = PresetValues(preset).qualityLevelName;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return static_cast<int>(i);
    Log::Warning("Quality profile '{}' was not found. Falling back to preset index {}.", wanted, preset);
    // The preset may exceed the levels the engine has: with two levels, preset 2 gives index 1.
    return std::min(ClampPreset(preset), static_cast<int>(names.size()) - 1);
}

void GameQualitySettings::ApplyPreset(int preset, bool save) {
    preset = ClampPreset(preset);
    QualitySettings::SetQualityLevel(FindQualityLevel(preset), true);
    const QualityPresetValues& values = PresetValues(preset);
    QualitySettings::SetVSyncCount(0);
    QualitySettings::SetRenderScale(values.renderScale);
    QualitySettings::SetTargetFrameRate(values.frameRateCap);
    if (save) {
        Prefs::SetInt(PrefKey, preset);
        Prefs::Save();
    }
}

void AndroidSettings::Awake() {
    // Nothing is saved, since the value was just read from the preferences.
    GameQualitySettings::ApplyPreset(GameQualitySettings::CurrentPreset(), false);
    Device::SetRunInBackground(false);
    Device::SetAutorotate(true, true, false);
    Device::SetOrientation(ScreenOrientation::LandscapeLeft);
    Screen::SetSleepTimeout(Screen::NeverSleep);
}

}  // namespace vask
