// The audio hub: saved volumes with their clamps, one hub at a time, the click pools, unset sounds.
#include <gtest/gtest.h>

#include "CoreTestSupport.h"
#include "core/ButtonBroClickSound.h"
#include "core/VaskGameAudio.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/platform/Prefs.h"
#include "engine/scene/GameObject.h"

namespace vask::test {
namespace {

// Runs the audio hub on a null backend with a small catalogue, and judges it by what the static
// Audio class reports: group volumes, the current music id and the history of one-shot ids. Each
// test makes its hub as a component on a new game object, fills the sound slots by hand and calls
// the play methods directly. A slot of 0 means an unset sound. Volumes, history and the click
// cursor live outside the hub, so SetUp and TearDown have to put them back between tests.
class VaskGameAudioTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        Audio::UseNullBackend();
        SoundCatalogue catalogue;
        // Ids below 10 land in the Music group and the rest in UI, so 1 and 2 serve as tracks and
        // 30 to 41 as clicks and stings. The built names, such as "sound_30", are what the name
        // lookup test resolves.
        for (int id : {1, 2, 30, 31, 40, 41})
            catalogue.sounds.push_back({id, "sound_" + std::to_string(id), "audio/none.wav", id < 10 ? "Music" : "UI"});
        Audio::SetCatalogue(catalogue);
        Audio::ClearHistory();
        // The cursor is static and outlives a hub. Left over from an earlier test, it could make
        // the in-turn test start at 31 instead of 30.
        VaskGameAudio::ResetUiClickCursor();
    }
    void TearDown() override {
        // The tests leave groups at values such as 0.3 or 0, so all of them go back to full volume
        // here.
        Audio::SetGroupVolume(AudioGroup::All, 1);
        CoreTest::TearDown();
    }
    VaskGameAudio* MakeHub(const char* name = "Audio") {
        return GameObject::Create(name)->AddComponent<VaskGameAudio>();
    }
};

TEST_F(VaskGameAudioTest, SavedVolumesAreClampedWhenTheHubStarts) {
    struct Case {
        float music, sfx, expectedMusic, expectedSfx;
    } cases[] = {{1.7f, -0.2f, 1.0f, 0.0f}, {0.25f, 0.5f, 0.25f, 0.5f}};
    // The first case is out of range on both sides: 1.7 comes down to 1 and -0.2 comes up to 0.
    // The second is in range and must pass through unchanged.
    for (const auto& c : cases) {
        Prefs::SetFloat(VaskGameAudio::PrefMusicVolume, c.music);
        Prefs::SetFloat(VaskGameAudio::PrefSfxVolume, c.sfx);
        MakeHub()->ApplySavedVolumes();
        EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::Music), c.expectedMusic);
        // A single effects preference drives three groups; only music has a value of its own.
        for (AudioGroup g : {AudioGroup::UI, AudioGroup::Ambience, AudioGroup::SFX})
            EXPECT_FLOAT_EQ(Audio::GroupVolume(g), c.expectedSfx);
        // Clears the hub away before the next case. With the old one still alive, the next would
        // count as a second hub and mark its own object for destruction.
        Engine::Reset();
    }
    // With both keys gone the hub must fall back to 1.0. The groups are first set to 0.3, so the
    // final values prove that the hub wrote them when it started.
    Prefs::DeleteKey(VaskGameAudio::PrefMusicVolume);
    Prefs::DeleteKey(VaskGameAudio::PrefSfxVolume);
    Audio::SetGroupVolume(AudioGroup::All, 0.3f);
    MakeHub();
    Frames(1);  // started: defaults of 1.0 apply
    EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::Music), 1.0f);
    EXPECT_FLOAT_EQ(Audio::GroupVolume(AudioGroup::SFX), 1.0f);
}

TEST_F(VaskGameAudioTest, ASecondHubRemovesItsOwnObject) {
    VaskGameAudio* first = MakeHub("First");
    VaskGameAudio* second = MakeHub("Second");
    // The second hub gives way as soon as it is added: its object is already marked before a frame
    // has run, and the instance stays the first hub throughout.
    GameObject* secondObject = second->gameObject();
    EXPECT_EQ(VaskGameAudio::Instance(), first);
    EXPECT_TRUE(secondObject->isDestroying());
    Frames(1);
    EXPECT_EQ(VaskGameAudio::Instance(), first);
    Object::Destroy(first->gameObject());
    Frames(1);
    EXPECT_EQ(VaskGameAudio::Instance(), nullptr);
}

TEST_F(VaskGameAudioTest, UiClicksPlayTheSetSlotsInTurn) {
    VaskGameAudio* hub = MakeHub();
    // The unset slot in the middle is skipped without a silent click, so four calls give 30, 31,
    // 30, 31.
    hub->_uiClicks = {30, 0, 31};
    for (int i = 0; i < 4; ++i) hub->PlayUiClick();
    EXPECT_EQ(Audio::recentOneShots(), (std::vector<int>{30, 31, 30, 31}));

    Audio::ClearHistory();
    hub->_uiClicks = {0, 0, 0};
    // When no slot is set, the cursor must stay where it was as well as nothing being played.
    int cursor = VaskGameAudio::uiClickCursor();
    hub->PlayUiClick();
    EXPECT_TRUE(Audio::recentOneShots().empty());
    EXPECT_EQ(VaskGameAudio::uiClickCursor(), cursor);
    hub->_uiClicks.clear();
    hub->PlayUiClick();
    EXPECT_TRUE(Audio::recentOneShots().empty());
}

TEST_F(VaskGameAudioTest, TextClicksPickFromThePoolAndUnsetSoundsStaySilent) {
    VaskGameAudio* hub = MakeHub();
    // The order of picks is left open. Only the count is fixed, one sound for each of the 20
    // calls, and each id must come from the pool.
    hub->_textClicks = {40, 41};
    for (int i = 0; i < 20; ++i) hub->PlayTextClick();
    ASSERT_EQ(Audio::recentOneShots().size(), 20u);
    for (int id : Audio::recentOneShots()) EXPECT_TRUE(id == 40 || id == 41);

    Audio::ClearHistory();
    hub->_textClicks = {0};
    hub->PlayTextClick();
    hub->PlayVictory();
    hub->PlayCoinsReward();
    hub->PlayAmbient();
    hub->StopBattleMusic();
    EXPECT_TRUE(Audio::recentOneShots().empty());
    EXPECT_EQ(Audio::currentMusic(), 0);
}

TEST_F(VaskGameAudioTest, MusicSwitchesBetweenTheTwoTracks) {
    VaskGameAudio* hub = MakeHub();
    hub->_ambientMusic = 1;
    hub->_battleMusic = 2;
    hub->PlayAmbient();
    EXPECT_EQ(Audio::currentMusic(), 1);
    // Ambient is stopped before battle music starts, so this does not show what happens when one
    // track starts over the other.
    hub->StopAmbient();
    hub->PlayBattleMusic();
    EXPECT_EQ(Audio::currentMusic(), 2);
    hub->StopBattleMusic();
    EXPECT_EQ(Audio::currentMusic(), 0);
}

TEST_F(VaskGameAudioTest, PackagedSoundNamesResolveToCatalogueIds) {
    VaskGameAudio* hub = MakeHub();
    GameAudioSounds sounds;
    sounds.victorySting = "sound_30";
    // A name that is not in the catalogue resolves to 0, the same value as an unset slot, so it
    // later plays nothing.
    sounds.defeatSting = "no_such_sound";
    sounds.uiClicks = {"sound_31", ""};
    hub->SetSounds(sounds);
    EXPECT_EQ(hub->_victorySting, 30);
    EXPECT_EQ(hub->_defeatSting, 0);
    EXPECT_EQ(hub->_uiClicks, (std::vector<int>{31, 0}));
}

TEST_F(VaskGameAudioTest, ButtonsClickThroughTheHubUnlessSuppressedOrDisabled) {
    Screen::SetSize(1280, 720);
    VaskGameAudio* hub = MakeHub();
    hub->_uiClicks = {30};
    Canvas* canvas = UiFactory::CreateCanvas("Canvas", {1280, 720});
    Button* plain = UiFactory::CreateButton("Plain", canvas->rectTransform(), "Plain");
    Button* buy = UiFactory::CreateButton("Buy", canvas->rectTransform(), "Buy");
    Button* off = UiFactory::CreateButton("Off", canvas->rectTransform(), "Off");
    plain->gameObject()->AddComponent<ButtonBroClickSound>();
    // Two separate ways to silence a button: a flag on a working component, and a component that
    // is switched off. Neither may add to the single click already in the history.
    buy->gameObject()->AddComponent<ButtonBroClickSound>()->suppressUiClick = true;
    off->gameObject()->AddComponent<ButtonBroClickSound>()->SetEnabled(false);

    plain->onClick.Invoke();
    EXPECT_EQ(Audio::recentOneShots().size(), 1u);
    buy->onClick.Invoke();
    off->onClick.Invoke();
    EXPECT_EQ(Audio::recentOneShots().size(), 1u);

    Object::Destroy(hub->gameObject());
    Frames(1);
    plain->onClick.Invoke();  // no hub: silent, no crash
    EXPECT_EQ(Audio::recentOneShots().size(), 1u);
}

}  // namespace
}  // namespace vask::test
