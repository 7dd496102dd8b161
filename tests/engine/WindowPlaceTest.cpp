// SPDX-License-Identifier: MIT
// The window's place: a first start's size, a remembered place kept on screen, the settings file, full screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "app/WindowSettings.h"
#include "engine/core/Log.h"
#include "engine/input/InputQueue.h"
#include "engine/render/WindowPlace.h"
#include "engine/sdl/Platform.h"
#include "tests/support/Harness.h"

namespace engine {
// Checks where the game's window opens, how its place is corrected and how that place survives
// between runs. The first three tests are tables of rectangles handed to the placement functions,
// so they need no window. The settings test goes through window.json in a temporary folder, and
// the last test creates a platform and drives it through SDL's event queue, reading the outcome
// back from it. The printer sits in namespace engine because GoogleTest finds it by
// argument-dependent lookup; a failed comparison then reads like "547x972 at 686,54".
void PrintTo(const ScreenRect& r, std::ostream* os) { *os << r.w << "x" << r.h << " at " << r.x << "," << r.y; }
}  // namespace engine

using engine::ScreenRect;
using engine::WindowPlace;
using namespace testing_support;

TEST(WindowPlace, AFirstStartIsUpright90PercentOfTheDisplayAndCentred) {
    struct Case {
        ScreenRect display, expected;
    };
    for (const Case& c : {
             // The shape is 9:16 and halves are cut when centring: 90 % of 1080 is 972, 972 * 9 /
             // 16 is 546.75, rounded to 547, and (1920 - 547) / 2 gives 686.
             Case{{0, 0, 1920, 1080}, {686, 54, 547, 972}},     // landscape: 90 % of the height
             Case{{0, 0, 1080, 1920}, {54, 96, 972, 1728}},     // portrait
             Case{{1920, 0, 2560, 1440}, {2835, 72, 729, 1296}},  // a second display to the right
             Case{{0, 0, 600, 2000}, {30, 520, 540, 960}},      // too narrow: 90 % of the width
         }) {
        EXPECT_EQ(engine::FirstWindowRect(c.display), c.expected) << c.display.w << "x" << c.display.h;
    }
}

TEST(WindowPlace, ARememberedPlaceIsNeverRestoredOffScreen) {
    // The second display starts 200 above the first and spans y from -200 to 1720, so a negative y
    // can be on screen there.
    const std::vector<ScreenRect> two = {{0, 0, 1920, 1080}, {1920, -200, 1080, 1920}};
    struct Case {
        const char* what;
        ScreenRect saved, expected;
    };
    for (const Case& c : {
             // A place that fits comes back untouched. Otherwise it is moved before it is shrunk:
             // the second display ends at x = 1920 + 1080 = 3000, so a 540 wide window stops at
             // 2460. With no display under it, the window keeps its size and is centred on the
             // first: (1920 - 540) / 2 = 690 and (1080 - 960) / 2 = 60. The smallest size is
             // 90x160.
             Case{"wholly on the first display", {100, 50, 540, 960}, {100, 50, 540, 960}},
             Case{"on the second display", {2000, 0, 540, 960}, {2000, 0, 540, 960}},
             Case{"hanging off the right edge", {2900, 0, 540, 960}, {2460, 0, 540, 960}},
             Case{"above the top", {100, -500, 540, 960}, {100, 0, 540, 960}},
             Case{"on no display (it was unplugged)", {9000, 9000, 540, 960}, {690, 60, 540, 960}},
             Case{"taller than its display", {100, 100, 600, 3000}, {100, 0, 600, 1080}},
             Case{"smaller than the game allows", {100, 100, 10, 10}, {100, 100, 90, 160}},
         }) {
        EXPECT_EQ(engine::KeepOnScreen(c.saved, two), c.expected) << c.what;
    }
    // With no display to measure against, the rectangle must come back as it was.
    EXPECT_EQ(engine::KeepOnScreen({5, 5, 540, 960}, {}), (ScreenRect{5, 5, 540, 960})) << "no displays known";
}

TEST(WindowPlace, TheTitleBarAndBordersStayOnTheDisplayToo) {
    // A window inside, as SDL reports it, with a 20-point title bar and 2-point borders around it.
    const std::vector<ScreenRect> display = {{0, 0, 1920, 1080}};
    // The first number is the title bar's height; the order of the other three doesn't matter
    // here, as they are equal.
    const engine::WindowFrame frame{20, 2, 2, 2};
    struct Case {
        const char* what;
        ScreenRect inside, expected;
    };
    for (const Case& c : {
             // Expected values are the inside without its frame. Near the bottom, 130 + 960 + 2
             // passes 1080, so y becomes 1080 - 2 - 960 = 118. A window as tall as the display
             // loses the title bar and bottom border: 1080 - 20 - 2 = 1058.
             Case{"framed wholly on the display", {100, 100, 540, 960}, {100, 100, 540, 960}},
             Case{"near the bottom edge", {100, 130, 540, 960}, {100, 118, 540, 960}},
             Case{"the title bar above the top", {100, 5, 540, 960}, {100, 20, 540, 960}},
             Case{"the left border off the left edge", {0, 100, 540, 960}, {2, 100, 540, 960}},
             Case{"as tall as the display", {100, 0, 540, 1080}, {100, 20, 540, 1058}},
         }) {
        const ScreenRect got = engine::KeepFrameOnScreen(c.inside, frame, display);
        EXPECT_EQ(got, c.expected) << c.what;
        // States the vertical rule apart from the table, so a wrong expected value can't hide a
        // title bar or bottom border off the display.
        EXPECT_GE(got.y - frame.top, 0) << c.what;
        EXPECT_LE(got.y + got.h + frame.bottom, 1080) << c.what;
    }
    EXPECT_EQ(engine::KeepFrameOnScreen({100, 110, 540, 960}, {}, display), (ScreenRect{100, 110, 540, 960}))
        << "no frame (a full-screen or undecorated window): the inside alone";
    EXPECT_EQ(engine::KeepFrameOnScreen({100, 5000, 540, 960}, frame, {}), (ScreenRect{100, 5000, 540, 960}))
        << "no displays known";
}

TEST(WindowSettings, ThePlaceRoundTripsAndABrokenFileIsIgnored) {
    engine::Log log;
    log.SetEcho(false);
    // Captured() and Contains() below read what is captured from here on.
    log.SetCapture(true);
    const std::string dir = TempDir("save");
    EXPECT_FALSE(app::LoadWindowPlace(dir, log)) << "a first start has no file";
    // A missing file is normal and stays silent, unlike a broken one, which must warn.
    EXPECT_EQ(log.Captured().size(), 0u);

    // The negative x must survive the round trip: loading doesn't pull the place back on screen.
    const WindowPlace place{{-30, 40, 500, 889}, true};
    ASSERT_TRUE(app::SaveWindowPlace(dir, place, log));
    EXPECT_EQ(ReadTextFile(dir + "/window.json"), "{\"x\":-30,\"y\":40,\"width\":500,\"height\":889,\"fullscreen\":true}\n");
    EXPECT_EQ(app::LoadWindowPlace(dir, log), place);

    // In order: empty, cut short, not an object, zero width, a width given as text, an x too large
    // for a 32-bit int, and a number where full screen needs true or false.
    for (const char* broken : {"", "{\"x\":1", "[]", "{\"x\":1,\"y\":2,\"width\":0,\"height\":5}",
                               "{\"x\":1,\"y\":2,\"width\":\"540\",\"height\":960}",
                               "{\"x\":1e12,\"y\":2,\"width\":540,\"height\":960}",
                               "{\"x\":1,\"y\":2,\"width\":540,\"height\":960,\"fullscreen\":1}"}) {
        WriteTextFile(dir + "/window.json", broken);
        // Without this, the warning from the previous broken text would satisfy the check below.
        log.ClearCaptured();
        EXPECT_FALSE(app::LoadWindowPlace(dir, log)) << broken;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "window.json")) << broken;
    }
    WriteTextFile(dir + "/window.json", "{\"x\":1,\"y\":2,\"width\":540,\"height\":960}");
    EXPECT_EQ(app::LoadWindowPlace(dir, log), (WindowPlace{{1, 2, 540, 960}, false})) << "full screen is optional";

    // A save folder that is a file: logged, nothing thrown.
    WriteTextFile(dir + "/file", "");
    log.ClearCaptured();
    // The path names a regular file, so window.json can't be created beneath it.
    EXPECT_FALSE(app::SaveWindowPlace(dir + "/file", place, log));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "not remembered"));
}

// F11 and Alt+Enter, as SDL delivers them, on a window of SDL's offscreen video driver.
TEST(WindowPlace, F11AndAltEnterToggleFullScreenAndTheWindowedPlaceIsKept) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    engine::Log log;
    log.SetEcho(false);
    engine::PlatformOptions o;
    o.dataDir = DECKGUARD_TEST_FIXTURES;
    o.audio = false;
    o.place = WindowPlace{{40, 30, 360, 640}, false};  // the driver's display is 1024x768
    auto platform = engine::Platform::Create(o, log);
    ::unsetenv("SDL_RENDER_DRIVER");
    // The renderer variable is already unset by now, so a skip doesn't leave it behind for later
    // tests.
    if (!platform) GTEST_SKIP() << "no video driver for a window here";
    engine::InputQueue input;
    // Queues key down and key up, then polls once, so each call is one complete key press handled
    // before the next check.
    auto press = [&](SDL_Keycode key, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        platform->PollEvents(input);
    };
    // Read back instead of assuming 40,30, since the video driver may put the window elsewhere;
    // just the size is checked.
    const ScreenRect windowed = platform->Place().rect;
    EXPECT_EQ(windowed.w, 360);
    EXPECT_EQ(windowed.h, 640);
    EXPECT_FALSE(platform->IsFullscreen());
    press(SDLK_F11, KMOD_NONE);
    // Stops the test on failure, because the presses below are toggles and their results depend on
    // this state.
    ASSERT_TRUE(platform->IsFullscreen());
    EXPECT_EQ(platform->Place(), (WindowPlace{windowed, true})) << "full screen keeps the place to come back to";
    press(SDLK_RETURN, KMOD_LALT);
    EXPECT_FALSE(platform->IsFullscreen());
    press(SDLK_RETURN, KMOD_NONE);
    EXPECT_FALSE(platform->IsFullscreen()) << "Enter alone is no toggle";
    // The keypad's Enter and the right Alt have codes of their own, so they are tried apart from
    // the main pair.
    press(SDLK_KP_ENTER, KMOD_RALT);
    EXPECT_TRUE(platform->IsFullscreen());
    EXPECT_TRUE(input.Empty()) << "keys are no taps";
}
