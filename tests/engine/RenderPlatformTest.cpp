// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/InputQueue.h"
#include "engine/render/DrawList.h"
#include "engine/render/Letterbox.h"
#include "engine/sdl/ImageCache.h"
#include "engine/sdl/ImageFile.h"
#include "engine/sdl/Platform.h"

namespace fs = std::filesystem;
using engine::Color;
using engine::DrawList;
using engine::HAlign;
using engine::LogLevel;
using engine::RgbaImage;
using engine::Vec2;

namespace {

// The backdrop and the usual quad colour share no strong channel, so a probe cannot mistake one
// for the other within the tolerances used here.
constexpr Color kBlue = Color::Bytes(0, 0, 255);
constexpr Color kRed = Color::Bytes(255, 0, 0);

// Compares each channel on its own and ignores alpha. The default slack of 8 absorbs rounding from
// blending and rasterizing; blended or resampled probes pass a wider one.
bool Near(RgbaImage::Pixel p, int r, int g, int b, int tolerance = 8) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// Formats the channels that Near compares, for failure messages. With channels up to 255 the
// longest text, (255,255,255), is 13 characters and fits the buffer; snprintf would cut anything
// longer.
std::string Describe(RgbaImage::Pixel p) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", p.r, p.g, p.b);
    return text;
}

/// A platform on the test art (offscreen, or a window on SDL's offscreen video driver), a scratch folder, and
/// screenshots read back as pixels. Both run the same cases: they draw through different primitives.
class RenderPlatform : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Captured entries are what the tests search and count later. Since googletest builds a
        // new fixture for each test, the counts start from nothing each time.
        log.SetEcho(false);
        log.SetCapture(true);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        // The name of a parameterized test carries its mode after a slash, as in
        // ClipRectHidesWhatLiesOutside/Window. Left in, the slash would turn the scratch folder
        // into a nested path.
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id keeps test processes running side by side out of each other's folders.
        scratch = fs::temp_directory_path() / ("deckguard-render-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        // The window draws through SDL's own primitives; its software renderer keeps the test independent of
        // the machine's GL (the offscreen video driver's GL surface cannot even be resized).
        if (GetParam()) {
            ::setenv("SDL_VIDEODRIVER", "offscreen", 0);  // no window pops up on a desktop
            ::setenv("SDL_RENDER_DRIVER", "software", 1);
        }
        // The platform has to be made after the environment is set, because SDL reads its driver
        // choice when it starts up. At 540 by 960 one window pixel is exactly two logical pixels,
        // which the numbers in the tests rely on.
        platform = Make(540, 960);
        // A machine without a usable video driver skips the window cases, but offscreen mode has
        // no such excuse and falls through to the assertion. TearDown still runs after a skip, so
        // it must cope with a null platform.
        if (GetParam() && !platform) GTEST_SKIP() << "no video driver for a window here";
        ASSERT_NE(platform, nullptr);
        ASSERT_EQ(platform->IsOffscreen(), !GetParam());
    }
    void TearDown() override {
        // The platform goes first, while its environment and the scratch folder are still there.
        platform.reset();
        ::unsetenv("SDL_RENDER_DRIVER");
        fs::remove_all(scratch);
    }

    std::unique_ptr<engine::Platform> Make(int w, int h, std::string dataDir = DECKGUARD_TEST_FIXTURES,
                                           bool smoothText = false) {
        engine::PlatformOptions o;
        o.window = GetParam();
        o.smoothText = smoothText;
        o.width = w;
        o.height = h;
        o.dataDir = std::move(dataDir);
        o.audio = false;
        return engine::Platform::Create(o, log);
    }

    /// Presents the list, saves the frame and reads it back.
    RgbaImage Shoot(const DrawList& list, engine::Platform* p = nullptr) {
        // With no platform given, the fixture's own is used; a test that makes a second one passes
        // it in.
        if (!p) p = platform.get();
        p->Present(list);
        // The counter gives each shot a new file, so a failed save cannot be hidden by reading
        // back the previous picture.
        std::string path = (scratch / ("shot" + std::to_string(shots++) + ".png")).string();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns an image.
        EXPECT_TRUE(p->SaveScreenshot(path));
        RgbaImage image;
        std::string error;
        EXPECT_TRUE(engine::LoadRgbaImage(path, image, &error)) << error;
        return image;
    }

    /// The screenshot pixel under a logical point.
    static RgbaImage::Pixel At(const RgbaImage& image, Vec2 logical) {
        // The letterbox is worked out from the picture's own size, so probes stay right after a
        // resize. At 540 by 960, logical (540, 300) becomes column 270 and row (1920 - 300) / 2 =
        // 810.
        Vec2 w = engine::LogicalToWindow(engine::ComputeLetterbox(image.width, image.height), logical);
        return image.At(static_cast<int>(w.x), static_cast<int>(w.y));
    }

    // One rectangle centred on (540, 960) covers the logical screen exactly, so whatever stays
    // black around it in a screenshot is letterbox bar.
    static DrawList Background(Color c = kBlue) {
        DrawList list;
        list.AddRect({540, 960}, {1080, 1920}, c);
        return list;
    }

    // Declared before the platform, which is given this log when created: members are destroyed in
    // reverse order, so the log outlives it.
    engine::Log log;
    fs::path scratch;
    std::unique_ptr<engine::Platform> platform;
    int shots = 0;
};

}  // namespace

TEST_P(RenderPlatform, QuadAndLabelLandWhereTheLogicalScreenPutsThem) {
    DrawList list = Background();
    // Centre and size, not corner and size: the quad spans x 150 to 250 and y 250 to 350, so the
    // probe at y 360 is 10 logical pixels above its top edge.
    list.AddRect({200, 300}, {100, 100}, kRed);
    // The Add calls return a reference to the command stored in the list, so fields set through it
    // change what will be drawn.
    engine::TextCommand& label = list.AddText("Deckguard 123", {540, 1500}, 80, Color::White());
    label.boxSize = {800, 120};

    RgbaImage image = Shoot(list);
    ASSERT_EQ(image.width, 540);
    ASSERT_EQ(image.height, 960);
    // y is up: a quad low on the logical screen is low in the picture (row 810 of 960).
    EXPECT_TRUE(Near(image.At(100, 810), 255, 0, 0)) << Describe(image.At(100, 810));
    EXPECT_TRUE(Near(At(image, {200, 300}), 255, 0, 0));
    EXPECT_TRUE(Near(At(image, {200, 360}), 0, 0, 255));  // just above the quad
    EXPECT_TRUE(Near(At(image, {540, 300}), 0, 0, 255));

    // The label's box holds real glyphs: many pixels differ from the blue, some of them white.
    int inked = 0, white = 0;
    // The grid stays 10 logical pixels inside the 800 by 120 box, and its step of 2 visits each
    // window pixel once in either direction.
    for (float y = 1450; y <= 1550; y += 2)
        for (float x = 150; x <= 930; x += 2) {
            RgbaImage::Pixel p = At(image, {x, y});
            if (!Near(p, 0, 0, 255, 20)) ++inked;
            if (Near(p, 255, 255, 255, 30)) ++white;
        }
    EXPECT_GT(inked, 200);
    EXPECT_GT(white, 50);
    EXPECT_TRUE(Near(At(image, {540, 1700}), 0, 0, 255));  // nothing far above the label
}

TEST_P(RenderPlatform, ResizeKeepsNineBySixteenWithBlackBars) {
    struct Case {
        int w, h;
    };
    // The sizes cover bars at the sides (1000x1000 and 1920x1080), bars above and below (300x900)
    // and an exact fit. For 1000x1000 the picture is 562.5 wide, leaving bars of 218.75, hence the
    // slack of one pixel below.
    for (Case c : {Case{1000, 1000}, Case{300, 900}, Case{1920, 1080}, Case{540, 960}}) {
        platform->Resize(c.w, c.h);
        EXPECT_EQ(platform->PixelWidth(), c.w);
        EXPECT_EQ(platform->PixelHeight(), c.h);
        RgbaImage image = Shoot(Background());
        ASSERT_EQ(image.width, c.w);
        ASSERT_EQ(image.height, c.h);
        // Measure the blue area along the middle row and column.
        int left = -1, right = -1, top = -1, bottom = -1;
        // The first blue pixel sets left and each later one overwrites right, so right ends on the
        // last blue pixel. The column loop below finds top and bottom the same way.
        for (int x = 0; x < c.w; ++x)
            if (Near(image.At(x, c.h / 2), 0, 0, 255)) (left < 0 ? left : right) = x;
        for (int y = 0; y < c.h; ++y)
            if (Near(image.At(c.w / 2, y), 0, 0, 255)) (top < 0 ? top : bottom) = y;
        double width = right - left + 1, height = bottom - top + 1;
        EXPECT_NEAR(width / height, 9.0 / 16.0, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(left, c.w - 1 - right, 1) << c.w << "x" << c.h;
        EXPECT_NEAR(top, c.h - 1 - bottom, 1) << c.w << "x" << c.h;
        // A bar is probed only where one was measured; with an exact fit the corner pixels belong
        // to the picture itself.
        if (left > 0) {
            EXPECT_TRUE(Near(image.At(0, c.h / 2), 0, 0, 0));
        }
        if (top > 0) {
            EXPECT_TRUE(Near(image.At(c.w / 2, 0), 0, 0, 0));
        }
    }
}

TEST_P(RenderPlatform, SvgArtIsRasterizedTintedAndReusedWhilePulsing) {
    DrawList list = Background();
    list.AddImage("platform/green_square", {540, 960}, {300, 300});
    // Half alpha over blue averages the two colours: red 0x20 / 2 = 0x10, green 0xc0 / 2 = 0x60,
    // and blue (0x40 + 0xff) / 2, about 0xa0.
    list.AddImage("platform/green_square", {540, 400}, {300, 300}, 0, Color(1, 1, 1, 0.5f));
    RgbaImage image = Shoot(list);
    EXPECT_TRUE(Near(At(image, {540, 960}), 0x20, 0xc0, 0x40)) << Describe(At(image, {540, 960}));
    EXPECT_TRUE(Near(At(image, {540, 400}), 0x10, 0x60, 0xa0, 12)) << Describe(At(image, {540, 400}));
    EXPECT_TRUE(Near(At(image, {540, 1200}), 0, 0, 255));
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "green_square"));

    // A sprite pulsing between 300 and 330 logical px stays on one rasterized size.
    std::size_t before = platform->Caches().imageTextures;
    for (int i = 0; i <= 10; ++i) {
        DrawList pulse = Background();
        pulse.AddImage("platform/green_square", {540, 960}, {300.f + 3 * i, 300.f + 3 * i});
        platform->Present(pulse);
    }
    EXPECT_EQ(platform->Caches().imageTextures, before);
}

TEST(ImageCacheBuckets, CoverTheSizeInStepsOfAtMostOneAndAHalf) {
    int previous = 0;
    // The sizes ascend, so comparing with the previous bucket also proves that a larger request
    // never gets a smaller one. For 9 px the bucket must lie between 9 and 13.5; below that the
    // floor of 8 applies.
    for (float px : {1.f, 8.f, 9.f, 13.f, 100.f, 129.f, 700.f, 3000.f}) {
        int b = engine::ImageCache::Bucket(px);
        EXPECT_GE(b, px);
        EXPECT_LE(b, std::max(8.f, px * 1.5f));
        EXPECT_GE(b, previous);
        previous = b;
    }
    // Past the limit the bucket no longer covers the request: it stops at 4096 by default, or at
    // the limit passed in.
    EXPECT_EQ(engine::ImageCache::Bucket(100000.f), 4096);
    EXPECT_EQ(engine::ImageCache::Bucket(5000.f, 2048), 2048);
}

TEST_P(RenderPlatform, UvRegionsFlipsAndRotationPickTheRightPartOfTheImage) {
    // two_tone: left half red; right half blue on top, yellow below.
    struct Case {
        // Printed on failure, since the cases share one loop and a colour alone would not tell
        // which went wrong.
        const char* what;
        // Given as u0, v0, u1, v1 with v pointing up. Swapping a pair mirrors the image, and a
        // range beyond 1 repeats it: with u from 0 to 2 each copy is 200 of the quad's 400 pixels
        // wide, so offset -50 falls in the right half of the first copy and offset 50 in the left
        // half of the second.
        engine::UvRect uv;
        float rotation;
        Vec2 probe;  // offset from the quad centre, logical px
        int r, g, b;
    };
    const Case cases[] = {
        {"full, left", {0, 0, 1, 1}, 0, {-100, 0}, 255, 0, 0},
        {"full, top right", {0, 0, 1, 1}, 0, {100, 50}, 0, 0, 255},
        {"full, bottom right", {0, 0, 1, 1}, 0, {100, -50}, 255, 255, 0},
        {"left half only", {0, 0, 0.5f, 1}, 0, {100, 50}, 255, 0, 0},
        {"top-right quarter (v up)", {0.5f, 0.5f, 1, 1}, 0, {-100, -50}, 0, 0, 255},
        {"mirrored left-right", {1, 0, 0, 1}, 0, {-100, 50}, 0, 0, 255},
        {"mirrored left-right, red moves right", {1, 0, 0, 1}, 0, {100, 0}, 255, 0, 0},
        {"mirrored top-bottom", {0, 1, 1, 0}, 0, {100, 50}, 255, 255, 0},
        {"turned 90 ccw: left goes down", {0, 0, 1, 1}, 90, {0, -150}, 255, 0, 0},
        {"turned 90 ccw: top right goes top left", {0, 0, 1, 1}, 90, {-50, 100}, 0, 0, 255},
        {"turned 90 ccw: bottom right goes top right", {0, 0, 1, 1}, 90, {50, 100}, 255, 255, 0},
        {"tiled twice across", {0, 0, 2, 1}, 0, {-50, -50}, 255, 255, 0},
        {"tiled twice across, second red", {0, 0, 2, 1}, 0, {50, 0}, 255, 0, 0},
    };
    for (const Case& c : cases) {
        // Black is not an expected colour in any case, so a quad that fails to draw cannot pass.
        DrawList list = Background(Color::Bytes(0, 0, 0));
        engine::QuadCommand& q = list.AddImage("platform/two_tone", {540, 960}, {400, 200}, c.rotation);
        q.uv = c.uv;
        RgbaImage image = Shoot(list);
        RgbaImage::Pixel p = At(image, Vec2{540, 960} + c.probe);
        EXPECT_TRUE(Near(p, c.r, c.g, c.b, 12)) << c.what << ": got " << Describe(p);
    }
}

TEST_P(RenderPlatform, NineSliceKeepsBordersThinWhenStretched) {
    // frame: white border of a quarter of the image on each side, navy centre.
    DrawList list = Background();
    engine::QuadCommand& q = list.AddImage("platform/frame", {540, 960}, {800, 400});
    // The first four numbers are border widths in logical pixels, the last four the share of the
    // image each border takes.
    q.nineSlice = engine::NineSlice{20, 20, 20, 20, 0.25f, 0.25f, 0.25f, 0.25f};
    list.AddImage("platform/frame", {540, 400}, {800, 400});  // the same art simply stretched
    RgbaImage image = Shoot(list);
    // The quad spans x 140 to 940 and y 760 to 1160. An offset of 390 lies 10 pixels inside the
    // left edge, in the border; 360 lies 40 inside, already in the navy centre. In the stretched
    // copy the same 40 is still border.
    EXPECT_TRUE(Near(At(image, {540 - 390, 960}), 255, 255, 255, 12));  // inside the 20 px border
    EXPECT_TRUE(Near(At(image, {540 - 360, 960}), 0, 0, 0x80, 12)) << Describe(At(image, {540 - 360, 960}));
    EXPECT_TRUE(Near(At(image, {540, 960 + 190}), 255, 255, 255, 12));
    EXPECT_TRUE(Near(At(image, {540, 960 + 160}), 0, 0, 0x80, 12));
    EXPECT_TRUE(Near(At(image, {540 - 360, 400}), 255, 255, 255, 12));  // stretched: the border is 200 px wide

    // At a window size where the pieces fall between pixels, no seam of background opens between them.
    platform->Resize(1000, 800);
    image = Shoot(list);
    engine::Viewport v = engine::ComputeLetterbox(1000, 800);
    // Since y is flipped, the larger logical y gives the upper corner. The area is pulled in by 2
    // logical pixels on each side to leave the quad's own blended rim out of the search.
    Vec2 a = engine::LogicalToWindow(v, {540 - 398, 960 + 198}), b = engine::LogicalToWindow(v, {540 + 398, 960 - 198});
    // Navy differs from the backdrop by 127 in blue, so even with a tolerance of 60 a match means
    // that backdrop shows through.
    for (int y = static_cast<int>(a.y) + 1; y < static_cast<int>(b.y); ++y)
        for (int x = static_cast<int>(a.x) + 1; x < static_cast<int>(b.x); ++x)
            ASSERT_FALSE(Near(image.At(x, y), 0, 0, 255, 60)) << "seam at " << x << "," << y;
}

TEST_P(RenderPlatform, ClipRectHidesWhatLiesOutside) {
    DrawList list = Background();
    engine::QuadCommand& q = list.AddRect({540, 960}, {600, 600}, kRed);
    // A clip is its lower left corner plus a size, unlike the centre used for quads. This one
    // covers y 960 to 1360 and the quad y 660 to 1260, so y 1100 stays red and y 800 is cut away.
    q.clip = engine::LogicalRect{240, 960, 600, 400};  // upper half of the quad only
    engine::TextCommand& t = list.AddText("HIDDEN", {540, 400}, 90, Color::White());
    // The clip band lies at y 1500 to 1600, far above the text at 400, so not a single glyph pixel
    // may appear.
    t.clip = engine::LogicalRect{0, 1500, 1080, 100};
    RgbaImage image = Shoot(list);
    EXPECT_TRUE(Near(At(image, {540, 1100}), 255, 0, 0));
    EXPECT_TRUE(Near(At(image, {540, 800}), 0, 0, 255));
    for (float x = 300; x < 800; x += 3)
        for (float y = 360; y < 440; y += 3) ASSERT_TRUE(Near(At(image, {x, y}), 0, 0, 255)) << x << "," << y;
}

TEST_P(RenderPlatform, BrokenNumbersDrawNothingAndTheFrameGoesOn) {
    // NaN compares false with everything, so it slips through a range check that only asks whether
    // a value is too small or too large. Converting it, or a float too big for the type, to an
    // integer is undefined in C++.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    DrawList list;
    // This takes the place of the usual background, so the blue probe at the end also proves that
    // an oversized quad is still drawn.
    list.AddRect({540, 960}, {1e9f, 1e9f}, kBlue);  // far larger than the screen: fills it
    list.AddImage("platform/green_square", {nan, 500}, {100, 100});
    list.AddImage("platform/green_square", {500, 500}, {inf, 100});
    list.AddImage("platform/green_square", {500, 500}, {100, 100}, nan);
    list.AddImage("platform/green_square", {1e30f, -1e30f}, {100, 100}, 45);
    list.AddRect({540, 960}, {200, 200}, kRed, inf);
    list.AddImage("platform/green_square", {540, 960}, {200, 200}).uv = {0, 0, inf, 1};
    // Six billion repeats across one quad: finite numbers, yet more tiles than a 32-bit int can
    // count.
    list.AddImage("platform/green_square", {540, 960}, {200, 200}).uv = {-3e9f, 0, 3e9f, 1};
    engine::TextCommand& t = list.AddText("x", {nan, 100}, 40);
    t.outlineWidth = 1e20f;
    list.AddText("y", {540, 960}, 1e20f).rotation = nan;
    // Added last, so it shows up only if the commands before it did not stop the frame.
    list.AddRect({200, 300}, {100, 100}, kRed);
    RgbaImage image = Shoot(list);
    EXPECT_TRUE(Near(At(image, {200, 300}), 255, 0, 0));
    EXPECT_TRUE(Near(At(image, {900, 1700}), 0, 0, 255));
}

TEST_P(RenderPlatform, MissingImageDrawsMagentaAndWarnsOncePerName) {
    DrawList list = Background();
    list.AddImage("platform/no_such_art", {300, 960}, {200, 200});
    list.AddImage("platform/broken", {800, 960}, {200, 200});
    // This name climbs out with two dots. It must be treated as missing, although green_square
    // loads under its plain name.
    list.AddImage("../platform/green_square", {540, 400}, {200, 200});
    RgbaImage image = Shoot(list);
    // The second frame asks for the same three names again, so a warning given per frame instead
    // of per name would be counted twice.
    Shoot(list);
    EXPECT_TRUE(Near(At(image, {300, 960}), 255, 0, 255));
    EXPECT_TRUE(Near(At(image, {800, 960}), 255, 0, 255));
    EXPECT_TRUE(Near(At(image, {540, 400}), 255, 0, 255));
    int missing = 0, broken = 0, outside = 0;
    for (const auto& e : log.Captured()) {
        if (e.level != LogLevel::Warning) continue;
        // The find result is compared first, so each matching warning adds one.
        missing += e.text.find("platform/no_such_art") != std::string::npos;
        broken += e.text.find("broken.svg") != std::string::npos;
        outside += e.text.find("../platform/green_square") != std::string::npos;
    }
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(outside, 1);
}

TEST_P(RenderPlatform, PngArtIsLoadedToo) {
    // Make a PNG from a frame of our own: a green left half and a red right half.
    DrawList art;
    art.AddRect({270, 960}, {540, 1920}, Color::Bytes(0, 255, 0));
    art.AddRect({810, 960}, {540, 1920}, kRed);
    platform->Present(art);
    // Image names are looked up under the data folder's art directory, without an extension. The
    // directories must exist before the save, which does not create them.
    fs::create_directories(scratch / "art" / "shots");
    ASSERT_TRUE(platform->SaveScreenshot((scratch / "art" / "shots" / "halves.png").string()));

    // The second platform takes the scratch folder as its data folder, so shots/halves resolves to
    // the PNG just written.
    auto other = Make(540, 960, scratch.string());
    ASSERT_NE(other, nullptr);
    DrawList list = Background();
    engine::QuadCommand& q = list.AddImage("shots/halves", {540, 960}, {400, 400});
    q.uv = {1, 0, 0, 1};  // mirrored: red on the left
    RgbaImage image = Shoot(list, other.get());
    EXPECT_TRUE(Near(At(image, {400, 960}), 255, 0, 0));
    EXPECT_TRUE(Near(At(image, {680, 960}), 0, 255, 0));
}

namespace {

/// The bounding box of the pixels that are not the background, in screenshot pixels.
struct Ink {
    // The extremes start reversed, so the first pixel found sets all four. If nothing is found
    // they stay that way and rows() is negative.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    int rows() const { return maxY - minY + 1; }
};

// Scans the whole picture. The tolerance of 40 leaves out faint antialiased edge pixels, so the
// box can be slightly tighter than the glyphs.
Ink FindInk(const RgbaImage& image, RgbaImage::Pixel background) {
    Ink ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (!Near(image.At(x, y), background.r, background.g, background.b, 40)) {
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

}  // namespace

TEST_P(RenderPlatform, TextWrapsAlignsAndStopsAtMaxLines) {
    const std::string words = "Summon the bees and hold the gate until the last wave";
    // A width of 0 means no wrapping; this one line height is the unit for the checks that follow.
    Vec2 oneLine = platform->MeasureText(words, 48, 0);
    Vec2 wrapped = platform->MeasureText(words, 48, 400);
    EXPECT_GT(oneLine.x, 400);
    EXPECT_LE(wrapped.x, 400);
    EXPECT_GE(wrapped.y, oneLine.y * 3 - 1);
    // An explicit line break starts a new line even when wrapping is off.
    EXPECT_NEAR(platform->MeasureText("a\nb", 48, 0).y, oneLine.y * 2, 0.5);
    EXPECT_EQ(platform->MeasureText("", 48, 0), Vec2(0, 0));
    // A single word wider than the box is cut rather than overflowing.
    EXPECT_LE(platform->MeasureText("Supercalifragilisticexpialidocious", 48, 200).x, 200);

    // Returns the ink box of the same words in a 400 by 600 box, varying only alignment and line
    // cap. A cap of 0 means no limit.
    auto draw = [&](HAlign align, int maxLines) {
        DrawList list = Background();
        engine::TextCommand& t = list.AddText(words, {540, 960}, 48, Color::White());
        t.boxSize = {400, 600};
        t.hAlign = align;
        t.vAlign = engine::VAlign::Top;
        t.maxLines = maxLines;
        return FindInk(Shoot(list), {0, 0, 255, 255});
    };
    Ink all = draw(HAlign::Left, 0);
    Ink one = draw(HAlign::Left, 1);
    Ink right = draw(HAlign::Right, 0);
    // Box: logical x 340..740, top at y 1260 -> window x 170..370, top row 330.
    EXPECT_NEAR(all.minX, 170, 4);
    EXPECT_LE(all.maxX, 372);
    EXPECT_NEAR(right.maxX, 370, 4);
    EXPECT_GE(right.minX, 168);
    EXPECT_NEAR(all.minY, 330, 12);
    // With top alignment, capping the text must not move its first line.
    EXPECT_NEAR(one.minY, all.minY, 1);
    EXPECT_GT(all.rows(), one.rows() * 3);  // wrapped onto several lines, but one line when capped
    EXPECT_LT(one.rows(), 40);
}

TEST_P(RenderPlatform, OutlineIsDrawnBehindTheFill) {
    auto draw = [&](float outline) {
        DrawList list = Background();
        engine::TextCommand& t = list.AddText("WAVE 3/5", {540, 960}, 120, Color::White());
        t.outlineWidth = outline;
        t.outlineColor = Color::Bytes(0x1b, 0x1f, 0x3b);
        return Shoot(list);
    };
    // Counts pixels of one colour in window rows 400 to 559, around the text centred on row 480.
    auto count = [&](const RgbaImage& image, int r, int g, int b) {
        int n = 0;
        for (int y = 400; y < 560; ++y)
            for (int x = 0; x < 540; ++x) n += Near(image.At(x, y), r, g, b, 10);
        return n;
    };
    // An outline of 6 logical pixels is 3 window pixels. Without one, glyph edges blend white with
    // blue and keep a full blue channel, so they can never be taken for the dark outline colour.
    RgbaImage plain = draw(0), outlined = draw(6);
    EXPECT_EQ(count(plain, 0x1b, 0x1f, 0x3b), 0);
    EXPECT_GT(count(outlined, 0x1b, 0x1f, 0x3b), 300);
    EXPECT_GT(count(outlined, 255, 255, 255), count(plain, 255, 255, 255) / 3);  // the fill still shows on top
}

TEST_P(RenderPlatform, RenderedLabelsAreReusedAcrossFramesAndFades) {
    // Alpha falls from 1 to 0.2 over five frames. One label at the end shows that the fade is
    // applied when drawing and not rendered into the cached text.
    for (int i = 0; i < 5; ++i) {
        DrawList list;
        list.AddText("Coins 120", {540, 1800}, 60, Color(1, 1, 1, 1 - i * 0.2f));
        platform->Present(list);
    }
    EXPECT_EQ(platform->Caches().textLabels, 1u);
    DrawList list;
    list.AddText("Coins 125", {540, 1800}, 60, Color::White());
    platform->Present(list);
    // New text needs a new label, and the old one is still held beside it.
    EXPECT_EQ(platform->Caches().textLabels, 2u);
}

TEST_P(RenderPlatform, AFadeWhoseOutlineGoesFasterThanItsFillReusesTheLabel) {
    // A damage number fades its outline as well as its colour, so the two alphas change at different rates.
    for (int frame = 0; frame < 30; ++frame) {
        // Halfway, at frame 15, the fill has alpha 0.5 and the outline 0.25. Their ratio changes
        // from frame to frame, so a label keyed on either alpha or on the ratio would be rendered
        // anew each time.
        const float k = 1 - frame / 30.f;
        DrawList list;
        engine::TextCommand& t = list.AddText("-12", {540, 960}, 80, Color(1, 1, 1, k));
        t.outlineWidth = 4;
        t.outlineColor = Color::Bytes(0x1b, 0x1f, 0x3b);
        t.outlineColor.a = k * k;
        platform->Present(list);
    }
    EXPECT_EQ(platform->Caches().textLabels, 1u);
}

TEST_P(RenderPlatform, APulsingLabelRendersOncePerPixelSizeNotOncePerFrame) {
    // A button pulse scales its label by a little every frame; the pixels change only when the size in window
    // pixels rounds to another whole number.
    const float scale = static_cast<float>(platform->PixelHeight()) / 1920;
    auto smooth = Make(540, 960, DECKGUARD_TEST_FIXTURES, true);
    ASSERT_NE(smooth, nullptr);
    std::set<long> pixelSizes;
    for (int frame = 0; frame < 120; ++frame) {
        const float size = 60 * (1 + 0.05f * std::sin(frame * 0.1f));
        pixelSizes.insert(std::lround(size * scale));
        DrawList list;
        list.AddText("BATTLE", {540, 300}, size, Color::White()).outlineWidth = 3;
        platform->Present(list);
        smooth->Present(list);
    }
    EXPECT_GT(pixelSizes.size(), 1u);
    EXPECT_EQ(platform->Caches().textLabels, pixelSizes.size());
    // The game's window scales a near size it holds while the size moves.
    if (GetParam()) EXPECT_LT(smooth->Caches().textLabels, pixelSizes.size());
}

TEST_P(RenderPlatform, ABoardPoppingInScalesALabelItHoldsAndRendersTheSizeItSettlesAt) {
    // A board grows from a third of its size to its own in 12 frames, then stays: its title passes through a dozen
    // pixel sizes. The game's window draws most of them from a near size it holds and renders the size it stays at
    // once that has held for half a second; a screenshot renders every size it draws.
    auto smooth = Make(540, 960, DECKGUARD_TEST_FIXTURES, true);
    ASSERT_NE(smooth, nullptr);
    engine::Platform& p = *smooth;
    auto frame = [&](float size) {
        DrawList list;
        list.AddText("Victory!", {540, 960}, size, Color::White()).outlineWidth = 3;
        p.Present(list);
    };
    for (int f = 0; f < 12; ++f) frame(90 * (0.33f + 0.67f * f / 11));
    const std::size_t growing = p.Caches().textLabels;
    if (GetParam()) EXPECT_LT(growing, 6u);
    else EXPECT_EQ(growing, 12u);
    for (int f = 0; f < 40; ++f) frame(90);
    EXPECT_EQ(p.Caches().textLabels, GetParam() ? growing + 1 : growing) << "the size it settled at, once";
}

TEST_P(RenderPlatform, ScreenshotToAnUnwritablePlaceFailsWithAnError) {
    platform->Present(Background());
    // The parent folders do not exist. The save must fail and log the path, and the last check
    // makes sure it did not create them on the way.
    EXPECT_FALSE(platform->SaveScreenshot((scratch / "no" / "such" / "dir" / "shot.png").string()));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "shot.png"));
    EXPECT_FALSE(fs::exists(scratch / "no"));
}

TEST_P(RenderPlatform, MissingFontFailsToStartWithAnError) {
    engine::PlatformOptions o;
    o.window = GetParam();
    o.audio = false;
    o.fontPath = (scratch / "nofont.ttf").string();
    EXPECT_EQ(engine::Platform::Create(o, log), nullptr);
    // Creation can return null for other reasons, so the log must name the font file.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "nofont.ttf"));
}

INSTANTIATE_TEST_SUITE_P(Modes, RenderPlatform, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // These words become the end of each test's name, which SetUp reads
                             // back when naming the scratch folder.
                             return info.param ? "Window" : "Offscreen";
                         });

TEST(RenderWindow, PollsEventsAndKeepsRunning) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::Log log;
    log.SetEcho(false);
    engine::PlatformOptions o;
    o.window = true;
    o.audio = false;
    auto window = engine::Platform::Create(o, log);
    if (!window) GTEST_SKIP() << "no video driver for a window here";
    engine::InputQueue input;
    // A true result means that the program should keep running; with no events waiting, nothing
    // asks it to quit.
    EXPECT_TRUE(window->PollEvents(input));
    EXPECT_FALSE(window->IsSuspended());
    EXPECT_GE(window->NowSeconds(), 0);
}

// The natural size of every picture in the art folder, read from its header, is the size rasterizing it whole gives.
TEST(ImageCacheNaturalSize, TheHeaderTellsWhatRasterizingWouldForEveryPicture) {
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(DECKGUARD_DATA_DIR) / "art")) {
        if (entry.path().extension() != ".svg") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int hw = 0, hh = 0, rw = 0, rh = 0;
        // Both readings get the same bytes, so a difference can only come from how the size is
        // worked out.
        ASSERT_TRUE(engine::ImageCache::NaturalSize(svg, hw, hh)) << entry.path();
        ASSERT_TRUE(engine::ImageCache::RasterizedNaturalSize(svg, rw, rh)) << entry.path();
        EXPECT_EQ(hw, rw) << entry.path();
        EXPECT_EQ(hh, rh) << entry.path();
        ++checked;
    }
    // Without this, an empty or wrong folder would pass with nothing compared.
    EXPECT_GT(checked, 50);
    int w = 0, h = 0;
    // A fractional size rounds up, 10.2 to 11, and a whole one stays as it is. A picture that
    // states no size is refused.
    EXPECT_TRUE(engine::ImageCache::NaturalSize(R"(<svg width="10.2" height="4" xmlns="x"></svg>)", w, h));
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 4);
    EXPECT_FALSE(engine::ImageCache::NaturalSize("<svg xmlns='x'></svg>", w, h));
}
