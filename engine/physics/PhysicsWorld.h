// SPDX-License-Identifier: MIT
#pragma once
// Inside the physics world (engine/physics only): the Box2D world, a record per body and the contacts waiting to be
// delivered. Physics2D.cpp holds the service's calls, PhysicsBodies.cpp the bodies and colliders, PhysicsStep.cpp
// the step and the delivery of contacts.
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

namespace physics_detail {

/// One collider's fixture on a body.
struct Shape {
    Collider2D* collider = nullptr;
    b2Fixture* fixture = nullptr;
};

/// A Box2D body and the object whose transform it follows.
struct BodyRec {
    b2Body* body = nullptr;
    GameObject* owner = nullptr;
    Rigidbody2D* rb = nullptr;  // null: the static body of one lone collider (no rigid body at or above it)
    bool componentOn = false;   // the rigid body is between OnEnable and OnDisable
    std::vector<Shape> shapes;
    Vec2 syncedPos{};         // the owner's world position when body and object last agreed
    float syncedAngle = 0.f;  // the owner's world rotation (degrees) then
    b2Vec2 stepPos{};         // the body's position at the start of the step (held on frozen axes)
    float stepAngle = 0.f;    // the body's angle (radians) at the start of the step
};

/// A begin or end collected from Box2D, delivered once Box2D has returned.
struct ContactEvent {
    bool begin = false;
    Ref<Collider2D> a, b;
    Ref<GameObject> bodyA, bodyB;  // the rigid body's object of each side, when it has one
};

constexpr int kVelocityIterations = 8;
// Units walk by moving their transforms, so only the position solver separates a queue: more than Box2D's usual 3
// passes keep a queue of four units overlapping by a few centimetres instead of a tenth of a unit.
constexpr int kPositionIterations = 8;
constexpr float kMinExtent = 0.001f;  // smallest half size or radius (world units): Box2D needs some area
constexpr float kFriction = 0.4f;

inline b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
        case RigidbodyType2D::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

inline BodyRec* RecOf(b2Body* b) { return reinterpret_cast<BodyRec*>(b->GetUserData().pointer); }
inline Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

/// Sets a flag for the length of a scope, and clears it again even when a hook throws.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

}  // namespace physics_detail

using physics_detail::BodyRec;
using physics_detail::ContactEvent;
using physics_detail::Shape;

struct Physics2D::Impl : public b2ContactListener {
    b2World world{b2Vec2(0.f, -9.81f)};
    std::vector<std::unique_ptr<BodyRec>> bodies;  // creation order, so every pass is deterministic
    uint64_t rejoinedAt = ~0ull;  // the hierarchy version the colliders were last matched to their bodies at
    std::vector<ContactEvent> queue;
    bool flushing = false;

    Impl() {
        world.SetContactListener(this);
        // Units stand still at the fortress for long stretches; a sleeping body would miss a trigger moved onto it.
        world.SetAllowSleeping(false);
    }
    ~Impl() override { world.SetContactListener(nullptr); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Box2D callbacks: only record. Game code never runs inside Box2D.
    void BeginContact(b2Contact* c) override { Collect(c, true); }
    void EndContact(b2Contact* c) override { Collect(c, false); }

    void Collect(b2Contact* c, bool begin);

    // Bodies ---------------------------------------------------------------------------------------------------------

    BodyRec* MakeRec(GameObject& owner, Rigidbody2D* rigid, b2BodyDef def);

    BodyRec* EnsureBody(Rigidbody2D& rb);

    BodyRec* MakeLoneBody(Collider2D& c);

    bool WantsEnabled(const BodyRec& rec) const { return !rec.rb || (rec.componentOn && rec.rb->_simulated); }

    /// Places the body where its object is now.
    void Teleport(BodyRec& rec);

    void ApplyEnabled(BodyRec& rec);

    /// Spreads the rigid body's mass over its solid shapes by area (triggers weigh nothing).
    void ApplyMass(BodyRec& rec);

    void ApplySettings(BodyRec& rec);

    void ReadBackVelocity(BodyRec& rec);

    /// Takes the body out of the world (its contacts end inside the call). Colliders from other objects that had
    /// joined it find their nearest body again.
    void DestroyBody(BodyRec* rec);

    // Colliders ------------------------------------------------------------------------------------------------------

    /// Joins the nearest rigid body at or above the collider, or a static body of its own, with the shape fixed
    /// relative to that body as things stand now.
    void Attach(Collider2D& c);

    void AddShape(BodyRec& rec, Collider2D& c);

    /// Leaves the body (the shape's contacts end inside the call); a lone collider's static body goes with it.
    void Detach(Collider2D& c);

    /// Colliders whose nearest rigid body is no longer the one they joined (the tree was rearranged).
    void RejoinMoved();

    /// Takes every collider and rigid body of the object out of the world.
    void Remove(GameObject& go);

    // Delivery -------------------------------------------------------------------------------------------------------

    struct Delivery {
        bool begin;
        uint64_t receiverSeq;
        uint64_t otherSeq;
        Ref<Component> receiver;
        Ref<Collider2D> other;
    };

    static void AddSide(std::vector<Delivery>& out, bool begin, const Ref<Collider2D>& self,
                        const Ref<GameObject>& bodyOwner, const Ref<Collider2D>& other) {
        Collider2D* s = self.get();
        Collider2D* o = other.get();
        if (!s || !o) return;
        GameObject* receivers[2] = {&s->gameObject(), bodyOwner.get()};
        if (receivers[1] == receivers[0]) receivers[1] = nullptr;
        for (GameObject* go : receivers) {
            if (!go) continue;
            for (auto& comp : go->components())
                out.push_back({begin, comp->ListingSeq(), o->ListingSeq(), Ref<Component>(comp.get()), other});
        }
    }

    /// Delivers every collected event. Events raised by the hooks join the queue and go out right after.
    void Flush();

    // The step -------------------------------------------------------------------------------------------------------

    void Step(float dt);
};

}  // namespace engine
