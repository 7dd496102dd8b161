// SPDX-License-Identifier: MIT
#pragma once
// A 2D collider: a box or a circle that joins the nearest rigid body at or above its object (or a static body of its
// own when there is none) and reports trigger contacts to the components of the objects involved.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class ReadContext;
}

namespace engine {

class FieldTable;
class Physics2D;
class Rigidbody2D;
namespace physics_detail {
struct BodyRec;
}

/// The outline of a collider.
enum class ColliderShape2D { Box, Circle };

class Collider2D : public Component {
public:
    /// Authored fields: shape, size, radius, offset, isTrigger (and enabled from the base).
    static void Describe(FieldTable& t);
    /// The largest size, radius and offset a collider may have, in world units (the field is 10 units tall).
    static constexpr float kMaxExtent = 20.f;
    /// Refuses a size or offset past kMaxExtent.
    void Check(ReadContext& ctx) const;

    /// Box or circle.
    ColliderShape2D shape() const { return _shape; }
    /// Width and height of a box in the object's local units (scaled by the object's lossy scale).
    Vec2 size() const { return _size; }
    /// Radius of a circle in the object's local units (scaled by the larger of the lossy scale's x and y).
    float radius() const { return _radius; }
    /// Centre of the shape in the object's local units.
    Vec2 offset() const { return _offset; }
    /// True for a trigger: it reports contacts and pushes nothing.
    bool isTrigger() const { return _isTrigger; }

    /// Makes the collider a box of this size and offset (local units); rebuilds the shape now if it is in the world.
    void SetBox(Vec2 size, Vec2 offset = {});
    /// Makes the collider a circle of this radius and offset (local units); rebuilds the shape now if in the world.
    void SetCircle(float radius, Vec2 offset = {});
    /// Switches between trigger and solid; rebuilds the shape now if it is in the world.
    void SetTrigger(bool trigger);
    /// Fits the shape again to the object's current place and scale relative to its body. Rebuilding ends the
    /// collider's contacts at once (delivered before this returns); those still overlapping begin at the next step.
    void Refresh();

    /// The rigid body this collider has joined, or null (not in the world, or on a static body of its own).
    Rigidbody2D* attachedRigidbody() const;

    /// Joins the nearest body with the shape fixed relative to it as the objects stand now.
    void OnEnable() override;
    /// Leaves the world; its contacts end at once (delivered before this returns).
    void OnDisable() override;

private:
    friend class Physics2D;
    ColliderShape2D _shape = ColliderShape2D::Box;
    Vec2 _size{1.f, 1.f};
    float _radius = 0.5f;
    Vec2 _offset{};
    bool _isTrigger = false;
    bool _wanted = false;                      // between OnEnable and OnDisable: it belongs in the world
    physics_detail::BodyRec* _body = nullptr;  // the body it has joined; null while out of the world
};

}  // namespace engine
