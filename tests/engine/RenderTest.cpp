// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/support/Harness.h"

using namespace engine;

namespace {

// Checks the draw list built for one small scene, and the camera's conversion between world and
// screen. Each test makes its own runtime and loads this scene before it asks for a service, an
// asset or the main camera. The draw tests build the list on demand, filter it down to image quads
// and then index those by draw order: gem, coin, face, heart. The camera test needs no draw list
// and works on the loaded camera alone.
const char* kScene = R"({"objects": [
    {"name": "cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "near", "position": [0, 0, 0.5], "components": [{"type": "SpriteRenderer", "sprite": "sprite:ui/coin"}]},
    {"name": "far", "position": [1, 1, 2], "scale": 2, "components": [{"type": "SpriteRenderer", "sprite": "sprite:ui/gem"}]},
    {"name": "top", "position": [0, 0, 9], "components": [{"type": "SpriteRenderer", "sprite": "sprite:ui/heart", "sortingOrder": 5}]},
    {"name": "face", "position": [-1, -1, 0], "components": [{"type": "SpriteRenderer", "material": "material:WizCardBackMat"}]}
]})";

// Drops other commands and quads without an image, so an index in the result counts drawn sprites
// only. The pointers refer to the list's own commands, so they hold only while that list stays
// unchanged.
std::vector<const QuadCommand*> Quads(const DrawList& list) {
    std::vector<const QuadCommand*> out;
    for (auto& c : list.Commands())
        if (auto* q = std::get_if<QuadCommand>(&c); q && !q->image.empty()) out.push_back(q);
    return out;
}

TEST(Render, WorldIsDrawnBackToFrontByDepthWithinSortingOrder) {
    auto rt = testing_support::MakeGameRuntime();
    testing_support::LoadFixtureScene(*rt, kScene);
    const DrawList& list = rt->GetService<Renderer>()->BuildNow();
    auto quads = Quads(list);
    // Five objects but four quads, as the camera draws nothing. The indexing below needs this
    // count, hence the assert.
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_EQ(quads[0]->image, "ui/gem");              // z 2: farthest first
    EXPECT_EQ(quads[1]->image, "ui/coin");             // z 0.5
    EXPECT_EQ(quads[2]->image, "cards/back_wizard");   // z 0, through the shared material
    EXPECT_EQ(quads[3]->image, "ui/heart");            // higher sorting order last, whatever its depth
    // World units map onto the logical screen: 1920 px for 10 units, the camera at the centre.
    EXPECT_FLOAT_EQ(quads[1]->center.x, 540.f);
    EXPECT_FLOAT_EQ(quads[1]->center.y, 960.f);
    // The gem stands at x 1, one unit of 1920 / 10 = 192 px right of the centre.
    EXPECT_FLOAT_EQ(quads[0]->center.x, 540.f + 192.f);
    const Sprite* gem = rt->assets().Find<Sprite>("sprite", "ui/gem");
    ASSERT_NE(gem, nullptr);
    // The object's scale of 2 doubles the sprite's size in units before the 192 px per unit apply.
    EXPECT_NEAR(quads[0]->size.x, gem->size.x * 2 * 192.f, 1e-3);
}

TEST(Render, SharedMaterialTextureSwapReachesEveryRenderer) {
    auto rt = testing_support::MakeGameRuntime();
    testing_support::LoadFixtureScene(*rt, kScene);
    Material* mat = rt->assets().Find<Material>("material", "WizCardBackMat");
    mat->SetTexture("_BaseMap", rt->assets().Find<Sprite>("sprite", "cards/wiz_ring"));
    mat->SetVector("_BaseMap_ST", 1, 1, 0, 0);
    auto quads = Quads(rt->GetService<Renderer>()->BuildNow());
    // Index 2 is the face, which names only the material and no sprite, so the new image can reach
    // it through the material alone.
    EXPECT_EQ(quads[2]->image, "cards/wiz_ring");
}

TEST(Render, CameraRoundTrip) {
    auto rt = testing_support::MakeGameRuntime();
    testing_support::LoadFixtureScene(*rt, kScene);
    Camera* cam = MainCamera(*rt->activeScene());
    ASSERT_NE(cam, nullptr);
    // Off the origin on both axes, so a conversion that left out the camera's position would fail
    // the checks below.
    cam->gameObject().SetPosition({0.5f, -1, -10});
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{-2.8f, 5, 0}, Vec3{1.25f, -3.5f, 0}}) {
        Vec2 s = cam->WorldToScreenPoint(p);
        Vec3 back = cam->ScreenToWorldPoint(s);
        EXPECT_NEAR(back.x, p.x, 1e-4);
        EXPECT_NEAR(back.y, p.y, 1e-4);
    }
    EXPECT_NEAR(cam->WorldToScreenPoint({0.5f, 4, 0}).y, 1920, 1e-3);  // the top edge: 5 units above the camera
    // Half the height is 5 units and the screen is 1080 by 1920, so 5 * 1080 / 1920 = 2.8125.
    EXPECT_NEAR(cam->HalfWidth(), 2.8125f, 1e-4);
}

}  // namespace
