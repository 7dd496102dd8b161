// SPDX-License-Identifier: MIT
#pragma once
// A 2D rigid body on a scene object: the body the physics world moves, which the colliders on this object and on its
// children join.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class FieldTable;
class Physics2D;
namespace physics_detail {
struct BodyRec;
}

/// How a body moves: pushed by contacts and gravity, moved only by its own velocity, or not at all.
enum class RigidbodyType2D { Dynamic, Kinematic, Static };

/// Axes a body is held on, as flags: combine with | and &, test with HasConstraint. In data the names are
/// "None", "FreezePositionX", "FreezePositionY", "FreezePosition" (both axes), "FreezeRotation",
/// "FreezePositionX|FreezeRotation", "FreezePositionY|FreezeRotation" and "FreezeAll".
enum class RigidbodyConstraints2D : int {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePosition = 3,
    FreezeRotation = 4,
    FreezeAll = 7,
};

/// The union of two sets of constraint flags.
constexpr RigidbodyConstraints2D operator|(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<int>(a) | static_cast<int>(b));
}
/// The flags present in both sets.
constexpr RigidbodyConstraints2D operator&(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<int>(a) & static_cast<int>(b));
}
/// Every flag not in the set.
constexpr RigidbodyConstraints2D operator~(RigidbodyConstraints2D a) {
    return static_cast<RigidbodyConstraints2D>(~static_cast<int>(a) &
                                               static_cast<int>(RigidbodyConstraints2D::FreezeAll));
}
/// True when every flag of `flags` (at least one) is in `set`.
constexpr bool HasConstraint(RigidbodyConstraints2D set, RigidbodyConstraints2D flags) {
    return flags != RigidbodyConstraints2D::None && (set & flags) == flags;
}

class Rigidbody2D : public Component {
public:
    /// Authored fields: bodyType, mass, gravityScale, constraints, velocity, angularVelocity, simulated.
    static void Describe(FieldTable& t);

    /// Dynamic, kinematic or static.
    RigidbodyType2D bodyType() const { return _bodyType; }
    /// Changes the body type; contacts of the body end at once (delivered before this returns) and begin again at the
    /// next step where they still overlap.
    void SetBodyType(RigidbodyType2D type);

    /// Mass in kilograms (dynamic bodies; the shape of the colliders only sets the centre and the inertia).
    float mass() const { return _mass; }
    /// Sets the mass in kilograms (at least 0.0001).
    void SetMass(float kilograms);

    /// Multiplier of the world's gravity for this body (0: no gravity).
    float gravityScale() const { return _gravityScale; }
    /// Sets the gravity multiplier.
    void SetGravityScale(float scale);

    /// The axes the body is held on.
    RigidbodyConstraints2D constraints() const { return _constraints; }
    /// Replaces the constraint flags (takes effect from the next step; rotation at once).
    void SetConstraints(RigidbodyConstraints2D constraints);

    /// Linear velocity in world units per second (as of the last step or the last SetVelocity).
    Vec2 velocity() const { return _velocity; }
    /// Sets the linear velocity in world units per second.
    void SetVelocity(Vec2 unitsPerSecond);

    /// Angular velocity in degrees per second, counter-clockwise positive.
    float angularVelocity() const { return _angularVelocity; }
    /// Sets the angular velocity in degrees per second.
    void SetAngularVelocity(float degreesPerSecond);

    /// True while the body takes part in the simulation.
    bool simulated() const { return _simulated; }
    /// Takes the body out of the simulation or back in. Contacts it had end at once and are delivered before this
    /// returns; back in, the body starts from its object's current place.
    void SetSimulated(bool on);

    /// Puts the body into the world (made at the object's current place the first time).
    void OnEnable() override;
    /// Takes the body out of the simulation; its contacts end at once.
    void OnDisable() override;

private:
    friend class Physics2D;
    RigidbodyType2D _bodyType = RigidbodyType2D::Dynamic;
    float _mass = 1.f;
    float _gravityScale = 1.f;
    RigidbodyConstraints2D _constraints = RigidbodyConstraints2D::None;
    Vec2 _velocity{};
    float _angularVelocity = 0.f;  // degrees per second
    bool _simulated = true;
    physics_detail::BodyRec* _rec = nullptr;  // owned by the physics world; null until the body is made
};

}  // namespace engine
