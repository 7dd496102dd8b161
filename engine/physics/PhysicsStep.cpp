// SPDX-License-Identifier: MIT
// The physics step: moved objects' bodies placed, the world stepped, results written back, and the contacts
// collected from Box2D delivered to both sides.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace engine {

using namespace physics_detail;

// Runs inside Box2D's callbacks, so it only queues. Refs are stored instead of pointers because a
// collider or object may be gone by the time of delivery; AddSide and Flush then skip it.
void Physics2D::Impl::Collect(b2Contact* c, bool begin) {
    b2Fixture* fa = c->GetFixtureA();
    b2Fixture* fb = c->GetFixtureB();
    if (!fa->IsSensor() && !fb->IsSensor()) return;  // solid against solid only pushes
    BodyRec* ra = RecOf(fa->GetBody());
    BodyRec* rb = RecOf(fb->GetBody());
    ContactEvent e;
    e.begin = begin;
    e.a = Ref<Collider2D>(ColliderOf(fa));
    e.b = Ref<Collider2D>(ColliderOf(fb));
    // Set only for a rigid body. A lone collider's record is owned by the collider's own object,
    // which receives the event anyway.
    if (ra->rb) e.bodyA = Ref<GameObject>(ra->owner);
    if (rb->rb) e.bodyB = Ref<GameObject>(rb->owner);
    queue.push_back(std::move(e));
}

void Physics2D::Impl::Flush() {
    // A hook that switches a collider off comes back here while delivery is running. It returns at
    // once, and the outer loop picks up the new events after the current batch.
    if (flushing) return;
    FlagGuard guard(flushing);
    while (!queue.empty()) {
        // Hooks can add to queue during delivery, so the batch is moved out first. The clear is
        // needed because a moved-from vector has no guaranteed content.
        std::vector<ContactEvent> batch = std::move(queue);
        queue.clear();
        std::vector<Delivery> out;
        for (auto& e : batch) {
            AddSide(out, e.begin, e.a, e.bodyA, e.b);
            AddSide(out, e.begin, e.b, e.bodyB, e.a);
        }
        // Sorts by kind, then receiver, then the other collider. Begin for receiver 3, end for 7
        // and begin for 1 go out as end 7, begin 1, begin 3. Ties keep the order of collection.
        std::stable_sort(out.begin(), out.end(), [](const Delivery& x, const Delivery& y) {
            if (x.begin != y.begin) return !x.begin;  // ends first
            if (x.receiverSeq != y.receiverSeq) return x.receiverSeq < y.receiverSeq;
            return x.otherSeq < y.otherSeq;
        });
        for (auto& d : out) {
            Component* receiver = d.receiver.get();
            Collider2D* other = d.other.get();
            // Checked for each delivery, since an earlier hook in the same batch may have
            // destroyed either side.
            if (!receiver || !other) continue;
            if (d.begin)
                receiver->OnTriggerEnter2D(*other);
            else
                receiver->OnTriggerExit2D(*other);
        }
    }
}

void Physics2D::Impl::Step(float dt) {
    // Comes before the loops because it can add and remove records in bodies.
    RejoinMoved();
    for (auto& up : bodies) {
        BodyRec& rec = *up;
        if (!rec.body->IsEnabled()) continue;
        Vec3 p = rec.owner->position();
        float a = rec.owner->rotation();
        // Exact comparison is intended: the synced values were read from the object itself, so any
        // difference means that something else moved it. Depth is not compared.
        if (p.x != rec.syncedPos.x || p.y != rec.syncedPos.y || a != rec.syncedAngle) Teleport(rec);
        // Taken after a possible Teleport, so a frozen axis is held at the place game code chose
        // and not at the previous one.
        rec.stepPos = rec.body->GetPosition();
        rec.stepAngle = rec.body->GetAngle();
        if (rec.rb && rec.body->GetType() == b2_dynamicBody) {
            b2Vec2 v = rec.body->GetLinearVelocity();
            b2Vec2 held = v;
            if (HasConstraint(rec.rb->_constraints, RigidbodyConstraints2D::FreezePositionX)) held.x = 0.f;
            if (HasConstraint(rec.rb->_constraints, RigidbodyConstraints2D::FreezePositionY)) held.y = 0.f;
            if (held.x != v.x || held.y != v.y) rec.body->SetLinearVelocity(held);
        }
    }

    world.Step(dt, kVelocityIterations, kPositionIterations);

    // Lone colliders and static bodies are never written back; their objects lead and the bodies
    // follow.
    for (auto& up : bodies) {
        BodyRec& rec = *up;
        if (!rec.rb || !rec.body->IsEnabled() || rec.body->GetType() == b2_staticBody) continue;
        b2Vec2 pos = rec.body->GetPosition();
        float angle = rec.body->GetAngle();
        if (rec.body->GetType() == b2_dynamicBody) {
            // Box2D has no per-axis lock: the solver may have pushed a frozen axis, so put it back.
            bool fx = HasConstraint(rec.rb->_constraints, RigidbodyConstraints2D::FreezePositionX);
            bool fy = HasConstraint(rec.rb->_constraints, RigidbodyConstraints2D::FreezePositionY);
            b2Vec2 held = pos;
            if (fx) held.x = rec.stepPos.x;
            if (fy) held.y = rec.stepPos.y;
            if (held.x != pos.x || held.y != pos.y) {
                pos = held;
                rec.body->SetTransform(pos, angle);
            }
            // Gravity still acts on a frozen axis during the step. At -9.81 and 0.02 seconds a
            // frozen Y gains about -0.196 in speed; the position was put back above, and this
            // drops the speed so that it does not build up.
            if (fx || fy) {
                b2Vec2 v = rec.body->GetLinearVelocity();
                if (fx) v.x = 0.f;
                if (fy) v.y = 0.f;
                rec.body->SetLinearVelocity(v);
            }
        }
        // Follows the axis corrections so the component sees the held velocity, and precedes the
        // early continue because velocity can change without any movement.
        ReadBackVelocity(rec);
        if (pos.x == rec.stepPos.x && pos.y == rec.stepPos.y && angle == rec.stepAngle) continue;
        GameObject& owner = *rec.owner;
        owner.SetPosition({pos.x, pos.y, owner.position().z});
        // Rotation is written only when it changed, which spares an unturned object the rounding
        // of going through radians and back.
        if (angle != rec.stepAngle && !HasConstraint(rec.rb->_constraints, RigidbodyConstraints2D::FreezeRotation))
            owner.SetRotation(angle * kRad2Deg);
        // Read back from the object, not copied from the body, so rounding in its transform does
        // not look like a move at the next step.
        rec.syncedPos = owner.position().xy();
        rec.syncedAngle = owner.rotation();
    }
    // Last, so hooks find every object already at its new place and may change bodies without
    // disturbing the loops above.
    Flush();
}

}  // namespace engine
