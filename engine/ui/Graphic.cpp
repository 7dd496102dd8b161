// SPDX-License-Identifier: MIT
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTraits.h"

namespace engine {

// Turns a rectangle placed by an affine matrix into screen terms: a centre, size and angle for
// drawing, or an axis-aligned box. Two further helpers test and intersect such boxes.
void Graphic::Describe(FieldTable& t) {
    t.Add("color", &Graphic::color);
    t.Add("raycastTarget", &Graphic::raycastTarget);
}

ScreenQuad ToScreenQuad(const Affine& m, const UiRect& r) {
    ScreenQuad q;
    Vec3 c = m.Apply({r.center().x, r.center().y, 0});
    q.center = {c.x, c.y};
    // Lengths of (a, b) and (c, d), never negative, so a flip is lost here and is read from the
    // sign of the determinant below.
    q.scaleX = std::sqrt(m.a * m.a + m.b * m.b);
    q.scaleY = std::sqrt(m.c * m.c + m.d * m.d);
    q.size = {r.width * q.scaleX, r.height * q.scaleY};
    // A zero-length x axis has no direction, so its angle is taken as 0.
    q.rotation = (q.scaleX > 0 ? Atan2(m.b, m.a) : 0.f) * kRad2Deg;
    if (std::fabs(q.rotation) < 1e-4f) q.rotation = 0;
    q.mirrored = m.a * m.d - m.b * m.c < 0;
    return q;
}

LogicalRect ScreenBounds(const Affine& m, const UiRect& r) {
    Vec3 pts[4] = {m.Apply({r.x, r.y, 0}), m.Apply({r.x, r.y + r.height, 0}),
                   m.Apply({r.x + r.width, r.y + r.height, 0}), m.Apply({r.x + r.width, r.y, 0})};
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlaps(const LogicalRect& a, const LogicalRect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

LogicalRect Intersect(const LogicalRect& a, const LogicalRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Boxes that lie apart give a negative span: x 0..10 against 20..30 gives x0 = 20, x1 = 10,
    // clamped to width 0.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

}  // namespace engine
