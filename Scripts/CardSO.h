#pragma once
// A card of a hero's deck: its picture, its attack and its damage, with the level it has in the running battle.
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"

namespace game {

/// The twelve attacks a card can fire; the numbers are fixed.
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

    /// Runs when the asset is loaded: the run-time values start fresh.
    void OnLoaded() { ResetRuntime(); }
    /// sessionLevel = 1 and baseDmg = defaultBaseDmg.
    void ResetRuntime();
    /// sessionLevel += 1 (an accepted upgrade offer).
    void IncrementSessionLevel() { sessionLevel += 1; }
};

}  // namespace game
