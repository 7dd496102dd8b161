// SPDX-License-Identifier: MIT
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTraits.h"

namespace engine {

// Scrolls a content rectangle inside a viewport by rewriting the y of its anchoredPosition. Spans
// measures both rectangles in the content's parent space, where y grows upward; Clamp and the two
// normalized-position methods work from those four numbers, so a difference between them can be
// added straight to anchoredPosition. ScrollBy moves first and then relies on Clamp to take back
// any overshoot.
void ScrollRect::Describe(FieldTable& t) {
    t.Add("content", &ScrollRect::content);
    t.Add("viewport", &ScrollRect::viewport);
    t.Add("inertia", &ScrollRect::inertia);
    t.Add("decelerationRate", &ScrollRect::decelerationRate);
    t.Add("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

void RectMask2D::Describe(FieldTable&) {}

RectTransform* ScrollRect::ViewportRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return gameObject().GetComponent<RectTransform>();
}

bool ScrollRect::Spans(float& cBottom, float& cTop, float& vBottom, float& vTop) const {
    RectTransform* c = content.get();
    RectTransform* v = ViewportRect();
    if (!c || !v || c == v) return false;
    const GameObject& cg = c->gameObject();
    // Everything in the content's parent space, where anchoredPosition moves the content one to one.
    Affine toParent = cg.LocalMatrix();
    Affine parentInv = cg.parent() ? cg.parent()->WorldMatrix().Inverse() : Affine{};
    Affine viewToParent = parentInv * v->gameObject().WorldMatrix();
    auto span = [](const Affine& m, const UiRect& r, float& lo, float& hi) {
        float ys[4] = {m.Apply({r.x, r.y, 0}).y, m.Apply({r.x, r.y + r.height, 0}).y,
                       m.Apply({r.x + r.width, r.y, 0}).y, m.Apply({r.x + r.width, r.y + r.height, 0}).y};
        // All four corners are taken, so lo and hi stay right when a matrix rotates or flips the
        // rectangle.
        lo = *std::min_element(ys, ys + 4);
        hi = *std::max_element(ys, ys + 4);
    };
    span(toParent, c->rect(), cBottom, cTop);
    span(viewToParent, v->rect(), vBottom, vTop);
    return true;
}

bool ScrollRect::Clamp() {
    float cb, ct, vb, vt;
    if (!Spans(cb, ct, vb, vt)) return false;
    float delta = 0;
    // With a viewport of 0..100, content at -250..50 gets delta 50 and content at 10..310 gets
    // -10. Content no taller than the viewport is top-aligned from either side.
    if (ct - cb <= vt - vb || ct < vt) {
        delta = vt - ct;
    } else if (cb > vb) {
        delta = vb - cb;
    }
    if (std::fabs(delta) < 1e-3f) return false;
    RectTransform* c = content.get();
    Vec2 ap = c->anchoredPosition();
    c->SetAnchoredPosition({ap.x, ap.y + delta});
    return true;
}

void ScrollRect::ScrollBy(float dy) {
    RectTransform* c = content.get();
    if (!c || dy == 0) return;
    Vec2 ap = c->anchoredPosition();
    c->SetAnchoredPosition({ap.x, ap.y + dy});
    Clamp();
}

float ScrollRect::verticalNormalizedPosition() const {
    float cb, ct, vb, vt;
    if (!Spans(cb, ct, vb, vt)) return 1;
    float range = (ct - cb) - (vt - vb);
    if (range <= 1e-3f) return 1;
    // Content at -150..150 in a viewport of 0..100 has range 200 and its top 50 above the
    // viewport's, giving 1 - 50 / 200 = 0.75.
    return std::clamp(1.f - (ct - vt) / range, 0.f, 1.f);
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
    float cb, ct, vb, vt;
    if (!Spans(cb, ct, vb, vt)) return;
    float range = std::max(0.f, (ct - cb) - (vt - vb));
    // NaN would pass through std::clamp, so it is first turned into 1, the top.
    float wantTop = vt + (1.f - std::clamp(std::isnan(t) ? 1.f : t, 0.f, 1.f)) * range;
    RectTransform* c = content.get();
    Vec2 ap = c->anchoredPosition();
    c->SetAnchoredPosition({ap.x, ap.y + (wantTop - ct)});
    _velocity = 0;
}

}  // namespace engine
