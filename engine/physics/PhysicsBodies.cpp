// SPDX-License-Identifier: MIT
// The physics world's bodies and colliders: made, placed, weighed, joined and taken out.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace engine {

using namespace physics_detail;

// Takes the definition by value and fills in only the place, angle and user data, so the type,
// velocity and enabled state chosen by the caller survive.
BodyRec* Physics2D::Impl::MakeRec(GameObject& owner, Rigidbody2D* rigid, b2BodyDef def) {
    auto rec = std::make_unique<BodyRec>();
    rec->owner = &owner;
    rec->rb = rigid;
    Vec3 p = owner.position();
    float a = owner.rotation();
    def.position.Set(p.x, p.y);
    def.angle = a * kDeg2Rad;
    // Box2D keeps this raw pointer and RecOf reads it back. It stays valid when bodies grows,
    // because the vector holds unique_ptrs and the record itself does not move.
    def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
    rec->body = world.CreateBody(&def);
    // Recording the starting transform keeps the next Step from taking the new body for one that
    // game code has moved.
    rec->syncedPos = p.xy();
    rec->syncedAngle = a;
    BodyRec* raw = rec.get();
    bodies.push_back(std::move(rec));
    return raw;
}

// Makes the body once and returns the same record afterwards. A collider may get here before the
// rigid body's own OnEnable; the body then exists but stays off, since componentOn is still false.
BodyRec* Physics2D::Impl::EnsureBody(Rigidbody2D& rb) {
    if (rb._rec) return rb._rec;
    b2BodyDef def;
    def.type = ToB2(rb._bodyType);
    def.linearVelocity.Set(rb._velocity.x, rb._velocity.y);
    def.angularVelocity = rb._angularVelocity * kDeg2Rad;
    def.gravityScale = rb._gravityScale;
    def.fixedRotation = HasConstraint(rb._constraints, RigidbodyConstraints2D::FreezeRotation);
    def.enabled = false;  // ApplyEnabled switches it on once the component is on and simulated
    BodyRec* rec = MakeRec(rb.gameObject(), &rb, def);
    rb._rec = rec;
    return rec;
}

// The definition keeps Box2D's default of enabled, so the body takes part at once. WantsEnabled
// agrees, as it is true for a record without a rigid body.
BodyRec* Physics2D::Impl::MakeLoneBody(Collider2D& c) {
    b2BodyDef def;
    def.type = b2_staticBody;
    return MakeRec(c.gameObject(), nullptr, def);
}

void Physics2D::Impl::Teleport(BodyRec& rec) {
    Vec3 p = rec.owner->position();
    float a = rec.owner->rotation();
    rec.body->SetTransform(b2Vec2(p.x, p.y), a * kDeg2Rad);
    rec.syncedPos = p.xy();
    rec.syncedAngle = a;
    if (rec.body->GetType() != b2_staticBody) rec.body->SetAwake(true);
}

void Physics2D::Impl::ApplyEnabled(BodyRec& rec) {
    bool want = WantsEnabled(rec);
    if (want == rec.body->IsEnabled()) return;
    if (want) {
        // Step skips disabled bodies, so the object may have moved meanwhile. The body is placed
        // before it is switched on, so it doesn't come back at its old position.
        Teleport(rec);
        rec.body->SetEnabled(true);
    } else {
        rec.body->SetEnabled(false);  // ends its contacts inside the call
    }
}

void Physics2D::Impl::ApplyMass(BodyRec& rec) {
    if (!rec.rb || rec.body->GetType() != b2_dynamicBody) return;
    float area = 0.f;
    for (b2Fixture* f = rec.body->GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor()) continue;
        b2MassData md;
        // With density 1 the computed mass equals the shape's area. Boxes of area 2 and 1 on a
        // body of mass 6 give a density of 6 / 3 = 2, so they weigh 4 and 2. Overlapping shapes
        // count their shared area twice.
        f->GetShape()->ComputeMass(&md, 1.f);
        area += md.mass;
    }
    // The floor is repeated here because _mass can also be filled through the described field,
    // which does not pass through SetMass.
    float mass = std::max(rec.rb->_mass, 0.0001f);
    float density = area > 0.f ? mass / area : 0.f;
    for (b2Fixture* f = rec.body->GetFixtureList(); f; f = f->GetNext())
        f->SetDensity(f->IsSensor() ? 0.f : density);
    // SetDensity alone leaves the body's mass as it was; this call recomputes mass, centre and
    // inertia from the fixtures.
    rec.body->ResetMassData();
    if (area <= 0.f) {
        // No solid shape: Box2D would leave the body massless, and gravity and pushes would not move it.
        b2MassData md;
        md.mass = mass;
        md.center.SetZero();
        // With zero inertia Box2D keeps the inverse inertia at zero, so torques cannot turn a body
        // that has no solid shape.
        md.I = 0.f;
        rec.body->SetMassData(&md);
    }
}

// Needs a record with a rigid body, as rb is dereferenced unchecked. ApplyMass comes last because
// a change of fixed rotation makes Box2D recompute the mass from the fixtures, which would lose
// the mass set by hand on a body without solid shapes.
void Physics2D::Impl::ApplySettings(BodyRec& rec) {
    Rigidbody2D& rb = *rec.rb;
    rec.body->SetGravityScale(rb._gravityScale);
    bool fixed = HasConstraint(rb._constraints, RigidbodyConstraints2D::FreezeRotation);
    if (rec.body->IsFixedRotation() != fixed) rec.body->SetFixedRotation(fixed);
    ApplyMass(rec);
}

void Physics2D::Impl::ReadBackVelocity(BodyRec& rec) {
    if (!rec.rb) return;
    b2Vec2 v = rec.body->GetLinearVelocity();
    rec.rb->_velocity = {v.x, v.y};
    rec.rb->_angularVelocity = rec.body->GetAngularVelocity() * kRad2Deg;
}

// Frees the record, so the caller must not touch rec afterwards. Orphans are noted before the
// shape list is cleared and attached only after the record is gone, since Attach can add to
// bodies.
void Physics2D::Impl::DestroyBody(BodyRec* rec) {
    std::vector<Collider2D*> orphans;
    for (auto& s : rec->shapes) {
        s.collider->_body = nullptr;
        if (&s.collider->gameObject() != rec->owner) orphans.push_back(s.collider);
    }
    rec->shapes.clear();
    // Box2D calls EndContact from in here, and Collect reads the record through the body's user
    // data. The record must therefore outlive this call and is erased only below.
    world.DestroyBody(rec->body);
    if (rec->rb) rec->rb->_rec = nullptr;
    std::erase_if(bodies, [rec](const std::unique_ptr<BodyRec>& r) { return r.get() == rec; });
    for (auto* c : orphans)
        if (c->_wanted) Attach(*c);
}

void Physics2D::Impl::Attach(Collider2D& c) {
    if (c._body) return;
    Rigidbody2D* rb = c.gameObject().GetComponentInParent<Rigidbody2D>();
    BodyRec* rec = rb ? EnsureBody(*rb) : MakeLoneBody(c);
    // The shape goes on before the settings, because ApplyMass needs its area to work out the
    // density. ApplyEnabled then switches the body on only if its component is on and simulated.
    AddShape(*rec, c);
    if (rb) {
        ApplySettings(*rec);
        ApplyEnabled(*rec);
    }
}

void Physics2D::Impl::AddShape(BodyRec& rec, Collider2D& c) {
    GameObject& owner = *rec.owner;
    GameObject& go = c.gameObject();
    Vec2 bodyPos = owner.position().xy();
    float bodyDeg = owner.rotation();
    // The world offset from the body is turned back by the body's angle to get local coordinates.
    // For a body at 90 degrees and an offset of (0, 2), r is -90 degrees, and the centre comes out
    // as (2, 0).
    Vec2 d = go.TransformPoint(Vec3(c._offset.x, c._offset.y, 0.f)).xy() - bodyPos;
    float r = -bodyDeg * kDeg2Rad;
    b2Vec2 center(d.x * Cos(r) - d.y * Sin(r), d.x * Sin(r) + d.y * Cos(r));
    float relAngle = (go.rotation() - bodyDeg) * kDeg2Rad;
    Vec3 s = go.lossyScale();

    b2FixtureDef fd;
    fd.friction = kFriction;
    fd.restitution = 0.f;
    // The 1 is provisional: ApplyMass replaces it on dynamic bodies, and static ones have no use
    // for it.
    fd.density = c._isTrigger ? 0.f : 1.f;
    fd.isSensor = c._isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);

    bool tiny = false;
    auto extent = [&](float v) {
        if (!(v >= kMinExtent)) {  // also catches NaN
            tiny = true;
            return kMinExtent;
        }
        return v;
    };
    b2PolygonShape box;
    b2CircleShape circle;
    if (c._shape == ColliderShape2D::Circle) {
        circle.m_p = center;
        // A circle cannot become an ellipse, so the larger axis scale wins: radius 0.5 under scale
        // (2, -3) gives 1.5. Absolute values keep mirrored objects valid.
        circle.m_radius = extent(std::fabs(c._radius) * std::max(std::fabs(s.x), std::fabs(s.y)));
        fd.shape = &circle;
    } else {
        float hx = extent(std::fabs(c._size.x * s.x) * 0.5f);
        float hy = extent(std::fabs(c._size.y * s.y) * 0.5f);
        box.SetAsBox(hx, hy, center, relAngle);
        fd.shape = &box;
    }
    if (tiny)
        c.runtime().log().Warning("Collider2D on '" + go.name() + "' has no size; it gets the smallest one (" +
                                  std::to_string(kMinExtent) + ")");
    b2Fixture* f = rec.body->CreateFixture(&fd);
    rec.shapes.push_back({&c, f});
    c._body = &rec;
    if (rec.body->IsEnabled() && rec.body->GetType() != b2_staticBody) rec.body->SetAwake(true);
}

void Physics2D::Impl::Detach(Collider2D& c) {
    BodyRec* rec = c._body;
    if (!rec) return;
    // Cleared first, so a repeated Detach returns early. The record itself must survive until
    // DestroyFixture has reported its contact ends.
    c._body = nullptr;
    auto it =
        std::find_if(rec->shapes.begin(), rec->shapes.end(), [&](const Shape& s) { return s.collider == &c; });
    if (it != rec->shapes.end()) {
        b2Fixture* f = it->fixture;
        rec->shapes.erase(it);
        rec->body->DestroyFixture(f);
    }
    // A lone collider's record has no further use and is destroyed. A rigid body stays, and its
    // whole mass is spread over the shapes that remain.
    if (!rec->rb)
        DestroyBody(rec);
    else
        ApplyMass(*rec);
}

void Physics2D::Impl::RejoinMoved() {
    // Only a re-parenting or an added component can change which body a collider belongs to.
    if (bodies.empty()) return;
    const World* w = bodies.front()->owner->GetWorld();
    // An unchanged version lets most of the work be skipped, and the first body's world stands for
    // all of them. Without a world the check cannot be made, so every collider is examined.
    if (w && w->HierarchyVersion() == rejoinedAt) return;
    if (w) rejoinedAt = w->HierarchyVersion();
    std::vector<Collider2D*> moved;
    for (auto& rec : bodies)
        for (auto& s : rec->shapes)
            if (s.collider->gameObject().GetComponentInParent<Rigidbody2D>() != rec->rb)
                moved.push_back(s.collider);
    // Done after the search, because Detach and Attach change both bodies and the shape lists
    // being walked there.
    for (auto* c : moved) {
        Detach(*c);
        if (c->_wanted) Attach(*c);
    }
}

// Colliders go before rigid bodies, with _wanted cleared, so that none of this object's own
// colliders is joined again. Colliders of other objects on the body are rehomed by DestroyBody.
void Physics2D::Impl::Remove(GameObject& go) {
    for (auto& comp : go.components()) {
        if (auto* c = dynamic_cast<Collider2D*>(comp.get())) {
            c->_wanted = false;
            Detach(*c);
        }
    }
    for (auto& comp : go.components()) {
        if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get())) {
            if (rb->_rec) {
                rb->_rec->componentOn = false;
                DestroyBody(rb->_rec);
            }
        }
    }
}

}  // namespace engine
