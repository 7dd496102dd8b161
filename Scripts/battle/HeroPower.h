// SPDX-License-Identifier: MIT
#pragma once
// A hero's power on the battle HUD: the hero's portrait over its deck, ringed by lights that fill as kills charge
// the power; a tap on the charged portrait fires it from the deck. Shown only while the hero's deck takes part.
#include <vector>

#include "Scripts/attacks/HeroSO.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class CardDeckAnimator;
class GameManager;

class HeroPower : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Asset<HeroSO> hero;                  // the hero whose power this is
    engine::Ref<GameManager> gameManager;        // counts the kills
    engine::Ref<CardDeckAnimator> deck;          // the hero's deck: the power shows while it is on, fires from it
    engine::Ref<engine::GameObject> portrait;    // shown while the hero is fielded; carries the button
    engine::Ref<engine::Button> button;          // the tap that fires
    engine::Ref<engine::GameObject> ring;        // the lights are made around this rectangle's centre
    engine::Ref<engine::GameObject> chargedGlow; // shown while the power is charged
    engine::Asset<engine::Sprite> lightSprite;   // one light of the ring
    int lights = 16;
    float ringRadius = 84;  // user-interface units from the ring's centre to each light's centre
    float lightSize = 24;   // user-interface units
    engine::Color lightOn{1.f, 0.84f, 0.29f, 1.f};
    engine::Color lightOff{0.12f, 0.14f, 0.25f, 0.85f};
    float pulseScale = 1.08f;   // the charged portrait's pulse, at the screen's own pace
    float pulseSeconds = 0.45f; // one half of the pulse, real seconds
    /// What a long press on the portrait shows for infoSeconds (of the screen's clock): the power's name, what it
    /// does and its charge.
    engine::Ref<engine::GameObject> info;
    engine::Ref<engine::Text> infoText;
    float infoSeconds = 2.5f;

    void Start() override;
    void Update() override;

    /// The portrait's tap: fires the power when it is charged and the battle runs (not during a board, the hero
    /// pick or once the battle is over); the charge starts again from 0.
    void Fire();

    /// The long press: shows what the power does (nothing is fired).
    void ShowInfo();
    /// True while the long press's text shows.
    bool InfoShowing() const;

    /// Kills counted toward the next firing, up to the power's chargeKills.
    int charge() const;
    /// True when the power can be fired.
    bool IsCharged() const;
    /// True while the hero's deck takes part in the battle.
    bool IsFielded() const { return _fielded; }
    /// True when a live enemy stands within the power's reach of the deck (world units).
    bool EnemyWithinReach() const;
    /// Times the power has been fired in this battle.
    int firedCount() const { return _fired; }

private:
    const HeroPowerSO* Power() const;
    void ShowCharge();

    int _killsAtCharge = 0;  // the battle's kill count when the charge last began
    bool _fielded = false;
    int _fired = 0;
    int _lightsShown = -1;   // lights lit on the ring as last drawn
    bool _chargedShown = false;
    double _infoUntil = -1;  // the screen's clock at which the long press's text goes
    std::vector<engine::Ref<engine::Image>> _ringLights;
};

}  // namespace game
