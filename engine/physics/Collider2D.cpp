/*
 * Holds a collider's shape settings and has Physics2D rebuild the fixture from them, so setters
 * write the fields before calling Refresh.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Physics2D.h"

namespace engine {

void Collider2D::Describe(FieldTable& t) {
    t.Add("shape", &Collider2D::_shape);
    t.Add("size", &Collider2D::_size);
    t.Add("radius", &Collider2D::_radius);
    t.Add("offset", &Collider2D::_offset);
    t.Add("isTrigger", &Collider2D::_isTrigger);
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
    // A rebuild ends current contacts, so setting the same value again would send a needless exit
    // and enter.
    if (_isTrigger == trigger) return;
    _isTrigger = trigger;
    Refresh();
}

void Collider2D::Refresh() {
    // Out of the world there is nothing to rebuild; OnEnable later reads the fields as they then
    // stand.
    if (_body) Physics2D::Of(runtime())->ColliderChanged(*this);
}

void Collider2D::OnEnable() {
    _wanted = true;
    if (auto* w = Physics2D::Of(runtime())) w->ColliderEnabled(*this);
}

void Collider2D::OnDisable() {
    // Physics2D checks this before attaching a collider again after its body is destroyed or its
    // shape changes.
    _wanted = false;
    if (auto* w = Physics2D::Of(runtime())) w->ColliderDisabled(*this);
}

}  // namespace engine
