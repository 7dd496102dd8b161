// SPDX-License-Identifier: MIT
// The physics service's calls: the world's settings, a pass a frame, and what rigid bodies and colliders tell it.
#include "engine/physics/Physics2D.h"

#include <string>

#include "engine/core/FieldTraits.h"
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

using namespace physics_detail;

// Physics2D ----------------------------------------------------------------------------------------------------------

Physics2D::Physics2D() : _impl(std::make_unique<Impl>()) {}

// Runs while _impl still holds its records, which it needs to find the components. With _rec
// cleared, the Rigidbody2D setters go back to storing values without calling the service. A lone
// collider's record has no rb, hence the test.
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
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // time. A pass with no time places nothing and steps nothing.
    if (!(scaledDelta > 0.f)) return;
    _impl->Step(scaledDelta);
}

// Remove queues the contact ends and Flush delivers them here, before the call returns. Running
// Remove again on release does no harm: by then _body and _rec are null, so it finds nothing to
// detach or destroy.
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
    // Must be set before ApplyEnabled, because WantsEnabled reads it. EnsureBody may return a
    // record that a collider made earlier and that is still switched off.
    rec->componentOn = true;
    _impl->ApplySettings(*rec);
    _impl->ApplyEnabled(*rec);
    // Colliders below that joined a body farther up (or stood alone) now belong to this one.
    std::vector<Collider2D*> adopt;
    GameObject& go = rb.gameObject();
    // Candidates are gathered first because detaching a lone collider erases its record from
    // bodies, which would break this loop.
    for (auto& other : _impl->bodies) {
        if (other.get() == rec) continue;
        for (auto& s : other->shapes) {
            GameObject& cgo = s.collider->gameObject();
            // Being below this object is not enough: a collider with another rigid body nearer to
            // it keeps that one. With bodies on A and on its child B, a collider under B is not
            // taken when A is enabled.
            if ((&cgo == &go || cgo.IsChildOf(go)) && cgo.GetComponentInParent<Rigidbody2D>() == &rb)
                adopt.push_back(s.collider);
        }
    }
    for (auto* c : adopt) {
        // Attach returns at once while _body is set, so the old body has to be left first.
        _impl->Detach(*c);
        _impl->Attach(*c);
    }
    _impl->Flush();
}

void Physics2D::BodyDisabled(Rigidbody2D& rb) {
    if (!rb._rec) return;
    // The record, the Box2D body and its shapes all stay. Only the simulation is switched off, so
    // enabling again needs no rebuilding.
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
    // Box2D recomputes the mass here and zeroes the velocity of a body that turns static.
    // ApplySettings therefore follows, to spread the mass again, and ReadBackVelocity then copies
    // what is left into the component.
    rec->body->SetType(ToB2(rb._bodyType));  // ends the body's contacts inside the call
    _impl->ApplySettings(*rec);
    _impl->ReadBackVelocity(*rec);
    _impl->Flush();
}

void Physics2D::BodyVelocityChanged(Rigidbody2D& rb) {
    BodyRec* rec = rb._rec;
    if (!rec) return;
    rec->body->SetLinearVelocity(b2Vec2(rb._velocity.x, rb._velocity.y));
    // The component keeps degrees and Box2D takes radians: 180 degrees per second goes in as about
    // 3.14.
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
    // The fixture is rebuilt from the collider's current fields instead of being edited. Its
    // contacts end now, and those that still overlap begin again in a later step. A collider that
    // is not wanted stays out.
    _impl->Detach(c);
    if (c._wanted) _impl->Attach(c);
    _impl->Flush();
}

// Null both for a collider that has joined nothing and for a lone one, whose record carries no
// rigid body.
Rigidbody2D* Collider2D::attachedRigidbody() const { return _body ? _body->rb : nullptr; }

void RegisterPhysicsTypes(TypeRegistry& registry) {
    using C = RigidbodyConstraints2D;
    registry.RegisterEnum<RigidbodyType2D>("RigidbodyType2D", {{"Dynamic", RigidbodyType2D::Dynamic},
                                                               {"Kinematic", RigidbodyType2D::Kinematic},
                                                               {"Static", RigidbodyType2D::Static}});
    // The eight names cover every value from 0 to 7. The two joined names stand for 1 | 4 = 5 and
    // 2 | 4 = 6.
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
