// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/AudioOut.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/sdl/MixerAudioOut.h"
#include "engine/sdl/Platform.h"

namespace fs = std::filesystem;
using engine::LogLevel;

// Covers the sound outputs: a recorder that only notes what it was asked to play, and an SDL mixer
// that plays WAV effects and Ogg music. The mixer tests share a fixture that writes a three-second
// tone and captures the log, so voices can be counted while they still sound and warnings can be
// counted too. Effects and music pause separately, and an effect requested during the pause waits
// for the resume. The last tests check the Ogg header reader and that the platform opens no audio
// unless asked.
TEST(RecordingAudioOut, RecordsClipsVolumesAndThePauseAtTheTime) {
    engine::RecordingAudioOut audio;
    audio.Play("audio/click.wav", 0.5f);
    audio.SetPaused(true);
    audio.Play("audio/coin.wav", 1);
    audio.SetPaused(false);
    audio.Play("audio/click.wav", 0.25f);
    ASSERT_EQ(audio.Played().size(), 3u);
    EXPECT_EQ(audio.Played()[0].volume, 0.5f);
    EXPECT_FALSE(audio.Played()[0].whilePaused);
    EXPECT_TRUE(audio.Played()[1].whilePaused);
    EXPECT_FALSE(audio.Played()[2].whilePaused);
    EXPECT_EQ(audio.CountOf("audio/click.wav"), 2);
    EXPECT_EQ(audio.PauseLog(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(audio.IsPaused());
}

TEST(RecordingAudioOut, KeepsABoundedWindowOfRecentPlaysButCountsEveryOne) {
    // The limit of 8 applies to the list of plays and to the pause log alike.
    engine::RecordingAudioOut audio(8);
    for (int i = 0; i < 10000; ++i) {
        // Each request gets its own volume, i / 10000, so a volume tells which request it was.
        // Every fourth one is the coin: 2500 coins and 7500 clicks.
        audio.Play(i % 4 == 0 ? "audio/coin.wav" : "audio/click.wav", static_cast<float>(i) / 10000);
        // Runs for i = 0, 100, ... 9900, a hundred calls that switch between true and false; the
        // log keeps the last eight.
        if (i % 100 == 0) audio.SetPaused(i % 200 == 0);
    }
    ASSERT_EQ(audio.Played().size(), 8u);
    // The window holds the last eight requests, oldest first.
    EXPECT_FLOAT_EQ(audio.Played().front().volume, 9992.f / 10000);
    EXPECT_FLOAT_EQ(audio.Played().back().volume, 9999.f / 10000);
    // These totals can't come from the window, which holds eight entries; they are counted apart
    // from it.
    EXPECT_EQ(audio.CountOf("audio/coin.wav"), 2500);
    EXPECT_EQ(audio.CountOf("audio/click.wav"), 7500);
    EXPECT_EQ(audio.CountOf("audio/none.wav"), 0);
    EXPECT_EQ(audio.TotalPlays(), 10000);
    ASSERT_EQ(audio.PauseLog().size(), 8u);
    EXPECT_FALSE(audio.PauseLog().back());  // i = 9900: 9900 % 200 != 0
    // Clear has to reset the running counts as well as the window.
    audio.Clear();
    EXPECT_TRUE(audio.Played().empty());
    EXPECT_EQ(audio.CountOf("audio/coin.wav"), 0);
    EXPECT_EQ(audio.TotalPlays(), 0);
}

namespace {

/// Writes a mono 16-bit WAV of a quiet tone lasting `seconds`.
void WriteWav(const fs::path& path, double seconds) {
    const std::uint32_t rate = 22050, samples = static_cast<std::uint32_t>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The size field counts what follows it: 36 more header bytes plus two bytes a sample. Three
    // seconds are 66150 samples, so 36 + 132300 = 132336.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    // Length of the format block, the six fields that follow: PCM, one channel, the rate, bytes a
    // second, bytes a sample frame and bits a sample. They must agree with each other, so a change
    // to the rate or the sample width has to reach all of them.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // The sign flips every 25 samples, a square wave of 22050 / 50 = 441 Hz. The cast keeps the
    // bits of a negative sample: -2000 is written as 63536, which a 16-bit reader takes as -2000
    // again.
    for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i / 25) % 2 ? 2000 : -2000));
}

class MixerAudio : public ::testing::Test {
protected:
    // The last argument of setenv, 0, keeps a driver already chosen in the environment. It has to
    // be set before a test makes its MixerAudioOut, which opens the device.
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // a sound device that exists on every machine
        log.SetEcho(false);
        log.SetCapture(true);
        dir = fs::temp_directory_path() / ("deckguard-audio-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        clip = (dir / "tone.wav").string();
        // Three seconds is long enough that no voice ends on its own before a test has counted it.
        WriteWav(clip, 3.0);
    }
    void TearDown() override { fs::remove_all(dir); }

    engine::Log log;
    fs::path dir;
    std::string clip;
};

}  // namespace

TEST_F(MixerAudio, OneShotsOverlapAndThePauseHoldsNewOnesUntilTheResume) {
    engine::MixerAudioOut audio(log);
    ASSERT_TRUE(audio.HasDevice()) << "the dummy audio driver should open";
    audio.Play(clip, 1);
    audio.Play(clip, 0.5f);
    EXPECT_EQ(audio.ActiveVoices(), 2);
    audio.SetPaused(true);
    EXPECT_TRUE(audio.IsPaused());
    audio.Play(clip, 1);
    // The two voices from before the pause still count as active; the third request is only
    // waiting.
    EXPECT_EQ(audio.ActiveVoices(), 2);
    EXPECT_EQ(audio.WaitingClips(), 1);
    audio.SetPaused(false);
    EXPECT_EQ(audio.ActiveVoices(), 3);
    EXPECT_EQ(audio.WaitingClips(), 0);
    for (int i = 0; i < 40; ++i) audio.Play(clip, 1);  // more than the first channel set: it grows
    EXPECT_EQ(audio.ActiveVoices(), 43);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(MixerAudio, UnreadableClipWarnsOnceAndIsSkipped) {
    engine::MixerAudioOut audio(log);
    ASSERT_TRUE(audio.HasDevice());
    std::string missing = (dir / "nope.wav").string();
    audio.Play(missing, 1);
    // The same path fails again, but the warning is given once a file, not once a request.
    audio.Play(missing, 1);
    EXPECT_EQ(audio.ActiveVoices(), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "nope.wav"));
}

TEST_F(MixerAudio, NoDeviceOrALostOneLeavesTheGameSilentWithOneWarning) {
    {
        const char* previous = std::getenv("SDL_AUDIODRIVER");
        // Copied before the next setenv, which may invalidate the pointer from getenv. After that
        // `previous` only tells whether the variable was set.
        std::string saved = previous ? previous : "";
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        engine::MixerAudioOut audio(log);
        // The device has already been tried in the constructor, so the variable can go back at
        // once, before the checks.
        if (previous)
            ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        else
            ::unsetenv("SDL_AUDIODRIVER");
        EXPECT_FALSE(audio.HasDevice());
        audio.Play(clip, 1);
        audio.SetPaused(true);
        // The pause state is kept even with no device to pause.
        EXPECT_TRUE(audio.IsPaused());
        audio.SetPaused(false);
        EXPECT_EQ(audio.ActiveVoices(), 0);
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    }
    // Drops the first half's warning, so the count of 1 at the end belongs to the lost device
    // alone.
    log.ClearCaptured();
    engine::MixerAudioOut audio(log);
    ASSERT_TRUE(audio.HasDevice());
    audio.Play(clip, 1);
    audio.DeviceLost();
    // A repeated loss adds no second warning, and the Play after it is dropped silently.
    audio.DeviceLost();
    audio.Play(clip, 1);
    EXPECT_FALSE(audio.HasDevice());
    EXPECT_EQ(audio.ActiveVoices(), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(MixerAudio, TheGamesOggMusicLoopsApartFromTheEffectsPause) {
    engine::MixerAudioOut audio(log);
    ASSERT_TRUE(audio.HasDevice());
    const std::string track = std::string(DECKGUARD_DATA_DIR) + "/audio/music/battle.ogg";
    audio.PlayMusic(track, 0.6f);
    EXPECT_TRUE(audio.MusicPlaying()) << "the desktop decoder reads the game's Ogg Vorbis";
    audio.SetPaused(true);
    EXPECT_TRUE(audio.MusicPlaying()) << "the effects' pause leaves the music";
    audio.SetMusicPaused(true);
    EXPECT_FALSE(audio.MusicPlaying());
    audio.PlayMusic(track, 0.3f);  // the same track again: still held, no restart
    EXPECT_FALSE(audio.MusicPlaying());
    audio.SetMusicPaused(false);
    EXPECT_TRUE(audio.MusicPlaying());
    const std::string missing = (dir / "none.ogg").string();
    // A track that can't be read still ends the one that was playing; asking for it twice warns
    // once.
    audio.PlayMusic(missing, 1);
    audio.PlayMusic(missing, 1);
    EXPECT_FALSE(audio.MusicPlaying());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    audio.PlayMusic(track, 1);
    audio.StopMusic();
    EXPECT_FALSE(audio.MusicPlaying());
}

TEST(OggHeader, TheGamesTracksPassAndOtherStreamsAreRefusedAtTheirPlace) {
    for (const char* name : {"lobby", "battle"}) {
        std::ifstream in(std::string(DECKGUARD_DATA_DIR) + "/audio/music/" + name + ".ogg", std::ios::binary);
        const engine::OggHeader h = engine::ReadOggHeader(in);
        EXPECT_TRUE(h.ok) << name << ": " << h.place << " " << h.expected;
        EXPECT_EQ(h.channels, 1);
        EXPECT_EQ(h.sampleRate, 22050);
    }
    // The first page of an Opus stream: an Ogg page, but not Vorbis.
    std::string page("OggS\0\2", 6);
    // Fills the header up to byte 26, the segment count of 1, then gives that segment's length:
    // 0x13 is 19, the 8 bytes of "OpusHead" plus 11 zeros.
    page += std::string(20, '\0') + std::string(1, '\x01') + std::string(1, '\x13') + "OpusHead" + std::string(11, '\0');
    struct Case {
        std::string bytes;
        const char* place;
    };
    // The place names the first check that failed: a RIFF file and an empty stream stop at the Ogg
    // mark, the Opus page gets past it and stops at the codec.
    for (const Case& c : {Case{"RIFF....WAVE", "/OggS"}, Case{page, "/vorbis"}, Case{"", "/OggS"}}) {
        std::istringstream in(c.bytes);
        const engine::OggHeader h = engine::ReadOggHeader(in);
        EXPECT_FALSE(h.ok);
        EXPECT_EQ(h.place, c.place);
    }
}

TEST(PlatformAudio, OffWhenNotAsked) {
    engine::Log log;
    log.SetEcho(false);
    engine::PlatformOptions o;
    o.window = false;
    o.audio = false;
    auto platform = engine::Platform::Create(o, log);
    ASSERT_NE(platform, nullptr);
    // With audio off the platform hands out a null pointer, not a silent output.
    EXPECT_EQ(platform->Audio(), nullptr);
}
