// SPDX-License-Identifier: MIT
#include "Scripts/attacks/Bullet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Scripts/attacks/AttackShapes.h"
#include "Scripts/attacks/BeeBullet.h"
#include "Scripts/enemies/EnemyBehaviour.h"
#include "Scripts/attacks/HeroPowerSO.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/SpatialIndex.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/FieldTraits.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/ParticleEffect.h"

namespace game {

using engine::GameObject;
using engine::kPi;
using engine::LeftOf;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::TurnToward;
using engine::Vec3;
using engine::WaitSeconds;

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
    const int c = chainCount;
    // Saturating before the clamp: a stored level near the int range gives the largest volley, not a wrapped one.
    auto plus = [c](int n) { return engine::SaturatingAdd(c, n); };
    switch (type) {
        case AttackType::Wizard_MagicBall: return std::clamp(plus(2), 3, 8);
        case AttackType::Wizard_WizStone:
        case AttackType::Inventor_FireBomb: return std::clamp(plus(1), 2, 5);
        case AttackType::Wizard_Dagger:
        case AttackType::Inventor_Dagger: return std::clamp(plus(2), 3, 6);
        case AttackType::Wizard_WindPush: return 0;
        case AttackType::Inventor_Piercing_Cogs:
            return std::clamp(engine::SaturatingAdd(engine::SaturatingMul(2, std::max(c, 1)), 4), 6, 18);
        case AttackType::Inventor_Drone: return std::clamp(plus(3), 3, 24);
        case AttackType::Samurai_Hammer: return std::clamp(plus(3), 4, 8);
        case AttackType::Samurai_Blades: return std::max(std::min(plus(3), 6), 3);
        case AttackType::Samurai_ArrowRain: return std::clamp(plus(2), 3, 8);
        case AttackType::Samurai_Shiruken_Spinning: return std::clamp(engine::SaturatingMul(4, std::max(c, 1)), 4, 24);
        case AttackType::Wizard_Freeze: return 0;
    }
    return 0;
}

int Bullet::StingsPerDrone(int chainCount) { return std::clamp(engine::SaturatingAdd(chainCount, 1), 2, 6); }

bool Bullet::IsSteeringType(AttackType type) {
    // The Wizard's four attacks, the fire bomb and the cogs steer toward the nearest enemy; the other six fly paths
    // of their own. A number that names none of the twelve (data can only name the twelve) steers no more than it
    // fires.
    switch (type) {
        case AttackType::Wizard_MagicBall:
        case AttackType::Wizard_WizStone:
        case AttackType::Wizard_Dagger:
        case AttackType::Wizard_WindPush:
        case AttackType::Inventor_FireBomb:
        case AttackType::Inventor_Piercing_Cogs: return true;
        default: return false;
    }
}

// Firing and dispatch ------------------------------------------------------------------------------------------

void Bullet::ClearField(engine::Scene& scene) {
    for (Bullet* b : scene.FindObjectsOfType<Bullet>(true))
        if (!b->gameObject().IsDestroying()) scene.Destroy(b->gameObject());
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
    if (!source->GetComponent<Bullet>()) {
        scene.runtime().log().Error("[Bullet] Attack template '" + card.fireObject.path + "' of card '" +
                                    card.cardName + "' has no Bullet; nothing fired");
        return;
    }
    GameObject* go = scene.Instantiate(*source, origin, 0.f);
    Bullet* b = go->GetComponent<Bullet>();
    b->attackType = card.attackType;
    // Up to the volley's cap a level adds projectiles; past it, damage.
    b->chainCount = ChainCountForLevel(card.VolleyLevel(card.sessionLevel));
    b->Initialize(aim, card.DamageAtLevel(card.sessionLevel), 3.f);
    // The deck's throw whooshes; the attack itself leaves with a shot.
    SoundManager::PlayThrough(scene.runtime(), SoundType::Shoot);
}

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
    b->_effectSeconds = power.effectSeconds;
    b->Initialize(aim, power.damage, 3.f);
    return true;
}

void Bullet::Initialize(Vec3 dir, int damage, float bulletSpeed) {
    _direction = Norm(dir);
    _damage = damage;
    _speed = bulletSpeed;
    FaceDirection();
    switch (attackType) {
        case AttackType::Wizard_MagicBall: engine::StartRoutine(MagicBallRoutine()); break;
        case AttackType::Wizard_WizStone: engine::StartRoutine(WizardStoneRoutine()); break;
        case AttackType::Wizard_Dagger: engine::StartRoutine(DaggerRoutine()); break;
        case AttackType::Wizard_WindPush: engine::StartRoutine(WindPushRoutine()); break;
        case AttackType::Inventor_FireBomb: engine::StartRoutine(FireBombRoutine()); break;
        case AttackType::Inventor_Piercing_Cogs: engine::StartRoutine(PiercingCogsRoutine()); break;
        case AttackType::Inventor_Dagger: engine::StartRoutine(DaggerRoutine()); break;
        case AttackType::Inventor_Drone: engine::StartRoutine(DroneRoutine()); break;
        case AttackType::Samurai_Hammer: engine::StartRoutine(HammerRoutine()); break;
        case AttackType::Samurai_Blades: engine::StartRoutine(BladesRoutine()); break;
        case AttackType::Samurai_ArrowRain: engine::StartRoutine(ArrowRainRoutine()); break;
        case AttackType::Samurai_Shiruken_Spinning: engine::StartRoutine(ShirukenRoutine()); break;
        case AttackType::Wizard_Freeze: engine::StartRoutine(FreezeRoutine()); break;
        default: break;  // a number that names no attack starts nothing
    }
}

void Bullet::Update() {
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
        if (d < bestD) {
            bestD = d;
            best = g;
            bestPos = p;
        }
    }
    return best ? Norm(bestPos - origin) : Vec3{0, 1, 0};
}

std::vector<EnemyBehaviour*> Bullet::LiveEnemies() const { return scene().FindObjectsOfType<EnemyBehaviour>(); }

std::vector<EnemyBehaviour*> Bullet::EnemiesByDistance(Vec3 origin, size_t count) const {
    std::vector<engine::SpatialIndex::Found> found;
    scene().IndexOf<EnemyBehaviour>().Nearest(origin, count, found);
    std::vector<EnemyBehaviour*> out;
    out.reserve(found.size());
    for (const auto& f : found) out.push_back(static_cast<EnemyBehaviour*>(f.component));
    return out;
}

void Bullet::EnemiesNearSegment(Vec3 a, Vec3 b, float radius, std::vector<engine::SpatialIndex::Found>& out) const {
    // A sweep of this radius reaches no farther in x and y than the segment's box grown by it (a hair more, so
    // rounding in the sweep never reaches past the box).
    const float r = radius * 1.001f + 0.001f;
    scene().IndexOf<EnemyBehaviour>().Within({std::min(a.x, b.x) - r, std::min(a.y, b.y) - r},
                                             {std::max(a.x, b.x) + r, std::max(a.y, b.y) + r}, out);
}

Ref<GameObject> Bullet::FindClosestEnemyTransform() const {
    engine::Component* best = scene().IndexOf<EnemyBehaviour>().Closest(gameObject().position());
    return best ? Ref<GameObject>(&best->gameObject()) : Ref<GameObject>();
}

std::vector<Ref<GameObject>> Bullet::GetEnemyTargets(int count, Vec3 origin) const {
    std::vector<Ref<GameObject>> result;
    if (count <= 0) return result;
    result.reserve(static_cast<size_t>(count));
    // The nearest count, or all of them when there are fewer, repeated in order.
    std::vector<EnemyBehaviour*> sorted = EnemiesByDistance(origin, static_cast<size_t>(count));
    const size_t n = sorted.size();
    if (n == 0) return result;
    for (int i = 0; i < count; ++i) result.emplace_back(&sorted[static_cast<size_t>(i) % n]->gameObject());
    return result;
}

void Bullet::RetargetWhenNeeded(Ref<GameObject>& target) const {
    if (!Usable(target.get())) target = FindClosestEnemyTransform();
}

bool Bullet::HoldTarget(Ref<GameObject>& target) {
    RetargetWhenNeeded(target);
    if (target) return true;
    DestroySelf();
    return false;
}

bool Bullet::Reached(const GameObject& target, float radius) const {
    return Vec3::SqrDistance(target.position(), gameObject().position()) <= radius * radius;
}

bool Bullet::ReachedAlong(Vec3 from, const GameObject& target, float radius) const {
    return SweptHit(from, gameObject().position(), target.position(), radius);
}

// Steering, facing and movement --------------------------------------------------------------------------------

Vec3 Bullet::ClampToSteerRange(Vec3 rawDir) const {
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
    self.SetPosition(self.position() + _direction * (_speed * dt));
}

void Bullet::FaceDirection() { Face(_direction); }

void Bullet::Face(Vec3 d) { gameObject().SetRotation(engine::FacingAngle(d)); }

Vec3 Bullet::LaunchDirection(const Ref<GameObject>& reference) const {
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
    FaceDirection();
    time += dt;
}

Vec3 Bullet::ClosestPointOnSegment(Vec3 a, Vec3 b, Vec3 p) { return engine::ClosestPointOnSegment(a, b, p); }

bool Bullet::SweptHit(Vec3 prev, Vec3 next, Vec3 e, float radius) {
    return Vec3::SqrDistance(e, ClosestPointOnSegment(prev, next, e)) <= radius * radius;
}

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

void Bullet::DestroySelf() { scene().Destroy(gameObject()); }

std::vector<Ref<GameObject>> Bullet::VolleyTargets(int count) {
    std::vector<Ref<GameObject>> targets = GetEnemyTargets(count, gameObject().position());
    if (targets.empty()) DestroySelf();
    return targets;
}

// The lobbed volley of the wizard stone and the fire bomb ------------------------------------------------------

void Bullet::ThrowLobbedVolley(AttackType cloneType) {
    const int c = chainCount;
    Ref<GameObject> nearest = FindClosestEnemyTransform();
    const int count = VolleySize(cloneType, c);
    const Vec3 fwd = LaunchDirection(nearest);
    const Vec3 side = LeftOf(fwd);
    const Vec3 p = gameObject().position();
    std::vector<Spot> spots;
    if (count == 2) {
        spots = {{p + side * 0.175f, 0.f}, {p - side * 0.175f, 0.f}};
    } else {
        spots = Wedge(p, fwd, side);
        if (count >= 4) spots.push_back({p + fwd * 0.4f, 0.f});
        if (count >= 5) spots.push_back({p - fwd * 0.49f, 0.12f});
    }
    for (size_t k = 0; k < spots.size(); ++k) {
        Bullet* b = CloneAt(spots[k].position);
        b->_damage = _damage;
        b->_speed = _speed;
        b->attackType = cloneType;
        b->chainCount = 1;
        const bool isMain = k == 0;
        const float delay = spots[k].delay;
        if (delay > 0)
            engine::StartRoutine(b->DelayStartLobbed(delay, isMain));
        else
            engine::StartRoutine(b->LobbedSingle(isMain));
    }
    DestroySelf();
}

Routine Bullet::DelayStartLobbed(float delay, bool isMain) {
    co_await WaitSeconds(delay);
    co_await LobbedSingle(isMain);
}

Routine Bullet::LobbedSingle(bool isMain) {
    Ref<GameObject> hitVFX = gameObject().FindChild("hit_vfx");
    if (GameObject* h = hitVFX.get()) h->SetActive(false);

    // Landing point: straight above with no enemy, on the only one, or between the nearest two.
    const Vec3 own = gameObject().position();
    std::vector<EnemyBehaviour*> sorted = EnemiesByDistance(own, 2);
    Vec3 end;
    if (sorted.empty()) end = own + Vec3{0, 2, 0};
    else if (sorted.size() == 1) end = sorted[0]->gameObject().position();
    else end = (sorted[0]->gameObject().position() + sorted[1]->gameObject().position()) * 0.5f;
    engine::Random& rng = runtime().random();
    const float jx = rng.Range(-0.25f, 0.25f);
    const float jy = rng.Range(-0.15f, 0.15f);
    const Vec3 endPos = end + Vec3{jx, jy, 0};

    const Vec3 startPos = own;
    const Vec3 ctrlPos = (startPos + endPos) / 2.f + Vec3{0, 2.2f, 0};
    const float flightTime = 1.4f;
    const Vec3 startScale = gameObject().localScale();
    const Vec3 midScale = startScale * 1.1f;
    float t = 0;
    do {
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        t += dt / flightTime;
        float g = engine::SmoothStep01(t);
        float h = 1.f - g;
        self.SetPosition(startPos * (h * h) + ctrlPos * (2.f * g * h) + endPos * (g * g));
        self.SetLocalScale(startScale + (midScale - startScale) * std::clamp(engine::Sin(g * kPi), 0.f, 1.f));
        Vec3 tangent = (ctrlPos - startPos) * (2.f * h) + (endPos - ctrlPos) * (2.f * g);
        if (tangent.SqrLength() > 0.0001f) Face(tangent);
        co_await NextFrame();
    } while (t < 1.f);

    // Landing.
    _speed = 0;
    if (auto* rb = GetComponent<engine::Rigidbody2D>()) {
        rb->SetVelocity({0, 0});
        rb->SetAngularVelocity(0);
        rb->SetBodyType(engine::RigidbodyType2D::Kinematic);
    }
    if (!isMain) {
        DestroySelf();
        co_return;
    }
    GameObject* fx = hitVFX.get();
    if (fx) fx->SetActive(true);
    DisableRenderers(gameObject(), fx);
    float effectDelay = 0.25f;
    if (fx)
        if (auto* pe = fx->GetComponent<engine::ParticleEffect>()) effectDelay = std::min(0.3f * pe->Duration(), 0.5f);
    co_await WaitSeconds(effectDelay);

    const Vec3 landing = gameObject().position();
    std::vector<engine::SpatialIndex::Found> near;
    EnemiesNearSegment(landing, landing, 1.5f, near);
    for (const auto& f : near) {
        auto* e = static_cast<EnemyBehaviour*>(f.component);
        // On the field's plane: a unit's depth (each spawn is drawn a little further back) is no distance.
        const Vec3 p = e->gameObject().position();
        const float dx = p.x - landing.x, dy = p.y - landing.y;
        if (dx * dx + dy * dy <= 2.25f) e->ApplyDamage(_damage);
    }
    co_await WaitSeconds(2.f);
    DestroySelf();
}

// Daggers (Wizard and Inventor) --------------------------------------------------------------------------------

Routine Bullet::DaggerRoutine() {
    const int count = VolleySize(AttackType::Wizard_Dagger, chainCount);
    std::vector<Ref<GameObject>> targets = VolleyTargets(count);
    if (targets.empty()) co_return;  // nothing to hit: the volley is gone
    const Vec3 fwd = LaunchDirection(targets[0]);
    const Vec3 side = LeftOf(fwd);
    const std::vector<Spot> spots = BladeFormation(count, gameObject().position(), fwd, side);
    for (size_t k = 0; k < spots.size(); ++k) {
        Ref<GameObject> target = targets[k];
        Bullet* d = CloneAt(spots[k].position);
        d->attackType = attackType;
        d->chainCount = 1;
        d->_damage = _damage;
        d->_speed = _speed;
        const GameObject* tg = target.get();
        d->_direction = tg ? Norm(tg->position() - spots[k].position) : fwd;
        d->FaceDirection();
        if (spots[k].delay > 0)
            engine::StartRoutine(d->DelayStartDaggerFly(target, spots[k].delay));
        else
            engine::StartRoutine(d->DaggerFlyRoutine(target));
    }
    DestroySelf();
}

Routine Bullet::DelayStartDaggerFly(Ref<GameObject> target, float delay) {
    co_await WaitSeconds(delay);
    co_await DaggerFlyRoutine(target);
}

Routine Bullet::DaggerFlyRoutine(Ref<GameObject> target) {
    // Straight at the target, speeding up from 1 unit per second by 5 each second.
    return ChaseAndHit(target, 0.2f, [this](Vec3 dir, float dt, float accelTime) {
        const float startSpeed = 1.f;
        const float accelRate = 5.f;
        GameObject& self = gameObject();
        _direction = dir;
        FaceDirection();
        self.SetPosition(self.position() + dir * ((startSpeed + accelRate * accelTime) * dt));
    });
}

Routine Bullet::ChaseAndHit(Ref<GameObject> target, float hitRadius, std::function<void(Vec3, float, float)> step) {
    float time = 0;
    while (Usable(target.get())) {
        const float dt = runtime().time().deltaTime;
        // The whole step is tested, so a long frame cannot carry the projectile past its target.
        const Vec3 from = gameObject().position();
        step(Norm(target->position() - from), dt, time);
        if (ReachedAlong(from, *target, hitRadius)) {
            OnHitEnemy(target);
            break;
        }
        time += dt;
        co_await NextFrame();
    }
    DestroySelf();
}

// Wizard: wind push --------------------------------------------------------------------------------------------

}  // namespace game
