// SPDX-License-Identifier: MIT
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTraits.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace engine {

// Computes a rectangle on demand from its parent's, going up until it meets a root canvas or a
// parent without a rectangle. Setters store their field and then call WriteThrough, which puts the
// resulting pivot position into the object's transform. The free functions further down read that
// transform to convert between local, world and screen points; a null camera means world and
// screen coordinates are the same.
void RectTransform::Describe(FieldTable& t) {
    t.Add("anchorMin", &RectTransform::_anchorMin);
    t.Add("anchorMax", &RectTransform::_anchorMax);
    t.Add("pivot", &RectTransform::_pivot);
    t.Add("anchoredPosition", &RectTransform::_anchoredPosition);
    t.Add("sizeDelta", &RectTransform::_sizeDelta);
}

namespace {
bool IsRootCanvasObject(const GameObject& go) {
    auto* c = go.GetComponent<Canvas>();
    return c && c->isRootCanvas();
}
}  // namespace

// A parent with neither a RectTransform nor a root canvas leaves the zero rectangle, so anchors
// collapse onto its origin. Without a parent the output is zeroed as well, which lets the callers
// here ignore the result.
bool RectTransform::ParentRectOf(const GameObject& go, UiRect& out) {
    out = {};
    const GameObject* p = go.parent();
    if (!p) return false;
    if (auto* prt = p->GetComponent<RectTransform>()) {
        out = prt->rect();
    } else if (IsRootCanvasObject(*p)) {
        out = Canvas::kScreenRect;
    }
    return true;
}

// Anchored position plays no part, since the pivot is the origin of this space. With a parent 1080
// wide, x anchors 0 and 1, sizeDelta.x -40 and pivot 0.5, the width is 1040 and the left edge
// -520.
UiRect RectTransform::ResolveRect(const UiRect& pr) const {
    Vec2 amin{pr.x + _anchorMin.x * pr.width, pr.y + _anchorMin.y * pr.height};
    Vec2 amax{pr.x + _anchorMax.x * pr.width, pr.y + _anchorMax.y * pr.height};
    Vec2 size = (amax - amin) + _sizeDelta;
    return {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::PivotPositionIn(const UiRect& pr) const {
    Vec2 amin{pr.x + _anchorMin.x * pr.width, pr.y + _anchorMin.y * pr.height};
    Vec2 amax{pr.x + _anchorMax.x * pr.width, pr.y + _anchorMax.y * pr.height};
    // The reference point lies at the pivot's fraction between the anchors: x anchors 0 and 1 over
    // -540..540 with pivot 0.25 give -270.
    Vec2 ref{amin.x + (amax.x - amin.x) * _pivot.x, amin.y + (amax.y - amin.y) * _pivot.y};
    return ref + _anchoredPosition;
}

UiRect RectTransform::rect() const {
    const GameObject& go = gameObject();
    // A root canvas ignores its own anchors and size, and this ends the climb through the parents.
    if (IsRootCanvasObject(go)) return Canvas::kScreenRect;
    UiRect pr;
    ParentRectOf(go, pr);
    return ResolveRect(pr);
}

void RectTransform::WriteThrough() {
    GameObject& go = gameObject();
    go.NoteUiMove();  // a rectangle field changed: the next layout runs (over this rectangle and its children)
    if (IsRootCanvasObject(go)) return;
    UiRect pr;
    ParentRectOf(go, pr);
    Vec2 p = PivotPositionIn(pr);
    Vec3 lp = go.localPosition();
    // Only x and y belong to the layout, so z is kept; an unchanged position is not written again.
    if (lp.x != p.x || lp.y != p.y) go.SetLocalPosition({p.x, p.y, lp.z});
    // Recorded even when the write was skipped, so a later difference from the transform shows
    // that something else moved it.
    _lastWritten = p;
    _hasWritten = true;
}

void RectTransform::SetAnchorMin(Vec2 v) {
    _anchorMin = v;
    WriteThrough();
}

void RectTransform::SetAnchorMax(Vec2 v) {
    _anchorMax = v;
    WriteThrough();
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    _anchorMin = min;
    _anchorMax = max;
    WriteThrough();
}

void RectTransform::SetPivot(Vec2 v) {
    _pivot = v;
    WriteThrough();
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    _anchoredPosition = v;
    WriteThrough();
}

void RectTransform::SetSizeDelta(Vec2 v) {
    _sizeDelta = v;
    WriteThrough();
}

// Solves ResolveRect for sizeDelta: a width of 300 with x anchors 0 and 1 in a parent 1080 wide
// stores 300 - 1080 = -780. An axis other than 0 sets the height.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    UiRect pr;
    ParentRectOf(gameObject(), pr);
    if (axis == 0) {
        _sizeDelta.x = size - (_anchorMax.x - _anchorMin.x) * pr.width;
    } else {
        _sizeDelta.y = size - (_anchorMax.y - _anchorMin.y) * pr.height;
    }
    WriteThrough();
}

void RectTransform::GetLocalCorners(Vec3 out[4]) const {
    UiRect r = rect();
    out[0] = {r.x, r.y, 0};
    out[1] = {r.x, r.y + r.height, 0};
    out[2] = {r.x + r.width, r.y + r.height, 0};
    out[3] = {r.x + r.width, r.y, 0};
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    GetLocalCorners(out);
    Affine m = gameObject().WorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.Apply(out[i]);
}

Canvas* RectTransform::canvas() const { return CanvasOf(gameObject()); }

RectTransform& EnsureRectTransform(GameObject& go) {
    if (auto* rt = go.GetComponent<RectTransform>()) return *rt;
    return *go.AddComponent<RectTransform>();
}

Vec2 WorldToScreenPoint(const Camera* camera, Vec3 world) {
    return camera ? camera->WorldToScreenPoint(world) : world.xy();
}

Vec3 ScreenToWorldPoint(const Camera* camera, Vec2 screen) {
    return camera ? camera->ScreenToWorldPoint(screen) : Vec3{screen.x, screen.y, 0};
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Camera* camera, Vec2& local) {
    Affine m = rect.gameObject().WorldMatrix();
    // An object scaled to zero on an axis has no inverse matrix; `local` is then left untouched.
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) return false;
    Vec3 world = ScreenToWorldPoint(camera, screenPoint);
    world.z = 0;
    Vec3 p = m.Inverse().Apply(world);
    local = {p.x, p.y};
    return true;
}

Vec2 LocalPointToScreenPoint(const RectTransform& rect, Vec2 local, const Camera* camera) {
    return WorldToScreenPoint(camera, rect.gameObject().TransformPoint({local.x, local.y, 0}));
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Camera* camera) {
    Vec2 local;
    // The conversion must come first: `local` is tested only once it has succeeded.
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect.rect().Contains(local);
}

Camera* EventCameraOf(const GameObject& go) {
    Canvas* c = CanvasOf(go);
    return c ? c->EventCamera() : nullptr;
}

LogicalRect ScreenRectOf(const RectTransform& rect) {
    Vec3 corners[4];
    rect.GetWorldCorners(corners);
    const Camera* cam = EventCameraOf(rect.gameObject());
    // Starts inside out so that the first corner sets both limits. All four corners are needed
    // because under rotation any of them can be the extreme one.
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (auto& c : corners) {
        Vec2 s = WorldToScreenPoint(cam, c);
        lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
        hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace engine
