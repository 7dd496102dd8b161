// SPDX-License-Identifier: MIT
#include "Scripts/attacks/Bullet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Scripts/attacks/AttackKinds.h"
#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/BeeBullet.h"
#include "Scripts/attacks/HeroPowerSO.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SpatialIndex.h"

namespace game {

using engine::GameObject;
using engine::kPi;
using engine::LeftOf;
using engine::Ref;
using engine::TurnToward;
using engine::Vec3;

// Launches the attacks of cards and hero powers and supplies the targeting, movement and hit steps
// their routines are built from. Fire and FirePower copy a template, set its attack type and chain
// count and call Initialize, which starts the volley routine registered for that type. A volley
// such as BladesVolley then picks targets, spawns its projectiles with ShotAt and removes the
// launching object. Targets are held as Ref and checked again before use, since an enemy can
// vanish while a projectile is in flight.
void Bullet::Describe(engine::FieldTable& t) {
    t.Add("maxSteerAngle", &Bullet::maxSteerAngle);
    t.Add("steerSpeed", &Bullet::steerSpeed);
    t.Add("attackType", &Bullet::attackType);
    t.Add("chainCount", &Bullet::chainCount);
    t.Add("areaRadius", &Bullet::areaRadius);
    t.Add("pushDistance", &Bullet::pushDistance).Range(0.f, 10.f);
    t.Add("pushSeconds", &Bullet::pushSeconds).Range(0.01f, 10.f);
}

int Bullet::VolleySize(AttackType type, int chainCount) {
    const AttackKind* kind = AttackKinds::Find(type);
    // The volley rule needs no null check because AttackKinds::Add refuses a kind without one. An
    // unknown type releases nothing.
    return kind ? kind->volleySize(chainCount) : 0;
}

int Bullet::StrikesPerProjectile(AttackType type, int chainCount) {
    const AttackKind* kind = AttackKinds::Find(type);
    // Unlike the volley rule, strikes is optional; without it, or for an unknown type, a
    // projectile strikes once.
    return kind && kind->strikes ? kind->strikes(chainCount) : 1;
}

bool Bullet::IsSteeringType(AttackType type) {
    const AttackKind* kind = AttackKinds::Find(type);
    return kind && kind->steers;
}

// Firing and dispatch ------------------------------------------------------------------------------------------

void Bullet::ClearField(engine::Scene& scene) {
    for (Bullet* b : scene.FindObjectsOfType<Bullet>(true))
        if (!b->gameObject().IsDestroying()) scene.Destroy(b->gameObject());
    // BeeBullet is a component of its own, not a kind of Bullet, so the first pass does not look
    // for it.
    for (BeeBullet* b : scene.FindObjectsOfType<BeeBullet>(true))
        if (!b->gameObject().IsDestroying()) scene.Destroy(b->gameObject());
}

void Bullet::Fire(engine::Scene& scene, const CardSO& card, Vec3 origin) {
    Vec3 aim = FindDirectionToClosestEnemy(scene, origin);
    GameObject* source = card.fireObject.root;
    if (!source) {
        scene.runtime().log().Error("[Bullet] Card '" + card.cardName + "' has no attack template; nothing fired");
        return;
    }
    // Checked on the template before copying, so a bad one leaves no stray object in the scene and
    // b below is not null.
    if (!source->GetComponent<Bullet>()) {
        scene.runtime().log().Error("[Bullet] Attack template '" + card.fireObject.path + "' of card '" +
                                    card.cardName + "' has no Bullet; nothing fired");
        return;
    }
    GameObject* go = scene.Instantiate(*source, origin, 0.f);
    Bullet* b = go->GetComponent<Bullet>();
    // Type and chain count must be in place before Initialize, which looks the routine up by type
    // and starts it; the volley takes its size from both.
    b->attackType = card.attackType;
    // Up to the volley's cap a level adds projectiles; past it, damage.
    b->chainCount = ChainCountForLevel(card.VolleyLevel(card.sessionLevel));
    b->Initialize(aim, card.DamageAtLevel(card.sessionLevel), 3.f);
    // The deck's throw whooshes; the attack itself leaves with a shot.
    SoundManager::PlayThrough(scene.runtime(), SoundType::Shoot);
}

// True means that an attack object was launched, not that there was an enemy to hit. Unlike Fire,
// this takes the damage as the power gives it and plays no sound.
bool Bullet::FirePower(engine::Scene& scene, const HeroPowerSO& power, Vec3 origin) {
    GameObject* source = power.fireObject.root;
    if (!source || !source->GetComponent<Bullet>()) {
        scene.runtime().log().Error("[Bullet] Power '" + power.powerName + "' has no attack template with a Bullet; "
                                    "nothing fired");
        return false;
    }
    const Vec3 aim = FindDirectionToClosestEnemy(scene, origin);
    GameObject* go = scene.Instantiate(*source, origin, 0.f);
    Bullet* b = go->GetComponent<Bullet>();
    b->attackType = power.attackType;
    b->chainCount = ChainCountForLevel(power.level);
    // Set before Initialize as well, so the routine finds it from its first step.
    b->_effectSeconds = power.effectSeconds;
    b->Initialize(aim, power.damage, 3.f);
    return true;
}

// Each call starts a whole volley. ShotAt therefore does not come through here: its projectiles
// get their type and damage directly, and the volley starts a flight routine for them.
void Bullet::Initialize(Vec3 dir, int damage, float bulletSpeed) {
    // A direction of almost no length becomes zero, a case LaunchDirection allows for.
    _direction = Norm(dir);
    _damage = damage;
    _speed = bulletSpeed;
    FaceDirection();
    // A number that names no attack starts nothing.
    if (const AttackKind* kind = AttackKinds::Find(attackType)) engine::StartRoutine(kind->volley(*this));
}

void Bullet::Update() {
    // Runs beside the routine, so a steering kind is moved here every frame whatever its routine
    // does.
    if (IsSteeringType(attackType)) MoveTowardClosestEnemy();
}

// Enemy queries ------------------------------------------------------------------------------------------------

Vec3 Bullet::FindDirectionToClosestEnemy(const engine::Scene& scene, Vec3 origin) {
    const GameObject* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    Vec3 bestPos;
    for (GameObject* g : scene.FindObjectsWithTag("Enemy")) {
        Vec3 p = g->position();
        float d = Vec3::SqrDistance(p, origin);
        // The strict comparison keeps the first found of two equally near enemies.
        if (d < bestD) {
            bestD = d;
            best = g;
            bestPos = p;
        }
    }
    // Without an enemy the shot goes straight up. An enemy exactly at the origin gives a zero
    // vector instead.
    return best ? Norm(bestPos - origin) : Vec3{0, 1, 0};
}

std::vector<EnemyBehaviour*> Bullet::LiveEnemies() const { return scene().FindObjectsOfType<EnemyBehaviour>(); }

std::vector<EnemyBehaviour*> Bullet::EnemiesByDistance(Vec3 origin, size_t count) const {
    std::vector<engine::SpatialIndex::Found> found;
    scene().IndexOf<EnemyBehaviour>().Nearest(origin, count, found);
    std::vector<EnemyBehaviour*> out;
    out.reserve(found.size());
    // The index was asked for EnemyBehaviour, which is what makes this downcast valid.
    for (const auto& f : found) out.push_back(static_cast<EnemyBehaviour*>(f.component));
    return out;
}

void Bullet::EnemiesNearSegment(Vec3 a, Vec3 b, float radius, std::vector<engine::SpatialIndex::Found>& out) const {
    // A sweep of this radius reaches no farther in x and y than the segment's box grown by it (a hair more, so
    // rounding in the sweep never reaches past the box).
    const float r = radius * 1.001f + 0.001f;
    // The box is only a coarse filter: around a diagonal segment its corners lie well outside the
    // radius, so a caller still needs an exact test such as SweptHit.
    scene().IndexOf<EnemyBehaviour>().Within({std::min(a.x, b.x) - r, std::min(a.y, b.y) - r},
                                             {std::max(a.x, b.x) + r, std::max(a.y, b.y) + r}, out);
}

Ref<GameObject> Bullet::FindClosestEnemyTransform() const {
    engine::Component* best = scene().IndexOf<EnemyBehaviour>().Closest(gameObject().position());
    return best ? Ref<GameObject>(&best->gameObject()) : Ref<GameObject>();
}

std::vector<Ref<GameObject>> Bullet::GetEnemyTargets(int count, Vec3 origin) const {
    std::vector<Ref<GameObject>> result;
    // Also keeps a negative count from turning into a huge size in the casts below.
    if (count <= 0) return result;
    result.reserve(static_cast<size_t>(count));
    // The nearest count, or all of them when there are fewer, repeated in order.
    std::vector<EnemyBehaviour*> sorted = EnemiesByDistance(origin, static_cast<size_t>(count));
    const size_t n = sorted.size();
    if (n == 0) return result;
    // Wraps round when enemies are fewer than projectiles: five projectiles and two enemies give
    // targets 0, 1, 0, 1, 0.
    for (int i = 0; i < count; ++i) result.emplace_back(&sorted[static_cast<size_t>(i) % n]->gameObject());
    return result;
}

void Bullet::RetargetWhenNeeded(Ref<GameObject>& target) const {
    // A target that is gone or inactive is replaced by the enemy nearest to this projectile now;
    // with none left the reference comes back empty.
    if (!Usable(target.get())) target = FindClosestEnemyTransform();
}

// On false the object has already been told to go, so the calling routine should end without
// moving or hitting anything.
bool Bullet::HoldTarget(Ref<GameObject>& target) {
    RetargetWhenNeeded(target);
    if (target) return true;
    DestroySelf();
    return false;
}

bool Bullet::Reached(const GameObject& target, float radius) const {
    return Vec3::SqrDistance(target.position(), gameObject().position()) <= radius * radius;
}

// Call it after the move, with the position held before it; the path between the two is tested.
bool Bullet::ReachedAlong(Vec3 from, const GameObject& target, float radius) const {
    return SweptHit(from, gameObject().position(), target.position(), radius);
}

// Steering, facing and movement --------------------------------------------------------------------------------

Vec3 Bullet::ClampToSteerRange(Vec3 rawDir) const {
    // Angles are measured from straight up, positive to the left. With a limit of 30, a heading
    // due right is -90, is held to -30 and comes out as about (0.5, 0.87).
    float a = engine::Atan2(rawDir.y, rawDir.x) * engine::kRad2Deg - 90.f;
    a = std::clamp(a, -maxSteerAngle, maxSteerAngle);
    float r = (a + 90.f) * engine::kDeg2Rad;
    return {engine::Cos(r), engine::Sin(r), 0};
}

void Bullet::MoveTowardClosestEnemy() {
    const float dt = runtime().time().deltaTime;
    GameObject& self = gameObject();
    Ref<GameObject> nearest = FindClosestEnemyTransform();
    if (GameObject* n = nearest.get()) {
        Vec3 raw = Norm(n->position() - self.position());
        Vec3 wanted = ClampToSteerRange(raw);
        _direction = Norm(TurnToward(_direction, wanted, steerSpeed * dt));
        FaceDirection();
    }
    // Outside the check on purpose: with no enemy left the projectile flies on along its last
    // heading.
    self.SetPosition(self.position() + _direction * (_speed * dt));
}

void Bullet::FaceDirection() { Face(_direction); }

void Bullet::Face(Vec3 d) { gameObject().SetRotation(engine::FacingAngle(d)); }

Vec3 Bullet::LaunchDirection(const Ref<GameObject>& reference) const {
    // An existing reference decides the direction; the object's own heading and then straight up
    // serve only when it is gone.
    if (const GameObject* r = reference.get()) return Norm(r->position() - gameObject().position());
    if (_direction.SqrLength() > 0) return Norm(_direction);
    return {0, 1, 0};
}

void Bullet::MoveWithWiggle(Vec3 targetPos, float amp, float freq, float& time, float moveSpeed) {
    const float dt = runtime().time().deltaTime;
    GameObject& self = gameObject();
    Vec3 pos = self.position();
    Vec3 d = Norm(targetPos - pos);
    float w = amp * engine::Sin(2.f * kPi * freq * time);
    self.SetPosition(pos + (d * moveSpeed + LeftOf(d) * w) * dt);
    // Faces the stored heading, not d, so neither the swing nor a moving target turns the object.
    FaceDirection();
    time += dt;
}

Vec3 Bullet::ClosestPointOnSegment(Vec3 a, Vec3 b, Vec3 p) { return engine::ClosestPointOnSegment(a, b, p); }

bool Bullet::SweptHit(Vec3 prev, Vec3 next, Vec3 e, float radius) {
    // Measures from the nearest point of the path, so a fast projectile cannot jump over an enemy.
    // Moving from (0, 0) to (2, 0) past one at (1, 0.1) hits at radius 0.25, though both ends are
    // about 1 away.
    return Vec3::SqrDistance(e, ClosestPointOnSegment(prev, next, e)) <= radius * radius;
}

// Removes only the child named "Bullet" and leaves the object itself in place, so its end is up to
// the caller. The effect plays even when the target has vanished; only the damage is dropped.
void Bullet::OnHitEnemy(Ref<GameObject> target) {
    SetChildActive(gameObject(), "inv_bee_fx", true);
    if (GameObject* b = gameObject().FindChild("Bullet")) scene().Destroy(*b);
    if (GameObject* t = target.get())
        if (auto* enemy = t->GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(_damage);
}

Bullet* Bullet::CloneAt(Vec3 position, float rotation) {
    GameObject* go = scene().Instantiate(gameObject(), position, rotation);
    return go->GetComponent<Bullet>();
}

Bullet* Bullet::ShotAt(Vec3 position, float rotation) {
    Bullet* shot = CloneAt(position, rotation);
    // Type and damage are handed over explicitly; chainCount and the heading are not set here.
    shot->attackType = attackType;
    shot->SetDamage(damage());
    return shot;
}

void Bullet::DestroySelf() { scene().Destroy(gameObject()); }

std::vector<Ref<GameObject>> Bullet::VolleyTargets(int count) {
    std::vector<Ref<GameObject>> targets = GetEnemyTargets(count, gameObject().position());
    // An empty result means this object is already on its way out, so a volley just returns, as
    // BladesVolley does. A count of zero or less ends the same way.
    if (targets.empty()) DestroySelf();
    return targets;
}

}  // namespace game
