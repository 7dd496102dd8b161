// SPDX-License-Identifier: MIT
// The frame loop the desktop window and the browser page share: the Back key as SDL delivers it (Escape, a phone's
// back button) taps the topmost back button, a quit ends the turns, the quit-time save and the quit event run once,
// and a replay's turn of several frames stops at its last frame.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "Scripts/battle/GameManager.h"
#include "app/FrameLoop.h"
#include "app/RunChecks.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/sdl/Platform.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

namespace {

using Turn = app::FrameLoop::Turn;

/// A window of SDL's offscreen video driver: its events are what a window's or the page's canvas's would be.
std::unique_ptr<engine::Platform> OffscreenWindow(engine::Log& log) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::PlatformOptions o;
    o.dataDir = DECKGUARD_TEST_FIXTURES;
    o.audio = false;
    return engine::Platform::Create(o, log);
}

void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

/// A fresh player's store (the lobby's first-run defaults), ready for a battle.
std::unique_ptr<engine::Runtime> FreshPlayer(const std::string& saveDir = "") {
    auto rt = testing_support::MakeGameRuntime(5, saveDir);
    testing_support::SeedFirstLobbyVisit(*rt);
    return rt;
}

void Turns(app::FrameLoop& loop, int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(loop.Next(), Turn::Ran);
}

}  // namespace

TEST(FrameLoop, TheBackKeyOpensThePauseBoardAndResumesAsTheTopmostButtonWould) {
    engine::Log log;
    log.SetEcho(false);
    auto window = OffscreenWindow(log);
    if (!window) GTEST_SKIP() << "no video driver for a window here";
    auto rt = FreshPlayer();
    app::RunChecks checks;
    app::FrameLoop loop(*rt, checks, window.get(), true);
    rt->LoadSceneNow("Game");
    auto* gm = rt->activeScene()->FindObjectOfType<game::GameManager>();
    ASSERT_NE(gm, nullptr);
    Turns(loop, 40);  // the hero pick has come in
    PushKey(SDLK_ESCAPE);
    Turns(loop, 1);
    testing_support::TapAt(*rt, {390, 1110});  // the first hero
    for (int i = 0; i < 200 && !gm->CanPause(); ++i) Turns(loop, 1);
    ASSERT_TRUE(gm->CanPause());
    Turns(loop, 10);
    EXPECT_FALSE(gm->pauseBoardOpen()) << "the press during the hero pick found no button and is gone";

    PushKey(SDLK_ESCAPE);
    Turns(loop, 30);
    EXPECT_TRUE(gm->pauseBoardOpen());
    EXPECT_EQ(rt->time().timeScale, 0.f);
    PushKey(SDLK_AC_BACK);  // a phone's back button
    Turns(loop, 30);
    EXPECT_FALSE(gm->pauseBoardOpen()) << "the pause board's Resume was the topmost back button";
    EXPECT_EQ(rt->time().timeScale, 1.f);
}

TEST(FrameLoop, AQuitEndsTheTurnsAndTheQuitTimeSaveAndTheQuitEventRunOnce) {
    engine::Log log;
    log.SetEcho(false);
    auto window = OffscreenWindow(log);
    if (!window) GTEST_SKIP() << "no video driver for a window here";
    auto rt = FreshPlayer(testing_support::TempDir("frame-loop-quit"));
    ASSERT_TRUE(rt->prefs().IsPersistent());
    app::RunChecks checks;
    std::string error;
    ASSERT_TRUE(checks.Parse("--quit-probe", false, [](std::string& v) { return v = "QuitProbe", true; }, error));
    app::FrameLoop loop(*rt, checks, window.get(), true);
    rt->LoadSceneNow("Lobby");
    int quits = 0;
    auto listening = rt->onQuit.Subscribe([&] { ++quits; });
    Turns(loop, 3);

    rt->prefs().SetInt("Unsaved", 7);  // written by the last scene, not saved yet
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    const int64_t frames = rt->time().frameCount;
    EXPECT_EQ(loop.Next(), Turn::Ended);
    EXPECT_EQ(loop.Next(), Turn::Ended);
    EXPECT_EQ(rt->time().frameCount, frames) << "no frame runs after the quit";

    int saves = 0;
    rt->prefs().onSaved = [&] { ++saves; };
    EXPECT_EQ(loop.Finish(), 0);
    EXPECT_EQ(rt->prefs().PendingCount(), 0) << "the quit-time save kept what the scene wrote";
    EXPECT_EQ(rt->prefs().GetInt("QuitProbe"), 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(quits, 0) << "the quit event waits for the caller's own last steps";
    rt->prefs().SetInt("AfterTheEnd", 1);
    EXPECT_EQ(loop.Finish(), 0);
    loop.Close();
    loop.Close();
    EXPECT_EQ(saves, 1) << "the quit-time save runs once";
    EXPECT_EQ(rt->prefs().PendingCount(), 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(loop.Next(), Turn::Ended);
}

TEST(FrameLoop, ATurnOfSeveralFramesStopsAtTheLastFrameAskedFor) {
    auto rt = FreshPlayer();
    app::RunChecks checks;
    app::FrameLoop loop(*rt, checks, nullptr, false);
    rt->LoadSceneNow("Lobby");
    loop.LimitFrames(7);
    Turns(loop, 2);
    EXPECT_EQ(rt->time().frameCount, 2);
    int asked = 0;
    const auto twoMore = [&] { return ++asked <= 2; };
    EXPECT_EQ(loop.Next(twoMore), Turn::Ran);
    EXPECT_EQ(rt->time().frameCount, 5);
    EXPECT_FALSE(loop.Over());
    EXPECT_EQ(loop.Next([] { return true; }), Turn::Ran);
    EXPECT_EQ(rt->time().frameCount, 7) << "a replay's turn never runs past its recording";
    EXPECT_TRUE(loop.Over());
    EXPECT_EQ(loop.Next(), Turn::Ended);
    EXPECT_EQ(rt->time().frameCount, 7);
}
