// SPDX-License-Identifier: MIT
#pragma once
// The 2D physics world of a run: keeps a Box2D body for every rigid body and lone collider, moves bodies whose objects
// game code moved, steps the world, writes the results back to the objects and delivers the trigger contacts.
//
// Contacts. Every begin and end that involves a trigger reaches, on each side, every component of the collider's
// object and, when the collider has joined a rigid body on another object, of that body's object too, as
// OnTriggerEnter2D / OnTriggerExit2D with the other side's collider. Components get them whether they are enabled or
// not, so a count kept by a component stays balanced: exactly one begin and one end per contact and side. Contacts
// between two solid colliders only push; they report nothing. Contacts found in a step are delivered after it, ends
// before begins, in listing order of the receiving components. Ends caused by switching a collider off, by taking a
// body out of the simulation, by changing a body's type or by destruction are delivered before that call returns,
// whatever the time scale. Events raised while contacts are being delivered are delivered right after the ones
// already waiting, so no side ever sees an end before its begin. A kinematic or static body never touches a static or
// kinematic one, triggers included.
#include <cstddef>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Runtime.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class TypeRegistry;

class Physics2D : public Service {
public:
    /// An empty world with gravity (0, -9.81) world units per second squared.
    Physics2D();
    /// Frees the world; components still holding a body are told they no longer have one.
    ~Physics2D() override;
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    /// The run's physics world (null when the runtime has none).
    static Physics2D* Of(const Runtime& rt) { return rt.GetService<Physics2D>(); }

    /// The world's gravity in world units per second squared; (0, -9.81) by default.
    Vec2 gravity() const;
    /// Sets the world's gravity in world units per second squared.
    void SetGravity(Vec2 unitsPerSecondSquared);
    /// Number of bodies in the world (rigid bodies that have been made, plus lone colliders' static bodies).
    size_t BodyCount() const;

    /// One physics pass of scaledDelta seconds: moved objects' bodies are placed, the world steps, moving bodies
    /// are written back to their objects, then the contacts of the step are delivered.
    void OnPhysics(float scaledDelta) override;
    /// Takes the object's colliders and body out of the world; their contact ends are delivered here.
    void OnObjectDestroying(GameObject& go) override;
    /// Forgets whatever still refers to the object.
    void OnObjectReleased(GameObject& go) override;

private:
    friend class Rigidbody2D;
    friend class Collider2D;
    struct Impl;

    void BodyEnabled(Rigidbody2D& rb);
    void BodyDisabled(Rigidbody2D& rb);
    void BodyChanged(Rigidbody2D& rb);
    void BodyTypeChanged(Rigidbody2D& rb);
    void BodyVelocityChanged(Rigidbody2D& rb);
    void ColliderEnabled(Collider2D& c);
    void ColliderDisabled(Collider2D& c);
    void ColliderChanged(Collider2D& c);

    std::unique_ptr<Impl> _impl;
};

/// Registers Rigidbody2D, Collider2D and their enumerations.
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
