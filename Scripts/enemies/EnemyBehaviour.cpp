// SPDX-License-Identifier: MIT
#include "Scripts/enemies/EnemyBehaviour.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Scripts/enemies/DamageText.h"
#include "Scripts/shared/CoinBar.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace game {

using engine::Ease;
using engine::Tweens;
using engine::Vec2;
using engine::Vec3;

// Drives an enemy unit from spawn to its killing hit. Awake records the rest pose and spawn
// column; from then on Update walks the root down while tweens bob, squash and pulse the body.
// Touching the fortress swaps walking for a coroutine that swings and reports damage, and leaving
// it swaps back. ApplyDamage either plays a hit pulse or marks the unit dying and hands over to
// the death routine. The state flags decide which motion may start, and the stored tween ids let a
// new motion cancel the one it replaces.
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
    t.Add("bubbleScaleTime", &EnemyBehaviour::bubbleScaleTime).Range(0, 60);
    t.Add("moveSpeed", &EnemyBehaviour::moveSpeed);
    t.Add("walkBobOffsetY", &EnemyBehaviour::walkBobOffsetY);
    t.Add("walkBobHalfTime", &EnemyBehaviour::walkBobHalfTime).Range(0, 60);
    t.Add("attackWindupAngleZ", &EnemyBehaviour::attackWindupAngleZ);
    t.Add("attackHitAngleZ", &EnemyBehaviour::attackHitAngleZ);
    t.Add("attackOvershootZ", &EnemyBehaviour::attackOvershootZ);
    t.Add("attackRecoilBackZ", &EnemyBehaviour::attackRecoilBackZ);
    t.Add("windupTime", &EnemyBehaviour::windupTime).Range(0, 60);
    t.Add("hitTime", &EnemyBehaviour::hitTime).Range(0, 60);
    t.Add("overshootTime", &EnemyBehaviour::overshootTime).Range(0, 60);
    t.Add("recoilTime", &EnemyBehaviour::recoilTime).Range(0, 60);
    t.Add("settleTime", &EnemyBehaviour::settleTime).Range(0, 60);
    t.Add("fortressHitDelay", &EnemyBehaviour::fortressHitDelay).Range(0, 60);
    t.Add("swingPivot", &EnemyBehaviour::swingPivot);
    t.Add("damageTextTemplate", &EnemyBehaviour::damageTextTemplate);
    t.Add("damageTextOffset", &EnemyBehaviour::damageTextOffset);
    t.Add("hitScaleUpFactor", &EnemyBehaviour::hitScaleUpFactor);
    t.Add("hitScaleTime", &EnemyBehaviour::hitScaleTime).Range(0, 60);
    t.Add("coinSprite", &EnemyBehaviour::coinSprite);
    t.Add("coinDropCountRange", &EnemyBehaviour::coinDropCountRange);
    t.Add("uiScatterRadius", &EnemyBehaviour::uiScatterRadius);
    t.Add("coinPopHeightPx", &EnemyBehaviour::coinPopHeightPx);
    t.Add("coinPopTime", &EnemyBehaviour::coinPopTime).Range(0, 60);
    t.Add("coinFlyDelayRange", &EnemyBehaviour::coinFlyDelayRange);
    t.Add("coinFlyTime", &EnemyBehaviour::coinFlyTime).Range(0, 60);
    t.Add("coinFlyScaleUp", &EnemyBehaviour::coinFlyScaleUp);
    t.Add("coinUISize", &EnemyBehaviour::coinUISize);
    t.Add("coinDeathTimeout", &EnemyBehaviour::coinDeathTimeout).Range(0, 60);
    t.Add("coinBar", &EnemyBehaviour::coinBar);
    t.Add("coinCanvas", &EnemyBehaviour::coinCanvas);
    t.Add("coinFlyContainer", &EnemyBehaviour::coinFlyContainer);
    t.Add("coinBarRect", &EnemyBehaviour::coinBarRect);
    t.Add("worldCamera", &EnemyBehaviour::worldCamera);
}

// Set-up and per-frame movement ----------------------------------------------------------------------------------

void EnemyBehaviour::Awake() {
    engine::GameObject& body = gameObject();
    // The walk moves the parent and the bob moves this object's local position, so the two do not
    // overwrite each other. Without a parent, both fall on the same object.
    _owner = body.parent() ? body.parent() : &body;
    Vec3 spawn = _owner->position();
    _lockX = spawn.x;
    _lockZ = spawn.z;
    // The rest pose has to be read before any tween starts: the bob, the hit pulse and the return
    // to rest all compute their targets from it.
    _originalScale = body.localScale();
    _originalLocalPos = body.localPosition();
    _rb2d = _owner->GetComponent<engine::Rigidbody2D>();
    if (auto* rb = _rb2d.get()) {
        // Kept so that OnDestroy can hand the rigidbody back with the constraints it had before X
        // was frozen.
        _savedConstraints = rb->constraints();
        rb->SetConstraints(_savedConstraints | engine::RigidbodyConstraints2D::FreezePositionX);
    }
    if (engine::GameObject* vfx = body.FindChild("hit_vfx")) {
        _hitVFXObject = vfx;
        vfx->SetActive(false);
    }
    FindCoinTargets();
}

void EnemyBehaviour::Start() {
    if (!worldCamera) worldCamera = engine::MainCamera(scene());
    // Units spawned together drift out of step: with a half time of 0.2 s each gets between 0.15
    // and 0.25 s. The loop passes its value on to itself, but a bob restarted after a hit or an
    // attack uses the plain walkBobHalfTime.
    float jitter = runtime().cosmeticRandom().Range(-0.05f, 0.05f);
    StartContinuousYBob(walkBobOffsetY, walkBobHalfTime + jitter);
}

void EnemyBehaviour::Freeze(float seconds) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // times.
    if (_dead || _dying || !(seconds > 0)) return;
    // The later end wins and freezes do not add up: at time 10, with a freeze until 13, Freeze(1)
    // gives max(13, 11) = 13.
    _frozenUntil = std::max(_frozenUntil, runtime().time().time + static_cast<double>(seconds));
    ShowFrozen(true);
}

bool EnemyBehaviour::IsFrozen() const { return runtime().time().time < _frozenUntil; }

void EnemyBehaviour::ShowFrozen(bool frozen) {
    // A non-empty _frostedLooks doubles as the "shows frosted" flag. Returning here on a second
    // freeze matters: it would otherwise save the tinted colours as the originals, and the thaw
    // would leave the unit blue.
    if (frozen == !_frostedLooks.empty()) return;
    if (!frozen) {
        for (auto& [ref, color] : _frostedLooks)
            if (engine::SpriteRenderer* sr = ref.get()) sr->color = color;
        _frostedLooks.clear();
        return;
    }
    engine::GameObject* owner = _owner.get();
    if (!owner) return;
    // Walks the whole tree under the root with an explicit stack, so sprites on nested children
    // are tinted too.
    std::vector<engine::GameObject*> stack{owner};
    while (!stack.empty()) {
        engine::GameObject* go = stack.back();
        stack.pop_back();
        for (engine::SpriteRenderer* sr : go->GetComponents<engine::SpriteRenderer>()) {
            // The colour must be saved before the next line changes it. White (1, 1, 1) then
            // becomes (0.6, 0.85, 1), with alpha untouched.
            _frostedLooks.emplace_back(sr, sr->color);
            sr->color = {sr->color.r * 0.6f, sr->color.g * 0.85f, sr->color.b, sr->color.a};
        }
        for (engine::GameObject* ch : go->children()) stack.push_back(ch);
    }
}

void EnemyBehaviour::Update() {
    // The thaw comes before the early return below, so an attacking or dying unit also gets its
    // colours back when the freeze runs out.
    if (!_frostedLooks.empty() && !IsFrozen()) ShowFrozen(false);
    if (_dead || _dying || _isAttacking || IsFrozen()) return;
    engine::GameObject* owner = _owner.get();
    if (!owner) return;
    owner->SetPosition(owner->position() + Vec3(0, -moveSpeed * runtime().time().deltaTime, 0));
}

// Only vertical movement of the root survives a frame, whatever pushed it.
void EnemyBehaviour::LateUpdate() {
    if (_dead) return;
    engine::GameObject* owner = _owner.get();
    if (!owner) return;
    Vec3 p = owner->position();
    // Writes the position only when something has pushed the root off its spawn column; Y is kept
    // as it is, so walking is unaffected.
    if (p.x != _lockX || p.z != _lockZ) owner->SetPosition({_lockX, p.y, _lockZ});
    if (auto* rb = _rb2d.get()) {
        Vec2 v = rb->velocity();
        if (v.x != 0) rb->SetVelocity({0, v.y});
    }
}

void EnemyBehaviour::OnDestroy() {
    if (auto* rb = _rb2d.get()) rb->SetConstraints(_savedConstraints);
    // The callbacks of the bob and the hit pulse capture a bare this, so those tweens must not
    // outlive the component.
    Tweens& tweens = Tweens::Of(*this);
    if (_hitScaleTweenId_1 != -1) tweens.Cancel(_hitScaleTweenId_1);
    if (_hitScaleTweenId_2 != -1) tweens.Cancel(_hitScaleTweenId_2);
    if (_yBobTweenId != -1) tweens.Cancel(_yBobTweenId);
    if (_squashTweenId != -1) tweens.Cancel(_squashTweenId);
}

// Bob ------------------------------------------------------------------------------------------------------------

void EnemyBehaviour::StartContinuousYBob(float offsetY, float halfTime) {
    // While a hit pulse plays the bob may not start; the pulse's own completion calls this again
    // once it has cleared the flag.
    if (_dead || _dying || _isProcessingHit) return;
    Tweens& tweens = Tweens::Of(*this);
    if (_yBobTweenId != -1) tweens.Cancel(_yBobTweenId);
    // Remembered because StopYBob derives its return time from the bob that actually ran, jitter
    // included.
    _bobHalfTime = halfTime;
    engine::GameObject& body = gameObject();
    // Every loop starts where the body is (at the bottom of the last loop, or on its way back to rest): a jump to
    // the rest place would make it hop.
    float up = _originalLocalPos.y + std::fabs(offsetY);
    // The sign of offsetY does not matter: a rest height of 1 with an offset of 0.2 or -0.2 swings
    // between 1.2 and 0.8.
    float down = _originalLocalPos.y - std::fabs(offsetY);
    Vec3 rest = _originalScale;
    // The factors multiply the rest scale instead of replacing it: a body at rest scale 2 with a
    // factor of 0.95 goes to 1.9. Z stays at rest.
    Vec3 upScale{bubbleUpScale.x * rest.x, bubbleUpScale.y * rest.y, rest.z};
    Vec3 downScale{bubbleDownScale.x * rest.x, bubbleDownScale.y * rest.y, rest.z};

    // One loop is two chained tweens, up and then down, and the second one's completion calls this
    // method again. The id is overwritten at each step, so a cancel reaches whichever half is
    // running.
    _yBobTweenId =
        tweens.MoveLocalY(body, up, halfTime)
            .SetEase(Ease::InOutSine)
            .OnStart([this, upScale] { Squash(upScale); })
            .OnComplete([this, down, downScale, offsetY, halfTime] {
                // The state is tested again because the unit may have been hit or killed during
                // the upward half.
                if (_dead || _dying || _isProcessingHit) return;
                _yBobTweenId = Tweens::Of(*this)
                                   .MoveLocalY(gameObject(), down, halfTime)
                                   .SetEase(Ease::InOutSine)
                                   .OnStart([this, downScale] { Squash(downScale); })
                                   .OnComplete([this, offsetY, halfTime] { StartContinuousYBob(offsetY, halfTime); })
                                   .Id();
            })
            .Id();
}

void EnemyBehaviour::Squash(Vec3 scale) {
    Tweens& tweens = Tweens::Of(*this);
    // The id may also belong to StopYBob's return to rest scale, so a restarted bob takes over
    // from that as well.
    if (_squashTweenId != -1) tweens.Cancel(_squashTweenId);
    _squashTweenId = tweens.Scale(gameObject(), scale, bubbleScaleTime).SetEase(Ease::InOutSine).Id();
}

void EnemyBehaviour::StopYBob(bool leaveScale) {
    Tweens& tweens = Tweens::Of(*this);
    // Cancelling, rather than letting the tween finish, keeps its completion from starting the
    // next half of the bob.
    if (_yBobTweenId != -1) {
        tweens.Cancel(_yBobTweenId);
        _yBobTweenId = -1;
    }
    if (_squashTweenId != -1) {
        tweens.Cancel(_squashTweenId);
        _squashTweenId = -1;
    }
    // The body eases back to rest over half a bob: a snap would hop it by up to the bob's height in one frame. Half
    // a bob for at most half its height moves it at most half as fast as walking does.
    const float restTime = std::max(_bobHalfTime > 0 ? _bobHalfTime : walkBobHalfTime, 0.f) * 0.5f;
    engine::GameObject& body = gameObject();
    // The return to rest reuses the bob's id, so a bob that starts again, or OnDestroy, cancels it
    // like any other. With a half time of 0.2 s it takes 0.1 s.
    if (body.localPosition().y != _originalLocalPos.y)
        _yBobTweenId = tweens.MoveLocalY(body, _originalLocalPos.y, restTime).SetEase(Ease::InOutSine).Id();
    // PlayHitFeedback passes leaveScale because its pulse drives the scale itself; two scale
    // tweens on one body would fight.
    if (!leaveScale && body.localScale() != _originalScale)
        _squashTweenId = tweens.Scale(body, _originalScale, restTime).SetEase(Ease::InOutSine).Id();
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
    // A second fortress contact while already attacking changes nothing, so there is one attack
    // loop at a time.
    if (_dead || _dying || _isAttacking) return;
    // Set before the routine starts, because AttackLoop tests it ahead of its first swing. It also
    // stops the walk in Update.
    _isAttacking = true;
    StopYBob();
    _attackLoopCo = StartRoutine(AttackLoop());
}

void EnemyBehaviour::StopAttack() {
    if (!_isAttacking) return;
    _isAttacking = false;
    if (_attackLoopCo.IsSet()) {
        // The routine may be waiting between two steps of a swing; left running, it would turn the
        // sword again after the return to rest below.
        engine::StopRoutine(_attackLoopCo);
        _attackLoopCo = {};
    }
    // A swing cut short eases back to rest instead of leaving the sword where it was.
    Tweens& tweens = Tweens::Of(*this);
    tweens.Cancel(_swingTweenId);
    engine::GameObject& pivot = SwingTarget();
    _swingTweenId = pivot.localRotation() != 0 ? tweens.RotateZ(pivot, 0, settleTime).SetEase(Ease::OutSine).Id() : -1;
    // PrepareForDeath also comes through here, with _dying already set, so a killed unit does not
    // start bobbing. If a hit pulse is playing, the call returns at once and the pulse's end
    // starts the bob instead.
    if (!_dead && !_dying) StartContinuousYBob(walkBobOffsetY, walkBobHalfTime);
}

engine::Routine EnemyBehaviour::AttackLoop() {
    while (_isAttacking && !_dead && !_dying) {
        // A frozen unit holds its sword until the freeze is over.
        if (IsFrozen())
            co_await engine::WaitUntil([self = engine::Ref<EnemyBehaviour>(this)] {
                // The wait holds a Ref instead of a bare pointer, so it ends when the unit is gone
                // rather than reading a destroyed object.
                const EnemyBehaviour* e = self.get();
                return !e || !e->IsFrozen();
            });
        // The freeze is checked only between swings; one already under way plays to its end.
        co_await SwordSwingCycle();
        // Damage is reported after the whole cycle, settling included, not at the moment of the
        // hit angle. With the default times a swing takes 0.12 + 0.06 + 0.04 + 0.08 + 0.1 = 0.4 s,
        // and with the 0.5 s delay strikes come about 0.9 s apart.
        if (onFortressDamage) onFortressDamage(attack);
        if (fortressHitDelay > 0) co_await engine::WaitSeconds(fortressHitDelay);
    }
}

engine::Routine EnemyBehaviour::SwordSwingCycle() {
    // Signs are fixed here, so the settings act as sizes only. The defaults turn the sword to -28,
    // 62, 68, -7 and back to 0 degrees.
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
    // The tween does the turning while the routine just waits for the same time. The id is stored
    // so that StopAttack can cancel a half-finished step.
    _swingTweenId = Tweens::Of(*this).RotateZ(SwingTarget(), degrees, seconds).SetEase(ease).Id();
    co_await engine::WaitSeconds(seconds);
}

engine::GameObject& EnemyBehaviour::SwingTarget() {
    engine::GameObject* pivot = swingPivot.get();
    return pivot ? *pivot : gameObject();
}

// Damage ---------------------------------------------------------------------------------------------------------

void EnemyBehaviour::ApplyDamage(int amount) {
    if (_dying || _dead) return;
    // Widened before subtracting, so an extreme amount cannot overflow int; the result is clamped
    // back when it is stored.
    long long left = static_cast<long long>(health) - amount;
    // Exactly zero counts as a kill: 30 health minus 30 leaves 0 and falls through to the death
    // below.
    if (left > 0) {
        SoundManager::PlayThrough(runtime(), SoundType::EnemyDamage);
        PlayHitFeedback();
        health = engine::ClampToInt(left);
        ShowDamage(amount);
        return;
    }
    SoundManager::PlayThrough(runtime(), SoundType::EnemyKill);
    // Must be set before PrepareForDeath, whose StopAttack would otherwise restart the bob. From
    // here on further damage, fortress contacts and walking are ignored.
    _dying = true;
    health = 0;
    // Shows the full amount of the hit, even when less health than that was left.
    ShowDamage(amount);
    PrepareForDeath();
    StartRoutine(DieWithCoinsUI());
}

void EnemyBehaviour::ShowDamage(int amount) {
    if (!damageTextTemplate) return;
    engine::GameObject* root = _owner.get() ? _owner.get() : &gameObject();
    engine::GameObject* text =
        scene().Instantiate(*damageTextTemplate.root, root->position() + damageTextOffset, 0.f, nullptr);
    if (auto* label = text->GetComponent<DamageText>()) {
        std::string message = "-";
        message += std::to_string(amount);
        label->Initialize(message);
        // Hits that land close together would print their numbers on top of each other: each new number takes
        // the first side-by-side lane that none of this unit's numbers still on screen holds.
        std::erase_if(_damageNumbers, [](const engine::Ref<DamageText>& d) { return !d; });
        bool taken[DamageText::kLanes] = {};
        for (auto& d : _damageNumbers) taken[d->lane()] = true;
        int lane = 0;
        while (lane < DamageText::kLanes && taken[lane]) ++lane;
        label->SetLane(lane < DamageText::kLanes ? lane : static_cast<int>(_damageNumbers.size()));
        // Remembered so that the next hit's number can keep clear of this one.
        _damageNumbers.emplace_back(label);
    }
}

void EnemyBehaviour::PlayHitFeedback() {
    if (_dead || _dying) return;
    // Holds the bob off until the pulse has finished; Update does not look at it, so a walking
    // unit keeps walking through the hit.
    _isProcessingHit = true;
    StopYBob(true);  // the hit pulse takes the scale over from where the bob left it
    if (engine::GameObject* vfx = _hitVFXObject.get()) {
        vfx->SetActive(true);
        // A second hit within 0.1 s replaces the pending hide, so the effect stays visible for 0.1
        // s after the latest hit instead of being cut off by the earlier timer.
        engine::StopRoutine(_hideHitVfxCo);
        _hideHitVfxCo = StartRoutine(HideHitVFXLater(0.1f));
    }
    Tweens& tweens = Tweens::Of(*this);
    // Both halves of an earlier pulse have to go: a leftover completion would start shrinking the
    // body or clear the flag in the middle of the new pulse.
    if (_hitScaleTweenId_1 != -1) tweens.Cancel(_hitScaleTweenId_1);
    if (_hitScaleTweenId_2 != -1) tweens.Cancel(_hitScaleTweenId_2);
    // Keeps the pulse growing, if only barely, when the setting is 1 or less: 0.5 acts as 1.0001.
    float f = std::max(hitScaleUpFactor, 1.0001f);
    // Scaled from the rest scale, not the current one, so rapid hits do not pile up: at rest scale
    // 1 the peak is 1.12 however many land.
    _hitScaleTweenId_1 = tweens.Scale(gameObject(), _originalScale * f, hitScaleTime)
                             .SetEase(Ease::OutQuad)
                             .OnComplete([this] {
                                 _hitScaleTweenId_2 = Tweens::Of(*this)
                                                          .Scale(gameObject(), _originalScale, hitScaleTime)
                                                          .SetEase(Ease::InQuad)
                                                          .OnComplete([this] {
                                                              // Cleared before the call below, since
                                                              // StartContinuousYBob returns at once while it is
                                                              // set.
                                                              _isProcessingHit = false;
                                                              // A unit at the fortress stays without a bob;
                                                              // StopAttack starts it again when the unit leaves.
                                                              if (!_isAttacking && !_dead && !_dying)
                                                                  StartContinuousYBob(walkBobOffsetY, walkBobHalfTime);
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

}  // namespace game
