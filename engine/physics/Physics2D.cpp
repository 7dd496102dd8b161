// SPDX-License-Identifier: MIT
#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/FieldTraits.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/physics/Collider2D.h"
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

}  // namespace physics_detail

using physics_detail::BodyRec;
using physics_detail::ContactEvent;
using physics_detail::Shape;

namespace {

constexpr int kVelocityIterations = 8;
// Units walk by moving their transforms, so only the position solver separates a queue: more than Box2D's usual 3
// passes keep a queue of four units overlapping by a few centimetres instead of a tenth of a unit.
constexpr int kPositionIterations = 8;
constexpr float kMinExtent = 0.001f;  // smallest half size or radius (world units): Box2D needs some area
constexpr float kFriction = 0.4f;

b2BodyType ToB2(RigidbodyType2D t) {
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

BodyRec* RecOf(b2Body* b) { return reinterpret_cast<BodyRec*>(b->GetUserData().pointer); }
Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

/// Sets a flag for the length of a scope, and clears it again even when a hook throws.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

}  // namespace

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

    void Collect(b2Contact* c, bool begin) {
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        if (!fa->IsSensor() && !fb->IsSensor()) return;  // solid against solid only pushes
        BodyRec* ra = RecOf(fa->GetBody());
        BodyRec* rb = RecOf(fb->GetBody());
        ContactEvent e;
        e.begin = begin;
        e.a = Ref<Collider2D>(ColliderOf(fa));
        e.b = Ref<Collider2D>(ColliderOf(fb));
        if (ra->rb) e.bodyA = Ref<GameObject>(ra->owner);
        if (rb->rb) e.bodyB = Ref<GameObject>(rb->owner);
        queue.push_back(std::move(e));
    }

    // Bodies ---------------------------------------------------------------------------------------------------------

    BodyRec* MakeRec(GameObject& owner, Rigidbody2D* rigid, b2BodyDef def) {
        auto rec = std::make_unique<BodyRec>();
        rec->owner = &owner;
        rec->rb = rigid;
        Vec3 p = owner.position();
        float a = owner.rotation();
        def.position.Set(p.x, p.y);
        def.angle = a * kDeg2Rad;
        def.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
        rec->body = world.CreateBody(&def);
        rec->syncedPos = p.xy();
        rec->syncedAngle = a;
        BodyRec* raw = rec.get();
        bodies.push_back(std::move(rec));
        return raw;
    }

    BodyRec* EnsureBody(Rigidbody2D& rb) {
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

    BodyRec* MakeLoneBody(Collider2D& c) {
        b2BodyDef def;
        def.type = b2_staticBody;
        return MakeRec(c.gameObject(), nullptr, def);
    }

    bool WantsEnabled(const BodyRec& rec) const { return !rec.rb || (rec.componentOn && rec.rb->_simulated); }

    /// Places the body where its object is now.
    void Teleport(BodyRec& rec) {
        Vec3 p = rec.owner->position();
        float a = rec.owner->rotation();
        rec.body->SetTransform(b2Vec2(p.x, p.y), a * kDeg2Rad);
        rec.syncedPos = p.xy();
        rec.syncedAngle = a;
        if (rec.body->GetType() != b2_staticBody) rec.body->SetAwake(true);
    }

    void ApplyEnabled(BodyRec& rec) {
        bool want = WantsEnabled(rec);
        if (want == rec.body->IsEnabled()) return;
        if (want) {
            Teleport(rec);
            rec.body->SetEnabled(true);
        } else {
            rec.body->SetEnabled(false);  // ends its contacts inside the call
        }
    }

    /// Spreads the rigid body's mass over its solid shapes by area (triggers weigh nothing).
    void ApplyMass(BodyRec& rec) {
        if (!rec.rb || rec.body->GetType() != b2_dynamicBody) return;
        float area = 0.f;
        for (b2Fixture* f = rec.body->GetFixtureList(); f; f = f->GetNext()) {
            if (f->IsSensor()) continue;
            b2MassData md;
            f->GetShape()->ComputeMass(&md, 1.f);
            area += md.mass;
        }
        float mass = std::max(rec.rb->_mass, 0.0001f);
        float density = area > 0.f ? mass / area : 0.f;
        for (b2Fixture* f = rec.body->GetFixtureList(); f; f = f->GetNext())
            f->SetDensity(f->IsSensor() ? 0.f : density);
        rec.body->ResetMassData();
        if (area <= 0.f) {
            // No solid shape: Box2D would leave the body massless, and gravity and pushes would not move it.
            b2MassData md;
            md.mass = mass;
            md.center.SetZero();
            md.I = 0.f;
            rec.body->SetMassData(&md);
        }
    }

    void ApplySettings(BodyRec& rec) {
        Rigidbody2D& rb = *rec.rb;
        rec.body->SetGravityScale(rb._gravityScale);
        bool fixed = HasConstraint(rb._constraints, RigidbodyConstraints2D::FreezeRotation);
        if (rec.body->IsFixedRotation() != fixed) rec.body->SetFixedRotation(fixed);
        ApplyMass(rec);
    }

    void ReadBackVelocity(BodyRec& rec) {
        if (!rec.rb) return;
        b2Vec2 v = rec.body->GetLinearVelocity();
        rec.rb->_velocity = {v.x, v.y};
        rec.rb->_angularVelocity = rec.body->GetAngularVelocity() * kRad2Deg;
    }

    /// Takes the body out of the world (its contacts end inside the call). Colliders from other objects that had
    /// joined it find their nearest body again.
    void DestroyBody(BodyRec* rec) {
        std::vector<Collider2D*> orphans;
        for (auto& s : rec->shapes) {
            s.collider->_body = nullptr;
            if (&s.collider->gameObject() != rec->owner) orphans.push_back(s.collider);
        }
        rec->shapes.clear();
        world.DestroyBody(rec->body);
        if (rec->rb) rec->rb->_rec = nullptr;
        std::erase_if(bodies, [rec](const std::unique_ptr<BodyRec>& r) { return r.get() == rec; });
        for (auto* c : orphans)
            if (c->_wanted) Attach(*c);
    }

    // Colliders ------------------------------------------------------------------------------------------------------

    /// Joins the nearest rigid body at or above the collider, or a static body of its own, with the shape fixed
    /// relative to that body as things stand now.
    void Attach(Collider2D& c) {
        if (c._body) return;
        Rigidbody2D* rb = c.gameObject().GetComponentInParent<Rigidbody2D>();
        BodyRec* rec = rb ? EnsureBody(*rb) : MakeLoneBody(c);
        AddShape(*rec, c);
        if (rb) {
            ApplySettings(*rec);
            ApplyEnabled(*rec);
        }
    }

    void AddShape(BodyRec& rec, Collider2D& c) {
        GameObject& owner = *rec.owner;
        GameObject& go = c.gameObject();
        Vec2 bodyPos = owner.position().xy();
        float bodyDeg = owner.rotation();
        Vec2 d = go.TransformPoint(Vec3(c._offset.x, c._offset.y, 0.f)).xy() - bodyPos;
        float r = -bodyDeg * kDeg2Rad;
        b2Vec2 center(d.x * Cos(r) - d.y * Sin(r), d.x * Sin(r) + d.y * Cos(r));
        float relAngle = (go.rotation() - bodyDeg) * kDeg2Rad;
        Vec3 s = go.lossyScale();

        b2FixtureDef fd;
        fd.friction = kFriction;
        fd.restitution = 0.f;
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

    /// Leaves the body (the shape's contacts end inside the call); a lone collider's static body goes with it.
    void Detach(Collider2D& c) {
        BodyRec* rec = c._body;
        if (!rec) return;
        c._body = nullptr;
        auto it =
            std::find_if(rec->shapes.begin(), rec->shapes.end(), [&](const Shape& s) { return s.collider == &c; });
        if (it != rec->shapes.end()) {
            b2Fixture* f = it->fixture;
            rec->shapes.erase(it);
            rec->body->DestroyFixture(f);
        }
        if (!rec->rb)
            DestroyBody(rec);
        else
            ApplyMass(*rec);
    }

    /// Colliders whose nearest rigid body is no longer the one they joined (the tree was rearranged).
    void RejoinMoved() {
        // Only a re-parenting or an added component can change which body a collider belongs to.
        if (bodies.empty()) return;
        const World* w = bodies.front()->owner->GetWorld();
        if (w && w->HierarchyVersion() == rejoinedAt) return;
        if (w) rejoinedAt = w->HierarchyVersion();
        std::vector<Collider2D*> moved;
        for (auto& rec : bodies)
            for (auto& s : rec->shapes)
                if (s.collider->gameObject().GetComponentInParent<Rigidbody2D>() != rec->rb)
                    moved.push_back(s.collider);
        for (auto* c : moved) {
            Detach(*c);
            if (c->_wanted) Attach(*c);
        }
    }

    /// Takes every collider and rigid body of the object out of the world.
    void Remove(GameObject& go) {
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
    void Flush() {
        if (flushing) return;
        FlagGuard guard(flushing);
        while (!queue.empty()) {
            std::vector<ContactEvent> batch = std::move(queue);
            queue.clear();
            std::vector<Delivery> out;
            for (auto& e : batch) {
                AddSide(out, e.begin, e.a, e.bodyA, e.b);
                AddSide(out, e.begin, e.b, e.bodyB, e.a);
            }
            std::stable_sort(out.begin(), out.end(), [](const Delivery& x, const Delivery& y) {
                if (x.begin != y.begin) return !x.begin;  // ends first
                if (x.receiverSeq != y.receiverSeq) return x.receiverSeq < y.receiverSeq;
                return x.otherSeq < y.otherSeq;
            });
            for (auto& d : out) {
                Component* receiver = d.receiver.get();
                Collider2D* other = d.other.get();
                if (!receiver || !other) continue;
                if (d.begin)
                    receiver->OnTriggerEnter2D(*other);
                else
                    receiver->OnTriggerExit2D(*other);
            }
        }
    }

    // The step -------------------------------------------------------------------------------------------------------

    void Step(float dt) {
        RejoinMoved();
        for (auto& up : bodies) {
            BodyRec& rec = *up;
            if (!rec.body->IsEnabled()) continue;
            Vec3 p = rec.owner->position();
            float a = rec.owner->rotation();
            if (p.x != rec.syncedPos.x || p.y != rec.syncedPos.y || a != rec.syncedAngle) Teleport(rec);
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
                if (fx || fy) {
                    b2Vec2 v = rec.body->GetLinearVelocity();
                    if (fx) v.x = 0.f;
                    if (fy) v.y = 0.f;
                    rec.body->SetLinearVelocity(v);
                }
            }
            ReadBackVelocity(rec);
            if (pos.x == rec.stepPos.x && pos.y == rec.stepPos.y && angle == rec.stepAngle) continue;
            GameObject& owner = *rec.owner;
            owner.SetPosition({pos.x, pos.y, owner.position().z});
            if (angle != rec.stepAngle && !HasConstraint(rec.rb->_constraints, RigidbodyConstraints2D::FreezeRotation))
                owner.SetRotation(angle * kRad2Deg);
            rec.syncedPos = owner.position().xy();
            rec.syncedAngle = owner.rotation();
        }
        Flush();
    }
};

// Physics2D ----------------------------------------------------------------------------------------------------------

Physics2D::Physics2D() : _impl(std::make_unique<Impl>()) {}

Physics2D::~Physics2D() {
    // Components that outlive the world must not point into it.
    for (auto& rec : _impl->bodies) {
        if (rec->rb) rec->rb->_rec = nullptr;
        for (auto& s : rec->shapes) s.collider->_body = nullptr;
    }
}

Vec2 Physics2D::gravity() const {
    b2Vec2 g = _impl->world.GetGravity();
    return {g.x, g.y};
}

void Physics2D::SetGravity(Vec2 g) { _impl->world.SetGravity(b2Vec2(g.x, g.y)); }

size_t Physics2D::BodyCount() const { return _impl->bodies.size(); }

void Physics2D::OnPhysics(float scaledDelta) {
    if (!(scaledDelta > 0.f)) return;
    _impl->Step(scaledDelta);
}

void Physics2D::OnObjectDestroying(GameObject& go) {
    _impl->Remove(go);
    _impl->Flush();
}

void Physics2D::OnObjectReleased(GameObject& go) {
    _impl->Remove(go);
    _impl->Flush();
}

void Physics2D::BodyEnabled(Rigidbody2D& rb) {
    BodyRec* rec = _impl->EnsureBody(rb);
    rec->componentOn = true;
    _impl->ApplySettings(*rec);
    _impl->ApplyEnabled(*rec);
    // Colliders below that joined a body farther up (or stood alone) now belong to this one.
    std::vector<Collider2D*> adopt;
    GameObject& go = rb.gameObject();
    for (auto& other : _impl->bodies) {
        if (other.get() == rec) continue;
        for (auto& s : other->shapes) {
            GameObject& cgo = s.collider->gameObject();
            if ((&cgo == &go || cgo.IsChildOf(go)) && cgo.GetComponentInParent<Rigidbody2D>() == &rb)
                adopt.push_back(s.collider);
        }
    }
    for (auto* c : adopt) {
        _impl->Detach(*c);
        _impl->Attach(*c);
    }
    _impl->Flush();
}

void Physics2D::BodyDisabled(Rigidbody2D& rb) {
    if (!rb._rec) return;
    rb._rec->componentOn = false;
    _impl->ApplyEnabled(*rb._rec);
    _impl->Flush();
}

void Physics2D::BodyChanged(Rigidbody2D& rb) {
    if (!rb._rec) return;
    _impl->ApplySettings(*rb._rec);
    _impl->ApplyEnabled(*rb._rec);
    _impl->Flush();
}

void Physics2D::BodyTypeChanged(Rigidbody2D& rb) {
    BodyRec* rec = rb._rec;
    if (!rec) return;
    rec->body->SetType(ToB2(rb._bodyType));  // ends the body's contacts inside the call
    _impl->ApplySettings(*rec);
    _impl->ReadBackVelocity(*rec);
    _impl->Flush();
}

void Physics2D::BodyVelocityChanged(Rigidbody2D& rb) {
    BodyRec* rec = rb._rec;
    if (!rec) return;
    rec->body->SetLinearVelocity(b2Vec2(rb._velocity.x, rb._velocity.y));
    rec->body->SetAngularVelocity(rb._angularVelocity * kDeg2Rad);
    if (rec->body->GetType() != b2_staticBody) rec->body->SetAwake(true);
}

void Physics2D::ColliderEnabled(Collider2D& c) {
    _impl->Attach(c);
    _impl->Flush();
}

void Physics2D::ColliderDisabled(Collider2D& c) {
    _impl->Detach(c);
    _impl->Flush();
}

void Physics2D::ColliderChanged(Collider2D& c) {
    _impl->Detach(c);
    if (c._wanted) _impl->Attach(c);
    _impl->Flush();
}

Rigidbody2D* Collider2D::attachedRigidbody() const { return _body ? _body->rb : nullptr; }

void RegisterPhysicsTypes(TypeRegistry& registry) {
    using C = RigidbodyConstraints2D;
    registry.RegisterEnum<RigidbodyType2D>("RigidbodyType2D", {{"Dynamic", RigidbodyType2D::Dynamic},
                                                               {"Kinematic", RigidbodyType2D::Kinematic},
                                                               {"Static", RigidbodyType2D::Static}});
    registry.RegisterEnum<C>("RigidbodyConstraints2D",
                             {{"None", C::None},
                              {"FreezePositionX", C::FreezePositionX},
                              {"FreezePositionY", C::FreezePositionY},
                              {"FreezePosition", C::FreezePosition},
                              {"FreezeRotation", C::FreezeRotation},
                              {"FreezePositionX|FreezeRotation", C::FreezePositionX | C::FreezeRotation},
                              {"FreezePositionY|FreezeRotation", C::FreezePositionY | C::FreezeRotation},
                              {"FreezeAll", C::FreezeAll}});
    registry.RegisterEnum<ColliderShape2D>("ColliderShape2D",
                                           {{"Box", ColliderShape2D::Box}, {"Circle", ColliderShape2D::Circle}});
    registry.RegisterComponent<Rigidbody2D>("Rigidbody2D");
    registry.RegisterComponent<Collider2D>("Collider2D");
}

}  // namespace engine
