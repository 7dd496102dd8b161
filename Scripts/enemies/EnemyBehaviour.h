// SPDX-License-Identifier: MIT
#pragma once
// An enemy unit's body: walks down with a springy bob, swings its sword at the fortress, takes damage, dies and
// drops coins that fly to the coin bar.
#include <functional>
#include <vector>

#include "Scripts/shared/ProgressKeys.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Assets.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class SpriteRenderer;
}

namespace engine {
class Runtime;
class Camera;
class Canvas;
class RectTransform;
struct Sprite;
}  // namespace engine

namespace game {

class CoinBar;
class DamageText;

class EnemyBehaviour : public engine::Component {
public:
    /// The class-wide event raised once per unit when it is finally removed (tag type for Runtime::ClassEvent).
    struct EnemyDestroyedEvent {
        using Event = engine::Event<EnemyBehaviour&>;
    };
    /// Two ints, fewest and most (both included).
    struct IntRange {
        static void Describe(engine::FieldTable& t);
        int x = 0;
        int y = 0;
    };

    /// The event every unit raises once when it is removed; listeners that throw are skipped.
    static EnemyDestroyedEvent::Event& OnEnemyDestroyed(engine::Runtime& rt);
    /// Lands at once every coin still on its way to the coin bar (of any unit, removed ones included): each adds
    /// its gold as on arrival. For the end of a battle, when time has stopped and the scene is about to go.
    static void LandCoinsInFlight(engine::Runtime& rt);
    /// Sends every coin still on its way straight to the coin bar on the real clock (for the moment time stops at
    /// the end of a battle); each adds its gold on arrival.
    static void FlyCoinsHomeInRealTime(engine::Runtime& rt);

    static void Describe(engine::FieldTable& t);

    /// The preferences key every arriving coin adds 1 to.
    static constexpr const char* PrefGold = ProgressKeys::PrefGold;
    /// Most coins one unit drops, whatever its range says.
    static constexpr int MaxCoins = 40;

    engine::Ref<engine::GameObject> enemyObject;  // the object the wind push moves
    int health = 100;
    int attack = 10;                             // fortress damage per strike
    int rewardGold = 0;                          // gold awarded when the unit is destroyed
    engine::Vec2 bubbleUpScale{0.95f, 1.05f};    // body scale factors (x, y) while bobbing up
    engine::Vec2 bubbleDownScale{1.05f, 0.95f};  // body scale factors (x, y) while bobbing down
    float bubbleScaleTime = 0.2f;                // seconds of each squash or stretch
    float moveSpeed = 1.0f;                      // world units per scaled second
    float walkBobOffsetY = 0.2f;                 // world units above and below the rest height
    float walkBobHalfTime = 0.2f;                // seconds of one half of the bob
    float attackWindupAngleZ = 28;               // degrees (applied as a negative angle)
    float attackHitAngleZ = 62;                  // degrees (applied as a positive angle)
    float attackOvershootZ = 6;                  // degrees beyond the strike
    float attackRecoilBackZ = 7;                 // degrees (applied as a negative angle)
    float windupTime = 0.12f;                    // seconds
    float hitTime = 0.06f;                       // seconds
    float overshootTime = 0.04f;                 // seconds
    float recoilTime = 0.08f;                    // seconds
    float settleTime = 0.1f;                     // seconds
    float fortressHitDelay = 0.5f;               // scaled seconds between a strike and the next swing
    /// The object the sword swing turns (the sword's grip pivot); empty turns the body itself.
    engine::Ref<engine::GameObject> swingPivot;
    engine::TemplateRef damageTextTemplate;
    engine::Vec3 damageTextOffset{0, 1, 0};  // from the unit root, world units
    float hitScaleUpFactor = 1.12f;          // body scale factor of the hit pulse (at least 1.0001)
    float hitScaleTime = 0.08f;              // seconds of each half of the pulse
    engine::Asset<engine::Sprite> coinSprite;
    IntRange coinDropCountRange{2, 4};
    float uiScatterRadius = 56;                    // user-interface units
    float coinPopHeightPx = 32;                    // user-interface units
    float coinPopTime = 0.22f;                     // seconds
    engine::Vec2 coinFlyDelayRange{0.05f, 0.25f};  // seconds from the pop to the flight
    float coinFlyTime = 0.65f;                     // seconds
    float coinFlyScaleUp = 1.15f;                  // coin scale factor during the flight
    float coinUISize = 36;                         // user-interface units
    float coinDeathTimeout = 1.75f;                // longest real-time wait for the coins, seconds
    /// The coin targets; when the unit is set up without them it takes the scene's coin bar's.
    engine::Ref<CoinBar> coinBar;
    engine::Ref<engine::Canvas> coinCanvas;
    engine::Ref<engine::RectTransform> coinFlyContainer;
    engine::Ref<engine::RectTransform> coinBarRect;
    engine::Ref<engine::Camera> worldCamera;  // the camera that sees the unit; the main camera when empty

    /// Called with `attack` at every strike; the level run sets it.
    std::function<void(int)> onFortressDamage;

    /// The one way attacks hurt a unit (hit points); ignored once the unit is dying.
    void ApplyDamage(int amount);
    /// Ends a dying unit's death at once: it is removed (and counted) without waiting for its flash or coins.
    void FinishDeathNow();
    /// True from the killing hit on.
    bool IsDying() const { return _dying; }
    /// True once the unit has been removed.
    bool IsDead() const { return _dead; }
    /// True while the unit stands at the fortress and swings.
    bool IsAttacking() const { return _isAttacking; }
    /// True while the hit pulse plays.
    bool IsProcessingHit() const { return _isProcessingHit; }
    /// Half time (seconds) of the bob loop that runs now, or of the last one.
    float BobHalfTime() const { return _bobHalfTime; }
    /// This unit's coins still on their way to the coin bar.
    int RemainingCoins() const { return _trackedRemainingCoins; }
    /// The unit root (the object that walks).
    engine::GameObject* Owner() const { return _owner.get(); }
    /// Stops the unit where it stands for seconds of scaled time (a longer freeze already running is kept): it
    /// neither walks nor swings, and shows frosted.
    void Freeze(float seconds);
    /// True while a freeze holds the unit.
    bool IsFrozen() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

protected:
    /// Starts the endless bob from where the body is; each loop goes on from where the last one ended.
    void StartContinuousYBob(float offsetY, float halfTime);
    /// One squash or stretch of the bob toward scale (the one running before gives way).
    void Squash(engine::Vec3 scale);
    /// Stops the bob: the body eases back to its rest height (and, unless leaveScale, to its rest scale).
    void StopYBob(bool leaveScale = false);
    void StartAttack();
    void StopAttack();
    engine::Routine AttackLoop();
    engine::Routine SwordSwingCycle();
    /// One step of the swing: turns the swing pivot to `degrees` over `seconds`, then waits as long.
    engine::Routine SwingTo(float degrees, float seconds, engine::Ease ease);

    void ShowDamage(int amount);
    void PlayHitFeedback();
    void HideHitVFX();
    engine::Routine HideHitVFXLater(float seconds);
    void PrepareForDeath();
    engine::Routine DieWithCoinsUI();
    int SpawnUICoins();
    /// A logical screen point in the container's own space, which is where a coin placed with its anchors on the
    /// container's pivot sits (pixels).
    static engine::Vec2 ScreenToAnchored(const engine::RectTransform& container, engine::Vec2 screenPoint,
                                         const engine::Canvas& canvas);
    void DestroySelf();
    void FindCoinTargets();
    engine::GameObject& SwingTarget();

    /// What one unit's coins share on their way (it outlives the unit).
    struct CoinFlight;

    bool _isAttacking = false;
    int _hitScaleTweenId_1 = -1;
    int _hitScaleTweenId_2 = -1;
    int _yBobTweenId = -1;
    int _squashTweenId = -1;  // the bob's squash or stretch that runs, -1 when none
    int _swingTweenId = -1;
    engine::RoutineHandle _attackLoopCo;
    engine::RoutineHandle _hideHitVfxCo;
    bool _isProcessingHit = false;
    bool _dead = false;
    bool _dying = false;
    engine::Ref<engine::GameObject> _owner;
    float _lockX = 0;
    float _lockZ = 0;
    engine::Ref<engine::Rigidbody2D> _rb2d;
    engine::RigidbodyConstraints2D _savedConstraints = engine::RigidbodyConstraints2D::None;
    engine::Vec3 _originalScale{1, 1, 1};
    engine::Vec3 _originalLocalPos{};
    engine::Ref<engine::GameObject> _hitVFXObject;
    float _bobHalfTime = 0;
    int _trackedRemainingCoins = 0;
    std::vector<engine::Ref<DamageText>> _damageNumbers;  // this unit's numbers still on screen, to spread them
    double _frozenUntil = -1;  // scaled game time at which a freeze ends
    /// The unit's pictures and their own colours while it shows frosted.
    std::vector<std::pair<engine::Ref<engine::SpriteRenderer>, engine::Color>> _frostedLooks;
    /// Frosts or thaws the unit's look to match the freeze.
    void ShowFrozen(bool frozen);
};

}  // namespace game
