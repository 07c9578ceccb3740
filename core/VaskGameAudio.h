// The audio hub: the one place the game plays its music, stings, effects and UI clicks through, by
// sound id (0 or less is unset and never plays). When started it applies the volumes the settings
// panel stored.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/scene/Component.h"

namespace vask {

// The hub's sounds by catalogue name and its music settings, as the packaged record
// "audio/GameAudio" gives them; the bootstrap scene sets the hub from it.
struct GameAudioSounds {
    std::string ambientMusic, battleMusic;
    float musicFadeIn = 1.5f, musicFadeOut = 1.5f;
    float ambientVolume = 1.0f, battleMusicVolume = 1.0f;
    std::string battleStingPanel, victorySting, defeatSting;
    std::string coinsReward, settlementEnter, purchase, collision, enemyTapHit, enemyTapCrush;
    std::vector<std::string> uiClicks, textClicks;
};
VASK_RECORD(GameAudioSounds, ambientMusic, battleMusic, musicFadeIn, musicFadeOut, ambientVolume, battleMusicVolume,
            battleStingPanel, victorySting, defeatSting, coinsReward, settlementEnter, purchase, collision,
            enemyTapHit, enemyTapCrush, uiClicks, textClicks)

class VaskGameAudio : public Component {
public:
    static constexpr const char* PrefMusicVolume = "Settings.MusicVolume";
    static constexpr const char* PrefSfxVolume = "Settings.SfxVolume";
    static constexpr float DefaultMusicVolume = 1.0f;
    static constexpr float DefaultSfxVolume = 1.0f;
    static constexpr AudioGroup MusicGroup = AudioGroup::Music;
    static constexpr AudioGroup SfxGroup = AudioGroup::UI | AudioGroup::Ambience | AudioGroup::SFX;

    // The live hub, or null.
    static VaskGameAudio* Instance() { return _instance.get(); }

    // Set on the scene object.
    int _ambientMusic = 0;
    int _battleMusic = 0;
    float _musicFadeIn = 1.5f;
    float _musicFadeOut = 1.5f;
    float _ambientVolume = 1.0f;
    float _battleMusicVolume = 1.0f;
    int _battleStingPanel = 0;
    int _victorySting = 0;
    int _defeatSting = 0;
    int _coinsReward = 0;
    int _settlementEnter = 0;
    int _purchase = 0;
    int _collision = 0;
    int _enemyTapHit = 0;
    int _enemyTapCrush = 0;
    std::vector<int> _uiClicks = std::vector<int>(3, 0);  // played in turn
    std::vector<int> _textClicks;                          // one picked at random per use

    void PlayAmbient();
    void StopAmbient();
    void PlayBattleMusic();
    void StopBattleMusic();
    void PlayBattleSting() { PlayOneShot(_battleStingPanel); }
    void PlayVictory() { PlayOneShot(_victorySting); }
    void PlayDefeat() { PlayOneShot(_defeatSting); }
    void PlayCoinsReward() { PlayOneShot(_coinsReward); }
    void PlaySettlementEnter() { PlayOneShot(_settlementEnter); }
    void PlayPurchase() { PlayOneShot(_purchase); }
    void PlayCollision() { PlayOneShot(_collision); }
    void PlayEnemyTapHit() { PlayOneShot(_enemyTapHit); }
    void PlayEnemyTapCrush() { PlayOneShot(_enemyTapCrush); }
    // The next set slot of _uiClicks, stepping over unset ones.
    void PlayUiClick();
    // A random entry of _textClicks; an unset pick plays nothing.
    void PlayTextClick();
    // The stored music and effect volumes, each clamped to 0..1, set without a fade.
    void ApplySavedVolumes();

    // Sets the sound ids from catalogue names (an unknown name leaves the sound unset).
    void SetSounds(const GameAudioSounds& sounds);
    static constexpr const char* SoundsRecord = "audio/GameAudio";

    static void PlayOneShot(int soundId);
    static bool IsValid(int soundId) { return soundId > 0; }

    // The next slot PlayUiClick tries (class-wide, for the whole run).
    static int uiClickCursor() { return _uiClickCursor; }
    static void ResetUiClickCursor() { _uiClickCursor = 0; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool _duplicate = false;
    static inline int _uiClickCursor = 0;
    static inline Ref<VaskGameAudio> _instance;
};

}  // namespace vask
