/*
 * Creates and flies the projectiles of the card attacks. Fire copies a card's template and
 * Initialize starts the volley routine of its attack type; most volleys then copy themselves once
 * per projectile, give each copy its damage and its target or heading, start a fly routine on it
 * and destroy themselves. Copies do not pass through Initialize, so the volley has to set whatever
 * its fly routine reads. Apart from these routines, Update steers bullets of some types toward the
 * nearest enemy. Enemies can vanish between frames, so targets are held as Ref and looked up again
 * after each wait.
 */
#include "Scripts/Bullet.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Scripts/EnemyBehaviour.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldText.h"
#include "engine/tween/Tween.h"













namespace game {

using engine::GameObject;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::Vec3;
using engine::WaitRealSeconds;
using engine::WaitSeconds;

namespace {

constexpr float kPi = 3.14159265358979323846f;

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// Unit vector, or zero for a vector of length 0.00001 or less.
Vec3 Norm(Vec3 v) { return v.Normalized(); }
/// Left perpendicular in the screen plane.
Vec3 Left(Vec3 d) { return {-d.y, d.x, 0}; }
/// Right perpendicular in the screen plane.
Vec3 Right(Vec3 d) { return {d.y, -d.x, 0}; }
// Squared distance, to be compared with a squared radius; this saves the square root in the hit
// tests and the sorting.
float SqrDist(Vec3 a, Vec3 b) { return (a - b).SqrLength(); }

/// v rotated about Z by degrees (counter-clockwise for positive angles); z is kept.
Vec3 RotateZ(Vec3 v, float degrees) {
    float r = degrees * engine::kDeg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

/// Turns the unit direction cur toward want by at most maxDegrees, in the plane the two span; lands exactly on want
/// when it is that close. Opposite directions turn counter-clockwise in the screen plane.
Vec3 TurnToward(Vec3 cur, Vec3 want, float maxDegrees) {
    // A zero vector has no direction to turn from or to, so the other one is returned.
    if (cur.SqrLength() < 1e-12f) return want;
    if (want.SqrLength() < 1e-12f) return cur;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives no
    // number.
    float d = std::clamp(Dot(cur, want), -1.f, 1.f);
    float angle = std::acos(d);
    float maxRad = maxDegrees * engine::kDeg2Rad;
    if (angle <= maxRad) return want;
    if (maxRad <= 0) return cur;
    // The part of want at right angles to cur. Turning then mixes the two: from (0,1,0) toward
    // (1,0,0) by at most 30 degrees gives (0.5, 0.866, 0).
    Vec3 perp = want - cur * d;
    // Opposite directions leave no such part, so a side has to be chosen. The last fallback covers
    // a cur along Z, whose left perpendicular is zero.
    if (perp.SqrLength() < 1e-12f) {
        perp = Left(cur);
        if (perp.SqrLength() < 1e-12f) perp = {1, 0, 0};
    }
    perp = Norm(perp);
    return cur * std::cos(maxRad) + perp * std::sin(maxRad);
}

/// Moves value toward target by at most maxDelta.
float MoveToward(float value, float target, float maxDelta) {
    if (std::fabs(target - value) <= maxDelta) return target;
    return value + (target > value ? maxDelta : -maxDelta);
}

/// Smoothstep of t limited to 0..1.
float Smooth(float t) {
    // Starts and ends gently: 0.25 becomes 0.156, 0.5 stays 0.5.
    float g = std::clamp(t, 0.f, 1.f);
    return g * g * (3.f - 2.f * g);
}

/// Per-component lerp with the factor limited to 0..1.
Vec3 LerpScale(Vec3 a, Vec3 b, float t) { return Vec3::Lerp(a, b, std::clamp(t, 0.f, 1.f)); }

// Rotation 0 means pointing up, hence the 90 degrees taken off: up gives 0, right gives -90, left
// gives 90.
float FacingAngle(Vec3 d) { return std::atan2(d.y, d.x) * engine::kRad2Deg - 90.f; }

// A target that still exists but is switched off counts as lost too.
bool Usable(const GameObject* g) { return g && g->activeInHierarchy(); }

/// Switches renderers off in go's tree (inactive objects included), leaving keep's own tree alone.
void DisableRenderers(GameObject& go, const GameObject* keep) {
    // Only the drawing components are disabled. The object stays active, so the routine that hides
    // it can go on running.
    if (&go == keep) return;
    for (auto& c : go.components()) {
        if (auto* sr = dynamic_cast<engine::SpriteRenderer*>(c.get())) sr->SetEnabled(false);
        else if (auto* pe = dynamic_cast<engine::ParticleEffect*>(c.get())) pe->SetEnabled(false);
        else if (auto* wt = dynamic_cast<engine::WorldText*>(c.get())) wt->SetEnabled(false);
    }
    for (auto* ch : go.children()) DisableRenderers(*ch, keep);
}

// Templates differ in the children they have, so a missing one is simply skipped.
void SetChildActive(GameObject& go, const char* name, bool on) {
    if (GameObject* ch = go.FindChild(name)) ch->SetActive(on);
}

/// Where one clone of a volley starts (world units) and how long it waits before it flies (seconds).
struct Spot {
    Vec3 position;
    float delay;
};

/// Three clones in a wedge about p: one ahead along fwd, two behind on either side, those a little later.
std::vector<Spot> Wedge(Vec3 p, Vec3 fwd, Vec3 side) {
    return {{p + fwd * 0.25f, 0.f}, {p - fwd * 0.35f + side * 0.21f, 0.08f}, {p - fwd * 0.35f - side * 0.21f, 0.08f}};
}

/// The formation of the dagger and blade volleys (3 to 6 clones): the wedge for three; else a pair ahead, a wider
/// pair behind and the rest in a line trailing back, each later than the one before.
std::vector<Spot> BladeFormation(int count, Vec3 p, Vec3 fwd, Vec3 side) {
    // Callers pair spot k with target k, so the number of spots must equal count. That holds from
    // 3 up; a smaller count would still give four spots.
    if (count == 3) return Wedge(p, fwd, side);
    std::vector<Spot> spots = {{p + fwd * 0.25f + side * 0.2f, 0.f},
                               {p + fwd * 0.25f - side * 0.2f, 0.f},
                               {p - fwd * 0.35f + side * 0.35f, 0.08f},
                               {p - fwd * 0.35f - side * 0.35f, 0.08f}};
    // The fifth clone starts 0.75 behind after 0.10 s, the sixth 0.85 behind after 0.12 s.
    for (int i = 4; i < count; ++i)
        spots.push_back({p - fwd * (0.35f + 0.1f * static_cast<float>(i)), 0.08f + 0.02f * static_cast<float>(i - 3)});
    return spots;
}

/// Clone i of count in a fan about fwd: its heading turned spreadDeg per place from the middle one, its spawn point
/// forwardSpacing further along that heading per place and sideSpacing along side per place from the middle.
struct FanSlot {
    Vec3 dir;
    Vec3 spawn;
};
FanSlot Fan(Vec3 base, Vec3 fwd, Vec3 side, int i, int count, float spreadDeg, float forwardSpacing,
            float sideSpacing) {
    // The place counted from the middle: for 6 clones it runs from -2.5 to 2.5, so at 18 degrees
    // per place the headings run from -45 to 45 degrees about fwd, the first one to the right.
    const float c = static_cast<float>(i) - static_cast<float>(count - 1) / 2.f;
    const Vec3 dir = Norm(RotateZ(fwd, c * spreadDeg));
    return {dir, base + dir * (forwardSpacing * static_cast<float>(i)) + side * (sideSpacing * c)};
}

/// The visible part of the world (world units): the main camera's view, or the battle's standard view without one.
struct View {
    float left, right, bottom, top;
};
View ViewOf(const engine::Scene& scene) {
    if (const engine::Camera* cam = engine::MainCamera(scene)) {
        const Vec3 c = cam->gameObject().position();
        return {c.x - cam->HalfWidth(), c.x + cam->HalfWidth(), c.y - cam->orthographicSize,
                c.y + cam->orthographicSize};
    }
    // The standard view is 10 world units high, and its width follows from the screen's
    // proportions.
    const float halfWidth = 5.f * engine::kScreenWidth / engine::kScreenHeight;
    return {-halfWidth, halfWidth, -5.f, 5.f};
}

/// p moved along the unit direction dir by reach, or less where the screen ends (margin world units inside it).
Vec3 AlongOnScreen(Vec3 p, Vec3 dir, float reach, const View& v, float margin) {
    // Shortens reach to the distance at which one edge is met: with 1 unit of room and a direction
    // component of 0.5 that is 2 units. An edge that is not approached sets no limit, which also
    // avoids dividing by zero, and a start already past the edge gives 0.
    auto limit = [&](float room, float along) {
        if (along > 1e-6f) reach = std::min(reach, std::max(0.f, room / along));
    };
    limit(v.right - margin - p.x, dir.x);
    limit(p.x - (v.left + margin), -dir.x);
    limit(v.top - margin - p.y, dir.y);
    limit(p.y - (v.bottom + margin), -dir.y);
    const Vec3 q = p + dir * reach;
    // Needed as well as the limits above, because the starting point may itself lie outside the
    // margin.
    return {std::clamp(q.x, v.left + margin, v.right - margin), std::clamp(q.y, v.bottom + margin, v.top - margin),
            q.z};
}

/// The cog and shuriken volleys of count clones. While every heading of the fan about fwd points up the field, the
/// fan is kept, each spawn point stopping at the edge of the screen. A fan too wide for that would send clones down
/// behind the decks, so that a higher card level hurt less: its clones are then spread evenly over the upward
/// headings instead (the first the furthest to the right, as in the fan), all starting from base.
std::vector<FanSlot> VolleyFan(const engine::Scene& scene, Vec3 base, Vec3 fwd, int count, float spreadDeg,
                               float forwardSpacing, float sideSpacing) {
    constexpr float kMargin = 0.2f;  // world units between a spawn point and the edge of the screen
    const View view = ViewOf(scene);
    std::vector<FanSlot> fan;
    // One heading that is level or points down is enough to give up the fan. Firing straight up at
    // 18 degrees per clone, 10 clones reach 81 degrees to each side and keep it, while 12 would
    // reach 99 and are spread out instead.
    bool upward = true;
    for (int i = 0; i < count; ++i) {
        fan.push_back(Fan(base, fwd, Left(fwd), i, count, spreadDeg, forwardSpacing, sideSpacing));
        upward = upward && fan.back().dir.y > 0;
    }
    for (int i = 0; i < count; ++i) {
        FanSlot& slot = fan[static_cast<size_t>(i)];
        const float reach = forwardSpacing * static_cast<float>(i);
        if (upward) {
            // Fan has already moved the spawn point forward by reach. That step is taken back and
            // made again with the screen edge as its limit, which keeps the sideways offset.
            slot.spawn = AlongOnScreen(slot.spawn - slot.dir * reach, slot.dir, reach, view, kMargin);
        } else {
            // Dividing by count + 1 keeps the outer headings off the horizontal: 12 clones run
            // from about 14 to 166 degrees.
            const float angle = kPi * static_cast<float>(i + 1) / static_cast<float>(count + 1);
            slot.dir = {std::cos(angle), std::sin(angle), 0};
            // With a reach of 0 this only pulls base inside the margin.
            slot.spawn = AlongOnScreen(base, slot.dir, 0, view, kMargin);
        }
    }
    return fan;
}

}  // namespace

// Direction, speed and damage are not listed, because Initialize or the volley sets them in code.
void Bullet::Describe(engine::FieldTable& t) {
    t.Add("maxSteerAngle", &Bullet::maxSteerAngle);
    t.Add("steerSpeed", &Bullet::steerSpeed);
    t.Add("attackType", &Bullet::attackType);
    t.Add("chainCount", &Bullet::chainCount);
    t.Add("areaRadius", &Bullet::areaRadius);
}

bool Bullet::IsSteeringType(AttackType type) {
    // Works on the enum's numeric values: 6 to 11 do not steer, everything outside does.
    // Reordering or inserting attack types changes which bullets Update moves.
    int v = static_cast<int>(type);
    return v < 6 || v > 11;
}

// Firing and dispatch ------------------------------------------------------------------------------------------

void Bullet::Fire(engine::Scene& scene, const CardSO& card, Vec3 origin) {
    Vec3 aim = FindDirectionToClosestEnemy(scene, origin);
    GameObject* source = card.fireObject.root;
    if (!source) {
        scene.runtime().log().Error("[Bullet] Card '" + card.cardName + "' has no attack template; nothing fired");
        return;
    }
    // Checked before copying, because the copy's Bullet is used below without a test.
    if (!source->GetComponent<Bullet>()) {
        scene.runtime().log().Error("[Bullet] Attack template '" + card.fireObject.path + "' of card '" +
                                    card.cardName + "' has no Bullet; nothing fired");
        return;
    }
    GameObject* go = scene.Instantiate(*source, origin, 0.f);
    Bullet* b = go->GetComponent<Bullet>();
    b->attackType = card.attackType;
    // Session levels below 2 count as 1. The volleys derive their clone count from this number: at
    // level 3 the magic ball volley has 5 balls.
    b->chainCount = card.sessionLevel >= 2 ? card.sessionLevel : 1;
    // Must come after the two assignments above: Initialize picks the routine by attackType, and
    // the routine reads chainCount.
    b->Initialize(aim, card.baseDmg, 3.f);
}

void Bullet::Initialize(Vec3 dir, int damage, float bulletSpeed) {
    _direction = Norm(dir);
    _damage = damage;
    _speed = bulletSpeed;
    FaceDirection();
    // Both dagger types share one routine, which hands its own type on to the clones.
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
        default: break;  // an unknown type starts nothing (it still steers)
    }
}

void Bullet::Update() {
    // This runs alongside the routines, so a bullet of a steering type can be moved by both in the
    // same frame.
    if (IsSteeringType(attackType)) MoveTowardClosestEnemy();
}

// Enemy queries ------------------------------------------------------------------------------------------------

Vec3 Bullet::FindDirectionToClosestEnemy(const engine::Scene& scene, Vec3 origin) {
    // Finds enemies by tag, while the member queries below go by the EnemyBehaviour component. The
    // nearest one wins, the earlier one on equal distance, and with none in the scene the shot
    // goes straight up.
    const GameObject* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    Vec3 bestPos;
    for (GameObject* g : scene.FindObjectsWithTag("Enemy")) {
        Vec3 p = g->position();
        float d = SqrDist(p, origin);
        if (d < bestD) {
            bestD = d;
            best = g;
            bestPos = p;
        }
    }
    return best ? Norm(bestPos - origin) : Vec3{0, 1, 0};
}

// These are plain pointers, meant for use before the next wait. What has to last longer is kept as
// a Ref.
std::vector<EnemyBehaviour*> Bullet::LiveEnemies() const { return scene().FindObjectsOfType<EnemyBehaviour>(); }

// Distances are worked out once, before sorting. The scene index breaks ties, since std::sort does
// not keep equal elements in order and the target order would otherwise be undefined.
std::vector<EnemyBehaviour*> Bullet::EnemiesByDistance(Vec3 origin) const {
    struct Entry {
        float d;
        uint32_t index;
        EnemyBehaviour* e;
    };
    std::vector<EnemyBehaviour*> live = LiveEnemies();
    std::vector<Entry> entries;
    entries.reserve(live.size());
    for (uint32_t i = 0; i < live.size(); ++i)
        entries.push_back({SqrDist(live[i]->gameObject().position(), origin), i, live[i]});
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.d != b.d ? a.d < b.d : a.index < b.index; });
    // The list is reused for the result. This is sound because the entries hold their own copies
    // of the pointers.
    for (uint32_t i = 0; i < entries.size(); ++i) live[i] = entries[i].e;
    return live;
}

Ref<GameObject> Bullet::FindClosestEnemyTransform() const {
    Vec3 own = gameObject().position();
    EnemyBehaviour* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    for (EnemyBehaviour* e : LiveEnemies()) {
        float d = SqrDist(e->gameObject().position(), own);
        if (d < bestD) {
            bestD = d;
            best = e;
        }
    }
    return best ? Ref<GameObject>(&best->gameObject()) : Ref<GameObject>();
}

// The result holds either exactly count targets or none, and the volleys rely on that when they
// index it by clone number. With fewer enemies than clones the list starts over: 5 clones on
// enemies A and B get A, B, A, B, A.
std::vector<Ref<GameObject>> Bullet::GetEnemyTargets(int count, Vec3 origin) const {
    std::vector<Ref<GameObject>> result;
    if (count <= 0) return result;
    result.reserve(static_cast<size_t>(count));
    std::vector<EnemyBehaviour*> sorted = EnemiesByDistance(origin);
    const int n = static_cast<int>(sorted.size());
    if (n == 0) return result;
    for (int i = 0; i < count; ++i) result.emplace_back(&sorted[static_cast<size_t>(i % n)]->gameObject());
    return result;
}

// Leaves the reference empty when no enemy is left, so callers must test it before use.
void Bullet::RetargetWhenNeeded(Ref<GameObject>& target) const {
    if (!Usable(target.get())) target = FindClosestEnemyTransform();
}

// On false this bullet has already been destroyed, so the calling routine must return at once.
bool Bullet::HoldTarget(Ref<GameObject>& target) {
    RetargetWhenNeeded(target);
    if (target) return true;
    DestroySelf();
    return false;
}

// Looks at the current position alone; ReachedAlong tests the whole step.
bool Bullet::Reached(const GameObject& target, float radius) const {
    return SqrDist(target.position(), gameObject().position()) <= radius * radius;
}

// Call it after moving, with the position from before the move: the path runs from there to where
// the bullet is now.
bool Bullet::ReachedAlong(Vec3 from, const GameObject& target, float radius) const {
    return SweptHit(from, gameObject().position(), target.position(), radius);
}

// Steering, facing and movement --------------------------------------------------------------------------------

Vec3 Bullet::ClampToSteerRange(Vec3 rawDir) const {
    // Works in degrees away from straight up. With a limit of 45, a target directly to the right
    // at -90 is held to -45, which gives the heading (0.707, 0.707).
    float a = std::atan2(rawDir.y, rawDir.x) * engine::kRad2Deg - 90.f;
    a = std::clamp(a, -maxSteerAngle, maxSteerAngle);
    float r = (a + 90.f) * engine::kDeg2Rad;
    return {std::cos(r), std::sin(r), 0};
}

void Bullet::MoveTowardClosestEnemy() {
    const float dt = runtime().time().deltaTime;
    GameObject& self = gameObject();
    Ref<GameObject> nearest = FindClosestEnemyTransform();
    if (GameObject* n = nearest.get()) {
        Vec3 raw = Norm(n->position() - self.position());
        Vec3 wanted = ClampToSteerRange(raw);
        // steerSpeed is in degrees per second, so the turn is scaled by the frame time.
        _direction = Norm(TurnToward(_direction, wanted, steerSpeed * dt));
        FaceDirection();
    }
    // Done even with no enemy about: the bullet then keeps flying along its last direction.
    self.SetPosition(self.position() + _direction * (_speed * dt));
}

void Bullet::FaceDirection() { Face(_direction); }

void Bullet::Face(Vec3 d) { gameObject().SetRotation(FacingAngle(d)); }

// Falls back step by step: toward the reference, else along the bullet's current direction, else
// up, so a volley still has a heading when nothing is left to aim at.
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
    // This is a sideways speed, not an offset: amp is in world units per second and freq in swings
    // per second.
    float w = amp * std::sin(2.f * kPi * freq * time);
    self.SetPosition(pos + (d * moveSpeed + Left(d) * w) * dt);
    // Faces the stored direction, not the wiggling path, so the sprite does not shake.
    FaceDirection();
    // The caller owns the clock, so the swing carries on smoothly when it switches to another
    // destination.
    time += dt;
}

Vec3 Bullet::ClosestPointOnSegment(Vec3 a, Vec3 b, Vec3 p) {
    Vec3 ab = b - a;
    float len2 = ab.SqrLength();
    // The bullet hardly moved; without this the division below would be by about zero.
    if (len2 <= 0.000001f) return a;
    // Limiting t keeps the point on the segment: from (0,0) to (4,0), a p at (6,1) gives 1.5, held
    // to 1, and so the end point.
    float t = std::clamp(Dot(p - a, ab) / len2, 0.f, 1.f);
    return a + ab * t;
}

// Catches an enemy that lies between two frames' positions, which a test of the end point would
// miss on a long frame.
bool Bullet::SweptHit(Vec3 prev, Vec3 next, Vec3 e, float radius) {
    return SqrDist(e, ClosestPointOnSegment(prev, next, e)) <= radius * radius;
}

// Removes the visible body and deals the damage but leaves the bullet itself alive, so that
// callers can still show an effect before they call DestroySelf.
void Bullet::OnHitEnemy(Ref<GameObject> target) {
    SetChildActive(gameObject(), "inv_bee_fx", true);
    if (GameObject* b = gameObject().FindChild("Bullet")) scene().Destroy(*b);
    if (GameObject* t = target.get())
        if (auto* enemy = t->GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(_damage);
}

// Copies the object as it is now, including children the volley has switched off, which is why
// some callers turn the "Bullet" child on again. The object must have a Bullet, as callers use the
// result without a test.
Bullet* Bullet::CloneAt(Vec3 position, float rotation) {
    GameObject* go = scene().Instantiate(gameObject(), position, rotation);
    return go->GetComponent<Bullet>();
}

void Bullet::DestroySelf() { scene().Destroy(gameObject()); }

// Wizard: magic ball -------------------------------------------------------------------------------------------

Routine Bullet::MagicBallRoutine() {
    // Two more than the chain count, between 3 and 8: chain count 1 gives 3 balls, 6 or more gives
    // 8.
    const int ballCount = std::clamp(chainCount + 2, 3, 8);
    const float delay = 0.08f;
    const float ringRadius = 0.25f;
    std::vector<Ref<GameObject>> targets = GetEnemyTargets(ballCount, gameObject().position());
    if (targets.empty()) {
        DestroySelf();
        co_return;
    }
    Ref<GameObject> primary = targets[0];
    const Vec3 fwd = LaunchDirection(primary);
    const Vec3 right = Right(fwd);
    for (int i = 0; i < ballCount; ++i) {
        // Spreads the balls evenly around a circle starting at the right: with 3 balls at 0, 120
        // and 240 degrees.
        float angle = static_cast<float>(i) / static_cast<float>(ballCount) * 2.f * kPi;
        Vec3 offset = Norm(right * std::cos(angle) + fwd * std::sin(angle));
        Vec3 spawn = gameObject().position() + offset * ringRadius;
        Bullet* ball = CloneAt(spawn);
        ball->attackType = AttackType::Wizard_MagicBall;
        ball->_damage = _damage;
        ball->_speed = _speed * 0.9f;
        // The first target may have vanished during the waits between balls, so it is looked up
        // again for each one.
        const GameObject* p = primary.get();
        ball->_direction = p ? Norm(p->position() - spawn) : fwd;
        ball->FaceDirection();
        SetChildActive(ball->gameObject(), "trail_vfx", true);
        if (GameObject* body = ball->gameObject().FindChild("Bullet"))
            engine::Tweens::Of(*this)
                .RotateZBy(*body, 360.f, 0.8f)
                .SetEase(engine::Ease::Linear)
                .Repeat(engine::Tween::Forever);
        engine::StartRoutine(ball->MagicBallFlyRoutine(targets[static_cast<size_t>(i)]));
        co_await WaitSeconds(delay);
    }
    DestroySelf();
}

Routine Bullet::MagicBallFlyRoutine(Ref<GameObject> target) {
    const float lifeMax = 3.5f;
    const float accel = 2.5f;
    const float steerDeg = 240.f;
    const float hitRadius = 0.22f;
    // For a shot from Fire at speed 3 the ball gets 2.7, so it starts at 1.62 and gains 2.5 per
    // second up to 4, reached after about 0.95 s.
    const float maxSpeed = std::max(_speed * 1.4f, 4.f);
    Vec3 vel = _direction * std::max(_speed * 0.6f, 1.5f);
    float t = 0;
    auto stopSpin = [this] {
        if (GameObject* body = gameObject().FindChild("Bullet")) engine::Tweens::Of(*this).Cancel(*body);
    };
    do {
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        RetargetWhenNeeded(target);
        const GameObject* tg = target.get();
        // With no enemy left the ball keeps its heading until its time runs out.
        Vec3 wanted = tg ? Norm(tg->position() - self.position()) : Norm(vel);
        Vec3 dir = Norm(TurnToward(Norm(vel), wanted, steerDeg * dt));
        float speed = std::min(maxSpeed, vel.Length() + accel * dt);
        vel = dir * speed;
        self.SetPosition(self.position() + vel * dt);
        if (vel.SqrLength() > 0.0001f) Face(vel);
        if (tg && Reached(*tg, hitRadius)) {
            if (auto* enemy = tg->GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(_damage);
            // The hit effect is a child of the ball, so the ball has to live 0.1 s longer for it
            // to be seen.
            SetChildActive(self, "hit", true);
            co_await WaitSeconds(0.1f);
            stopSpin();
            DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
    } while (t < lifeMax);
    stopSpin();
    DestroySelf();
}

// Wizard stone and fire bomb: the lobbed volley -----------------------------------------------------------------

Routine Bullet::WizardStoneRoutine() {
    ThrowLobbedVolley(AttackType::Wizard_WizStone);
    // The co_return makes this a coroutine, as Initialize's StartRoutine needs, although the work
    // is done in a single step.
    co_return;
}

Routine Bullet::FireBombRoutine() {
    ThrowLobbedVolley(AttackType::Inventor_FireBomb);
    co_return;
}

void Bullet::ThrowLobbedVolley(AttackType cloneType) {
    const int c = chainCount;
    Ref<GameObject> nearest = FindClosestEnemyTransform();
    // Chain count 1 throws 2 and 4 or more throws 5.
    const int count = std::clamp(c + 1, 2, 5);
    const Vec3 fwd = LaunchDirection(nearest);
    const Vec3 side = Left(fwd);
    const Vec3 p = gameObject().position();
    std::vector<Spot> spots;
    if (count == 2) {
        spots = {{p + side * 0.175f, 0.f}, {p - side * 0.175f, 0.f}};
    } else {
        // Four and five clones are the wedge with one added further ahead and then one trailing
        // behind.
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
        // The first clone alone deals the landing damage, to everything in its radius; the others
        // are for show. More clones therefore do not multiply the damage.
        const bool isMain = k == 0;
        const float delay = spots[k].delay;
        if (delay > 0)
            engine::StartRoutine(b->DelayStartLobbed(delay, isMain));
        else
            engine::StartRoutine(b->LobbedSingle(isMain));
    }
    DestroySelf();
}

// Each late clone waits in its own routine, so the volley can finish at once.
Routine Bullet::DelayStartLobbed(float delay, bool isMain) {
    co_await WaitSeconds(delay);
    co_await LobbedSingle(isMain);
}

Routine Bullet::LobbedSingle(bool isMain) {
    Ref<GameObject> hitVFX = gameObject().FindChild("hit_vfx");
    if (GameObject* h = hitVFX.get()) h->SetActive(false);

    // Landing point: straight above with no enemy, on the only one, or between the nearest two.
    const Vec3 own = gameObject().position();
    // The landing point is chosen once at launch. Enemies that move during the flight are not
    // followed.
    std::vector<EnemyBehaviour*> sorted = EnemiesByDistance(own);
    Vec3 end;
    if (sorted.empty()) end = own + Vec3{0, 2, 0};
    else if (sorted.size() == 1) end = sorted[0]->gameObject().position();
    else end = (sorted[0]->gameObject().position() + sorted[1]->gameObject().position()) * 0.5f;
    engine::Random& rng = runtime().random();
    // A small random shift keeps the clones of one volley from landing on the same spot.
    const float jx = rng.Range(-0.25f, 0.25f);
    const float jy = rng.Range(-0.15f, 0.15f);
    const Vec3 endPos = end + Vec3{jx, jy, 0};

    const Vec3 startPos = own;
    // Control point of a quadratic curve. Raising it 2.2 above the midpoint lifts the middle of
    // the path by half of that, 1.1 units.
    const Vec3 ctrlPos = (startPos + endPos) / 2.f + Vec3{0, 2.2f, 0};
    const float flightTime = 1.4f;
    const Vec3 startScale = gameObject().localScale();
    const Vec3 midScale = startScale * 1.1f;
    float t = 0;
    do {
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        t += dt / flightTime;
        // Eased progress, so the throw starts and lands softly; h is the remaining share.
        float g = Smooth(t);
        float h = 1.f - g;
        self.SetPosition(startPos * (h * h) + ctrlPos * (2.f * g * h) + endPos * (g * g));
        // Swells to 1.1 times the size halfway and returns to the start size. The clamp removes a
        // tiny negative sine at the end.
        self.SetLocalScale(startScale + (midScale - startScale) * std::clamp(std::sin(g * kPi), 0.f, 1.f));
        // The slope of the curve at this point, so the sprite faces along its path.
        Vec3 tangent = (ctrlPos - startPos) * (2.f * h) + (endPos - ctrlPos) * (2.f * g);
        if (tangent.SqrLength() > 0.0001f) Face(tangent);
        co_await NextFrame();
    } while (t < 1.f);

    // Landing.
    _speed = 0;
    // Stops what could still move the landed object: its speed is zeroed for Update, and the body
    // is made kinematic so that physics does not push it on.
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
    // Hides the projectile but not the effect. The object itself must stay, because this routine
    // still has the damage to deal.
    DisableRenderers(gameObject(), fx);
    float effectDelay = 0.25f;
    if (fx)
        if (auto* pe = fx->GetComponent<engine::ParticleEffect>()) effectDelay = std::min(0.3f * pe->Duration(), 0.5f);
    co_await WaitSeconds(effectDelay);

    const Vec3 landing = gameObject().position();
    // 2.25 is the square of a 1.5 unit radius. Enemies are looked up now, so those that arrived
    // after the landing are hit too.
    for (EnemyBehaviour* e : LiveEnemies())
        if (SqrDist(e->gameObject().position(), landing) <= 2.25f) e->ApplyDamage(_damage);
    // Leaves the effect time to play, as it is destroyed together with this object.
    co_await WaitSeconds(2.f);
    DestroySelf();
}

// Daggers (Wizard and Inventor) --------------------------------------------------------------------------------

Routine Bullet::DaggerRoutine() {
    // Chain count 1 gives 3 daggers, 4 or more gives 6.
    const int count = std::clamp(chainCount + 2, 3, 6);
    std::vector<Ref<GameObject>> targets = GetEnemyTargets(count, gameObject().position());
    if (targets.empty()) {
        DestroySelf();
        co_return;
    }
    const Vec3 fwd = LaunchDirection(targets[0]);
    const Vec3 side = Left(fwd);
    const std::vector<Spot> spots = BladeFormation(count, gameObject().position(), fwd, side);
    for (size_t k = 0; k < spots.size(); ++k) {
        // There is one target for each spot, since both lists were built from the same count.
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
        // The speed grows with flight time: after 0.4 s it is 1 + 5 * 0.4 = 3 units per second.
        self.SetPosition(self.position() + dir * ((startSpeed + accelRate * accelTime) * dt));
    });
}

// Shared loop of the daggers and blades. step receives the direction to the target, the frame time
// and the flight time so far, and must move the bullet itself, because the hit test compares the
// position before and after it. A lost target is not replaced: the projectile ends without a hit.
Routine Bullet::ChaseAndHit(Ref<GameObject> target, float hitRadius, std::function<void(Vec3, float, float)> step) {
    float time = 0;
    while (Usable(target.get())) {
        const float dt = runtime().time().deltaTime;
        // The whole step is tested, so a long frame cannot carry the projectile past its target.
        const Vec3 from = gameObject().position();
        step(Norm(target->position() - from), dt, time);
        if (ReachedAlong(from, *target, hitRadius)) {
            // The hit is dealt once, then the loop ends and the common exit destroys the bullet.
            OnHitEnemy(target);
            break;
        }
        time += dt;
        co_await NextFrame();
    }
    DestroySelf();
}

// Wizard: wind push --------------------------------------------------------------------------------------------

Routine Bullet::WindPushRoutine() {
    struct Pushed {
        Ref<GameObject> object;
        Vec3 startPos;
        float targetY;
    };
    std::vector<EnemyBehaviour*> enemies = LiveEnemies();
    if (enemies.empty()) {
        DestroySelf();
        co_return;
    }
    std::vector<Pushed> recorded;
    recorded.reserve(enemies.size());
    for (EnemyBehaviour* e : enemies) {
        // The object to move is the one the enemy names, which may be missing or switched off.
        GameObject* obj = e->enemyObject.get();
        if (!Usable(obj)) continue;
        Vec3 start = obj->position();
        // The goal is one unit above the starting height.
        recorded.push_back({obj, start, start.y + 1.f});
    }
    const float duration = 2.f;
    float t = 0;
    do {
        t += runtime().time().deltaTime / duration;
        float w = Smooth(t);
        // Positions are set from the recorded start and not added to, so for these 2 seconds each
        // enemy is held to the push whatever else moves it. Halfway through it stands 0.5 higher.
        // No damage is dealt.
        for (const Pushed& r : recorded)
            if (GameObject* obj = r.object.get(); Usable(obj))
                obj->SetPosition({r.startPos.x, r.startPos.y + (r.targetY - r.startPos.y) * w, r.startPos.z});
        co_await NextFrame();
    } while (t < 1.f);
    DestroySelf();
}

// Inventor: piercing cogs --------------------------------------------------------------------------------------

Routine Bullet::PiercingCogsRoutine() {
    // The volley itself hurts nothing: only its cogs are drawn.
    SetChildActive(gameObject(), "Bullet", false);
    Ref<GameObject> nearest = FindClosestEnemyTransform();
    const Vec3 own = gameObject().position();
    // The cogs fly at the depth of the nearest enemy, because the hit distance includes z and a
    // gap in depth would make them miss.
    const float planeZ = nearest ? nearest->position().z : own.z;
    Vec3 f;
    if (const GameObject* n = nearest.get()) f = Norm(n->position() - own);
    else if (_direction.SqrLength() > 0) f = _direction;
    else f = {1, 0, 0};
    const Vec3 forward = Norm({f.x, f.y, 0});
    const float spreadDeg = 18.f;
    const float delayBetween = 0.4f;
    const float forwardSpacing = 0.35f;
    const float sideSpacing = 0.12f;
    // Chain count 1 gives 6 cogs, 2 gives 8, and from 7 on it stays at 18.
    const int cogCount = std::clamp(2 * std::max(chainCount, 1) + 4, 6, 18);
    const Vec3 basePos{own.x, own.y, planeZ};
    // Worked out once before the waits, so the fan keeps its shape even though the cogs leave one
    // after another.
    const std::vector<FanSlot> fan =
        VolleyFan(scene(), basePos, forward, cogCount, spreadDeg, forwardSpacing, sideSpacing);
    for (int i = 0; i < cogCount; ++i) {
        const FanSlot& slot = fan[static_cast<size_t>(i)];
        Vec3 spawn = slot.spawn;
        spawn.z = planeZ;
        Bullet* cog = CloneAt(spawn);
        // Makes sure that CogFlyRoutine is the one routine flying the copy.
        engine::StopAllRoutines(*cog);
        cog->attackType = AttackType::Inventor_Piercing_Cogs;
        SetChildActive(cog->gameObject(), "Bullet", true);
        cog->_direction = slot.dir;
        cog->_damage = _damage;
        engine::StartRoutine(cog->CogFlyRoutine(planeZ));
        // Real time: the spacing of the cogs ignores the game's time scale, while their flight
        // follows it.
        co_await WaitRealSeconds(delayBetween);
    }
    DestroySelf();
}

Routine Bullet::CogFlyRoutine(float planeZ) {
    const float moveSpeed = 6.f;
    const float spinSpeedZ = -720.f;
    const float lifeSeconds = 3.f;
    const float hitRadius = 0.35f;
    // A cog passes through enemies and can touch one for several frames; this list makes sure that
    // each is hurt once per cog.
    std::vector<Ref<EnemyBehaviour>> hitSet;
    Ref<GameObject> visual = gameObject().FindChild("Bullet");
    {
        Vec3 p = gameObject().position();
        gameObject().SetPosition({p.x, p.y, planeZ});
    }
    Vec3 prevPos = gameObject().position();
    float t = 0;
    while (t < lifeSeconds) {
        const float dt = runtime().time().deltaTime;
        Vec3 d = Norm({_direction.x, _direction.y, 0});
        // The step is worked out from the previous position in the plane, then put back at the
        // cogs' depth. In 3 s a cog covers 18 units.
        Vec3 next = Vec3{prevPos.x, prevPos.y, 0} + d * (moveSpeed * dt);
        next.z = planeZ;
        for (EnemyBehaviour* e : LiveEnemies()) {
            // The sweep first: most units are nowhere near, and only those it touches need the hit list.
            if (!SweptHit(prevPos, next, e->gameObject().position(), hitRadius)) continue;
            if (std::find(hitSet.begin(), hitSet.end(), Ref<EnemyBehaviour>(e)) != hitSet.end()) continue;
            e->ApplyDamage(_damage);
            hitSet.emplace_back(e);
        }
        gameObject().SetPosition(next);
        // Without a separate body child the whole object spins, which is harmless as the flight
        // uses _direction and not the rotation.
        GameObject* spin = visual ? visual.get() : &gameObject();
        spin->SetLocalRotation(spin->localRotation() + spinSpeedZ * dt);
        prevPos = next;
        t += dt;
        co_await NextFrame();
    }
    DestroySelf();
}

// Inventor: drone bees -----------------------------------------------------------------------------------------

Routine Bullet::DroneRoutine() {
    Ref<GameObject> target = FindClosestEnemyTransform();
    if (!target) {
        DestroySelf();
        co_return;
    }
    SetChildActive(gameObject(), "Bullet", false);  // only the bees are drawn
    // Chain count 1 gives 4 bees with 2 stings each; from 5 on the stings stay at 6 while the bees
    // still grow up to 24.
    const int bees = std::clamp(chainCount + 3, 3, 24);
    const int stings = std::clamp(chainCount + 1, 2, 6);
    for (int i = 0; i < bees; ++i) {
        GameObject& self = gameObject();
        Bullet* bee = CloneAt(self.position(), self.rotation());
        bee->attackType = AttackType::Inventor_Drone;
        // The copy was made from a volley whose body is hidden, so it has to be shown again.
        SetChildActive(bee->gameObject(), "Bullet", true);
        bee->chainCount = chainCount;
        bee->areaRadius = areaRadius;
        bee->_damage = _damage;
        bee->_speed = _speed;
        bee->_direction = _direction;
        bee->FaceDirection();
        // The bees share one first target; each picks a new one on its own if that target is lost.
        engine::StartRoutine(bee->BeeFlyRoutine(target, stings));
        co_await WaitRealSeconds(0.12f);
    }
    DestroySelf();
}

Routine Bullet::BeeFlyRoutine(Ref<GameObject> target, int stingCount) {
    if (!target) {
        DestroySelf();
        co_return;
    }
    const float cruiseSpeed = _speed;
    const float diveSpeed = 3.f * _speed;
    const Vec3 baseScale = gameObject().localScale();
    const Vec3 cruiseScale = baseScale * 1.15f;
    const Vec3 diveScale = baseScale * 0.88f;
    float time = 0;
    engine::Random& rng = runtime().random();
    auto hoverPoint = [&]() {
        // Around the target, or around the bee itself once the target is gone, so there is still a
        // point to fly to.
        const GameObject* base = target ? target.get() : &gameObject();
        const float x = rng.Range(-areaRadius, areaRadius);
        const float y = rng.Range(0.6f, 1.2f);
        return base->position() + Vec3{x, y, 0};
    };
    const float arrive = 0.12f;  // world units
    auto farFrom = [this, arrive](Vec3 p) { return SqrDist(gameObject().position(), p) > arrive * arrive; };
    // A step that passes by p arrives there too: a long frame must not carry the bee past it for good.
    auto stepPassed = [this, arrive](Vec3 from, Vec3 p) { return SweptHit(from, gameObject().position(), p, arrive); };

    // Approach a hover point above the target.
    Vec3 waypoint = hoverPoint();
    float approachT = 0;
    // Ends when the bee is within reach of the point or has passed it. If it is already there the
    // loop is skipped without waiting a frame.
    for (bool passed = false; !passed && farFrom(waypoint);) {
        const Vec3 from = gameObject().position();
        MoveWithWiggle(waypoint, 5.f, 1.2f, time, cruiseSpeed);
        passed = stepPassed(from, waypoint);
        // The growth to cruising size takes about 0.83 s, whatever the length of the flight.
        approachT = MoveToward(approachT, 1.f, 1.2f * runtime().time().deltaTime);
        gameObject().SetLocalScale(LerpScale(baseScale, cruiseScale, approachT));
        co_await NextFrame();
    }

    for (int s = 0; s < stingCount; ++s) {
        // Dive onto the target (or the nearest enemy once it is gone).
        float diveT = 0;
        for (bool passed = false;;) {
            // Asked again in each frame of the dive, so the bee swerves to the nearest enemy when
            // its target falls.
            RetargetWhenNeeded(target);
            const GameObject* tg = target.get();
            if (!tg) break;
            if (passed || !farFrom(tg->position())) break;
            const Vec3 from = gameObject().position();
            MoveWithWiggle(tg->position(), 0.45f, 1.2f, time, diveSpeed);
            passed = stepPassed(from, tg->position());
            diveT = MoveToward(diveT, 1.f, 4.f * runtime().time().deltaTime);
            gameObject().SetLocalScale(LerpScale(cruiseScale, diveScale, diveT));
            co_await NextFrame();
        }
        // Sting.
        if (const GameObject* tg = target.get())
            if (auto* enemy = tg->GetComponent<EnemyBehaviour>()) enemy->ApplyDamage(_damage);
        // No enemy is left: the remaining stings are dropped and the bee goes to its closing
        // effect.
        if (!target) break;

        // Back off to a random point behind the bee.
        const Vec3 own = gameObject().position();
        const Vec3 dir = Norm(target->position() - own);
        const float back = rng.Range(0.8f, 1.2f);
        const float sideways = rng.Range(-0.6f, 0.6f);
        // Measured from where the bee is: 0.8 to 1.2 units away from the target and up to 0.6 to
        // either side, so that repeated stings come from different angles.
        const Vec3 retreat = own - dir * back + Left(dir) * sideways;
        float retreatT = 0;
        for (bool passed = false; !passed && farFrom(retreat);) {
            const Vec3 from = gameObject().position();
            MoveWithWiggle(retreat, 5.f, 1.2f, time, cruiseSpeed);
            passed = stepPassed(from, retreat);
            retreatT = MoveToward(retreatT, 1.f, 2.f * runtime().time().deltaTime);
            gameObject().SetLocalScale(LerpScale(diveScale, cruiseScale, retreatT));
            co_await NextFrame();
        }

        // Hover above the target again.
        waypoint = hoverPoint();
        float hoverT = 0;
        for (bool passed = false; !passed && farFrom(waypoint);) {
            const Vec3 from = gameObject().position();
            MoveWithWiggle(waypoint, 5.f, 1.2f, time, cruiseSpeed);
            passed = stepPassed(from, waypoint);
            hoverT = MoveToward(hoverT, 1.f, 1.5f * runtime().time().deltaTime);
            gameObject().SetLocalScale(LerpScale(diveScale, cruiseScale, hoverT));
            co_await NextFrame();
        }
    }

    Ref<GameObject> beeVfx = gameObject().FindChild("inv_bee_fx");
    if (!beeVfx) {
        DestroySelf();
        co_return;
    }
    beeVfx->SetActive(true);
    co_await WaitSeconds(0.1f);
    // Looked up again, since the child may have gone during the wait.
    if (GameObject* fx = beeVfx.get()) fx->SetActive(false);
    DestroySelf();
}

// Samurai: hammers ---------------------------------------------------------------------------------------------

Routine Bullet::HammerRoutine() {
    // Chain count 1 gives 4 hammers, 5 or more gives 8.
    const int count = std::clamp(chainCount + 3, 4, 8);
    std::vector<Ref<GameObject>> targets = GetEnemyTargets(count, gameObject().position());
    if (targets.empty()) {
        DestroySelf();
        co_return;
    }
    const Vec3 fwd = LaunchDirection(targets[0]);
    const Vec3 p = gameObject().position();
    for (int i = 0; i < count; ++i) {
        // Only the spawn point of the fan is used, because a hammer flies at its target from the
        // first step.
        Bullet* h = CloneAt(Fan(p, fwd, Left(fwd), i, count, 16.f, 0.3f, 0.18f).spawn);
        h->attackType = AttackType::Samurai_Hammer;
        h->_damage = _damage;
        SetChildActive(h->gameObject(), "wind_fx", true);
        engine::StartRoutine(h->HammerFlyRoutine(targets[static_cast<size_t>(i)], 0.06f * static_cast<float>(i)));
    }
    DestroySelf();
}

Routine Bullet::HammerFlyRoutine(Ref<GameObject> target, float startDelay) {
    if (startDelay > 0) co_await WaitSeconds(startDelay);
    engine::Tweens& tweens = engine::Tweens::Of(*this);
    GameObject* spinT = gameObject().FindChild("Bullet");
    if (!spinT) spinT = &gameObject();
    // The id is kept because OnHitEnemy destroys the "Bullet" child; the tween can then still be
    // cancelled without touching that object.
    const int spinId = tweens.RotateZBy(*spinT, -360.f, 0.45f).SetEase(engine::Ease::Linear).Repeat(engine::Tween::Forever).Id();
    Ref<GameObject> hitVFX = gameObject().FindChild("hit");
    if (GameObject* h = hitVFX.get()) h->SetActive(false);
    SetChildActive(gameObject(), "wind_fx", true);
    const float moveSpeed = 3.25f;
    float reTargetT = 0;
    const float maxLife = 2.5f;
    float t = 0;
    while (true) {
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        // A target that is merely switched off is still flown at for up to 0.15 s before the
        // nearest enemy replaces it. An empty reference ends the hammer right here unless a
        // replacement was just found.
        if (!Usable(target.get())) {
            reTargetT += dt;
            if (reTargetT > 0.15f) {
                target = FindClosestEnemyTransform();
                reTargetT = 0;
            }
            if (!target) {
                engine::Tweens::Of(*this).Cancel(spinId);
                DestroySelf();
                co_return;
            }
        }
        Vec3 dir = Norm(target->position() - self.position());
        self.SetPosition(self.position() + dir * (moveSpeed * dt));
        if (Reached(*target, 0.3f)) {
            OnHitEnemy(target);
            engine::Tweens::Of(*this).Cancel(spinId);
            if (GameObject* h = hitVFX.get()) h->SetActive(true);
            co_await WaitSeconds(0.1f);
            DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
        // Tested after the frame wait, so the last step is still shown before the hammer
        // disappears.
        if (t >= maxLife) {
            engine::Tweens::Of(*this).Cancel(spinId);
            DestroySelf();
            co_return;
        }
    }
}

// Samurai: zig-zag blades --------------------------------------------------------------------------------------

Routine Bullet::BladesRoutine() {
    // Chain count 1 gives 4 blades, 3 or more gives 6; the next line keeps at least the 3 that
    // BladeFormation needs.
    const int a = std::min(chainCount + 3, 6);
    const int count = std::max(a, 3);
    std::vector<Ref<GameObject>> targets = GetEnemyTargets(count, gameObject().position());
    if (targets.empty()) {
        DestroySelf();
        co_return;
    }
    const Vec3 fwd = LaunchDirection(targets[0]);
    const Vec3 side = Left(fwd);
    const std::vector<Spot> spots = BladeFormation(count, gameObject().position(), fwd, side);
    for (size_t k = 0; k < spots.size(); ++k) {
        // Neighbouring blades swing in opposite phase: in the wedge the last one, in the wider formation every second.
        const bool opposite = count == 3 ? k == 2 : k % 2 == 1;
        const float phase = opposite ? kPi : 0.f;
        Bullet* b = CloneAt(spots[k].position);
        b->attackType = AttackType::Samurai_Blades;
        b->_damage = _damage;
        if (spots[k].delay > 0)
            engine::StartRoutine(b->DelayStartBladeZigZag(targets[k], phase, spots[k].delay));
        else
            engine::StartRoutine(b->BladeZigZag(targets[k], phase));
    }
    DestroySelf();
}

Routine Bullet::DelayStartBladeZigZag(Ref<GameObject> target, float phaseOffset, float delay) {
    co_await WaitSeconds(delay);
    co_await BladeZigZag(target, phaseOffset);
}

Routine Bullet::BladeZigZag(Ref<GameObject> target, float phaseOffset) {
    // Toward the target at 4 units per second, swinging sideways 2 units wide, narrowing to 0.2 over 2.5 seconds.
    return ChaseAndHit(target, 0.25f, [this, phaseOffset](Vec3 dir, float dt, float time) {
        const float minAmp = 0.2f;
        const float speed = 4.f;
        const float amp = 2.f;
        const float freq = 4.f;
        GameObject& self = gameObject();
        // A phase of pi flips the sign, so neighbouring blades swing to opposite sides.
        float w = std::sin(time * freq + phaseOffset);
        // The strength of the sideways speed, falling in a straight line: 2 at the start, 1.1
        // after 1.25 s, 0.2 from 2.5 s on. The narrowing lets the blade close in on its target.
        float a = amp + (minAmp - amp) * std::clamp(time * 0.4f, 0.f, 1.f);
        self.SetPosition(self.position() + (dir * speed + Left(dir) * (w * a)) * dt);
        // Faces the target and not the swinging path.
        Face(dir);
    });
}

// Samurai: arrow rain ------------------------------------------------------------------------------------------

Routine Bullet::ArrowRainRoutine() {
    std::vector<EnemyBehaviour*> sorted = EnemiesByDistance(gameObject().position());
    if (sorted.empty()) {
        DestroySelf();
        co_return;
    }
    const Vec3 own = gameObject().position();
    const Vec3 first = Norm(sorted[0]->gameObject().position() - own);
    const Vec3 d{first.x, first.y, 0};
    const int count = std::clamp(chainCount + 2, 3, 8);
    // At least 2, because count is at least 3, so the division below cannot be by zero.
    const int b = count - 1;
    const size_t n = sorted.size();
    for (int i = 0; i < count; ++i) {
        Ref<GameObject> target(&sorted[static_cast<size_t>(i) % n]->gameObject());
        // Arrows alternate sides with growing distance from the middle: for 3 arrows 0.05 left,
        // 0.325 right and 0.6 left.
        float off = 0.05f + 0.55f * std::clamp(static_cast<float>(i) / static_cast<float>(b), 0.f, 1.f);
        if (i % 2 == 1) off = -off;
        Vec3 spawn = own + Vec3{-d.y, d.x, 0} * off;
        Bullet* arrow = CloneAt(spawn);
        arrow->attackType = AttackType::Samurai_ArrowRain;
        arrow->_damage = _damage;
        SetChildActive(arrow->gameObject(), "trail_vfx", true);
        engine::StartRoutine(arrow->ArrowRainArrowDelayed(target, 0.05f * static_cast<float>(i)));
    }
    DestroySelf();
}

Routine Bullet::ArrowRainArrowDelayed(Ref<GameObject> target, float delay) {
    if (delay > 0) co_await WaitSeconds(delay);
    co_await ArrowRainArrow(target);
}

Routine Bullet::ArrowRainArrow(Ref<GameObject> target) {
    gameObject().SetLocalScale(gameObject().localScale() * 0.85f);
    if (!HoldTarget(target)) co_return;
    Vec3 forward = Norm(target->position() - gameObject().position());
    // The arrow sits on its target and so has no direction; up is used to give the turning
    // something to start from.
    if (forward.SqrLength() < 0.000001f) forward = {0, 1, 0};
    _direction = forward;
    FaceDirection();
    float curSpeed = 5.f;
    float t = 0;
    Vec3 prevPos = gameObject().position();
    while (true) {
        if (t >= 2.f) {
            DestroySelf();
            co_return;
        }
        if (!HoldTarget(target)) co_return;
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        const Vec3 pos = self.position();
        Vec3 wanted = Norm(target->position() - pos);
        // Turns by at most 540 degrees per second, so the arrow curves toward a new target and
        // does not snap to it.
        forward = Norm(TurnToward(forward, wanted, 540.f * dt));
        float wob = 0.1f * std::sin(7.f * t);
        // Speeds up from 5 to 8 units per second, which takes a sixth of a second.
        curSpeed = std::min(curSpeed + 18.f * dt, 8.f);
        Vec3 next = pos + (forward * curSpeed + Left(forward) * wob) * dt;
        self.SetPosition(next);
        Vec3 move = next - pos;
        if (move.SqrLength() > 0.00000001f) Face(move);
        // Whichever enemy the arrow crosses stops it, not just the one it aims at; the first in
        // the scene's order takes the damage.
        for (EnemyBehaviour* e : LiveEnemies()) {
            if (!SweptHit(prevPos, next, e->gameObject().position(), 0.28f)) continue;
            e->ApplyDamage(_damage);
            SetChildActive(self, "hit", true);
            // Waiting inside the loop is possible only because the routine ends right after: the
            // enemy list may be out of date by then and is not read again.
            co_await WaitSeconds(0.08f);
            SetChildActive(gameObject(), "hit", false);
            DestroySelf();
            co_return;
        }
        // The sweep starts from the end of the last step, so movement made between two steps of
        // this routine is covered too.
        prevPos = next;
        t += dt;
        co_await NextFrame();
    }
}

// Samurai: shuriken --------------------------------------------------------------------------------------------

Routine Bullet::ShirukenRoutine() {
    // Four per chain count, up to 24, which is reached at 6.
    const int shurikenCount = std::clamp(4 * std::max(chainCount, 1), 4, 24);
    const float spreadDeg = 18.f;
    const float delayBetween = 0.08f;
    const float forwardSpacing = 0.25f;
    const float sideSpacing = 0.12f;
    // The targets come nearest first, so the first one gives the fan its heading.
    std::vector<Ref<GameObject>> targets = GetEnemyTargets(shurikenCount, gameObject().position());
    if (targets.empty()) {
        DestroySelf();
        co_return;
    }
    const Vec3 forward = Norm(targets[0]->position() - gameObject().position());
    const std::vector<FanSlot> fan =
        VolleyFan(scene(), gameObject().position(), forward, shurikenCount, spreadDeg, forwardSpacing, sideSpacing);
    SetChildActive(gameObject(), "Bullet", false);  // only the shuriken are drawn
    for (int i = 0; i < shurikenCount; ++i) {
        // The fan supplies just the starting points; each shuriken then homes in on its own
        // target.
        Bullet* s = CloneAt(fan[static_cast<size_t>(i)].spawn);
        s->attackType = AttackType::Samurai_Shiruken_Spinning;
        SetChildActive(s->gameObject(), "Bullet", true);
        s->_damage = _damage;
        // Targets were chosen before the first wait, so a late shuriken may be given one that is
        // already gone; HoldTarget then finds another.
        engine::StartRoutine(s->SingleShurikenRoutine(targets[static_cast<size_t>(i)]));
        co_await WaitRealSeconds(delayBetween);
    }
    DestroySelf();
}

Routine Bullet::SingleShurikenRoutine(Ref<GameObject> target) {
    Ref<GameObject> spinT = gameObject().FindChild("Bullet");
    float t = 0;
    const float spinSpeed = 1080.f;
    const float moveSpeed = 8.f;
    const float lifeMax = 3.f;
    const float hitRadius = 0.25f;
    while (true) {
        // Done before the target is used in this frame, so it is known to exist below.
        if (!HoldTarget(target)) co_return;
        const float dt = runtime().time().deltaTime;
        GameObject& self = gameObject();
        const Vec3 from = self.position();
        self.SetPosition(from + Norm(target->position() - from) * (moveSpeed * dt));
        // Three full turns per second.
        if (GameObject* spin = spinT.get()) spin->SetLocalRotation(spin->localRotation() + spinSpeed * dt);
        if (ReachedAlong(from, *target, hitRadius)) {
            OnHitEnemy(target);
            DestroySelf();
            co_return;
        }
        t += dt;
        co_await NextFrame();
        if (t >= lifeMax) {
            DestroySelf();
            co_return;
        }
    }
}

}  // namespace game
