// SPDX-License-Identifier: MIT
#pragma once
// A card of a hero's deck: its picture, its attack and its damage, with the level it has in the running battle, and
// the level rule: a level adds to the volley up to the volley's cap, and past it raises the damage.
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Assets.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace game {

/// The number of an attack type: the twelve attacks a card can fire and the Wizard's power (a freeze, fired by no
/// card) are named here and their numbers are fixed. An attack added later takes the next free number in its own
/// attack file, not here; data names every attack by the name its file registers (Scripts/attacks/AttackKinds.h).
enum class AttackType {
    Wizard_MagicBall = 0,
    Wizard_WizStone = 1,
    Wizard_Dagger = 2,
    Wizard_WindPush = 3,
    Inventor_FireBomb = 4,
    Inventor_Piercing_Cogs = 5,
    Inventor_Dagger = 6,
    Inventor_Drone = 7,
    Samurai_Hammer = 8,
    Samurai_Blades = 9,
    Samurai_ArrowRain = 10,
    Samurai_Shiruken_Spinning = 11,
    Wizard_Freeze = 12,
};

class CardSO {
public:
    static void Describe(engine::FieldTable& t);

    std::string cardName;
    int baseDmg = 0;  // damage per hit of the card's attack
    engine::Asset<engine::Sprite> artwork;
    engine::TemplateRef fireObject;  // the attack object instantiated when the card fires
    AttackType attackType = AttackType::Wizard_MagicBall;
    int sessionLevel = 1;  // the card's level in the running battle (run-time state, never saved by the asset)
    int defaultBaseDmg = 0;
    int volleyMaxLevel = 0;      // the last level that adds to the volley (0: as far as the attack's volley grows)
    float damageGrowth = 0.12f;  // share each level past the volley's cap adds to the damage (compounding; 0: none)
    int maxLevel = 0;            // the highest level the card reaches (0: no maximum)

    /// The last level that adds to the volley: volleyMaxLevel, held to where the attack's volley stops growing.
    int VolleyCapLevel() const;
    /// The level the volley is drawn at: the card level (at least 1) held at VolleyCapLevel.
    int VolleyLevel(int level) const;
    /// Damage per hit at a card level: baseDmg, raised by damageGrowth for each level past the volley's cap,
    /// rounded and held to the damage range.
    int DamageAtLevel(int level) const;
    /// True when the level is the card's true maximum: maxLevel reached, or a volley past its cap whose damage has
    /// reached the top of the damage range. Nothing more is sold or offered.
    bool IsMaxed(int level) const;
    /// The last level at which this attack type's volley (or a drone's stings) still grows; 1 for the wind push.
    static int NaturalVolleyCapLevel(AttackType type);

    /// Runs when the asset is loaded: the run-time values start fresh.
    void OnLoaded() { ResetRuntime(); }
    /// sessionLevel = 1 and baseDmg = defaultBaseDmg.
    void ResetRuntime();
    /// sessionLevel += 1 (an accepted upgrade offer).
    void IncrementSessionLevel() { sessionLevel = engine::SaturatingAdd(sessionLevel, 1); }
};

}  // namespace game
