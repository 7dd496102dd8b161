// SPDX-License-Identifier: MIT
// The user interface: what a tap at a screen point reaches, the tap areas of buttons, and where the Back and arrow
// keys tap.
#include "engine/ui/UiSystem.h"

#include <cmath>

#include "engine/ui/Button.h"
#include "engine/ui/FindUp.h"
#include "engine/ui/Graphic.h"

namespace engine {

std::optional<Vec2> UiSystem::BackKeyPoint() {
    return KeyPoint([](const Button& b) { return b.backKey; });
}

std::optional<Vec2> UiSystem::PageKeyPoint(const std::string& side) {
    if (side.empty()) return std::nullopt;
    return KeyPoint([&side](const Button& b) { return b.pageKey == side; });
}

std::optional<Vec2> UiSystem::KeyPoint(const std::function<bool(const Button&)>& wants) {
    Layout();  // a key comes rarely, and whatever opened since the last frame's layout counts
    for (auto it = _order.rbegin(); it != _order.rend(); ++it) {
        const Node& n = *it;
        Button* button = nullptr;
        for (Button* b : n.go->GetComponents<Button>())
            if (wants(*b) && b->IsInteractable()) button = b;
        if (!button) continue;
        const Vec3 middle = n.toScreen.Apply({n.rect.center().x, n.rect.center().y, 0});
        const Vec2 at{middle.x, middle.y};
        if (n.clip && !n.clip->Contains(at)) continue;
        Hit hit = Raycast(at);
        if (hit && FindUp<Button>(hit.object) == button) return at;
    }
    return std::nullopt;
}

UiSystem::Hit UiSystem::Raycast(Vec2 p) {
    EnsureLayout();
    Hit hit;
    size_t above = 0;  // the nodes from this index on are drawn above the hit
    for (size_t k = _order.size(); k > 0 && !hit; --k) {
        const Node& n = _order[k - 1];
        if (!n.blocks) continue;
        if (n.clip && !n.clip->Contains(p)) continue;
        const Affine& m = n.toScreen;
        if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) continue;
        Vec3 local = m.Inverse().Apply({p.x, p.y, 0});
        if (!n.rect.Contains({local.x, local.y})) continue;
        for (uint32_t i = n.elemEnd; i > n.elemBegin; --i) {
            const Element& e = _elements[i - 1];
            if (!e.c->enabled()) continue;
            if (!e.graphic || e.graphic->raycastTarget) {
                hit = {n.go, e.c};
                above = k;
                break;
            }
        }
    }
    if (minTouchSize <= 0 || (hit && FindUp<Button>(hit.object))) return hit;
    // A tap beside a small button: the nearest button whose tap area holds the point, among those drawn above
    // whatever the point fell on (a board's backdrop keeps the buttons under it out of reach); the topmost of two
    // as near.
    Hit best;
    float bestDistance = 0;
    for (size_t k = above; k < _order.size(); ++k) {
        const Node& n = _order[k];
        if (!n.blocks || (n.clip && !n.clip->Contains(p))) continue;
        Component* element = nullptr;
        for (uint32_t i = n.elemEnd; i > n.elemBegin && !element; --i) {
            const Element& e = _elements[i - 1];
            if (e.graphic && e.c->enabled() && e.graphic->raycastTarget) element = e.c;
        }
        if (!element) continue;
        auto* button = n.go->GetComponent<Button>();
        if (!button || !button->enabled()) continue;
        const LogicalRect r = ScreenBounds(n.toScreen, n.rect);
        const float w = std::max(r.w, minTouchSize), h = std::max(r.h, minTouchSize);
        const LogicalRect area{r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
        if (!area.Contains(p)) continue;
        const float dx = std::max({r.x - p.x, 0.f, p.x - (r.x + r.w)});
        const float dy = std::max({r.y - p.y, 0.f, p.y - (r.y + r.h)});
        const float distance = dx * dx + dy * dy;
        if (!best || distance <= bestDistance) {
            best = {n.go, element};
            bestDistance = distance;
        }
    }
    return best ? best : hit;
}

std::vector<UiSystem::TapTarget> UiSystem::TapTargets() {
    Layout();
    std::vector<TapTarget> out;
    std::vector<const Node*> buttons;
    for (const Node& n : _order)
        if (auto* b = n.go->GetComponent<Button>(); b && b->enabled()) buttons.push_back(&n);
    for (const Node* n : buttons) {
        auto* button = n->go->GetComponent<Button>();
        const LogicalRect r = ScreenBounds(n->toScreen, n->rect);
        const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        auto reaches = [&](Vec2 p) {
            Hit h = Raycast(p);
            return h && FindUp<Button>(h.object) == button;
        };
        if (!reaches(c)) continue;
        auto reach = [&](Vec2 step) {
            float d = 0;
            while (d < 400 && reaches({c.x + step.x * (d + 2), c.y + step.y * (d + 2)})) d += 2;
            return d;
        };
        out.push_back({n->go, c, reach({-1, 0}) + reach({1, 0}), reach({0, -1}) + reach({0, 1})});
    }
    return out;
}

}  // namespace engine
