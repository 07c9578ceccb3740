// The sound catalogue and its files, the null back-end, unset ids, music fades and group volumes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <set>

#include "TestSupport.h"
#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Log.h"

namespace vask {
namespace {

class AudioTest : public test::EngineTest {
protected:
    static void SetUpTestSuite() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
    static void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 20 + 0.5f); ++i) Engine::Step(0.05f);
    }
    static constexpr int Ambient = 1, Battle = 2, Click = 30;
};

TEST_F(AudioTest, CatalogueListsPlayableWavFilesForEveryGameSound) {
    LogCapture log;
    auto catalogue = Assets::LoadRecord<SoundCatalogue>(Audio::CatalogueRecord);
    ASSERT_TRUE(catalogue.has_value());
    std::set<int> ids;
    for (const SoundEntry& s : catalogue->sounds) {
        EXPECT_GT(s.id, 0) << s.name;
        EXPECT_TRUE(ids.insert(s.id).second) << "duplicate id " << s.id;
        SDL_AudioSpec spec;
        Uint8* data = nullptr;
        Uint32 length = 0;
        std::string path = Assets::PathOf(s.file, "");
        ASSERT_NE(SDL_LoadWAV(path.c_str(), &spec, &data, &length), nullptr) << s.file << ": " << SDL_GetError();
        EXPECT_GT(length, 0u) << s.file;
        SDL_FreeWAV(data);
        EXPECT_EQ(Audio::Find(s.id)->name, s.name);
    }
    for (const char* name : {"music_ambient", "music_battle"}) {
        int id = Audio::FindId(name);
        ASSERT_GT(id, 0) << name;
        EXPECT_EQ(Audio::GroupOf(id), AudioGroup::Music);
        EXPECT_TRUE(Audio::Find(id)->loop);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

TEST_F(AudioTest, WithoutADeviceTheNullBackendTakesOverAndLogsOnce) {
    LogCapture log;
    EXPECT_TRUE(Audio::PlayOneShot(Click));
    EXPECT_STREQ(Audio::backendName(), "null");
    EXPECT_TRUE(Audio::PlayOneShot(Click + 1));
    EXPECT_TRUE(Audio::PlayMusic(Ambient));
    int deviceLines = 0;
    for (const LogLine& l : log.Lines()) deviceLines += l.text.find("no audio device") != std::string::npos;
    EXPECT_EQ(deviceLines, 1);
    EXPECT_EQ(Audio::recentOneShots(), (std::vector<int>{Click, Click + 1}));
}

TEST_F(AudioTest, UnsetIdsAreSilentNoOpsAndUnknownIdsWarn) {
    LogCapture log;
    Audio::ClearHistory();
    EXPECT_FALSE(Audio::PlayOneShot(0));
    EXPECT_FALSE(Audio::PlayOneShot(-3));
    EXPECT_FALSE(Audio::PlayMusic(0, 1.5f));
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_FALSE(Audio::PlayOneShot(999));
    EXPECT_TRUE(log.Contains("no sound with id 999", LogLevel::Warning));
    EXPECT_TRUE(Audio::recentOneShots().empty());
    EXPECT_EQ(Audio::currentMusic(), 0);
}

TEST_F(AudioTest, MusicFadesInCrossFadesAndFadesOutOnUnscaledTime) {
    Time::SetTimeScale(0);  // a paused game still fades its music
    ASSERT_TRUE(Audio::PlayMusic(Ambient, 1.5f, 0.9f));
    EXPECT_EQ(Audio::MusicFade(Ambient), 0.0f);
    Seconds(0.75f);
    EXPECT_NEAR(Audio::MusicFade(Ambient), 0.5f, 1e-3f);
    Seconds(1.0f);
    EXPECT_EQ(Audio::MusicFade(Ambient), 1.0f);

    ASSERT_TRUE(Audio::PlayMusic(Battle, 1.0f));
    EXPECT_EQ(Audio::currentMusic(), Battle);
    EXPECT_TRUE(Audio::IsMusicPlaying(Ambient));  // still fading out
    Seconds(0.5f);
    EXPECT_NEAR(Audio::MusicFade(Ambient), 0.5f, 1e-3f);
    EXPECT_NEAR(Audio::MusicFade(Battle), 0.5f, 1e-3f);
    Seconds(0.6f);
    EXPECT_FALSE(Audio::IsMusicPlaying(Ambient));
    EXPECT_EQ(Audio::MusicFade(Battle), 1.0f);

    Audio::StopMusic(Battle, 1.0f);
    EXPECT_EQ(Audio::currentMusic(), 0);
    Seconds(0.5f);
    ASSERT_TRUE(Audio::PlayMusic(Battle, 1.0f));  // changed its mind: back up from where it was
    EXPECT_NEAR(Audio::MusicFade(Battle), 0.5f, 1e-3f);
    Seconds(0.5f);
    EXPECT_EQ(Audio::MusicFade(Battle), 1.0f);

    Audio::StopMusic(Ambient, 1.0f);  // not playing: nothing
    Audio::StopMusic(Battle);
    EXPECT_FALSE(Audio::IsMusicPlaying(Battle));
}

TEST_F(AudioTest, GroupVolumesAreClampedAndFade) {
    Audio::SetGroupVolume(AudioGroup::Music, 1.7f);
    Audio::SetGroupVolume(AudioGroup::Effects, -0.2f);
    EXPECT_EQ(Audio::GroupVolume(AudioGroup::Music), 1.0f);
    for (AudioGroup g : {AudioGroup::UI, AudioGroup::Ambience, AudioGroup::SFX}) EXPECT_EQ(Audio::GroupVolume(g), 0.0f);

    Audio::SetGroupVolume(AudioGroup::SFX, 1.0f, 0.5f);
    Seconds(0.25f);
    EXPECT_NEAR(Audio::GroupVolume(AudioGroup::SFX), 0.5f, 1e-3f);
    EXPECT_EQ(Audio::GroupVolume(AudioGroup::UI), 0.0f);
    Seconds(0.5f);
    EXPECT_EQ(Audio::GroupVolume(AudioGroup::SFX), 1.0f);
}

TEST_F(AudioTest, BadCatalogueEntriesAreSkippedWithAWarning) {
    SoundCatalogue bad;
    bad.sounds = {{0, "zero", "audio/ui_click_1.wav"},
                  {5, "ok", "audio/ui_click_1.wav", "UI"},
                  {5, "again", "audio/ui_click_2.wav"},
                  {6, "odd group", "audio/ui_click_1.wav", "Voices"},
                  {7, "escape", "../../etc/passwd"}};
    LogCapture log;
    Audio::SetCatalogue(bad);
    EXPECT_EQ(Audio::Find(0), nullptr);
    EXPECT_EQ(Audio::Find(5)->name, "ok");
    EXPECT_EQ(Audio::GroupOf(6), AudioGroup::SFX);
    EXPECT_EQ(Audio::Find(7), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 4);
    Audio::SetCatalogue(Assets::LoadRecord<SoundCatalogue>(Audio::CatalogueRecord).value());
}

}  // namespace
}  // namespace vask
