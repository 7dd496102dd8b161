// SPDX-License-Identifier: MIT
#include "engine/render/Renderer.h"

#include <algorithm>
#include <optional>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"

namespace engine {

namespace {

// Turns the active scene into a draw list of screen commands and passes it to the presenter.
// OnDraw calls BuildNow, which clears the list, adds the world and then lets the painters append
// after it. BuildWorld gathers sprites, texts and particle effects as WorldItems, sorts them
// together and emits their commands in that order, with kind telling which type the component
// pointer is cast to. SpriteQuad builds the quad for both the world and AppendSpritePreview.
struct WorldItem {
    int order;
    float depth;
    uint64_t seq;
    int kind;  // 0 sprite, 1 text, 2 particles
    Component* c;
};

}  // namespace

// The reference is to the renderer's own list, which the next call clears and refills.
const DrawList& Renderer::BuildNow() {
    _list.Clear();
    BuildWorld(_list);
    for (auto& p : _painters) p(_list);
    return _list;
}

void Renderer::OnDraw() {
    Presenter* presenter = _rt.presenter();
    if (!presenter && !_alwaysBuild) return;
    // A scene loaded at the end of this frame's logic starts in the next one: drawn now it would flash its
    // template's defaults (0 gold, the first match, an empty road) for a frame, so the screen keeps the last frame.
    if (const Scene* scene = _rt.activeScene(); scene && !scene->HasStepped()) return;
    BuildNow();
    if (presenter) presenter->Present(_list);
}

namespace {

/// The quad a sprite renderer draws through the camera, or none when it has no picture or (unless evenUnseen) is
/// fully see-through.
std::optional<QuadCommand> SpriteQuad(const SpriteRenderer& rr, const Camera& camera, float ppu, bool evenUnseen) {
    const SpriteRenderer* r = &rr;
    const Camera* cam = &camera;
    const GameObject& g = r->gameObject();
    const Sprite* s = r->sprite.get();
    UvRect uv;
    Color tint = r->color;
    if (r->material) {
        // A material without a texture leaves the sprite in place, but its scale, offset and
        // colour still apply.
        if (r->material->mainTexture) s = r->material->mainTexture.get();
        Vec2 sc = r->material->textureScale, off = r->material->textureOffset;
        // Scale and offset become a UV window: scale 2, 1 with offset 0.5, 0 gives u from 0.5 to
        // 2.5 and v from 0 to 1.
        uv = {off.x, off.y, off.x + sc.x, off.y + sc.y};
        Color mc = r->material->color;
        tint = {tint.r * mc.r, tint.g * mc.g, tint.b * mc.b, tint.a * mc.a};
    }
    if (!s || (!evenUnseen && tint.a <= 0.001f)) return std::nullopt;
    Vec3 ls = g.lossyScale();
    Vec2 size = r->DrawSize();
    Vec2 px{size.x * std::fabs(ls.x) * ppu, size.y * std::fabs(ls.y) * ppu};
    // The size above uses the absolute scale, so mirroring is done by swapping UVs. A flip on an
    // object with negative scale cancels out, hence the swap only when exactly one of the two
    // holds.
    if (r->flipX != (ls.x < 0)) std::swap(uv.u0, uv.u1);
    if (r->flipY != (ls.y < 0)) std::swap(uv.v0, uv.v1);
    QuadCommand q;
    q.image = s->image;
    q.center = cam->WorldToScreenPoint(g.position());
    q.size = px;
    q.rotation = g.rotation();
    q.tint = tint;
    q.uv = uv;
    if (r->slicedBorder > 0 && s->pixelSize.x > 0) {
        // The border is needed in screen pixels and as a fraction of the picture: 20 art pixels at
        // ppu 100 are 20 / 200 * 100 = 10 on screen, and 0.2 of a picture 100 pixels wide. The
        // object's scale is left out, so borders keep their thickness when it is stretched.
        float b = r->slicedBorder / kPixelsPerUnit * ppu;
        NineSlice n{b, b, b, b, r->slicedBorder / s->pixelSize.x, r->slicedBorder / s->pixelSize.x,
                    r->slicedBorder / s->pixelSize.y, r->slicedBorder / s->pixelSize.y};
        q.nineSlice = n;
    }
    return q;
}

}  // namespace

void Renderer::AppendSpritePreview(const std::vector<GameObject*>& roots, const Camera& camera, DrawList& list) {
    const float ppu = camera.PixelsPerUnit();
    // Walks depth first with its own stack. Roots and children are pushed in reverse so that they
    // come off in listed order, a parent before its children.
    std::vector<const GameObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        for (auto* r : g->GetComponents<SpriteRenderer>())
            if (auto q = SpriteQuad(*r, camera, ppu, true)) list.Add(std::move(*q));
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) stack.push_back(*it);
    }
}

void Renderer::BuildWorld(DrawList& list) {
    Scene* scene = _rt.activeScene();
    if (!scene) return;
    Camera* cam = MainCamera(*scene);
    if (!cam) return;
    // Added before any item so that the camera's colour lies behind them all.
    list.AddRect({kScreenWidth / 2, kScreenHeight / 2}, {kScreenWidth, kScreenHeight}, cam->backgroundColor);
    Vec3 axis = cam->transparencySortAxis;
    std::vector<WorldItem> items;
    // Depth is the position projected on the camera's sort axis: (0, 0, 1) sorts by z, while (0,
    // 1, 0) makes higher objects count as farther and draw first.
    auto depthOf = [&](const GameObject& g) {
        Vec3 p = g.position();
        return p.x * axis.x + p.y * axis.y + p.z * axis.z;
    };
    for (auto* r : scene->FindObjectsOfType<SpriteRenderer>())
        if (r->enabled()) items.push_back({r->sortingOrder, depthOf(r->gameObject()), r->ListingSeq(), 0, r});
    for (auto* t : scene->FindObjectsOfType<WorldText>())
        if (t->enabled()) items.push_back({t->sortingOrder, depthOf(t->gameObject()), t->ListingSeq(), 1, t});
    for (auto* p : scene->FindObjectsOfType<ParticleEffect>())
        if (p->enabled() && !p->Particles().empty())
            items.push_back({p->sortingOrder, depthOf(p->gameObject()), p->ListingSeq(), 2, p});
    // Lower orders first; within an order, farther (larger depth) first; ties keep listing order.
    std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.seq < b.seq;
    });
    const float ppu = cam->PixelsPerUnit();
    for (auto& it : items) {
        GameObject& g = it.c->gameObject();
        if (it.kind == 0) {
            if (auto q = SpriteQuad(*static_cast<SpriteRenderer*>(it.c), *cam, ppu, false)) list.Add(std::move(*q));
        } else if (it.kind == 1) {
            auto* t = static_cast<WorldText*>(it.c);
            if (t->text.empty() || t->color.a <= 0.001f) continue;
            // Only the vertical scale sizes text, and without its sign, so a stretched or mirrored
            // object does not distort the letters.
            float scale = std::fabs(g.lossyScale().y);
            TextCommand tc;
            tc.text = t->text;
            tc.position = cam->WorldToScreenPoint(g.position());
            tc.fontSize = t->fontSize * scale * ppu;
            tc.color = t->color;
            tc.hAlign = t->alignment;
            tc.vAlign = VAlign::Middle;
            tc.wrap = false;
            tc.outlineWidth = t->outlineWidth * scale * ppu;
            tc.outlineColor = t->outlineColor;
            // The outline fades along with its text: outline alpha 0.8 on text alpha 0.5 gives
            // 0.4.
            tc.outlineColor.a *= t->color.a;
            tc.rotation = g.rotation();
            list.Add(std::move(tc));
        } else {
            auto* p = static_cast<ParticleEffect*>(it.c);
            std::string image = p->sprite ? p->sprite->image : std::string();
            for (auto& part : p->Particles()) {
                float k = std::clamp(part.age / part.life, 0.f, 1.f);
                // Goes linearly from startSize to startSize * endSizeFactor: 0.15 with factor 0.3
                // at half life is 0.15 * 0.65 = 0.0975 world units. The object's scale does not
                // enter.
                float size = p->startSize * (1.f + (p->endSizeFactor - 1.f) * k) * ppu;
                QuadCommand q;
                q.image = image;
                q.center = cam->WorldToScreenPoint(part.position);
                q.size = {size, size};
                q.rotation = part.rotation;
                q.tint = Color::Lerp(p->startColor, p->endColor, k);
                list.Add(std::move(q));
            }
        }
    }
}

}  // namespace engine
