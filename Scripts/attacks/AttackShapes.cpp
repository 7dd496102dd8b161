// SPDX-License-Identifier: MIT
#include "Scripts/attacks/AttackShapes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"

namespace game {

using engine::GameObject;
using engine::Vec3;

namespace {

/// The visible part of the world (world units): the main camera's view, or the battle's standard view without one.
struct View {
    float left, right, bottom, top;
};
View ViewOf(const engine::Scene& scene) {
    if (const engine::Camera* cam = engine::MainCamera(scene)) {
        const Vec3 c = cam->gameObject().position();
        return {c.x - cam->HalfWidth(), c.x + cam->HalfWidth(), c.y - cam->orthographicSize,
                c.y + cam->orthographicSize};
    }
    // The standard view is 10 units high, and its width follows the screen's aspect ratio.
    const float halfWidth = 5.f * engine::kScreenWidth / engine::kScreenHeight;
    return {-halfWidth, halfWidth, -5.f, 5.f};
}

/// p moved along the unit direction dir by reach, or less where the screen ends (margin world units inside it).
Vec3 AlongOnScreen(Vec3 p, Vec3 dir, float reach, const View& v, float margin) {
    // Room is the distance left to one edge and along the heading's share toward it, so room /
    // along is the travel until that edge: 1 unit of room at 0.5 allows 2. Edges the heading runs
    // parallel to or away from set no limit, and a start already past an edge allows no travel.
    auto limit = [&](float room, float along) {
        if (along > 1e-6f) reach = std::min(reach, std::max(0.f, room / along));
    };
    limit(v.right - margin - p.x, dir.x);
    limit(p.x - (v.left + margin), -dir.x);
    limit(v.top - margin - p.y, dir.y);
    limit(p.y - (v.bottom + margin), -dir.y);
    const Vec3 q = p + dir * reach;
    // Catches a start point that was already outside the margin, which shortening the reach cannot
    // bring back.
    return {std::clamp(q.x, v.left + margin, v.right - margin), std::clamp(q.y, v.bottom + margin, v.top - margin),
            q.z};
}

}  // namespace

Vec3 LerpScale(Vec3 a, Vec3 b, float t) { return Vec3::Lerp(a, b, std::clamp(t, 0.f, 1.f)); }

void DisableRenderers(GameObject& go, const GameObject* keep) {
    // Returning before the recursion is what spares keep's children as well.
    if (&go == keep) return;
    for (auto& c : go.components()) {
        if (auto* sr = dynamic_cast<engine::SpriteRenderer*>(c.get())) sr->SetEnabled(false);
        else if (auto* pe = dynamic_cast<engine::ParticleEffect*>(c.get())) pe->SetEnabled(false);
        else if (auto* wt = dynamic_cast<engine::WorldText*>(c.get())) wt->SetEnabled(false);
    }
    for (auto* ch : go.children()) DisableRenderers(*ch, keep);
}

void SetChildActive(GameObject& go, const char* name, bool on) {
    if (GameObject* ch = go.FindChild(name)) ch->SetActive(on);
}

std::vector<Spot> Wedge(Vec3 p, Vec3 fwd, Vec3 side) {
    // The order matters: BladesVolley swings the third spot in opposite phase.
    return {{p + fwd * 0.25f, 0.f}, {p - fwd * 0.35f + side * 0.21f, 0.08f}, {p - fwd * 0.35f - side * 0.21f, 0.08f}};
}

std::vector<Spot> BladeFormation(int count, Vec3 p, Vec3 fwd, Vec3 side) {
    // Any other count gets at least four spots, even one below 3. BladesVolley indexes its targets
    // by spot, so it relies on its volley size staying at 3 or more.
    if (count == 3) return Wedge(p, fwd, side);
    std::vector<Spot> spots = {{p + fwd * 0.25f + side * 0.2f, 0.f},
                               {p + fwd * 0.25f - side * 0.2f, 0.f},
                               {p - fwd * 0.35f + side * 0.35f, 0.08f},
                               {p - fwd * 0.35f - side * 0.35f, 0.08f}};
    // The fifth blade starts 0.75 behind p after 0.10 s, the sixth 0.85 behind after 0.12 s.
    for (int i = 4; i < count; ++i)
        spots.push_back({p - fwd * (0.35f + 0.1f * static_cast<float>(i)), 0.08f + 0.02f * static_cast<float>(i - 3)});
    return spots;
}

FanSlot Fan(Vec3 base, Vec3 fwd, Vec3 side, int i, int count, float spreadDeg, float forwardSpacing,
            float sideSpacing) {
    // Places are counted from the middle: four clones get -1.5, -0.5, 0.5 and 1.5, five get -2 to
    // 2.
    const float c = static_cast<float>(i) - static_cast<float>(count - 1) / 2.f;
    const Vec3 dir = Norm(engine::RotateZ(fwd, c * spreadDeg));
    // The forward step grows with i, not with c, so clone 0 has none and each later one starts
    // further out.
    return {dir, base + dir * (forwardSpacing * static_cast<float>(i)) + side * (sideSpacing * c)};
}

std::vector<FanSlot> VolleyFan(const engine::Scene& scene, Vec3 base, Vec3 fwd, int count, float spreadDeg,
                               float forwardSpacing, float sideSpacing) {
    constexpr float kMargin = 0.2f;  // world units between a spawn point and the edge of the screen
    const View view = ViewOf(scene);
    std::vector<FanSlot> fan;
    bool upward = true;
    for (int i = 0; i < count; ++i) {
        fan.push_back(Fan(base, fwd, engine::LeftOf(fwd), i, count, spreadDeg, forwardSpacing, sideSpacing));
        // A single level or downward heading gives up the whole fan, so this is settled before any
        // slot is changed.
        upward = upward && fan.back().dir.y > 0;
    }
    for (int i = 0; i < count; ++i) {
        FanSlot& slot = fan[static_cast<size_t>(i)];
        const float reach = forwardSpacing * static_cast<float>(i);
        if (upward) {
            // Fan has already added the full reach; it is taken off again so that the walk
            // restarts from the sideways place and can stop at the edge.
            slot.spawn = AlongOnScreen(slot.spawn - slot.dir * reach, slot.dir, reach, view, kMargin);
        } else {
            // Divides the half turn into count + 1 parts and leaves out both level ends: three
            // clones head at 45, 90 and 135 degrees.
            const float angle = engine::kPi * static_cast<float>(i + 1) / static_cast<float>(count + 1);
            slot.dir = {engine::Cos(angle), engine::Sin(angle), 0};
            // With no reach this only pulls base inside the margin.
            slot.spawn = AlongOnScreen(base, slot.dir, 0, view, kMargin);
        }
    }
    return fan;
}

}  // namespace game
