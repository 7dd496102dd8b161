// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "engine/input/InputQueue.h"
#include "engine/render/Letterbox.h"

using engine::ComputeLetterbox;
using engine::LogicalToWindow;
using engine::PointerEvent;
using engine::Vec2;
using engine::Viewport;
using engine::WindowToLogical;

namespace {

// Checks how a window's size is mapped to the fixed 9:16 game area, and how pointer input travels
// through that mapping. ComputeLetterbox turns the size into a Viewport, which the conversion
// functions and PointerMapper take along with each point. PointerMapper pushes logical positions
// into an InputQueue, which the tests drain at the end and compare event by event. The mapper
// remembers whether a press is held, so the order of its calls decides what reaches the queue.
struct WindowCase {
    int width, height;
    bool barsLeftRight, barsTopBottom;
};

// Also the suffix of each test's name, where GoogleTest allows only letters, digits and
// underscores, and no duplicates: two cases must not share a size.
std::string NameOf(const WindowCase& c) { return std::to_string(c.width) + "x" + std::to_string(c.height); }
void PrintTo(const WindowCase& c, std::ostream* os) { *os << NameOf(c); }

class LetterboxSizes : public ::testing::TestWithParam<WindowCase> {};

}  // namespace

TEST_P(LetterboxSizes, GameAreaIsCentredNineBySixteenAndRoundTrips) {
    const WindowCase c = GetParam();
    Viewport v = ComputeLetterbox(c.width, c.height);

    EXPECT_NEAR(v.w / v.h, 9.0 / 16.0, 1e-4);
    EXPECT_NEAR(v.w, engine::kLogicalWidth * v.scale, 1e-3);
    EXPECT_LE(v.w, c.width + 1e-3);
    EXPECT_LE(v.h, c.height + 1e-3);
    // It fills one axis and is centred on the other.
    EXPECT_TRUE(std::abs(v.w - c.width) < 1e-3 || std::abs(v.h - c.height) < 1e-3);
    // At 1000x1000 the scale is 1000/1920, so w is 562.5 and x is 218.75; two bars and the area
    // add up to 1000 again.
    EXPECT_NEAR(v.x * 2 + v.w, c.width, 1e-3);
    EXPECT_NEAR(v.y * 2 + v.h, c.height, 1e-3);
    EXPECT_EQ(v.x > 0.5f, c.barsLeftRight);
    EXPECT_EQ(v.y > 0.5f, c.barsTopBottom);

    // The logical origin is the game area's bottom-left corner; y grows upward.
    Vec2 origin = LogicalToWindow(v, {0, 0});
    EXPECT_NEAR(origin.x, v.x, 1e-3);
    // Window y grows downward, so the area's bottom edge is its top plus its height.
    EXPECT_NEAR(origin.y, v.y + v.h, 1e-3);
    Vec2 topRight = LogicalToWindow(v, {engine::kLogicalWidth, engine::kLogicalHeight});
    EXPECT_NEAR(topRight.x, v.x + v.w, 1e-3);
    EXPECT_NEAR(topRight.y, v.y, 1e-3);

    // The tolerance is wider here because going back divides by the scale, which magnifies
    // rounding: at 300x900 one window pixel is 3.6 logical units.
    for (Vec2 p : {Vec2{0, 0}, Vec2{540, 960}, Vec2{1080, 1920}, Vec2{17.5f, 1800}, Vec2{1000, 3}}) {
        Vec2 back = WindowToLogical(v, LogicalToWindow(v, p));
        EXPECT_NEAR(back.x, p.x, 1e-2) << c.width << "x" << c.height;
        EXPECT_NEAR(back.y, p.y, 1e-2) << c.width << "x" << c.height;
    }
    Vec2 windowCentre{c.width * 0.5f, c.height * 0.5f};
    Vec2 centre = WindowToLogical(v, windowCentre);
    EXPECT_NEAR(centre.x, 540, 1e-2);
    EXPECT_NEAR(centre.y, 960, 1e-2);
}

// Two cases are exactly 9:16 and get no bars. 300x900 is narrower: its scale is 300/1080, the area
// is 533.3 high and each bar 183.3.
INSTANTIATE_TEST_SUITE_P(Windows, LetterboxSizes,
                         ::testing::Values(WindowCase{540, 960, false, false}, WindowCase{1000, 1000, true, false},
                                           WindowCase{300, 900, false, true}, WindowCase{1920, 1080, true, false},
                                           WindowCase{1080, 1920, false, false}),
                         [](const auto& info) { return NameOf(info.param); });

TEST(Letterbox, EmptyWindowHasNoGameAreaAndMapsToTheOrigin) {
    Viewport v = ComputeLetterbox(0, 700);
    EXPECT_EQ(v.scale, 0);
    Vec2 p = WindowToLogical(v, {10, 10});
    // A scale of 0 cannot be inverted, so the origin is the agreed answer; InsideGameArea still
    // rejects every such window's (0, 0).
    EXPECT_EQ(p, Vec2(0, 0));
    EXPECT_FALSE(engine::InsideGameArea(v, {0, 0}));
}

TEST(InputQueue, DrainsInArrivalOrderAndEmpties) {
    engine::InputQueue q;
    q.PushPress({1, 2});
    q.PushMove({3, 4});
    q.PushWheel({5, 6}, -2);
    auto events = q.Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, PointerEvent::Kind::Press);
    EXPECT_EQ(events[1].position, Vec2(3, 4));
    EXPECT_EQ(events[2].kind, PointerEvent::Kind::Wheel);
    EXPECT_EQ(events[2].wheel, -2);
    EXPECT_TRUE(q.Empty());
    EXPECT_TRUE(q.Drain().empty());
}

TEST(PointerMapper, PressOnABarIsDroppedTogetherWithItsRelease) {
    Viewport v = ComputeLetterbox(1000, 1000);  // bars left and right, each about 218 px
    engine::PointerMapper mapper;
    engine::InputQueue q;
    mapper.Press(v, {50, 500}, q);
    mapper.Move(v, {500, 500}, q);  // hover after a dropped press: a plain move on the game area
    // This point is on the game area, yet the release is dropped because its press was: the game
    // must not see a release without a press.
    mapper.Release(v, {500, 500}, q);
    mapper.Wheel(v, {50, 500}, 1, q);
    auto events = q.Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, PointerEvent::Kind::Move);
    EXPECT_FALSE(mapper.IsDown());
}

TEST(PointerMapper, DragThatEndsOnABarIsClampedAndStillEnds) {
    Viewport v = ComputeLetterbox(1000, 1000);
    engine::PointerMapper mapper;
    engine::InputQueue q;
    mapper.Press(v, {500, 500}, q);
    EXPECT_TRUE(mapper.IsDown());
    // The area ends at x = 781.25, so 990 clamps to exactly 1080, while y = 20 maps to 1920 * 0.98
    // = 1881.6.
    mapper.Move(v, {990, 20}, q);
    mapper.Release(v, {995, -30}, q);
    mapper.Wheel(v, {500, 250}, 1.5f, q);
    auto events = q.Drain();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, PointerEvent::Kind::Press);
    EXPECT_NEAR(events[0].position.x, 540, 0.01);
    EXPECT_NEAR(events[0].position.y, 960, 0.01);
    EXPECT_EQ(events[1].kind, PointerEvent::Kind::Move);
    EXPECT_EQ(events[1].position.x, engine::kLogicalWidth);
    EXPECT_GT(events[1].position.y, 1800);
    EXPECT_EQ(events[2].kind, PointerEvent::Kind::Release);
    EXPECT_EQ(events[2].position, Vec2(engine::kLogicalWidth, engine::kLogicalHeight));
    EXPECT_EQ(events[3].kind, PointerEvent::Kind::Wheel);
    EXPECT_EQ(events[3].wheel, 1.5f);
    EXPECT_NEAR(events[3].position.y, 1440, 0.01);  // a quarter down the window = three quarters up the screen
    EXPECT_FALSE(mapper.IsDown());
}
