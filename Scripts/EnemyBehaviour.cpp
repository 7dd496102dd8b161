/*
 * Runs one enemy unit from spawn to death: it walks down until it touches a trigger tagged
 * Fortress, swings there in a loop, and is hurt through ApplyDamage. Walking moves the root held
 * in _owner, while the bob and the hit pulse work on the body relative to the rest pose saved in
 * Awake, so Awake must come before the rest. The flags _isAttacking, _isProcessingHit, _dying and
 * _dead decide which of these may run, and tween callbacks test them again before they chain on. A
 * killing hit sets _dying and starts a routine that ends in DestroySelf, where _dead is set and
 * the event goes out.
 */
#include "Scripts/EnemyBehaviour.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "Scripts/DamageText.h"
#include "Scripts/SoundManager.h"
#include "Scripts/UIManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"

namespace game {

using engine::Ease;
using engine::Tweens;
using engine::Vec2;
using engine::Vec3;

namespace {
// Keeps a wide result in int range: a health of 2147483647 hit for -10 gives 2147483657, which is
// stored as 2147483647.
int ClampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }
}  // namespace

// The event is taken from the runtime, not from a unit, so a listener subscribes once and is
// handed the enemy that is going away.
EnemyBehaviour::EnemyDestroyedEvent::Event& EnemyBehaviour::OnEnemyDestroyed(engine::Runtime& rt) {
    return rt.ClassEvent<EnemyDestroyedEvent>();
}

void EnemyBehaviour::IntRange::Describe(engine::FieldTable& t) {
    t.Add("x", &IntRange::x);
    t.Add("y", &IntRange::y);
}

void EnemyBehaviour::Describe(engine::FieldTable& t) {
    t.Add("enemyObject", &EnemyBehaviour::enemyObject);
    t.Add("health", &EnemyBehaviour::health);
    t.Add("attack", &EnemyBehaviour::attack);
    t.Add("rewardGold", &EnemyBehaviour::rewardGold);
    t.Add("bubbleUpScale", &EnemyBehaviour::bubbleUpScale);
    t.Add("bubbleDownScale", &EnemyBehaviour::bubbleDownScale);
    t.Add("bubbleScaleTime", &EnemyBehaviour::bubbleScaleTime);
    t.Add("moveSpeed", &EnemyBehaviour::moveSpeed);
    t.Add("walkBobOffsetY", &EnemyBehaviour::walkBobOffsetY);
    t.Add("walkBobHalfTime", &EnemyBehaviour::walkBobHalfTime);
    t.Add("attackWindupAngleZ", &EnemyBehaviour::attackWindupAngleZ);
    t.Add("attackHitAngleZ", &EnemyBehaviour::attackHitAngleZ);
    t.Add("attackOvershootZ", &EnemyBehaviour::attackOvershootZ);
    t.Add("attackRecoilBackZ", &EnemyBehaviour::attackRecoilBackZ);
    t.Add("windupTime", &EnemyBehaviour::windupTime);
    t.Add("hitTime", &EnemyBehaviour::hitTime);
    t.Add("overshootTime", &EnemyBehaviour::overshootTime);
    t.Add("recoilTime", &EnemyBehaviour::recoilTime);
    t.Add("settleTime", &EnemyBehaviour::settleTime);
    t.Add("fortressHitDelay", &EnemyBehaviour::fortressHitDelay);
    t.Add("swingPivot", &EnemyBehaviour::swingPivot);
    t.Add("damageTextTemplate", &EnemyBehaviour::damageTextTemplate);
    t.Add("damageTextOffset", &EnemyBehaviour::damageTextOffset);
    t.Add("hitScaleUpFactor", &EnemyBehaviour::hitScaleUpFactor);
    t.Add("hitScaleTime", &EnemyBehaviour::hitScaleTime);
    t.Add("coinSprite", &EnemyBehaviour::coinSprite);
    t.Add("coinDropCountRange", &EnemyBehaviour::coinDropCountRange);
    t.Add("uiScatterRadius", &EnemyBehaviour::uiScatterRadius);
    t.Add("coinPopHeightPx", &EnemyBehaviour::coinPopHeightPx);
    t.Add("coinPopTime", &EnemyBehaviour::coinPopTime);
    t.Add("coinFlyDelayRange", &EnemyBehaviour::coinFlyDelayRange);
    t.Add("coinFlyTime", &EnemyBehaviour::coinFlyTime);
    t.Add("coinFlyScaleUp", &EnemyBehaviour::coinFlyScaleUp);
    t.Add("coinUISize", &EnemyBehaviour::coinUISize);
    t.Add("coinDeathTimeout", &EnemyBehaviour::coinDeathTimeout);
    t.Add("uiManager", &EnemyBehaviour::uiManager);
    t.Add("worldCamera", &EnemyBehaviour::worldCamera);
}

// Set-up and per-frame movement ----------------------------------------------------------------------------------

void EnemyBehaviour::Awake() {
    engine::GameObject& body = gameObject();
    // The root is the body's parent. A body without a parent is its own root, and then the walk
    // and the bob move the same object.
    _owner = body.parent() ? body.parent() : &body;
    Vec3 spawn = _owner->position();
    // The column the unit spawns in is its column for life: LateUpdate puts the root back to this
    // x and z.
    _lockX = spawn.x;
    _lockZ = spawn.z;
    // The rest pose. Bob heights, bob scales and hit pulses are all worked out from it, so it must
    // be read before the first tween changes the body.
    _originalScale = body.localScale();
    _originalLocalPos = body.localPosition();
    _rb2d = _owner->GetComponent<engine::Rigidbody2D>();
    if (auto* rb = _rb2d.get()) {
        // Kept so that OnDestroy can put the constraints back. The freeze is added to the flags
        // already set, not written over them.
        _savedConstraints = rb->constraints();
        rb->SetConstraints(_savedConstraints | engine::RigidbodyConstraints2D::FreezePositionX);
    }
    if (engine::GameObject* vfx = body.FindChild("hit_vfx")) {
        _hitVFXObject = vfx;
        vfx->SetActive(false);
    }
    FindCoinTargets();
}

// A unit made from a template knows nothing of the scene it lands in: it takes the coin targets from the battle HUD.
void EnemyBehaviour::FindCoinTargets() {
    if (!uiManager) uiManager = scene().FindObjectOfType<UIManager>();
}

void EnemyBehaviour::Start() {
    if (!worldCamera) worldCamera = engine::MainCamera(scene());
    // Up to 0.05 seconds either way keeps units that spawn together from bobbing in step. It lasts
    // until the first hit or attack, after which the bob restarts with the plain walkBobHalfTime.
    float jitter = runtime().cosmeticRandom().Range(-0.05f, 0.05f);
    StartContinuousYBob(walkBobOffsetY, walkBobHalfTime + jitter);
}

void EnemyBehaviour::Update() {
    // A hit does not stop the walk, as _isProcessingHit is not tested here; attacking and dying
    // do.
    if (_dead || _dying || _isAttacking) return;
    engine::GameObject* owner = _owner.get();
    if (!owner) return;
    owner->SetPosition(owner->position() + Vec3(0, -moveSpeed * runtime().time().deltaTime, 0));
}

// Only vertical movement of the root survives a frame, whatever pushed it.
void EnemyBehaviour::LateUpdate() {
    // Tests _dead but not _dying, so the column still holds while the death routine runs.
    if (_dead) return;
    engine::GameObject* owner = _owner.get();
    if (!owner) return;
    Vec3 p = owner->position();
    if (p.x != _lockX || p.z != _lockZ) owner->SetPosition({_lockX, p.y, _lockZ});
    if (auto* rb = _rb2d.get()) {
        Vec2 v = rb->velocity();
        // The vertical speed is left as it is; only the sideways part is dropped.
        if (v.x != 0) rb->SetVelocity({0, v.y});
    }
}

void EnemyBehaviour::OnDestroy() {
    if (auto* rb = _rb2d.get()) rb->SetConstraints(_savedConstraints);
    // The callbacks of these tweens hold a pointer to this component, so the tweens must not
    // outlive it. An id of -1 means no tween was started.
    Tweens& tweens = Tweens::Of(*this);
    if (_hitScaleTweenId_1 != -1) tweens.Cancel(_hitScaleTweenId_1);
    if (_hitScaleTweenId_2 != -1) tweens.Cancel(_hitScaleTweenId_2);
    if (_yBobTweenId != -1) tweens.Cancel(_yBobTweenId);
}

// Bob ------------------------------------------------------------------------------------------------------------

void EnemyBehaviour::StartContinuousYBob(float offsetY, float halfTime) {
    // Does nothing during a hit pulse, since both would scale the body; the end of the pulse
    // starts the bob again.
    if (_dead || _dying || _isProcessingHit) return;
    Tweens& tweens = Tweens::Of(*this);
    if (_yBobTweenId != -1) tweens.Cancel(_yBobTweenId);
    _bobHalfTime = halfTime;
    engine::GameObject& body = gameObject();
    body.SetLocalPosition(_originalLocalPos);
    // The sign of the offset does not matter, and both heights come from the saved rest position,
    // so restarts do not drift. With a rest y of 1 and an offset of -0.2 the bob runs between 1.2
    // and 0.8.
    float up = _originalLocalPos.y + std::fabs(offsetY);
    float down = _originalLocalPos.y - std::fabs(offsetY);
    Vec3 rest = _originalScale;
    // The bubble scales are factors on the rest scale: 1.1 on a body of width 2 gives 2.2. The z
    // scale stays at rest.
    Vec3 upScale{bubbleUpScale.x * rest.x, bubbleUpScale.y * rest.y, rest.z};
    Vec3 downScale{bubbleDownScale.x * rest.x, bubbleDownScale.y * rest.y, rest.z};

    // One cycle is an up half and a down half, and the end of the down half calls this method
    // again. The id is replaced when the down half starts, so StopYBob cancels whichever half is
    // running.
    _yBobTweenId =
        tweens.MoveLocalY(body, up, halfTime)
            .SetEase(Ease::InOutSine)
            .OnStart([this, upScale] {
                Tweens::Of(*this).Scale(gameObject(), upScale, bubbleScaleTime).SetEase(Ease::InOutSine);
            })
            .OnComplete([this, down, downScale, offsetY, halfTime] {
                // The state may have changed since the up half began; returning here ends the
                // chain.
                if (_dead || _dying || _isProcessingHit) return;
                _yBobTweenId = Tweens::Of(*this)
                                   .MoveLocalY(gameObject(), down, halfTime)
                                   .SetEase(Ease::InOutSine)
                                   .OnStart([this, downScale] {
                                       Tweens::Of(*this)
                                           .Scale(gameObject(), downScale, bubbleScaleTime)
                                           .SetEase(Ease::InOutSine);
                                   })
                                   .OnComplete([this, offsetY, halfTime] { StartContinuousYBob(offsetY, halfTime); })
                                   .Id();
            })
            .Id();
}

void EnemyBehaviour::StopYBob() {
    if (_yBobTweenId != -1) {
        Tweens::Of(*this).Cancel(_yBobTweenId);
        _yBobTweenId = -1;
    }
    engine::GameObject& body = gameObject();
    Vec3 p = body.localPosition();
    // Only y returns to rest; x and z keep their present values.
    body.SetLocalPosition({p.x, _originalLocalPos.y, p.z});
    body.SetLocalScale(_originalScale);
}

// Fortress contact and the attack --------------------------------------------------------------------------------

void EnemyBehaviour::OnTriggerEnter2D(engine::Collider2D& other) {
    if (_dead || _dying || !other.gameObject().CompareTag("Fortress")) return;
    StartAttack();
}

void EnemyBehaviour::OnTriggerExit2D(engine::Collider2D& other) {
    if (_dead || _dying || !other.gameObject().CompareTag("Fortress")) return;
    StopAttack();
}

void EnemyBehaviour::StartAttack() {
    if (_dead || _dying || _isAttacking) return;
    // Set before the routine starts, because AttackLoop runs only while it is true.
    _isAttacking = true;
    StopYBob();
    _attackLoopCo = StartRoutine(AttackLoop());
}

void EnemyBehaviour::StopAttack() {
    // Makes the call harmless for a unit that is not attacking, which PrepareForDeath relies on.
    if (!_isAttacking) return;
    _isAttacking = false;
    // Stopping the routine in mid-swing means the unfinished swing deals no damage, as AttackLoop
    // reports damage only after a full cycle.
    if (_attackLoopCo.IsSet()) {
        engine::StopRoutine(_attackLoopCo);
        _attackLoopCo = {};
    }
    // A swing cut short eases back to rest instead of leaving the sword where it was.
    Tweens& tweens = Tweens::Of(*this);
    tweens.Cancel(_swingTweenId);
    engine::GameObject& pivot = SwingTarget();
    // A pivot already at angle 0 needs no tween.
    _swingTweenId = pivot.localRotation() != 0
                        ? tweens.RotateZ(pivot, 0, settleTime).SetEase(Ease::OutSine).Id()
                        : -1;
    // On death _dying is already set, so no bob starts. During a hit pulse StartContinuousYBob
    // declines, and the pulse starts the bob when it ends.
    if (!_dead && !_dying) StartContinuousYBob(walkBobOffsetY, walkBobHalfTime);
}

// Damage is reported after the whole swing, settling included, and then the delay follows. With a
// swing of 0.7 seconds and a delay of 0.3, the first damage comes after about 0.7 seconds and the
// next ones about a second apart.
engine::Routine EnemyBehaviour::AttackLoop() {
    while (_isAttacking && !_dead && !_dying) {
        co_await SwordSwingCycle();
        if (onFortressDamage) onFortressDamage(attack);
        if (fortressHitDelay > 0) co_await engine::WaitSeconds(fortressHitDelay);
    }
}

engine::Routine EnemyBehaviour::SwordSwingCycle() {
    // Signs in the data do not matter: windup and recoil always turn negative, hit and overshoot
    // positive. A hit angle of 60 with an overshoot of 15 swings on to 75.
    float hit = std::fabs(attackHitAngleZ);
    float over = hit + std::max(0.f, attackOvershootZ);
    float recoil = -std::fabs(attackRecoilBackZ);
    co_await SwingTo(-std::fabs(attackWindupAngleZ), windupTime, Ease::InSine);
    co_await SwingTo(hit, hitTime, Ease::OutExpo);
    if (attackOvershootZ > 0 && overshootTime > 0) co_await SwingTo(over, overshootTime, Ease::OutQuad);
    co_await SwingTo(recoil, recoilTime, Ease::OutQuad);
    co_await SwingTo(0, settleTime, Ease::OutSine);
}

engine::Routine EnemyBehaviour::SwingTo(float degrees, float seconds, Ease ease) {
    // The tween turns the pivot while the routine waits for the same number of seconds, which is
    // what puts the steps in sequence. The stored id lets StopAttack cancel the step in progress.
    _swingTweenId = Tweens::Of(*this).RotateZ(SwingTarget(), degrees, seconds).SetEase(ease).Id();
    co_await engine::WaitSeconds(seconds);
}

engine::GameObject& EnemyBehaviour::SwingTarget() {
    engine::GameObject* pivot = swingPivot.get();
    // Without a pivot the whole body turns.
    return pivot ? *pivot : gameObject();
}

// Damage ---------------------------------------------------------------------------------------------------------

void EnemyBehaviour::ApplyDamage(int amount) {
    // Later hits on a dying unit are ignored, so the kill sound and the death routine run once.
    if (_dying || _dead) return;
    // Worked out in long long so that extreme amounts cannot overflow. With a health of 10, a hit
    // of 3 leaves 7, while a hit of 10 leaves 0 and kills.
    long long left = static_cast<long long>(health) - amount;
    if (left > 0) {
        SoundManager::PlayThrough(runtime(), SoundType::EnemyDamage);
        PlayHitFeedback();
        health = ClampToInt(left);
        ShowDamage(amount);
        return;
    }
    SoundManager::PlayThrough(runtime(), SoundType::EnemyKill);
    // Must come before PrepareForDeath: StopAttack and the tween callbacks read it and would
    // otherwise start the bob again.
    _dying = true;
    health = 0;
    // Shows the full hit, not the health that was left: 20 on a unit with 5 reads "-20".
    ShowDamage(amount);
    PrepareForDeath();
    StartRoutine(DieWithCoinsUI());
}

void EnemyBehaviour::ShowDamage(int amount) {
    if (!damageTextTemplate) return;
    // The root's position is used, so with a separate body the bob does not shift where the number
    // appears.
    engine::GameObject* root = _owner.get() ? _owner.get() : &gameObject();
    engine::GameObject* text =
        scene().Instantiate(*damageTextTemplate.root, root->position() + damageTextOffset, 0.f, nullptr);
    if (auto* label = text->GetComponent<DamageText>()) {
        std::string message = "-";
        message += std::to_string(amount);
        label->Initialize(message);
    }
}

void EnemyBehaviour::PlayHitFeedback() {
    if (_dead || _dying) return;
    // Blocks the bob until the pulse ends, even if the attack stops in the meantime.
    _isProcessingHit = true;
    StopYBob();
    if (engine::GameObject* vfx = _hitVFXObject.get()) {
        vfx->SetActive(true);
        // A second hit within the 0.1 seconds replaces the pending hide, so the effect stays up
        // for a full 0.1 seconds after the latest hit.
        engine::StopRoutine(_hideHitVfxCo);
        _hideHitVfxCo = StartRoutine(HideHitVFXLater(0.1f));
    }
    Tweens& tweens = Tweens::Of(*this);
    // A new hit drops the old pulse, whose callbacks then no longer clear the flag; the new pulse
    // clears it instead. StopYBob has already put the scale back to rest, so quick hits do not add
    // up.
    if (_hitScaleTweenId_1 != -1) tweens.Cancel(_hitScaleTweenId_1);
    if (_hitScaleTweenId_2 != -1) tweens.Cancel(_hitScaleTweenId_2);
    // The pulse never shrinks the body: a factor of 0.8 is raised to 1.0001.
    float f = std::max(hitScaleUpFactor, 1.0001f);
    _hitScaleTweenId_1 = tweens.Scale(gameObject(), _originalScale * f, hitScaleTime)
                             .SetEase(Ease::OutQuad)
                             .OnComplete([this] {
                                 _hitScaleTweenId_2 = Tweens::Of(*this)
                                                          .Scale(gameObject(), _originalScale, hitScaleTime)
                                                          .SetEase(Ease::InQuad)
                                                          .OnComplete([this] {
                                                              // Must be cleared first, because StartContinuousYBob
                                                              // returns while it is set.
                                                              _isProcessingHit = false;
                                                              if (!_isAttacking && !_dead && !_dying)
                                                                  StartContinuousYBob(walkBobOffsetY,
                                                                                      walkBobHalfTime);
                                                          })
                                                          .Id();
                             })
                             .Id();
}

void EnemyBehaviour::HideHitVFX() {
    if (engine::GameObject* vfx = _hitVFXObject.get()) vfx->SetActive(false);
}

engine::Routine EnemyBehaviour::HideHitVFXLater(float seconds) {
    co_await engine::WaitSeconds(seconds);
    HideHitVFX();
}

// Death ----------------------------------------------------------------------------------------------------------

void EnemyBehaviour::PrepareForDeath() {
    // Expects _dying to be set already. The attack and the bob stop first, then the collider and
    // the rigid body's simulation are switched off, so the unit takes no further part in physics
    // while the death routine plays out.
    StopAttack();
    StopYBob();
    if (auto* collider = GetComponent<engine::Collider2D>()) collider->SetEnabled(false);
    if (auto* rb = _rb2d.get()) rb->SetSimulated(false);
    gameObject().SetLayer("Ignore Raycast");
    if (engine::GameObject* owner = _owner.get()) owner->SetLayer("Ignore Raycast");
}

engine::Routine EnemyBehaviour::DieWithCoinsUI() {
    if (engine::GameObject* vfx = _hitVFXObject.get()) {
        vfx->SetActive(true);
        co_await engine::WaitSeconds(0.08f);
        // Fetched again after the wait, since the effect object may have gone in the meantime.
        if (engine::GameObject* still = _hitVFXObject.get()) still->SetActive(false);
    }
    int c = SpawnUICoins();
    float t = 0;
    // With no coins the loop is skipped. Otherwise coinDeathTimeout limits the wait, counted in
    // unscaled time so that it also runs out while the game is slowed or paused.
    while (c > 0 && t < coinDeathTimeout) {
        co_await engine::NextFrame();
        t += runtime().time().unscaledDeltaTime;
        c = _trackedRemainingCoins;
    }
    DestroySelf();
}

int EnemyBehaviour::SpawnUICoins() {
    // The coins need the user-interface toolkit; until it is there a killed unit drops none.
    return 0;
}

void EnemyBehaviour::DestroySelf() {
    if (_dead) return;
    // Set before the event, so a listener that leads back here finds the work done and the event
    // is not raised twice.
    _dead = true;
    // Raised before Destroy, so listeners can still read the unit.
    OnEnemyDestroyed(runtime()).Invoke(*this);
    engine::GameObject* owner = _owner.get();
    // Destroying the root takes the body with it; destroying just the body would leave an empty
    // root in the scene.
    scene().Destroy(owner ? *owner : gameObject());
}

}  // namespace game
