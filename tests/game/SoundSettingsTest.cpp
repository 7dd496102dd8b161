// SPDX-License-Identifier: MIT
// Music and the sound settings in the real scenes: each scene loops its own track under the effects, the lobby's
// settings panel switches effects and music off and on, the choices are saved at once and hold in the battle, and
// the music plays on under the boards that hold the effects.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/shared/SoundManager.h"
#include "engine/audio/AudioOut.h"
#include "engine/ui/Text.h"
#include "tests/game/LobbyFixture.h"

using lobby_test::Lobby;

namespace {

engine::RecordingAudioOut& Audio(engine::Runtime& rt) {
    return *dynamic_cast<engine::RecordingAudioOut*>(&rt.audio());
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string SwitchText(Lobby& l, const std::string& id) {
    return l.Id("settingsPanel/" + id).GetComponentInChildren<engine::Text>()->text;
}

/// The clicks played since the recorder was last cleared.
long long Clicks(engine::Runtime& rt) {
    long long n = 0;
    for (const auto& r : Audio(rt).Played()) n += EndsWith(r.clipPath, "/click.wav");
    return n;
}

TEST(SoundSettings, EachSceneLoopsItsOwnTrackQuieterThanTheEffects) {
    Lobby l;
    auto& audio = Audio(*l.rt);
    EXPECT_TRUE(EndsWith(audio.AudibleMusic(), "audio/music/lobby.ogg")) << audio.AudibleMusic();
    EXPECT_GT(audio.MusicVolume(), 0.f);
    EXPECT_LT(audio.MusicVolume(), 1.f) << "under the effects, which play at full volume";
    EXPECT_FALSE(l.prefs().HasKey("soundOn")) << "absent on a fresh install";
    EXPECT_FALSE(l.prefs().HasKey("musicOn"));

    l.rt->LoadSceneNow("Game");
    testing_support::Step(*l.rt, 2);
    EXPECT_TRUE(EndsWith(audio.AudibleMusic(), "audio/music/battle.ogg"));
    // The hero pick holds the effects, not the music.
    EXPECT_TRUE(audio.IsPaused());
    EXPECT_FALSE(audio.IsMusicPaused());

    // The battle reloaded for the next level asks for the same track: it runs on without a restart.
    const size_t before = audio.MusicLog().size();
    l.rt->LoadSceneNow("Game");
    testing_support::Step(*l.rt, 2);
    ASSERT_GT(audio.MusicLog().size(), before);
    EXPECT_EQ(audio.MusicLog().back().kind, engine::RecordingAudioOut::MusicRecord::Kind::Play);
    EXPECT_TRUE(EndsWith(audio.CurrentMusic(), "battle.ogg"));
}

TEST(SoundSettings, ThePanelSwitchesAreSavedAtOnceAndHoldInTheBattle) {
    const std::string dir = testing_support::TempDir("sound_settings");
    {
        Lobby l({}, dir);
        auto& audio = Audio(*l.rt);
        ASSERT_TRUE(l.Tap("settingsButton"));
        l.Seconds(0.3f);
        ASSERT_TRUE(l.Id("settingsPanel/settingsBoard").activeSelf());
        EXPECT_EQ(SwitchText(l, "soundSwitch"), "ON");
        EXPECT_EQ(SwitchText(l, "musicSwitch"), "ON");

        ASSERT_TRUE(l.Tap("settingsPanel/musicSwitch"));
        EXPECT_EQ(l.prefs().GetInt("musicOn", -1), 0);
        EXPECT_EQ(SwitchText(l, "musicSwitch"), "OFF");
        EXPECT_EQ(audio.AudibleMusic(), "") << "the lobby's loop stops at once";

        audio.Clear();
        ASSERT_TRUE(l.Tap("settingsPanel/soundSwitch"));
        EXPECT_EQ(l.prefs().GetInt("soundOn", -1), 0);
        EXPECT_EQ(SwitchText(l, "soundSwitch"), "OFF");
        EXPECT_EQ(audio.TotalPlays(), 0) << "not even the switch's own click";
        ASSERT_TRUE(l.Tap("settingsPanel/settingsClose"));
        EXPECT_FALSE(l.Id("settingsPanel/settingsBoard").activeSelf());
        l.lobby().ShowHeroes();
        EXPECT_EQ(audio.TotalPlays(), 0) << "page buttons are silent too";
    }
    // A later run reads what was saved; the battle keeps to it.
    Lobby l({}, dir);
    auto& audio = Audio(*l.rt);
    EXPECT_EQ(audio.AudibleMusic(), "");
    l.rt->LoadSceneNow("Game");
    testing_support::Step(*l.rt, 2);
    EXPECT_EQ(audio.AudibleMusic(), "") << "no music in the battle either";
    game::SoundManager::PlayThrough(*l.rt, game::SoundType::EnemyKill);
    EXPECT_EQ(audio.TotalPlays(), 0);

    // Back in the lobby, switching both on again brings back the loop and the clicks.
    l.Enter();
    ASSERT_TRUE(l.Tap("settingsButton"));
    ASSERT_TRUE(l.Tap("settingsPanel/soundSwitch"));
    EXPECT_EQ(l.prefs().GetInt("soundOn", -1), 1);
    EXPECT_EQ(Clicks(*l.rt), 1) << "an effect switched back on is heard";
    ASSERT_TRUE(l.Tap("settingsPanel/musicSwitch"));
    EXPECT_EQ(l.prefs().GetInt("musicOn", -1), 1);
    EXPECT_TRUE(EndsWith(audio.AudibleMusic(), "lobby.ogg"));
}

}  // namespace
