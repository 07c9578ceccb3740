// Sounds and music by integer id from the packaged sound catalogue, volume groups and background
// music with fades.
//
// An id above 0 names a catalogue entry; 0 or less means unset and never plays. The device opens on
// first use; without an audio device (or with SDL's dummy driver) the null back-end takes over:
// the same bookkeeping, no sound. Fades run on unscaled time, so they finish while the game is paused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Record.h"

namespace vask {

enum class AudioGroup : uint8_t {
    None = 0,
    Music = 1,
    UI = 2,
    Ambience = 4,
    SFX = 8,
    Effects = UI | Ambience | SFX,  // what the game's effects volume covers
    All = Music | Effects,
};
constexpr AudioGroup operator|(AudioGroup a, AudioGroup b) {
    return static_cast<AudioGroup>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool Contains(AudioGroup set, AudioGroup one) {
    return (static_cast<uint8_t>(set) & static_cast<uint8_t>(one)) != 0;
}

// One catalogue entry: data/audio/SoundCatalogue.json lists them.
struct SoundEntry {
    int id = 0;
    std::string name;   // for data files and logs ("ui_click_1")
    std::string file;   // packaged path below data/ ("audio/ui_click_1.wav")
    std::string group = "SFX";  // "Music", "UI", "Ambience" or "SFX"
    float volume = 1;   // the sound's own level, times its group's and the caller's
    bool loop = false;
};
VASK_RECORD(SoundEntry, id, name, file, group, volume, loop)

struct SoundCatalogue {
    std::vector<SoundEntry> sounds;
};
VASK_RECORD(SoundCatalogue, sounds)

class Audio {
public:
    static constexpr const char* CatalogueRecord = "audio/SoundCatalogue";

    static bool IsValid(int id) { return id > 0; }
    static const SoundEntry* Find(int id);
    static int FindId(std::string_view name);  // 0 when no entry has that name
    static AudioGroup GroupOf(int id);

    // Plays a sound once in its group. False for an unset or unknown id.
    static bool PlayOneShot(int id, float volume = 1);

    // Background music: starts the track (looping, fading in over fadeInSeconds, at volume) and
    // fades out any other track over the same time. Asking again for the playing track only sets
    // its volume, and one fading out fades back in.
    static bool PlayMusic(int id, float fadeInSeconds = 0, float volume = 1);
    // Fades the track out and stops it; nothing when it is not playing.
    static void StopMusic(int id, float fadeOutSeconds = 0);
    static void StopAllMusic(float fadeOutSeconds = 0);
    // The track playing and not on its way out, or 0.
    static int currentMusic();
    // True until the track has fully faded out.
    static bool IsMusicPlaying(int id);
    // The track's fade level (0..1), 0 when it is not playing.
    static float MusicFade(int id);

    // Volume 0..1 of every group in groups, reached over fadeSeconds.
    static void SetGroupVolume(AudioGroup groups, float volume, float fadeSeconds = 0);
    static float GroupVolume(AudioGroup group);  // one group; the first of a set

    // Runs without sound from now on (headless runs).
    static void UseNullBackend();
    // "none" before first use, then "null" or "sdl_mixer".
    static const char* backendName();

    // Ids of the latest one-shots, oldest first (at most 64), for tests and the debug overlay.
    static const std::vector<int>& recentOneShots();
    static void ClearHistory();

    // Reads the catalogue from another record (tests); forgets loaded sounds.
    static void SetCatalogue(SoundCatalogue catalogue);
    // Stops everything and closes the device.
    static void Shutdown();
};

}  // namespace vask
