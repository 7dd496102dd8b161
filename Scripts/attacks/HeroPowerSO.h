// SPDX-License-Identifier: MIT
#pragma once
// A hero's power: a card-like attack the player fires by tapping the hero's portrait once enough kills have charged
// it. It is launched by the same attack code as a card (its template, attack type, damage and volley level), with
// its own picture and sound.
#include <string>

#include "Scripts/attacks/CardSO.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Assets.h"
#include "engine/core/Fields.h"
#include "engine/render/Sprite.h"

namespace engine {
class ReadContext;
}

namespace game {

class HeroPowerSO {
public:
    static void Describe(engine::FieldTable& t);
    /// Refuses a power that could never fire: no attack template, or one without an attack controller.
    void Check(engine::ReadContext& ctx) const;

    std::string powerName;
    engine::Asset<engine::Sprite> artwork;
    engine::TemplateRef fireObject;  // the attack object instantiated when the power fires
    AttackType attackType = AttackType::Inventor_FireBomb;
    int damage = 0;           // damage per hit
    int level = 1;            // the level its volley is drawn at (as a card's level)
    int chargeKills = 10;     // kills that fill the ring
    float effectSeconds = 0;  // how long the effect holds (the freeze), scaled seconds; 0 for none
    float reach = 6;          // world units from the hero's deck within which an enemy is worth the power
    engine::Asset<engine::AudioClip> sound;

    /// What the power does, in words a player reads on the hero pick and the hero's page:
    /// "5 fire bombs, 40 damage" or "Freezes every enemy 3 s, 10 damage".
    std::string EffectText() const;
    /// "Charged by 12 kills".
    std::string ChargeText() const;
};

}  // namespace game
