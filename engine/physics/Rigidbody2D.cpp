// SPDX-License-Identifier: MIT
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Physics2D.h"

namespace engine {

// Binds the members directly, so values set through the table bypass the setters' clamping and
// masking.
void Rigidbody2D::Describe(FieldTable& t) {
    t.Add("bodyType", &Rigidbody2D::_bodyType);
    t.Add("mass", &Rigidbody2D::_mass);
    t.Add("gravityScale", &Rigidbody2D::_gravityScale);
    t.Add("constraints", &Rigidbody2D::_constraints);
    t.Add("velocity", &Rigidbody2D::_velocity);
    t.Add("angularVelocity", &Rigidbody2D::_angularVelocity);
    t.Add("simulated", &Rigidbody2D::_simulated);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (_bodyType == type) return;
    _bodyType = type;
    // The member is stored first because the service reads it from there. Without a record the
    // value simply waits for EnsureBody. A non-null _rec also implies a living service, whose
    // destructor clears it, so Of needs no null check.
    if (_rec) Physics2D::Of(runtime())->BodyTypeChanged(*this);
}

void Rigidbody2D::SetMass(float kilograms) {
    // Zero and negative masses become 0.0001, so a dynamic body always has some weight to divide
    // by.
    _mass = std::max(kilograms, 0.0001f);
    if (_rec) Physics2D::Of(runtime())->BodyChanged(*this);
}

void Rigidbody2D::SetGravityScale(float scale) {
    _gravityScale = scale;
    if (_rec) Physics2D::Of(runtime())->BodyChanged(*this);
}

void Rigidbody2D::SetConstraints(RigidbodyConstraints2D constraints) {
    // Bits outside the known flags are dropped: 13 & 7 leaves 5, X and rotation.
    _constraints = constraints & RigidbodyConstraints2D::FreezeAll;
    if (_rec) Physics2D::Of(runtime())->BodyChanged(*this);
}

void Rigidbody2D::SetVelocity(Vec2 unitsPerSecond) {
    _velocity = unitsPerSecond;
    // Takes a path of its own that leaves mass and enabled state alone.
    if (_rec) Physics2D::Of(runtime())->BodyVelocityChanged(*this);
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    _angularVelocity = degreesPerSecond;
    if (_rec) Physics2D::Of(runtime())->BodyVelocityChanged(*this);
}

void Rigidbody2D::SetSimulated(bool on) {
    if (_simulated == on) return;
    _simulated = on;
    if (_rec) Physics2D::Of(runtime())->BodyChanged(*this);
}

void Rigidbody2D::OnEnable() {
    // Here the service may be absent, unlike in the setters, since no record has to exist yet.
    if (auto* w = Physics2D::Of(runtime())) w->BodyEnabled(*this);
}

void Rigidbody2D::OnDisable() {
    if (auto* w = Physics2D::Of(runtime())) w->BodyDisabled(*this);
}

}  // namespace engine
