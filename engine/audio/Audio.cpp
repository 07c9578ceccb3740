// The sound catalogue, groups, music fades, and the SDL_mixer and null back-ends.
#include "engine/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "engine/assets/Assets.h"
#include "engine/platform/Log.h"
#include "engine/scene/Engine.h"
#include "engine/time/Time.h"

namespace vask {

namespace {

constexpr int GroupCount = 4;
constexpr size_t HistoryLimit = 64;

int GroupIndex(AudioGroup g) {
    switch (g) {
        case AudioGroup::Music: return 0;
        case AudioGroup::UI: return 1;
        case AudioGroup::Ambience: return 2;
        default: return 3;
    }
}
constexpr AudioGroup Groups[GroupCount] = {AudioGroup::Music, AudioGroup::UI, AudioGroup::Ambience, AudioGroup::SFX};

std::optional<AudioGroup> ParseGroup(std::string_view name) {
    if (name == "Music") return AudioGroup::Music;
    if (name == "UI") return AudioGroup::UI;
    if (name == "Ambience") return AudioGroup::Ambience;
    if (name == "SFX") return AudioGroup::SFX;
    return std::nullopt;
}

// ---- back-ends --------------------------------------------------------------------------------

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // A voice number, or -1 when it could not play.
    virtual int Play(const SoundEntry& sound, float volume, bool loop, bool music) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual bool IsPlaying(int voice) const = 0;
    virtual void StopAll() = 0;
};

// Keeps the books of looping voices so music logic runs the same without a device.
class NullBackend final : public Backend {
public:
    const char* Name() const override { return "null"; }
    int Play(const SoundEntry&, float, bool loop, bool) override {
        int voice = ++_next;
        if (loop) _looping.push_back(voice);
        return voice;
    }
    void SetVolume(int, float) override {}
    void Stop(int voice) override { std::erase(_looping, voice); }
    bool IsPlaying(int voice) const override {
        return std::find(_looping.begin(), _looping.end(), voice) != _looping.end();
    }
    void StopAll() override { _looping.clear(); }

private:
    int _next = 0;
    std::vector<int> _looping;
};

class MixerBackend final : public Backend {
public:
    static constexpr int Channels = 24, MusicChannels = 2;

    ~MixerBackend() override {
        Mix_HaltChannel(-1);
        for (auto& [id, chunk] : _chunks)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
    }
    const char* Name() const override { return "sdl_mixer"; }

    bool Open(std::string& why) {
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            why = Mix_GetError();
            return false;
        }
        Mix_AllocateChannels(Channels);
        Mix_ReserveChannels(MusicChannels);  // 0 and 1: two music tracks can cross-fade
        return true;
    }

    int Play(const SoundEntry& sound, float volume, bool loop, bool music) override {
        Mix_Chunk* chunk = Load(sound);
        if (!chunk) return -1;
        int channel = -1;
        if (music) {
            channel = !Mix_Playing(0) ? 0 : !Mix_Playing(1) ? 1 : 0;
            if (Mix_Playing(channel)) Mix_HaltChannel(channel);
        }
        channel = Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
        if (channel < 0) return -1;  // every channel busy: this one is skipped
        SetVolume(channel, volume);
        return channel;
    }
    void SetVolume(int voice, float volume) override {
        if (voice >= 0) Mix_Volume(voice, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
    }
    void Stop(int voice) override {
        if (voice >= 0) Mix_HaltChannel(voice);
    }
    bool IsPlaying(int voice) const override { return voice >= 0 && Mix_Playing(voice) != 0; }
    void StopAll() override { Mix_HaltChannel(-1); }

private:
    Mix_Chunk* Load(const SoundEntry& sound) {
        if (auto it = _chunks.find(sound.id); it != _chunks.end()) return it->second;
        std::string path = Assets::PathOf(sound.file, "");
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) Log::Error("Audio: cannot load sound {} \"{}\": {}", sound.id, sound.file, Mix_GetError());
        _chunks[sound.id] = chunk;  // a failure is remembered, so it logs once
        return chunk;
    }
    std::map<int, Mix_Chunk*> _chunks;
};

// ---- the mixer's state ----------------------------------------------------------------------------

struct MusicTrack {
    int id = 0;
    int voice = -1;
    float volume = 1;  // the caller's level for this track
    float fade = 0;    // 0..1
    float rate = 0;    // fade change per second
    bool stopping = false;
};

struct Voice {
    int voice;
    AudioGroup group;
    float level;  // entry volume times caller volume
};

class AudioSystem final : public EngineSystem {
public:
    std::unique_ptr<Backend> backend;
    bool forceNull = false;
    bool catalogueLoaded = false;
    std::vector<SoundEntry> sounds;  // sorted by id
    std::vector<AudioGroup> soundGroups;
    std::vector<MusicTrack> music;
    std::vector<Voice> voices;  // one-shots that may still sound
    float groupVolume[GroupCount] = {1, 1, 1, 1};
    float groupTarget[GroupCount] = {1, 1, 1, 1};
    float groupRate[GroupCount] = {0, 0, 0, 0};
    std::vector<int> history;
    bool registered = false;

    void Register() {
        if (registered) return;
        registered = true;
        Engine::AddSystem(this, 300);
    }

    void LoadCatalogue() {
        if (catalogueLoaded) return;
        catalogueLoaded = true;
        auto record = Assets::LoadRecord<SoundCatalogue>(Audio::CatalogueRecord);
        if (!record) Log::Error("Audio: no sound catalogue; every sound is silent");
        Accept(record.value_or(SoundCatalogue{}));
    }

    void Accept(SoundCatalogue catalogue) {
        sounds.clear();
        for (SoundEntry& s : catalogue.sounds) {
            if (s.id <= 0) {
                Log::Warning("Audio: sound \"{}\" has id {}; ids start at 1, skipped", s.name, s.id);
                continue;
            }
            if (std::any_of(sounds.begin(), sounds.end(), [&](const SoundEntry& o) { return o.id == s.id; })) {
                Log::Warning("Audio: sound id {} is listed twice; the first is kept", s.id);
                continue;
            }
            if (!ParseGroup(s.group)) {
                Log::Warning("Audio: sound {} has unknown group \"{}\"; played as SFX", s.id, s.group);
                s.group = "SFX";
            }
            if (s.file.find("..") != std::string::npos || (!s.file.empty() && s.file.front() == '/')) {
                Log::Warning("Audio: sound {} file \"{}\" leaves the data folder; skipped", s.id, s.file);
                continue;
            }
            s.volume = std::clamp(s.volume, 0.0f, 1.0f);
            sounds.push_back(std::move(s));
        }
        std::sort(sounds.begin(), sounds.end(), [](const SoundEntry& a, const SoundEntry& b) { return a.id < b.id; });
        soundGroups.clear();
        for (const SoundEntry& s : sounds) soundGroups.push_back(*ParseGroup(s.group));
    }

    const SoundEntry* Find(int id) {
        if (id <= 0) return nullptr;
        LoadCatalogue();
        auto it = std::lower_bound(sounds.begin(), sounds.end(), id, [](const SoundEntry& s, int v) { return s.id < v; });
        return it != sounds.end() && it->id == id ? &*it : nullptr;
    }
    AudioGroup GroupOf(const SoundEntry& s) { return soundGroups[static_cast<size_t>(&s - sounds.data())]; }

    Backend& Device() {
        if (backend) return *backend;
        Register();
        std::string why;
        if (forceNull) {
            why = "asked for silence";
        } else if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
        } else if (const char* driver = SDL_GetCurrentAudioDriver();
                   !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0) {
            why = driver ? std::string("driver ") + driver : "no driver";
        } else {
            auto mixer = std::make_unique<MixerBackend>();
            if (mixer->Open(why)) {
                backend = std::move(mixer);
                Log::Info("Audio: playing through SDL_mixer ({})", SDL_GetCurrentAudioDriver());
                return *backend;
            }
        }
        Log::Info("Audio: no audio device ({}); sounds are silent", why);
        backend = std::make_unique<NullBackend>();
        return *backend;
    }

    float Level(AudioGroup g) const { return groupVolume[GroupIndex(g)]; }

    void ApplyMusicVolume(MusicTrack& t) {
        const SoundEntry* s = Find(t.id);
        float entry = s ? s->volume : 1;
        Device().SetVolume(t.voice, entry * t.volume * t.fade * Level(AudioGroup::Music));
    }

    void ApplyVolumes() {
        for (MusicTrack& t : music) ApplyMusicVolume(t);
        std::erase_if(voices, [&](const Voice& v) { return !Device().IsPlaying(v.voice); });
        for (const Voice& v : voices) Device().SetVolume(v.voice, v.level * Level(v.group));
    }

    void AfterUpdate() override {
        if (!backend) return;
        float dt = Time::unscaledDeltaTime();
        bool groupsMoved = false;
        for (int g = 0; g < GroupCount; ++g) {
            if (groupRate[g] == 0) continue;
            float step = groupRate[g] * dt;
            float v = groupVolume[g];
            v = v < groupTarget[g] ? std::min(groupTarget[g], v + step) : std::max(groupTarget[g], v - step);
            groupVolume[g] = v;
            if (v == groupTarget[g]) groupRate[g] = 0;
            groupsMoved = true;
        }
        for (size_t i = 0; i < music.size();) {
            MusicTrack& t = music[i];
            if (t.rate != 0) {
                t.fade = std::clamp(t.fade + t.rate * dt, 0.0f, 1.0f);
                if (t.fade == 1 || t.fade == 0) t.rate = 0;
                ApplyMusicVolume(t);
            }
            if (t.stopping && t.fade <= 0) {
                Device().Stop(t.voice);
                music.erase(music.begin() + static_cast<long>(i));
                continue;
            }
            ++i;
        }
        if (groupsMoved) ApplyVolumes();
    }

    void OnEngineReset() override {
        if (backend) backend->StopAll();
        music.clear();
        voices.clear();
        history.clear();
        for (int g = 0; g < GroupCount; ++g) {
            groupVolume[g] = groupTarget[g] = 1;
            groupRate[g] = 0;
        }
    }

    MusicTrack* Track(int id) {
        for (MusicTrack& t : music)
            if (t.id == id) return &t;
        return nullptr;
    }

    static void FadeTo(MusicTrack& t, float target, float seconds) {
        if (seconds <= 0) {
            t.fade = target;
            t.rate = 0;
        } else {
            t.rate = (target > t.fade ? 1 : -1) / seconds;
        }
    }
};

AudioSystem& S() {
    static AudioSystem system;
    return system;
}

}  // namespace

const SoundEntry* Audio::Find(int id) { return S().Find(id); }

int Audio::FindId(std::string_view name) {
    auto& s = S();
    s.LoadCatalogue();
    for (const SoundEntry& e : s.sounds)
        if (e.name == name) return e.id;
    return 0;
}

AudioGroup Audio::GroupOf(int id) {
    const SoundEntry* e = Find(id);
    return e ? S().GroupOf(*e) : AudioGroup::None;
}

bool Audio::PlayOneShot(int id, float volume) {
    auto& s = S();
    const SoundEntry* e = s.Find(id);
    if (!e) {
        if (IsValid(id)) Log::Warning("Audio: no sound with id {}", id);
        return false;
    }
    AudioGroup group = s.GroupOf(*e);
    float level = e->volume * std::clamp(volume, 0.0f, 1.0f);
    int voice = s.Device().Play(*e, level * s.Level(group), false, false);
    if (voice >= 0) {
        // Ended voices go too, so the books stay as short as what sounds.
        std::erase_if(s.voices, [&](const Voice& v) { return v.voice == voice || !s.Device().IsPlaying(v.voice); });
        s.voices.push_back({voice, group, level});
    }
    if (s.history.size() >= HistoryLimit) s.history.erase(s.history.begin());
    s.history.push_back(id);
    return true;
}

bool Audio::PlayMusic(int id, float fadeInSeconds, float volume) {
    auto& s = S();
    const SoundEntry* e = s.Find(id);
    if (!e) {
        if (IsValid(id)) Log::Warning("Audio: no music with id {}", id);
        return false;
    }
    Backend& device = s.Device();
    volume = std::clamp(volume, 0.0f, 1.0f);
    for (MusicTrack& t : s.music)
        if (t.id != id && !t.stopping) {
            t.stopping = true;
            AudioSystem::FadeTo(t, 0, fadeInSeconds);
        }
    if (MusicTrack* t = s.Track(id)) {
        t->volume = volume;
        if (t->stopping) {
            t->stopping = false;
            AudioSystem::FadeTo(*t, 1, fadeInSeconds);
        }
        s.ApplyMusicVolume(*t);
    } else {
        MusicTrack track;
        track.id = id;
        track.volume = volume;
        AudioSystem::FadeTo(track, 1, fadeInSeconds);
        if (fadeInSeconds > 0) track.fade = 0;
        track.voice = device.Play(*e, 0, true, true);
        // With both music voices busy (a third track within one cross-fade) the device takes over
        // one of them; the track that was on it is gone, and must not stop or fade the new one.
        if (track.voice >= 0) std::erase_if(s.music, [&](const MusicTrack& t) { return t.voice == track.voice; });
        s.music.push_back(track);
        s.ApplyMusicVolume(s.music.back());
    }
    // Tracks whose fade-out is instant go now.
    for (size_t i = 0; i < s.music.size();) {
        if (s.music[i].stopping && s.music[i].fade <= 0) {
            device.Stop(s.music[i].voice);
            s.music.erase(s.music.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return true;
}

void Audio::StopMusic(int id, float fadeOutSeconds) {
    auto& s = S();
    MusicTrack* t = s.Track(id);
    if (!t) return;
    t->stopping = true;
    AudioSystem::FadeTo(*t, 0, fadeOutSeconds);
    if (t->fade <= 0) {
        s.Device().Stop(t->voice);
        std::erase_if(s.music, [id](const MusicTrack& m) { return m.id == id; });
    }
}

void Audio::StopAllMusic(float fadeOutSeconds) {
    std::vector<int> ids;
    for (const MusicTrack& t : S().music) ids.push_back(t.id);
    for (int id : ids) StopMusic(id, fadeOutSeconds);
}

int Audio::currentMusic() {
    for (const MusicTrack& t : S().music)
        if (!t.stopping) return t.id;
    return 0;
}

bool Audio::IsMusicPlaying(int id) { return S().Track(id) != nullptr; }

float Audio::MusicFade(int id) {
    MusicTrack* t = S().Track(id);
    return t ? t->fade : 0;
}

void Audio::SetGroupVolume(AudioGroup groups, float volume, float fadeSeconds) {
    auto& s = S();
    s.Device();
    volume = std::clamp(volume, 0.0f, 1.0f);
    for (int g = 0; g < GroupCount; ++g) {
        if (!Contains(groups, Groups[g])) continue;
        s.groupTarget[g] = volume;
        if (fadeSeconds <= 0) {
            s.groupVolume[g] = volume;
            s.groupRate[g] = 0;
        } else {
            s.groupRate[g] = std::abs(volume - s.groupVolume[g]) / fadeSeconds;
        }
    }
    s.ApplyVolumes();
}

float Audio::GroupVolume(AudioGroup group) {
    for (int g = 0; g < GroupCount; ++g)
        if (Contains(group, Groups[g])) return S().groupVolume[g];
    return 0;
}

void Audio::UseNullBackend() {
    auto& s = S();
    s.forceNull = true;
    if (s.backend && std::strcmp(s.backend->Name(), "null") != 0) {
        s.backend->StopAll();
        s.backend.reset();
        s.music.clear();
        s.voices.clear();
    }
}

const char* Audio::backendName() { return S().backend ? S().backend->Name() : "none"; }

const std::vector<int>& Audio::recentOneShots() { return S().history; }
void Audio::ClearHistory() { S().history.clear(); }

void Audio::SetCatalogue(SoundCatalogue catalogue) {
    auto& s = S();
    s.catalogueLoaded = true;
    if (s.backend) s.backend->StopAll();
    s.music.clear();
    s.voices.clear();
    if (s.backend && std::strcmp(s.backend->Name(), "sdl_mixer") == 0) s.backend.reset();  // drops cached chunks
    s.Accept(std::move(catalogue));
}

void Audio::Shutdown() {
    auto& s = S();
    s.music.clear();
    s.voices.clear();
    s.backend.reset();
}

}  // namespace vask
