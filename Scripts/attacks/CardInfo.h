// SPDX-License-Identifier: MIT
#pragma once
// What a card does at a level, in words a player reads on the card details and under an upgrade offer.
#include <string>

#include "Scripts/attacks/CardSO.h"

namespace game {

class CardInfo {
public:
    /// "4 daggers a volley" (a drone swarm also tells its stings); the wind push, which releases nothing, tells
    /// what it does instead.
    static std::string VolleyText(const CardSO& card, int level);
    /// What one more level adds to the card at this level: "+1 dagger", "+1 drone, +1 sting" while the volley
    /// grows, "+12 % damage" past its cap; MaxText once the card is at its maximum.
    static std::string NextLevelText(const CardSO& card, int level);
    /// "Damage per hit: 15" at a level, in the words of the card's attack ("per sting" for drones and the wind push).
    static std::string DamageText(const CardSO& card, int level = 1);
    /// What a card at its maximum shows where the next level would be.
    static constexpr const char* MaxText = "MAX";
    /// A card held by its deck's weakest card (its button sells nothing until that card rises).
    static constexpr const char* HeldText = "HELD";
    /// The projectile's name, singular or plural: "dagger", "magic balls".
    static std::string Noun(AttackType type, int count);
};

}  // namespace game
