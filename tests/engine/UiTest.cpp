// SPDX-License-Identifier: MIT
// The user-interface toolkit: layout, conversions, taps and clicks, bindings from data, group alpha, scroll views,
// sliders, text lines and paint order, driven headless through the shared harness.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/core/Fields.h"
#include "engine/core/FieldTraits.h"
#include "engine/data/Loader.h"
#include "engine/input/InputQueue.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonMethods.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasurer.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/support/Harness.h"
#include "tests/support/UiHarness.h"

using namespace engine;
using namespace testing_support;
using nlohmann::json;

namespace {

/// A scene component whose methods buttons call.
class ClickProbe : public Component {
public:
    // No field of this component can be set from data; it is there for its methods and for what
    // they record.
    static void Describe(FieldTable&) {}
    int oks = 0;
    std::vector<int> picks;
    std::string lastName;
    void Ok() { ++oks; }
    void Pick(int i) { picks.push_back(i); }
    void Named(const std::string& s) { lastName = s; }
    // Returns a value and throws, so it covers both a bound method with a result and an error
    // inside a click.
    bool Fail() { throw std::runtime_error("boom"); }
};

// Builds the runtime the interface tests start from. The component and its button methods are
// registered before any scene is loaded, because a binding is checked against them during the
// load.
std::unique_ptr<Runtime> MakeUiRuntime() {
    auto rt = MakeEngineRuntime(7);
    RegisterSpriteKind(rt->assets(), rt->options().dataDir);
    rt->registry().RegisterComponent<ClickProbe>("ClickProbe");
    ButtonMethods::Register<ClickProbe>("Ok", &ClickProbe::Ok);
    ButtonMethods::Register<ClickProbe>("Pick", &ClickProbe::Pick);
    ButtonMethods::Register<ClickProbe>("Named", &ClickProbe::Named);
    ButtonMethods::Register<ClickProbe>("Fail", &ClickProbe::Fail);
    rt->GetService<Renderer>()->SetAlwaysBuild(true);
    return rt;
}

// Writes the RectTransform component as scene data. Anchors are fractions of the parent, the
// position runs from the anchors to the pivot, and the size is added to the span between the
// anchors.
json Rt(Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
    return {{"type", "RectTransform"},   {"anchorMin", {amin.x, amin.y}},       {"anchorMax", {amax.x, amax.y}},
            {"pivot", {pivot.x, pivot.y}}, {"anchoredPosition", {pos.x, pos.y}}, {"sizeDelta", {size.x, size.y}}};
}
// Both anchors meet in the middle of the parent, so the span between them is zero and the size
// given is the actual size.
json Centred(Vec2 pos, Vec2 size) { return Rt({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size); }
// Anchors at opposite corners with nothing added: the rectangle equals its parent.
json Stretch() { return Rt({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}); }
// The name doubles as the id, so tests can find an object by its name and data can refer to it as
// "#name". Names must therefore be unique within a scene.
json Obj(const std::string& name, json comps, json children = json::array()) {
    json o = {{"name", name}, {"id", name}, {"components", std::move(comps)}};
    // The key is written only when there are children.
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}
// A canvas of 1080 by 1920, so its centre is (540, 960); the expected positions in these tests are
// counted from there.
json CanvasObj(const std::string& name, int order, json children) {
    return Obj(name, json::array({Centred({}, {1080, 1920}), {{"type", "Canvas"}, {"sortingOrder", order}}}),
               std::move(children));
}
json ImageComp(const std::string& color = "#ffffff") { return {{"type", "Image"}, {"color", color}}; }
std::string SceneText(json objects) { return json{{"objects", std::move(objects)}}.dump(); }

template <class T>
T& Comp(Runtime& rt, const std::string& id) {
    // Throws when the object or the component is missing, so a mistyped id fails the test with its
    // name instead of crashing on a null pointer.
    GameObject* go = FindById(rt, id);
    if (!go) throw std::runtime_error("no object " + id);
    T* c = go->GetComponent<T>();
    if (!c) throw std::runtime_error("no component on " + id);
    return *c;
}

// The star stands for any image. The pointers lead into the list's own commands, so they are good
// only as long as that list is not rebuilt.
std::vector<const QuadCommand*> Quads(const DrawList& list, const std::string& image = "*") {
    std::vector<const QuadCommand*> out;
    for (auto& c : list.Commands())
        if (auto* q = std::get_if<QuadCommand>(&c))
            if (image == "*" || q->image == image) out.push_back(q);
    return out;
}
// Keeps the paint order and, like Quads, returns pointers into the list.
std::vector<const TextCommand*> Texts(const DrawList& list) {
    std::vector<const TextCommand*> out;
    for (auto& c : list.Commands())
        if (auto* t = std::get_if<TextCommand>(&c)) out.push_back(t);
    return out;
}
/// Index of the first quad with this tint, or -1.
int IndexOfTint(const DrawList& list, Color tint) {
    // Counts commands of all kinds, so the result is a place in the paint order: a larger index is
    // drawn later, on top. The colours are compared exactly, so a test needs a tint that nothing
    // else in its scene uses.
    for (size_t i = 0; i < list.Commands().size(); ++i)
        if (auto* q = std::get_if<QuadCommand>(&list.Commands()[i]))
            if (q->tint == tint) return static_cast<int>(i);
    return -1;
}

// Takes the left and bottom edges and the size; y grows upward in these tests. A hundredth of a
// pixel is allowed for float error.
void ExpectRect(const LogicalRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.w, w, 0.01f);
    EXPECT_NEAR(r.h, h, 0.01f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Layout

struct LayoutCase {
    // Printed with a failure to tell the cases apart.
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    LogicalRect screen;  // expected rectangle on the screen
    Vec2 pivotWorld;     // expected world position (= screen point on an overlay canvas)
};

// One item is placed six ways in the same box. With partial anchors, for example, x runs from 440
// + 0.25 * 400 = 540 over half the width, 200, and y from 910 over half the height, 100.
TEST(UiLayout, AnchorsAndPivotPlaceTheRectangleInsideItsParent) {
    // The parent spans x 440..840, y 910..1110 on the screen.
    const LayoutCase cases[] = {
        {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 985, 100, 50}, {640, 1010}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {450, 930, 380, 160}, {640, 1010}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {50, 30}, {450, 1070, 50, 30}, {450, 1100}},
        {"stretched along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {-10, 40}, {445, 1065, 390, 40}, {640, 1105}},
        {"bottom-right pivot", {1, 0}, {1, 0}, {1, 0}, {-4, 6}, {60, 20}, {776, 916, 60, 20}, {836, 916}},
        {"partial anchors", {0.25f, 0}, {0.75f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {540, 910, 200, 100}, {540, 910}},
    };
    auto rt = MakeUiRuntime();
    // The box is centred 100 right of and 50 above the canvas centre, at (640, 1010), which gives
    // the span stated above.
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0, {Obj("Box", {Centred({100, 50}, {400, 200})}, {
                                                          Obj("Item", {Centred({}, {10, 10})})})})}));
    auto& item = Comp<RectTransform>(*rt, "Item");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A case sets all the properties that place the item, so nothing is left over from the
        // case before.
        item.SetAnchors(c.anchorMin, c.anchorMax);
        item.SetPivot(c.pivot);
        item.SetSizeDelta(c.sizeDelta);
        item.SetAnchoredPosition(c.anchoredPosition);
        // Asked before any step, so the answer must already reflect the setters; the transform's
        // position is read after a step.
        ExpectRect(ScreenRectOf(*rt, item.gameObject()), c.screen.x, c.screen.y, c.screen.w, c.screen.h);
        Step(*rt);
        Vec3 p = item.gameObject().position();
        EXPECT_NEAR(p.x, c.pivotWorld.x, 0.01f);
        EXPECT_NEAR(p.y, c.pivotWorld.y, 0.01f);
        // The width follows from the anchors and the parent, so for a stretched item it differs
        // from the size delta: -20 gives 400 - 20 = 380.
        EXPECT_NEAR(item.rect().width, c.screen.w, 0.01f);
    }
}

TEST(UiLayout, AMovedTransformSticksAndALaterAnchoredPositionWins) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0, {Obj("Label", {Centred({0, 840}, {300, 80})})})}));
    Step(*rt);
    GameObject& label = *FindById(*rt, "Label");
    auto& rect = *label.GetComponent<RectTransform>();
    // A label near the top of an overlay canvas sits at a world y around 1800.
    EXPECT_NEAR(label.position().y, 1800, 0.01f);

    // Moves the transform directly, as game code would, without going through the rectangle.
    label.SetPosition({200, 300, 0});
    // The second step would show a layout that pulled the label back to its old anchored position.
    Step(*rt, 2);
    EXPECT_NEAR(label.position().x, 200, 0.01f);
    EXPECT_NEAR(label.position().y, 300, 0.01f);
    // The layout takes the move over into the anchored position, counted from the canvas centre at
    // (540, 960).
    EXPECT_NEAR(rect.anchoredPosition().x, 200 - 540, 0.01f);
    EXPECT_NEAR(rect.anchoredPosition().y, 300 - 960, 0.01f);

    // The later writer wins: this replaces the position taken over from the transform.
    rect.SetAnchoredPosition({10, 20});
    EXPECT_NEAR(label.position().x, 550, 0.01f);  // written at once, before any layout
    Step(*rt);
    EXPECT_NEAR(label.position().y, 980, 0.01f);
}

TEST(UiLayout, AFrameWhereNothingMovedLaysOutNothingAndEachKindOfChangeLaysOutAgain) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0, {Obj("Box", {Centred({100, 50}, {400, 200})}, {
                                                          Obj("Item", {Centred({}, {10, 10})})})})}));
    auto& ui = rt->ui();
    // Lets the layouts caused by loading finish before the count is noted.
    Step(*rt, 3);
    const uint64_t settled = ui.LayoutCount();
    Step(*rt, 5);
    // The count is the evidence here: equal positions alone would not show that the work was
    // skipped.
    EXPECT_EQ(ui.LayoutCount(), settled) << "nothing moved, nothing laid out";
    EXPECT_FALSE(ui.NeedsLayout());

    GameObject& box = *FindById(*rt, "Box");
    GameObject& item = *FindById(*rt, "Item");
    auto& boxRect = *box.GetComponent<RectTransform>();
    // Each change the layout reads: a rectangle setter, a transform moved by game code, an active flag, a new
    // group's public alpha, a reparenting. Each lays out again, and the item lands where a full layout puts it.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"size", [&] { boxRect.SetSizeDelta({300, 100}); }},
        {"moved transform", [&] { box.SetLocalPosition({700, 900, 0}); }},
        {"active flag", [&] { item.SetActive(false); }},
        {"component added", [&] { box.AddComponent<CanvasGroup>(); }},
        {"group alpha", [&] { box.GetComponent<CanvasGroup>()->alpha = 0.5f; }},
        {"reparented", [&] { item.SetParent(FindById(*rt, "Canvas"), false); }},
    };
    // The changes build on each other and must run in this order: the group whose alpha is set was
    // added by the case before it.
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const uint64_t before = ui.LayoutCount();
        change();
        // Known at once, before a step. That includes the alpha, a plain public field whose write
        // calls no setter.
        EXPECT_TRUE(ui.NeedsLayout());
        Step(*rt);
        EXPECT_GT(ui.LayoutCount(), before);
        // More steps before the second count, because the layout may need a further frame to
        // settle after a change.
        Step(*rt, 3);
        const uint64_t after = ui.LayoutCount();
        Step(*rt, 3);
        EXPECT_EQ(ui.LayoutCount(), after) << "settled again";
    }
    // The skipped frames left the same places a layout would give.
    const Vec3 kept = box.position();
    // Forces a full layout and compares, so a skipped one that should have moved the box would be
    // seen.
    ui.Layout();
    EXPECT_EQ(box.position().x, kept.x);
    EXPECT_EQ(box.position().y, kept.y);
    EXPECT_NEAR(box.localPosition().x, 700, 0.01f) << "the moved transform stuck";
}

TEST(UiLayout, ScaledPanelScalesItsChildrenAroundItsPivot) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0, {Obj("Panel", {Centred({0, 0}, {400, 400})}, {
                                                            Obj("Corner", {Rt({1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100})})})})}));
    // The panel spans x 340..740 and y 760..1160. Halved around its centre it reaches up to (640,
    // 1060), and the corner child of 100 px becomes 50 px just inside that point.
    FindById(*rt, "Panel")->SetLocalScale({0.5f, 0.5f, 1});
    ExpectRect(ScreenRectOf(*rt, *FindById(*rt, "Corner")), 540 + 50, 960 + 50, 50, 50);
}

// ---------------------------------------------------------------------------------------------------------------
// Screen to rectangle

TEST(UiConversion, ScreenPointsRoundTripOnAnOverlayCanvas) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0, {Obj("Target", {Centred({-100, 200}, {300, 100})})})}));
    GameObject& go = *FindById(*rt, "Target");
    // Uneven scale plus rotation, so the round trip below works only if the conversion undoes the
    // whole transform and not just the offset.
    go.SetLocalScale({0.5f, 2, 1});
    go.SetLocalRotation(30);
    Step(*rt);
    auto& rect = *go.GetComponent<RectTransform>();
    // An overlay canvas has no event camera, so null is what the conversions take for it.
    ASSERT_EQ(EventCameraOf(go), nullptr);
    // The pivot's world position is its screen point.
    Vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rect, {440, 1160}, nullptr, local));
    EXPECT_NEAR(local.x, 0, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
    // The points may lie outside the rectangle: the conversion maps the plane and does not test
    // for a hit.
    for (Vec2 s : {Vec2{12, 34}, Vec2{500, 1500}, Vec2{1079, 1}}) {
        ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rect, s, nullptr, local));
        Vec2 back = LocalPointToScreenPoint(rect, local, nullptr);
        EXPECT_NEAR(back.x, s.x, 1e-2f);
        EXPECT_NEAR(back.y, s.y, 1e-2f);
    }
    // A scale of zero flattens the rectangle to a point and cannot be undone, so the conversion
    // reports failure.
    go.SetLocalScale({0, 0, 1});
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(rect, {1, 1}, nullptr, local));
}

TEST(UiConversion, ScreenPointsRoundTripOnACameraCanvas) {
    auto rt = MakeUiRuntime();
    // The camera stands away from the origin, so a conversion that forgot its position would fail.
    json cam = {{"name", "Cam"}, {"id", "cam"}, {"tag", "MainCamera"}, {"position", {1, 2, -10}},
                {"components", {{{"type", "Camera"}, {"orthographicSize", 5}}}}};
    // The canvas names its camera by id and is then laid out in the camera's view instead of
    // directly in screen pixels.
    json canvas = Obj("Canvas", {Centred({}, {1080, 1920}),
                                 {{"type", "Canvas"}, {"renderMode", "ScreenSpaceCamera"}, {"worldCamera", "#cam"}}},
                      {Obj("Corner", {Rt({1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100})}),
                       Obj("Middle", {Centred({-200, 300}, {300, 100}), ImageComp("#ff00ff")})});
    LoadUiFixture(*rt, SceneText({cam, canvas}));
    Step(*rt);
    Camera* camera = EventCameraOf(*FindById(*rt, "Corner"));
    ASSERT_NE(camera, nullptr);
    // The canvas fills the camera's view: the top-right corner's pivot is the view's top-right corner in the world.
    auto& corner = Comp<RectTransform>(*rt, "Corner");
    Vec3 w = corner.gameObject().position();
    // The orthographic size is half the view's height. Half the width is 5 * 1080 / 1920 = 2.8125,
    // so the right edge is at x 3.8125 and the top at 2 + 5 = 7.
    EXPECT_NEAR(w.x, 1 + 5 * 1080.f / 1920.f, 1e-4f);
    EXPECT_NEAR(w.y, 7, 1e-4f);
    Vec2 s = WorldToScreenPoint(camera, w);
    EXPECT_NEAR(s.x, 1080, 0.01f);
    EXPECT_NEAR(s.y, 1920, 0.01f);
    ExpectRect(ScreenRectOf(corner), 980, 1820, 100, 100);
    Vec2 local;
    // 50 px left of and below the top-right pivot. The result is in the rectangle's own units, not
    // in the much smaller world units.
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(corner, {1030, 1870}, camera, local));
    EXPECT_NEAR(local.x, -50, 0.01f);
    EXPECT_NEAR(local.y, -50, 0.01f);
    auto& middle = Comp<RectTransform>(*rt, "Middle");
    for (Vec2 p : {Vec2{340, 1260}, Vec2{7, 1900}}) {
        ASSERT_TRUE(ScreenPointToLocalPointInRectangle(middle, p, camera, local));
        Vec2 back = LocalPointToScreenPoint(middle, local, camera);
        EXPECT_NEAR(back.x, p.x, 0.01f);
        EXPECT_NEAR(back.y, p.y, 0.01f);
    }
    EXPECT_TRUE(RectangleContainsScreenPoint(middle, {340, 1260}, camera));
    // The middle box is 100 px tall around y 1260 and ends at 1310, so 1320 is just above it.
    EXPECT_FALSE(RectangleContainsScreenPoint(middle, {340, 1320}, camera));
    ExpectRect(ScreenRectOf(*rt, middle.gameObject()), 190, 1210, 300, 100);
    // Drawn where the camera puts it, over the world.
    const DrawList& list = rt->GetService<Renderer>()->BuildNow();
    int i = IndexOfTint(list, Color::Bytes(255, 0, 255));
    // Greater than 0 and not merely found: something of the world has to be painted before it.
    ASSERT_GT(i, 0);
    const auto& q = std::get<QuadCommand>(list.Commands()[i]);
    EXPECT_NEAR(q.center.x, 340, 0.01f);
    EXPECT_NEAR(q.center.y, 1260, 0.01f);
    EXPECT_NEAR(q.size.x, 300, 0.01f);
    EXPECT_NEAR(q.size.y, 100, 0.01f);
}

// ---------------------------------------------------------------------------------------------------------------
// Taps

namespace {
/// Two overlapping buttons (Under, then Over on top), a button elsewhere, a label over Over, and a backdrop canvas.
std::string TapScene() {
    // The order of the children decides what lies on top. Under and Over share one rectangle, so a
    // tap at the centre could go to either, and only the order settles it.
    json buttons = CanvasObj("Canvas", 0, {
        Obj("Under", {Centred({0, 0}, {300, 120}), ImageComp("#3344ff"), {{"type", "Button"}}}),
        Obj("Over", {Centred({0, 0}, {300, 120}), ImageComp("#44ff33"), {{"type", "Button"}}}),
        Obj("Label", {Centred({0, 0}, {300, 120}), {{"type", "Text"}, {"text", "Tap me"}}}),
        Obj("Other", {Centred({0, -400}, {300, 120}), ImageComp(), {{"type", "Button"}}}),
    });
    // Its canvas has the higher sorting order. The image has no opacity at all, which separates
    // catching taps from being visible.
    json backdrop = CanvasObj("Top", 5, {Obj("Backdrop", {Stretch(), ImageComp("#00000000")})});
    // Starts switched off, so the buttons can be reached until a test turns it on.
    backdrop["children"][0]["active"] = false;
    return SceneText({buttons, backdrop});
}

struct Counts {
    int under = 0, over = 0, other = 0;
};
// The listeners keep a reference to the counts, so the counts must outlive the last click.
void Count(Runtime& rt, Counts& c) {
    Comp<Button>(rt, "Under").AddListener([&c] { ++c.under; });
    Comp<Button>(rt, "Over").AddListener([&c] { ++c.over; });
    Comp<Button>(rt, "Other").AddListener([&c] { ++c.other; });
}
}  // namespace

TEST(UiTaps, TheTopmostElementTakesTheTapAndABackdropBlocks) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, TapScene());
    Counts c;
    Count(*rt, c);
    // The later sibling lies on top; the label over it does not catch taps.
    auto hit = rt->ui().Raycast({540, 960});
    EXPECT_EQ(hit.object, FindById(*rt, "Over"));
    // Raycast only answers who would be hit; this sends a real tap through input and stepping.
    ASSERT_TRUE(TapId(*rt, "Over"));
    EXPECT_EQ(c.over, 1);
    EXPECT_EQ(c.under, 0);

    // A fully transparent backdrop on a higher canvas blocks every button.
    FindById(*rt, "Backdrop")->SetActive(true);
    TapId(*rt, "Over");
    TapId(*rt, "Other");
    EXPECT_EQ(c.over, 1);
    EXPECT_EQ(c.other, 0);
    // A backdrop that catches no taps, or an inactive one, lets them through.
    Comp<Image>(*rt, "Backdrop").raycastTarget = false;
    TapId(*rt, "Other");
    EXPECT_EQ(c.other, 1);
    Comp<Image>(*rt, "Backdrop").raycastTarget = true;
    FindById(*rt, "Backdrop")->SetActive(false);
    TapId(*rt, "Other");
    EXPECT_EQ(c.other, 2);

    // A label that catches taps takes them (and clicks no button); a group that does not block passes them on.
    Comp<Text>(*rt, "Label").raycastTarget = true;
    TapId(*rt, "Over");
    EXPECT_EQ(c.over, 1);
    Comp<Text>(*rt, "Label").raycastTarget = false;
    // The group stops Over from catching taps although it is still drawn, so the tap falls through
    // to Under at the same spot.
    FindById(*rt, "Over")->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    TapId(*rt, "Over");
    EXPECT_EQ(c.under, 1);
    EXPECT_EQ(c.over, 1);
    // A disabled image catches nothing either.
    Comp<Image>(*rt, "Under").SetEnabled(false);
    // Now nothing at the centre catches: Over lets taps through, Under's image is off and the
    // label is no target.
    EXPECT_FALSE(rt->ui().Raycast({540, 960}));
}

// The Back key taps the topmost close or back button that a tap can reach.
TEST(UiTaps, TheBackKeyFindsTheTopmostReachableBackButton) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, TapScene());
    EXPECT_FALSE(rt->ui().BackKeyPoint()) << "no button is marked";
    // Being marked is not enough: the key acts as a tap at a point, and a tap at Under's place
    // lands on Over.
    Comp<Button>(*rt, "Under").backKey = true;
    EXPECT_FALSE(rt->ui().BackKeyPoint()) << "Over lies on top of it: a tap there reaches Over";
    Comp<Button>(*rt, "Over").backKey = true;
    Comp<Button>(*rt, "Other").backKey = true;
    auto at = rt->ui().BackKeyPoint();
    ASSERT_TRUE(at);
    // Resolves the returned point the way a tap would be, so it also proves that the point hits
    // the chosen button.
    EXPECT_EQ(rt->ui().Raycast(*at).object, FindById(*rt, "Other")) << "of the two that show, the one drawn last";
    // Dimmed but still drawn and still last, so the search has to go on to the next candidate.
    Comp<Button>(*rt, "Other").interactable = false;
    at = rt->ui().BackKeyPoint();
    ASSERT_TRUE(at);
    EXPECT_EQ(rt->ui().Raycast(*at).object, FindById(*rt, "Over")) << "a dimmed button is passed over";
    FindById(*rt, "Backdrop")->SetActive(true);
    EXPECT_FALSE(rt->ui().BackKeyPoint()) << "a backdrop over them all blocks the key as it blocks a tap";
}

TEST(UiTaps, AClickNeedsThePressAndTheReleaseOnTheSameButton) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, TapScene());
    Counts c;
    Count(*rt, c);
    auto& q = rt->input();
    // Press and release are queued separately with a step after each, so the button stays held
    // across a frame.
    q.PushPress(ScreenCenterOf(*rt, *FindById(*rt, "Over")));
    Step(*rt);
    EXPECT_EQ(rt->ui().PressedButton(), &Comp<Button>(*rt, "Over"));
    q.PushRelease(ScreenCenterOf(*rt, *FindById(*rt, "Other")));
    Step(*rt);
    // Neither end counts: Over got no release and Other got no press.
    EXPECT_EQ(c.over + c.other + c.under, 0);
    // A button switched off between press and release does not click.
    q.PushPress(ScreenCenterOf(*rt, *FindById(*rt, "Other")));
    Step(*rt);
    FindById(*rt, "Other")->SetActive(false);
    // The release lands where Other was pressed, so the click is missing only because the button
    // has been switched off in between.
    q.PushRelease(ScreenCenterOf(*rt, *FindById(*rt, "Other")));
    Step(*rt);
    EXPECT_EQ(c.other, 0);
}

TEST(UiTaps, ANonInteractableButtonIgnoresTheClickLooksDimmedAndStillBlocks) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, TapScene());
    Counts c;
    Count(*rt, c);
    auto& over = Comp<Button>(*rt, "Over");
    over.interactable = false;
    TapId(*rt, "Over");
    EXPECT_EQ(c.over, 0);
    EXPECT_EQ(c.under, 0);  // the tap is Over's even though it ignores it
    const DrawList& list = rt->GetService<Renderer>()->BuildNow();
    // The dimmed look is the image's own colour multiplied by the button's disabled colour, so the
    // same product is searched for.
    EXPECT_GE(IndexOfTint(list, Color::Bytes(0x44, 0xff, 0x33) * over.disabledColor), 0);
    EXPECT_GE(IndexOfTint(list, Color::Bytes(0x33, 0x44, 0xff)), 0);  // Under keeps its own look

    over.interactable = true;
    // The group sits on the canvas, far above the button. The button's own flag is true again, so
    // it is the group alone that switches it off.
    FindById(*rt, "Canvas")->AddComponent<CanvasGroup>()->interactable = false;
    EXPECT_FALSE(over.IsInteractable());
    TapId(*rt, "Over");
    EXPECT_EQ(c.over, 0);
    FindById(*rt, "Canvas")->GetComponent<CanvasGroup>()->interactable = true;
    // The group's flag is read at the tap, so turning it back on is enough and no listener has to
    // be added again.
    TapId(*rt, "Over");
    EXPECT_EQ(c.over, 1);
}

TEST(UiTaps, RemovingListenersKeepsTheBoundMethodsAndGoneOwnersAreSkipped) {
    auto rt = MakeUiRuntime();
    json probe = Obj("probe", {{{"type", "ClickProbe"}}});
    json owner = Obj("owner", {{{"type", "ClickProbe"}}});
    json canvas = CanvasObj("Canvas", 0, {Obj("Btn", {Centred({}, {200, 100}), ImageComp(),
                                                      {{"type", "Button"},
                                                       {"onClick", {{{"target", "#probe"}, {"method", "Ok"}}}}}})});
    LoadUiFixture(*rt, SceneText({probe, owner, canvas}));
    auto& btn = Comp<Button>(*rt, "Btn");
    auto& probeC = Comp<ClickProbe>(*rt, "probe");
    std::vector<std::string> calls;
    btn.AddListener([&] { calls.push_back("first"); });
    // Placed between two good listeners: the one after it has to run all the same, and so does the
    // method bound in the data.
    btn.AddListener([] { throw std::runtime_error("listener broke"); });
    btn.AddListener([&] { calls.push_back("second"); });
    TapId(*rt, "Btn");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(probeC.oks, 1);
    EXPECT_TRUE(rt->log().Contains(LogLevel::Error, "listener broke"));

    // Clears the listeners added in code. The binding from the scene data stays, which the rising
    // count of the probe shows.
    btn.RemoveAllListeners();
    EXPECT_EQ(btn.ListenerCount(), 0u);
    TapId(*rt, "Btn");
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(probeC.oks, 2);

    int ownedCalls = 0;
    // This form ties the listener to an owning component.
    btn.AddListener(Comp<ClickProbe>(*rt, "owner"), [&] { ++ownedCalls; });
    TapId(*rt, "Btn");
    EXPECT_EQ(ownedCalls, 1);
    rt->activeScene()->Destroy(*FindById(*rt, "owner"));
    // The destroy takes effect by the end of the step, so the owner is gone before the next tap.
    Step(*rt);
    TapId(*rt, "Btn");
    EXPECT_EQ(ownedCalls, 1);
    // Four taps in this test and the bound method ran at each of them, whatever happened to the
    // listeners.
    EXPECT_EQ(probeC.oks, 4);
}

// ---------------------------------------------------------------------------------------------------------------
// Bindings from data

namespace {
// Wraps the bindings in the smallest scene that can be tapped. The button is always called Btn and
// is the canvas's only child.
json BoundButton(json bindings) {
    return CanvasObj("Canvas", 0, {Obj("Btn", {Centred({}, {200, 100}), ImageComp(),
                                               {{"type", "Button"}, {"onClick", std::move(bindings)}}})});
}
}  // namespace

TEST(UiBindings, AuthoredOnClickCallsTheNamedMethodsInOrder) {
    auto rt = MakeUiRuntime();
    json probe = Obj("probe", {{{"type", "ClickProbe"}}});
    // A method may be given with its component type or by itself. The argument is written as text
    // and turned into what the method takes, here the integer 3.
    json bindings = {{{"target", "#probe"}, {"method", "ClickProbe.Pick"}, {"argument", "3"}},
                     {{"target", "#probe"}, {"method", "Ok"}},
                     {{"target", "#probe"}, {"method", "ClickProbe.Fail"}},
                     {{"target", "#probe"}, {"method", "ClickProbe.Named"}, {"argument", "Wizard"}}};
    LoadUiFixture(*rt, SceneText({probe, BoundButton(bindings)}));
    TapId(*rt, "Btn");
    auto& p = Comp<ClickProbe>(*rt, "probe");
    EXPECT_EQ(p.picks, std::vector<int>{3});
    EXPECT_EQ(p.oks, 1);
    EXPECT_EQ(p.lastName, "Wizard");  // a method that throws is logged and the rest still run
    EXPECT_TRUE(rt->log().Contains(LogLevel::Error, "boom"));

    // A copy of the button calls the copy's targets only when they lie inside the copy; here the probe is outside.
    GameObject* copy = rt->activeScene()->Instantiate(*FindById(*rt, "Btn"), FindById(*rt, "Canvas"));
    // Clicks directly, because the copy and the original lie on the same spot and a tap would
    // reach just one of them.
    copy->GetComponent<Button>()->Click();
    // One more than before, so the copied binding still leads to the original probe.
    EXPECT_EQ(p.oks, 2);
}

TEST(UiBindings, AMissingTargetIsLoggedAtTheClick) {
    auto rt = MakeUiRuntime();
    // A target that is null in the data does not stop the load; the error comes when the button is
    // clicked.
    LoadUiFixture(*rt, SceneText({BoundButton({{{"target", nullptr}, {"method", "Ok"}}})}));
    TapId(*rt, "Btn");
    EXPECT_TRUE(rt->log().Contains(LogLevel::Error, "the target of \"Ok\" is missing"));
}

TEST(UiBindings, BadBindingsStopTheLoadNamingThePlace) {
    struct Bad {
        json binding;
        // A part of the error's text, so the rest of the message can be reworded without breaking
        // the case.
        const char* expected;
    };
    const Bad cases[] = {
        {{{"target", "#probe"}, {"method", "ClickProbe.Jump"}}, "a method registered for buttons"},
        {{{"target", "#probe"}, {"method", "Jump"}}, "\"Jump\" is not one on probe"},
        {{{"target", "#probe"}, {"method", "Nothing.Ok"}}, "a known component type"},
        {{{"target", "#probe"}, {"method", "Image.Ok"}}, "a target carrying a Image"},
        {{{"target", "#probe"}, {"method", "ClickProbe.Pick"}, {"argument", "three"}}, "an integer argument"},
        {{{"target", "#probe"}, {"method", "ClickProbe.Ok"}, {"argument", "1"}}, "no argument"},
        {{{"target", "#nobody"}, {"method", "Ok"}}, ""},
        {{{"target", "#probe"}, {"method", "Ok"}, {"colour", 1}}, "colour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binding.dump());
        // A fresh runtime per case, so a load that stopped halfway leaves nothing behind for the
        // next one.
        auto rt = MakeUiRuntime();
        json probe = Obj("probe", {{{"type", "ClickProbe"}}});
        auto proto = std::make_unique<engine::Scene>(*rt, "Bad", true);
        try {
            // Builds the scene directly instead of through the fixture loader, so the error
            // reaches this test and carries the file name given here.
            BuildSceneFromJson(*rt, *proto, json{{"objects", {probe, BoundButton({c.binding})}}}, "bad.json");
            // Reached only when nothing was thrown, which means that the bad binding was accepted.
            ADD_FAILURE() << "loaded";
        } catch (const DataError& e) {
            EXPECT_EQ(e.file, "bad.json");
            // The button has one binding, so its index is 0. The path must lead to that entry and
            // not just to the object.
            EXPECT_NE(e.path.find("/onClick/0"), std::string::npos) << e.path;
            EXPECT_NE(e.expected.find(c.expected), std::string::npos) << e.expected;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Group alpha

TEST(UiGroups, GroupAlphaMultipliesDownTheTree) {
    auto rt = MakeUiRuntime();
    // An image with an alpha of its own and a label without one, both under two groups of one
    // half.
    json inner = Obj("Inner", {Stretch(), {{"type", "CanvasGroup"}, {"alpha", 0.5}}},
                     {Obj("Img", {Centred({}, {50, 50}), {{"type", "Image"}, {"color", {1, 0, 0, 0.8}}}}),
                      Obj("Lbl", {Centred({}, {50, 50}), {{"type", "Text"}, {"text", "Hi"}, {"color", {1, 1, 1, 1}}}})});
    json outer = Obj("Outer", {Stretch(), {{"type", "CanvasGroup"}, {"alpha", 0.5}}}, {inner});
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0, {outer})}));
    auto& renderer = *rt->GetService<Renderer>();
    {
        const DrawList& list = renderer.BuildNow();
        auto quads = Quads(list);
        ASSERT_EQ(quads.size(), 1u);
        // 0.5 * 0.5 * 0.8. The groups change the alpha and leave the red as it is.
        EXPECT_NEAR(quads[0]->tint.a, 0.2f, 1e-5f);
        EXPECT_NEAR(quads[0]->tint.r, 1.f, 1e-5f);
        auto texts = Texts(list);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(texts[0]->color.a, 0.25f, 1e-5f);
        // The outline has to fade with its text, or a faint label would keep a dark rim.
        EXPECT_NEAR(texts[0]->outlineColor.a, 0.25f, 1e-5f);
    }
    // The groups' share alone, 0.5 * 0.5, without the image's own 0.8.
    EXPECT_NEAR(GroupAlphaOf(*FindById(*rt, "Img")), 0.25f, 1e-5f);
    Comp<CanvasGroup>(*rt, "Inner").ignoreParentGroups = true;
    // The outer group no longer counts: 0.5 * 0.8.
    EXPECT_NEAR(Quads(renderer.BuildNow())[0]->tint.a, 0.4f, 1e-5f);
    Comp<CanvasGroup>(*rt, "Outer").alpha = 0;  // ignored by Inner now
    EXPECT_NEAR(Quads(renderer.BuildNow())[0]->tint.a, 0.4f, 1e-5f);
    Comp<CanvasGroup>(*rt, "Inner").ignoreParentGroups = false;
    // With the outer group back in the product the alpha is 0, and the command is left out rather
    // than drawn invisibly.
    EXPECT_TRUE(Quads(renderer.BuildNow()).empty());  // invisible: nothing drawn
}

// ---------------------------------------------------------------------------------------------------------------
// Scroll view

namespace {
/// A 600 px viewport at the screen centre over a list of `rows` rows 100 px tall, 10 px apart, 10 px padding.
std::string ListScene(int rows, bool inertia) {
    // Rows are given no width and no useful position, because the layout group on the content sets
    // both.
    json items = json::array();
    for (int i = 0; i < rows; ++i)
        items.push_back(Obj("Row" + std::to_string(i), {Centred({}, {0, 100}), ImageComp("#808080"), {{"type", "Button"}}}));
    // The content hangs from the viewport's top edge with its pivot there, so an anchored y of 0
    // is the start of the list and a larger y is further down it. Its height comes from the rows.
    json content = Obj("Content", {Rt({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0}),
                                   {{"type", "VerticalLayoutGroup"}, {"spacing", 10}, {"paddingTop", 10},
                                    {"paddingBottom", 10}, {"paddingLeft", 10}, {"paddingRight", 10}}},
                       items);
    // The view needs its own image to catch drags and wheel turns between the rows.
    json view = Obj("View", {Centred({}, {800, 600}), ImageComp("#202020"),
                             {{"type", "ScrollRect"}, {"content", "#Content"}, {"inertia", inertia}}},
                    {content});
    return SceneText({CanvasObj("Canvas", 0, {view})});
}
}  // namespace

TEST(UiScroll, TheListIsSizedAndTheScrollViewClampsToItsContent) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, ListScene(100, false));
    Step(*rt);
    auto& content = Comp<RectTransform>(*rt, "Content");
    auto& view = Comp<ScrollRect>(*rt, "View");
    // Padding, 100 rows, the 99 gaps between them and padding again: 11010.
    EXPECT_NEAR(content.rect().height, 10 + 100 * 100 + 99 * 10 + 10, 0.01f);
    // The viewport's top is at 960 + 300 = 1260. The row lies one padding and its own height below
    // that, and is 800 - 2 * 10 wide.
    ExpectRect(ScreenRectOf(*rt, *FindById(*rt, "Row0")), 150, 1260 - 10 - 100, 780, 100);
    // The scale runs from 1 at the top to 0 at the end.
    EXPECT_FLOAT_EQ(view.verticalNormalizedPosition(), 1);

    // At the top a wheel turn up and a drag down move nothing.
    Wheel(*rt, {540, 960}, 3);
    EXPECT_NEAR(content.anchoredPosition().y, 0, 0.01f);
    Drag(*rt, {540, 1200}, {540, 900});
    EXPECT_NEAR(content.anchoredPosition().y, 0, 0.01f);
    // A drag up moves the content with the pointer, a wheel turn down moves it by the sensitivity.
    Drag(*rt, {540, 700}, {540, 1000});
    // The pointer went up by 300 px and the content with it, one to one.
    EXPECT_NEAR(content.anchoredPosition().y, 300, 0.01f);
    Wheel(*rt, {540, 960}, -2);
    // Two notches moved it by 120, so one is worth 60 px. The sign turns over: a negative turn
    // goes down the list.
    EXPECT_NEAR(content.anchoredPosition().y, 420, 0.01f);
    // Past the end the content stops with its bottom on the viewport's bottom.
    view.SetVerticalNormalizedPosition(0);
    Step(*rt);
    // The furthest the content can go: its height less the viewport's.
    const float bottom = 11010 - 600;
    EXPECT_NEAR(content.anchoredPosition().y, bottom, 0.01f);
    // Wheel and drag both push past the end, so both paths have to clamp.
    Wheel(*rt, {540, 960}, -5);
    Drag(*rt, {540, 700}, {540, 1200});
    EXPECT_NEAR(content.anchoredPosition().y, bottom, 0.01f);
    EXPECT_NEAR(view.verticalNormalizedPosition(), 0, 1e-4f);
    // A list that shrinks below the viewport's height goes back to the top.
    for (int i = 5; i < 100; ++i) FindById(*rt, "Row" + std::to_string(i))->SetActive(false);
    Step(*rt);
    // Inactive rows take no room: 10 + 5 * 100 + 4 * 10 + 10.
    EXPECT_NEAR(content.rect().height, 560, 0.01f);
    // 560 px fit into 600, so there is nothing left to scroll and the old offset of 10410 must be
    // dropped.
    EXPECT_NEAR(content.anchoredPosition().y, 0, 0.01f);
}

TEST(UiScroll, TheViewportClipsTheListAndATapWithoutDragClicksARow) {
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, ListScene(100, true));
    int clicked = -1;
    // The index is captured by value, one per row. By reference, every listener would refer to a
    // loop variable that is gone by the time of the tap.
    for (int i = 0; i < 100; ++i) Comp<Button>(*rt, "Row" + std::to_string(i)).AddListener([&clicked, i] { clicked = i; });
    const DrawList& list = rt->GetService<Renderer>()->BuildNow();
    // 800 by 600 around the centre (540, 960).
    const LogicalRect viewport{140, 660, 800, 600};
    int rows = 0;
    for (auto* q : Quads(list)) {
        // The viewport draws a quad of its own; the tint separates the rows from it.
        if (q->tint != Color::Bytes(0x80, 0x80, 0x80)) continue;
        ++rows;
        ASSERT_TRUE(q->clip.has_value());
        EXPECT_EQ(*q->clip, viewport);
    }
    // Row i spans 1150 - 110 * i to 100 px above that. Row 5 reaches up to 700, over the lower
    // edge at 660, while row 6 ends at 590.
    EXPECT_EQ(rows, 6);  // rows 0..5 reach into the viewport, the other 94 are not drawn
    // Below the viewport the hidden rows catch nothing.
    EXPECT_FALSE(rt->ui().Raycast({540, 500}));
    // The gap between two rows belongs to the scroll view.
    EXPECT_EQ(rt->ui().Raycast({540, 1145}).object, FindById(*rt, "View"));

    // A press and release without movement still reaches the row's button, although the scroll
    // view also listens for drags.
    TapId(*rt, "Row2");
    EXPECT_EQ(clicked, 2);
    clicked = -1;
    // A drag that starts on a row scrolls and clicks nothing, then the content glides on and slows to a stop.
    Drag(*rt, ScreenCenterOf(*rt, *FindById(*rt, "Row3")), {540, 1400}, 4);
    EXPECT_EQ(clicked, -1);
    auto& content = Comp<RectTransform>(*rt, "Content");
    auto& view = Comp<ScrollRect>(*rt, "View");
    // Noted at the release, so what is added later comes from the glide alone.
    float afterDrag = content.anchoredPosition().y;
    EXPECT_GT(view.velocity(), 0);
    Step(*rt, 480);
    EXPECT_GT(content.anchoredPosition().y, afterDrag + 50);
    // Exactly zero: the speed is cut off at some point instead of shrinking for ever.
    EXPECT_EQ(view.velocity(), 0);
    // A fast flick toward the end stops at the end.
    for (int k = 0; k < 12; ++k) Drag(*rt, {540, 700}, {540, 1250}, 1);
    // Enough frames for any glide to die out. The speed built up by the flicks must not carry the
    // content beyond the end.
    Step(*rt, 600);
    EXPECT_NEAR(content.anchoredPosition().y, 11010 - 600, 0.01f);
}

// ---------------------------------------------------------------------------------------------------------------
// Slider

TEST(UiSlider, TheValueIsClampedAndTheFillFollowsIt) {
    auto rt = MakeUiRuntime();
    // The slider names its fill and handle by id and moves them through their anchors.
    json slider = Obj("Bar", {Centred({}, {400, 40}), ImageComp(),
                              {{"type", "Slider"}, {"fillRect", "#Fill"}, {"handleRect", "#Handle"}, {"value", 3}}},
                      {Obj("Fill", {Stretch(), ImageComp("#00ff00")}), Obj("Handle", {Centred({}, {20, 50})})});
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0, {slider})}));
    auto& s = Comp<Slider>(*rt, "Bar");
    auto& fill = Comp<RectTransform>(*rt, "Fill");
    EXPECT_FLOAT_EQ(s.value(), 1);  // the authored 3 is clamped when it wakes
    struct Case {
        float min, max;
        bool whole;
        // What is set, the value expected from it, and the fraction of the bar that must be
        // filled.
        float set, value, fill;
    };
    const Case cases[] = {
        {0, 1, false, -0.5f, 0, 0},      {0, 1, false, 1.7f, 1, 1},     {0, 1, false, 0.25f, 0.25f, 0.25f},
        {0, 1, false, NAN, 0, 0},        {0, 100, false, 37, 37, 0.37f}, {0, 100, true, 2.6f, 3, 0.03f},
        {5, 1, false, 3, 5, 0},          {2, 2, false, 9, 2, 0},
    };
    // NaN goes to the minimum instead of staying, 2.6 in whole numbers becomes 3 and fills 3 /
    // 100, and a reversed or empty range yields the minimum with no fill, so nothing is divided by
    // a zero span.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        s.minValue = c.min;
        s.maxValue = c.max;
        s.wholeNumbers = c.whole;
        // The limits above are plain fields; setting the value applies them.
        s.SetValue(c.set);
        EXPECT_FLOAT_EQ(s.value(), c.value);
        // The fraction is written to the fill's right anchor, so the fill follows the bar whatever
        // its width. The handle's anchor gets the same number.
        EXPECT_NEAR(fill.anchorMax().x, c.fill, 1e-6f);
        EXPECT_NEAR(Comp<RectTransform>(*rt, "Handle").anchorMin().x, c.fill, 1e-6f);
    }
    // The last case left an empty range behind, so the usual one is put back.
    s.minValue = 0;
    s.maxValue = 1;
    s.wholeNumbers = false;
    s.SetValue(0.5f);
    // Half of the bar's 400 px, starting from its left edge at 340.
    ExpectRect(ScreenRectOf(*rt, fill.gameObject()), 340, 940, 200, 40);
    // Not interactable by default: a press leaves it; an interactable one follows the pointer.
    TapAt(*rt, {640, 960});
    // The tapped point stands for (640 - 340) / 400 = 0.75, so an unchanged 0.5 shows that the
    // press was ignored.
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    s.interactable = true;
    Drag(*rt, {640, 960}, {1000, 960}, 2);
    // The drag ends well past the bar's right edge at 740 and is clamped to the maximum.
    EXPECT_FLOAT_EQ(s.value(), 1);
    TapAt(*rt, {390, 960});
    // (390 - 340) / 400.
    EXPECT_NEAR(s.value(), 0.125f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------------------------
// Paint order

TEST(UiOrder, CanvasesDrawBySortingOrderThenHierarchyAndNestedCanvasesCanRise) {
    auto rt = MakeUiRuntime();
    const Color red = Color::Bytes(255, 0, 0), green = Color::Bytes(0, 255, 0), blue = Color::Bytes(0, 0, 255),
                grey = Color::Bytes(128, 128, 128);
    // Comes first in the file yet has the higher sorting order, so file order and paint order
    // disagree.
    json front = CanvasObj("Front", 5, {Obj("A", {Centred({}, {300, 300}), ImageComp("#ff0000"), {{"type", "Button"}}})});
    // Sits inside B on the rear canvas. With overrideSorting its own order of 9 counts among all
    // canvases; otherwise it would be painted together with B.
    json raised = Obj("Raised", {Centred({}, {100, 100}), {{"type", "Canvas"}, {"overrideSorting", true}, {"sortingOrder", 9}},
                                 ImageComp("#808080"), {{"type", "Button"}}});
    json back = CanvasObj("Back", 1, {Obj("B", {Centred({}, {300, 300}), ImageComp("#00ff00")}, {raised}),
                                      Obj("C", {Centred({}, {300, 300}), ImageComp("#0000ff")})});
    LoadUiFixture(*rt, SceneText({front, back}));
    const DrawList& list = rt->GetService<Renderer>()->BuildNow();
    int a = IndexOfTint(list, red), b = IndexOfTint(list, green), c = IndexOfTint(list, blue), r = IndexOfTint(list, grey);
    ASSERT_GE(b, 0);
    EXPECT_LT(b, c);  // parent, then its later sibling
    EXPECT_LT(c, a);  // sorting order 1 before 5, whatever the file order
    EXPECT_GT(r, a);  // the nested canvas at order 9 above the front canvas
    // Taps have to follow the paint order: the raised button is on top at the centre.
    EXPECT_EQ(rt->ui().Raycast({540, 960}).object, FindById(*rt, "Raised"));
    // 100 px higher the point is outside the raised button, which ends at 1010, but still on A.
    EXPECT_EQ(rt->ui().Raycast({540, 1060}).object, FindById(*rt, "A"));

    // Equal orders keep the hierarchy order.
    Comp<Canvas>(*rt, "Back").sortingOrder = 5;
    const DrawList& again = rt->GetService<Renderer>()->BuildNow();
    // Front stands before Back in the scene, so with equal orders it is painted first and lies
    // underneath.
    EXPECT_LT(IndexOfTint(again, red), IndexOfTint(again, green));
}

// ---------------------------------------------------------------------------------------------------------------
// Text

TEST(UiText, LinesWrapTruncateAndEllipsizeWithTheFallbackMetrics) {
    FallbackTextMeasurer m;  // 11 px per glyph and 24 px lines at size 20
    // 110 px hold ten glyphs. "hello world" has eleven with its space, so each word gets a line of
    // its own.
    EXPECT_EQ(WrapText(m, "hello world again", 20, 110, true), (std::vector<std::string>{"hello", "world", "again"}));
    EXPECT_EQ(WrapText(m, "hello world again", 20, 110, false), (std::vector<std::string>{"hello world again"}));
    // A word longer than the line is split where it stops fitting, after ten glyphs.
    EXPECT_EQ(WrapText(m, "abcdefghijklmnop", 20, 110, true), (std::vector<std::string>{"abcdefghij", "klmnop"}));
    // An empty line in the text is kept, so authored spacing survives.
    EXPECT_EQ(WrapText(m, "a\n\nb", 20, 110, true), (std::vector<std::string>{"a", "", "b"}));
    // Runs of spaces inside a line stay as they are, and the bullet's three bytes are not torn
    // apart.
    EXPECT_EQ(WrapText(m, "-150  \xE2\x80\xA2  Unlocked!", 20, 1000, true),
              (std::vector<std::string>{"-150  \xE2\x80\xA2  Unlocked!"}));
    // Three glyphs fit. The spaces at the break belong to neither line, so the second does not
    // start indented.
    EXPECT_EQ(WrapText(m, "ab  cd", 20, 33, true), (std::vector<std::string>{"ab", "cd"}));

    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0, {Obj("Lbl", {Centred({}, {110, 50}),
                                                                  {{"type", "Text"}, {"text", "hello world again"},
                                                                   {"fontSize", 20}}})})}));
    auto& t = Comp<Text>(*rt, "Lbl");
    EXPECT_EQ(t.VisibleLines().size(), 3u);  // overflow: drawn past the box
    t.overflow = TextOverflow::Truncate;
    // The box is 50 px high and a line takes 24, so two fit and the third is dropped.
    EXPECT_EQ(t.VisibleLines(), (std::vector<std::string>{"hello", "world"}));
    t.overflow = TextOverflow::Ellipsis;
    // The mark goes on the last line that fits, to show that more text follows.
    EXPECT_EQ(t.VisibleLines(), (std::vector<std::string>{"hello", "world\xE2\x80\xA6"}));
    t.overflow = TextOverflow::Overflow;
    t.maxVisibleLines = 1;
    EXPECT_EQ(t.VisibleLines(), std::vector<std::string>{"hello"});
    // Zero means no limit; the two lines drawn further down rely on it.
    t.maxVisibleLines = 0;
    t.wrap = false;
    t.overflow = TextOverflow::Ellipsis;
    // Ten glyphs fit and the mark takes one, so nine letters remain.
    EXPECT_EQ(t.VisibleLines(), std::vector<std::string>{"hello wor\xE2\x80\xA6"});

    // The label as drawn: its lines already broken, the default dark outline.
    t.wrap = true;
    t.overflow = TextOverflow::Truncate;
    auto texts = Texts(rt->GetService<Renderer>()->BuildNow());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "hello\nworld");
    // The breaks are already in the text. If the renderer wrapped it again, it could break it
    // differently from what was measured.
    EXPECT_FALSE(texts[0]->wrap);
    // The position is the middle of the box, not a corner.
    EXPECT_EQ(texts[0]->position, Vec2(540, 960));
    EXPECT_EQ(texts[0]->boxSize, Vec2(110, 50));
    EXPECT_EQ(texts[0]->outlineColor, Color::Bytes(0x1b, 0x1f, 0x3b));
    EXPECT_FLOAT_EQ(texts[0]->outlineWidth, 3);

    // Metrics given to the runtime replace the fallback.
    struct Wide : TextMeasurer {
        // Far wider than the fallback, so the lines must come out differently once it is in use.
        float LineWidth(std::string_view s, float) const override { return 40.f * CountCodePoints(s); }
        float LineHeight(float size) const override { return size; }
    };
    Backends metrics;
    metrics.text = std::make_shared<Wide>();
    rt->Plug(std::move(metrics));
    // The new metrics apply to a label that already exists: two glyphs of 40 px fit into 110, and
    // two lines of 20 px into 50.
    EXPECT_EQ(t.VisibleLines(), (std::vector<std::string>{"he", "ll"}));
}

TEST(UiText, AnUnwrappedLineShrinksToItsBoxDownToTheSmallestSize) {
    // Fallback metrics: 0.55 x size per glyph. Ten digits at size 20 are exactly 110 px wide.
    auto rt = MakeUiRuntime();
    LoadUiFixture(*rt, SceneText({CanvasObj("Canvas", 0,
                                            {Obj("Gold", {Centred({}, {110, 50}),
                                                          {{"type", "Text"},
                                                           {"text", "1234567890"},
                                                           {"fontSize", 20},
                                                           {"wrap", false},
                                                           {"minFontSize", 12}}})})}));
    auto& t = Comp<Text>(*rt, "Gold");
    // Returns a copy, because the command it reads belongs to a list that the next call builds
    // anew. Without a text command it reports the failure and returns an empty one, so the test
    // goes on without a bad access.
    auto drawn = [&] {
        auto texts = Texts(rt->GetService<Renderer>()->BuildNow());
        EXPECT_EQ(texts.size(), 1u);
        return texts.empty() ? TextCommand{} : *texts[0];
    };
    struct Case {
        const char* text;
        bool wrap;
        float minFontSize;
        // The expected font size of the drawn text. Fifteen digits need 20 * 10 / 15 = 13.33 to
        // fit; twenty would need 10, which is below the minimum of 12.
        float size;
        const char* lines;
    };
    const Case cases[] = {
        {"1234567890", false, 12, 20, "1234567890"},                        // fits: the size stays
        {"12345678901234567890", false, 12, 12, "12345678901234567890"},    // half the box wide: floored at 12
        {"123456789012345", false, 12, 20 * 10.f / 15, "123456789012345"},  // shrunk to fit exactly
        {"123456789012345", false, 0, 20, "123456789012345"},               // shrinking off: drawn past the box
        {"123456789012345", true, 12, 20, "1234567890\n12345"},             // wrapping labels break instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        t.text = c.text;
        t.wrap = c.wrap;
        t.minFontSize = c.minFontSize;
        // Drawn anew for each case, so a size left over from the text before would show.
        TextCommand tc = drawn();
        EXPECT_NEAR(tc.fontSize, c.size, 1e-3);
        EXPECT_EQ(tc.text, c.lines);
    }

    // Ellipsis works at the shrunk size: fifteen digits and the ellipsis at 12 are 105.6 px, one more would not fit.
    t.text = "12345678901234567890";
    t.wrap = false;
    t.minFontSize = 12;
    t.overflow = TextOverflow::Ellipsis;
    // A glyph at size 12 is 6.6 px wide. Sixteen of them fit and seventeen would take 112.2 px, so
    // the cut is measured at the shrunk size and not at 20.
    EXPECT_EQ(drawn().text, "123456789012345\xE2\x80\xA6");
}

// ---------------------------------------------------------------------------------------------------------------
// The fixture scene: a nine-slice panel, a scrolled list of rows, a slider and two buttons

TEST(UiFixtureScene, BuildsTheExpectedDrawListAndItsButtonsClick) {
    auto rt = MakeUiRuntime();
    std::ifstream in(std::string(DECKGUARD_TEST_FIXTURES) + "/ui/panel_scene.json");
    // Stops here when the file cannot be opened, so the cause is not hidden behind a parse error.
    ASSERT_TRUE(in) << "fixture missing";
    std::stringstream ss;
    ss << in.rdbuf();
    LoadUiFixture(*rt, ss.str(), "PanelScene");
    Step(*rt);
    // The list made by the step itself, so this covers the normal frame and not a build asked for
    // by the test.
    const DrawList& list = rt->GetService<Renderer>()->LastFrame();
    ASSERT_FALSE(list.Empty());
    // The first command is the one painted beneath everything else.
    auto* bg = std::get_if<QuadCommand>(&list.Commands()[0]);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->tint, Color::Bytes(0x2a, 0x31, 0x58));  // the camera's background, under the canvas

    auto panel = Quads(list, "ui/panel");
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0]->center, Vec2(540, 960));
    EXPECT_EQ(panel[0]->size, Vec2(940, 1500));
    ASSERT_TRUE(panel[0]->nineSlice.has_value());
    // The border is given twice: as its size on the screen, and below as a fraction of the 256 px
    // texture.
    EXPECT_FLOAT_EQ(panel[0]->nineSlice->left, 48);
    EXPECT_FLOAT_EQ(panel[0]->nineSlice->srcTop, 48.f / 256.f);
    EXPECT_EQ(panel[0]->tint, Color::White());

    // The viewport spans x 110..970, y 510..1490; rows 0..7 reach into it.
    const LogicalRect viewport{110, 510, 860, 980};
    auto rows = Quads(list, "ui/row_bg");
    // Rows are 122 px apart. Row 7 is centred at 569 and starts at 514, inside the viewport; row 8
    // would end at 502, below its lower edge at 510.
    ASSERT_EQ(rows.size(), 8u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i]->center.x, 540, 0.01f);
        // Row 0 is centred 12 px of padding and half a row below the viewport's top: 1490 - 12 -
        // 55 = 1423.
        EXPECT_NEAR(rows[i]->center.y, 1423 - 122.f * i, 0.01f);
        EXPECT_EQ(rows[i]->size, Vec2(836, 110));
        EXPECT_FLOAT_EQ(rows[i]->nineSlice->left, 24);  // 40 art pixels at 0.6
        ASSERT_TRUE(rows[i]->clip);
        EXPECT_EQ(*rows[i]->clip, viewport);
    }
    const TextCommand* title = nullptr;
    const TextCommand* firstName = nullptr;
    // Labels are found by their text, so this does not depend on how many there are or in which
    // order they come.
    for (auto* t : Texts(list)) {
        if (t->text == "Cups Leaderboard") title = t;
        if (t->text == "1. Ava") firstName = t;
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->position, Vec2(540, 1620));
    EXPECT_FLOAT_EQ(title->fontSize, 64);
    ASSERT_NE(firstName, nullptr);
    EXPECT_EQ(firstName->hAlign, HAlign::Left);
    EXPECT_EQ(firstName->boxSize, Vec2(756, 110));
    // Text inside the list is clipped like the row images, or names would spill over the panel
    // when scrolled.
    EXPECT_TRUE(firstName->clip);

    auto fill = Quads(list, "ui/bar_fill");
    ASSERT_EQ(fill.size(), 1u);
    // The bar starts at x 160 and is 760 px wide. At 0.65 the fill is 494 px, so its centre lies
    // 247 px from the left end.
    EXPECT_NEAR(fill[0]->center.x, 160 + 0.65f * 760 / 2, 0.01f);
    EXPECT_NEAR(fill[0]->center.y, 460, 0.01f);
    EXPECT_NEAR(fill[0]->size.x, 0.65f * 760, 0.01f);
    auto ok = Quads(list, "ui/button_blue");
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0]->center, Vec2(320, 330));
    EXPECT_EQ(ok[0]->tint, Color::White());
    auto locked = Quads(list, "ui/button_green");
    ASSERT_EQ(locked.size(), 1u);
    // The image itself is white, so multiplying leaves the disabled colour as the tint: this
    // button is not interactable.
    EXPECT_EQ(locked[0]->tint, Comp<Button>(*rt, "locked").disabledColor);

    auto& probe = Comp<ClickProbe>(*rt, "probe");
    // Three taps on three kinds of button: one that is bound, one that must ignore the tap, and a
    // list row that passes its number. The two counts below show that nothing else ran.
    TapId(*rt, "ok");
    TapId(*rt, "locked");
    TapId(*rt, "row3");
    EXPECT_EQ(probe.oks, 1);
    EXPECT_EQ(probe.picks, std::vector<int>{3});
    EXPECT_FALSE(rt->log().Contains(LogLevel::Error, ""));
}
