// SPDX-License-Identifier: MIT
#pragma once
// The attack controller on every card's attack object: fires the card, starts the routine of its attack type, steers
// the steering types toward the nearest enemy and deals the hits. Each attack type's own routine is in its attack
// file (Scripts/attacks/*Attack.cpp), registered in AttackKinds; this class is the kit they share: the enemy
// queries, the moves, the clones and the volleys two attacks fly alike (Bullet.cpp, BulletVolleys.cpp).
#include <functional>
#include <vector>

#include "Scripts/attacks/CardSO.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/SpatialIndex.h"
#include "engine/routine/Routine.h"

namespace engine {
class Scene;
}

namespace game {

class EnemyBehaviour;
class HeroPowerSO;

class Bullet : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    // Tuning fields (copied into every clone).
    float maxSteerAngle = 45.f;  // degrees either side of straight up the steering step may head
    float steerSpeed = 90.f;     // degrees per second the steering step may turn
    AttackType attackType = AttackType::Wizard_MagicBall;
    int chainCount = 0;      // the attack's level; scales the number of clones
    float areaRadius = 0.f;  // half-width (world units) of the band in which bees pick hover points
    float pushDistance = 1.f;  // world units the wind push blows every enemy back...
    float pushSeconds = 2.f;   // ...over this many seconds (an enemy walks on once its push is over)

    /// Launches the card's attack from origin (world units): aims at the nearest enemy, instantiates the card's
    /// attack template there and starts its routine. A card without a template or a template without a Bullet is
    /// logged at error level and skipped.
    static void Fire(engine::Scene& scene, const CardSO& card, engine::Vec3 origin);
    /// Launches a hero's power from origin the same way: its template, attack type, volley level and damage (and
    /// for the freeze, how long it holds). False, logged, when its template cannot be launched.
    static bool FirePower(engine::Scene& scene, const HeroPowerSO& power, engine::Vec3 origin);
    /// Removes every attack object of the scene, with the volleys still spawning: for the end board, where time
    /// has stopped and nothing may hang frozen over the field.
    static void ClearField(engine::Scene& scene);
    /// Sets heading (normalized), damage per hit and speed (world units per second), faces the heading and starts
    /// the routine of attackType.
    void Initialize(engine::Vec3 dir, int damage, float bulletSpeed);

    /// Unit vector from origin to the nearest active object tagged "Enemy"; straight up when there is none.
    static engine::Vec3 FindDirectionToClosestEnemy(const engine::Scene& scene, engine::Vec3 origin);
    /// The enemy (the object carrying its EnemyBehaviour) nearest to this attack object, or an empty reference.
    engine::Ref<engine::GameObject> FindClosestEnemyTransform() const;
    /// Exactly count enemies, nearest to origin first, repeated in order when there are fewer; empty with none.
    std::vector<engine::Ref<engine::GameObject>> GetEnemyTargets(int count, engine::Vec3 origin) const;
    /// The steering step: turns the heading toward the clamped direction of the nearest enemy and moves along it.
    void MoveTowardClosestEnemy();
    /// The direction rawDir turned into the range maxSteerAngle either side of straight up (unit, z = 0).
    engine::Vec3 ClampToSteerRange(engine::Vec3 rawDir) const;
    /// Turns the object so its +Y axis points along the stored heading.
    void FaceDirection();
    /// Moves toward targetPos at moveSpeed (units per second) swinging sideways by amp·sin(2π·freq·time) units per
    /// second; faces the stored heading and advances time by this frame's seconds.
    void MoveWithWiggle(engine::Vec3 targetPos, float amp, float freq, float& time, float moveSpeed);
    /// The point of segment a-b closest to p.
    static engine::Vec3 ClosestPointOnSegment(engine::Vec3 a, engine::Vec3 b, engine::Vec3 p);
    /// True when a projectile that moved from prev to next this frame passes within radius of e.
    static bool SweptHit(engine::Vec3 prev, engine::Vec3 next, engine::Vec3 e, float radius);
    /// The hit step of the homing projectiles: shows "inv_bee_fx", removes "Bullet" and damages the target.
    void OnHitEnemy(engine::Ref<engine::GameObject> target);

    /// The attack's chain count for a card level: the level from 2 on, else 1.
    static int ChainCountForLevel(int level) { return level >= 2 ? level : 1; }
    /// How many projectiles one volley of this attack type releases at this chain count (drones for the drone
    /// swarm); 0 for the wind push, which blows every enemy back and releases none, and for a number naming no
    /// attack.
    static int VolleySize(AttackType type, int chainCount);
    /// How many times each projectile of this attack type strikes at this chain count (a drone's stings; 1 for the
    /// others).
    static int StrikesPerProjectile(AttackType type, int chainCount);

    /// True for the attack types that run the steering step every frame (the Wizard's four, the fire bomb and the
    /// cogs); false for a number naming no attack.
    static bool IsSteeringType(AttackType type);

    /// The steering step for the steering types.
    void Update() override;

    /// Current heading (unit vector).
    engine::Vec3 direction() const { return _direction; }
    /// Damage of one hit.
    int damage() const { return _damage; }
    /// Speed of the steering step, world units per second.
    float speed() const { return _speed; }
    /// How long a freeze holds, scaled seconds.
    float effectSeconds() const { return _effectSeconds; }

    // The kit of the attack files ---------------------------------------------------------------------------------

    /// Sets the stored heading (not normalized, not faced: FaceDirection does that).
    void SetDirection(engine::Vec3 d) { _direction = d; }
    /// Sets the damage of one hit.
    void SetDamage(int damage) { _damage = damage; }
    /// Sets the speed of the steering step (world units per second).
    void SetSpeed(float speed) { _speed = speed; }
    /// A copy of this attack object at a world point and Z rotation (degrees), or null when it has no Bullet.
    Bullet* CloneAt(engine::Vec3 position, float rotation = 0.f);
    /// One shot of this volley: a copy at a world point (CloneAt) that carries the volley's attack type and damage.
    Bullet* ShotAt(engine::Vec3 position, float rotation = 0.f);
    /// normalize(reference - position), else the normalized heading, else straight up.
    engine::Vec3 LaunchDirection(const engine::Ref<engine::GameObject>& reference) const;
    /// Turns the object so its +Y axis points along d.
    void Face(engine::Vec3 d);
    /// Live enemy controllers on active objects, in listing order.
    std::vector<EnemyBehaviour*> LiveEnemies() const;
    /// The count enemies nearest origin by squared distance (all of them when there are fewer), nearest first, ties
    /// in listing order.
    std::vector<EnemyBehaviour*> EnemiesByDistance(engine::Vec3 origin, size_t count) const;
    /// The enemies a sweep of radius (world units) along the segment a-b could touch, in listing order (a superset:
    /// test each); out is reused between frames.
    void EnemiesNearSegment(engine::Vec3 a, engine::Vec3 b, float radius,
                            std::vector<engine::SpatialIndex::Found>& out) const;
    /// Target gone or inactive: the nearest enemy instead (possibly none).
    void RetargetWhenNeeded(engine::Ref<engine::GameObject>& target) const;
    /// Retargets when needed; with no enemy left destroys this object and returns false.
    bool HoldTarget(engine::Ref<engine::GameObject>& target);
    /// True when this object is within radius (world units) of target.
    bool Reached(const engine::GameObject& target, float radius) const;
    /// True when this object's step from `from` to where it is now passed within radius (world units) of target.
    bool ReachedAlong(engine::Vec3 from, const engine::GameObject& target, float radius) const;
    /// Flies at target while it is usable: each frame step(dir, dt, time) moves this object along the unit direction
    /// dir to the target for dt seconds, time seconds into the flight; within hitRadius the target takes the hit.
    /// Destroys this object when the target is hit or gone.
    engine::Routine ChaseAndHit(engine::Ref<engine::GameObject> target, float hitRadius,
                                std::function<void(engine::Vec3 dir, float dt, float time)> step);
    void DestroySelf();
    /// The volley's targets (count of them, nearest first); with no enemy at all this object goes and none come back.
    std::vector<engine::Ref<engine::GameObject>> VolleyTargets(int count);

    // The volleys two attacks fly alike (BulletVolleys.cpp).

    /// The lobbed volley of the wizard stone and the fire bomb: clones of cloneType thrown in a wedge; the first
    /// lands with the area damage.
    void ThrowLobbedVolley(AttackType cloneType);
    /// The dagger volley of the Wizard and the Inventor: homing daggers in the blade formation.
    engine::Routine DaggerVolley();
    /// One dagger flying at its target.
    engine::Routine DaggerFlyRoutine(engine::Ref<engine::GameObject> target);

private:
    /// A wizard stone or fire bomb that sets off after delay seconds.
    engine::Routine DelayStartLobbed(float delay, bool isMain);
    /// The flight, landing and area damage of one wizard stone or fire bomb.
    engine::Routine LobbedSingle(bool isMain);
    engine::Routine DelayStartDaggerFly(engine::Ref<engine::GameObject> target, float delay);

    engine::Vec3 _direction{0, 1, 0};
    int _damage = 0;
    float _speed = 5.f;
    float _effectSeconds = 0;  // how long a freeze holds, scaled seconds
};

}  // namespace game
