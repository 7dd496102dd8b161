// SPDX-License-Identifier: MIT
#include "engine/physics/Collider2D.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Physics2D.h"

#include <cmath>

namespace engine {

// Keeps a collider's shape and tells the runtime's Physics2D when it changes or is switched on or
// off. Describe bounds the radius, and Check bounds size and offset. The setters store new values
// and go through Refresh, which acts only while the collider has a body.
void Collider2D::Describe(FieldTable& t) {
    t.Add("shape", &Collider2D::_shape);
    // Within what the field can show (10 units tall): a larger shape covers every other and slows the physics.
    t.Add("size", &Collider2D::_size);
    t.Add("radius", &Collider2D::_radius).Range(0, kMaxExtent);
    t.Add("offset", &Collider2D::_offset);
    t.Add("isTrigger", &Collider2D::_isTrigger);
}

void Collider2D::Check(ReadContext& ctx) const {
    // Written as a negated range so that NaN, which fails every comparison, is refused too. A size
    // of 0 or 20 passes.
    if (!(_size.x >= 0 && _size.x <= kMaxExtent && _size.y >= 0 && _size.y <= kMaxExtent))
        ctx.FailAt("size", "a width and height from 0 to " + NumberText(kMaxExtent) + " world units");
    if (!(std::fabs(_offset.x) <= kMaxExtent && std::fabs(_offset.y) <= kMaxExtent))
        ctx.FailAt("offset", "an offset of at most " + NumberText(kMaxExtent) + " world units either way");
}

void Collider2D::SetBox(Vec2 size, Vec2 offset) {
    _shape = ColliderShape2D::Box;
    _size = size;
    _offset = offset;
    Refresh();
}

void Collider2D::SetCircle(float radius, Vec2 offset) {
    _shape = ColliderShape2D::Circle;
    _radius = radius;
    _offset = offset;
    Refresh();
}

void Collider2D::SetTrigger(bool trigger) {
    // Rebuilding would end the current contacts, so setting the same value again must not reach
    // Refresh.
    if (_isTrigger == trigger) return;
    _isTrigger = trigger;
    Refresh();
}

void Collider2D::Refresh() {
    if (_body) Physics2D::Of(runtime())->ColliderChanged(*this);
}

void Collider2D::OnEnable() {
    // Set even when there is no physics world to join.
    _wanted = true;
    if (auto* w = Physics2D::Of(runtime())) w->ColliderEnabled(*this);
}

void Collider2D::OnDisable() {
    _wanted = false;
    if (auto* w = Physics2D::Of(runtime())) w->ColliderDisabled(*this);
}

}  // namespace engine
