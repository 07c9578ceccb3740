// The audio hub.
#include "core/VaskGameAudio.h"

#include "engine/math/Math.h"
#include "engine/math/Random.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/GameObject.h"

namespace vask {

// Passes play and stop requests to the engine's Audio calls, dropping those whose sound id is
// unset. Awake claims the shared instance for the first hub, Start pushes the stored volumes to
// the sound groups, and OnDestroy gives the claim up. SetSounds turns catalogue names into the ids
// that the play methods read, so a sound named there stays silent until it has run. The click
// cursor belongs to the class, so it carries on from one hub to the next.
void VaskGameAudio::Awake() {
    if (_instance && _instance.get() != this) {
        // A hub of a later scene steps aside so the first keeps playing.
        _duplicate = true;
        Object::Destroy(gameObject());
        return;
    }
    _instance = this;
}

void VaskGameAudio::Start() {
    // A hub that lost the claim in Awake leaves the shared group volumes as they are.
    if (_duplicate) return;
    ApplySavedVolumes();
}

void VaskGameAudio::OnDestroy() {
    // A duplicate fails this test, so its teardown cannot clear the claim of the hub that is still
    // playing.
    if (_instance.get() == this) _instance.Reset();
}

void VaskGameAudio::SetSounds(const GameAudioSounds& sounds) {
    // An empty name becomes 0, the unset id, without a catalogue lookup.
    auto id = [](const std::string& name) { return name.empty() ? 0 : Audio::FindId(name); };
    _ambientMusic = id(sounds.ambientMusic);
    _battleMusic = id(sounds.battleMusic);
    _musicFadeIn = sounds.musicFadeIn;
    _musicFadeOut = sounds.musicFadeOut;
    _ambientVolume = sounds.ambientVolume;
    _battleMusicVolume = sounds.battleMusicVolume;
    _battleStingPanel = id(sounds.battleStingPanel);
    _victorySting = id(sounds.victorySting);
    _defeatSting = id(sounds.defeatSting);
    _coinsReward = id(sounds.coinsReward);
    _settlementEnter = id(sounds.settlementEnter);
    _purchase = id(sounds.purchase);
    _collision = id(sounds.collision);
    _enemyTapHit = id(sounds.enemyTapHit);
    _enemyTapCrush = id(sounds.enemyTapCrush);
    // Clearing first makes a second call replace the click lists instead of adding to them. Unset
    // names keep their slots.
    _uiClicks.clear();
    for (const auto& name : sounds.uiClicks) _uiClicks.push_back(id(name));
    _textClicks.clear();
    for (const auto& name : sounds.textClicks) _textClicks.push_back(id(name));
}

void VaskGameAudio::PlayOneShot(int soundId) {
    if (IsValid(soundId)) Audio::PlayOneShot(soundId);
}

void VaskGameAudio::PlayAmbient() {
    if (IsValid(_ambientMusic)) Audio::PlayMusic(_ambientMusic, _musicFadeIn, _ambientVolume);
}

void VaskGameAudio::StopAmbient() {
    if (IsValid(_ambientMusic)) Audio::StopMusic(_ambientMusic, _musicFadeOut);
}

void VaskGameAudio::PlayBattleMusic() {
    if (IsValid(_battleMusic)) Audio::PlayMusic(_battleMusic, _musicFadeIn, _battleMusicVolume);
}

void VaskGameAudio::StopBattleMusic() {
    if (IsValid(_battleMusic)) Audio::StopMusic(_battleMusic, _musicFadeOut);
}

void VaskGameAudio::PlayUiClick() {
    const int n = static_cast<int>(_uiClicks.size());
    if (n == 0) return;
    const int start = _uiClickCursor;
    for (int tried = 0; tried < n; ++tried) {
        // The double modulo keeps the slot within 0..n-1 even when the cursor was left by a longer
        // list or is negative: with n = 3, a cursor of 4 gives slot 1 and -1 gives slot 2.
        int slot = ((_uiClickCursor % n) + n) % n;
        // The cursor moves before the slot is checked, so unset slots are passed for good. With
        // ids {5, 0, 7} and the cursor at 1, slot 1 is skipped, slot 2 plays and the cursor wraps
        // to 0.
        _uiClickCursor = (slot + 1) % n;
        if (IsValid(_uiClicks[static_cast<size_t>(slot)])) {
            Audio::PlayOneShot(_uiClicks[static_cast<size_t>(slot)]);
            return;
        }
    }
    _uiClickCursor = start;  // nothing set: the cursor ends where it started
}

void VaskGameAudio::PlayTextClick() {
    if (_textClicks.empty()) return;
    int pick = Random::SharedRange(0, static_cast<int>(_textClicks.size()));
    PlayOneShot(_textClicks[static_cast<size_t>(pick)]);
}

void VaskGameAudio::ApplySavedVolumes() {
    float music = Mathf::Clamp01(Prefs::GetFloat(PrefMusicVolume, DefaultMusicVolume));
    float sfx = Mathf::Clamp01(Prefs::GetFloat(PrefSfxVolume, DefaultSfxVolume));
    Audio::SetGroupVolume(MusicGroup, music, 0);
    Audio::SetGroupVolume(SfxGroup, sfx, 0);
}

}  // namespace vask
