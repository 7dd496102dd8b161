// SPDX-License-Identifier: MIT
#pragma once
// The game's attack types: each attack file (Scripts/attacks/*Attack.cpp) describes its own here, with the name
// data gives it, its routine, how its volley grows with a card's level and the words the card details use for it.
#include <string>
#include <string_view>
#include <vector>

#include "Scripts/attacks/CardSO.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"

namespace game {

class Bullet;

/// One attack type, as its attack file describes it.
struct AttackKind {
    std::string name{};  // the name cards and powers give in "attackType" ("Samurai_Hammer")
    AttackType type{};   // its number, fixed for good (the first thirteen are those of AttackType)
    /// The routine Initialize starts on a fired attack object: the whole attack (most make clones and go).
    engine::Routine (*volley)(Bullet& self) = nullptr;
    /// One projectile of the attack launched on its own at a target, as the volley launches each clone (null for
    /// an attack whose clones do not fly alone).
    engine::Routine (*flight)(Bullet& self, engine::Ref<engine::GameObject> target) = nullptr;
    /// Runs the steering step every frame (toward the nearest enemy, at the object's speed), whatever the routine.
    bool steers = false;
    /// Projectiles one volley releases at a chain count (at least 1); 0 for an attack that releases none.
    int (*volleySize)(int chainCount) = nullptr;
    /// How many times each projectile strikes at a chain count (the drone's stings); null: once.
    int (*strikes)(int chainCount) = nullptr;
    std::string noun{};   // one projectile: "hammer"
    std::string nouns{};  // several: "hammers"
    /// What the card details say of a volley when it is no count of projectiles (the wind push); empty: "4 hammers
    /// a volley".
    std::string volleyWords{};
    std::string damageWords = "Damage per hit: ";  // before the damage of one hit (or sting)
    std::string noDamageWords{};  // what a card of this attack with no damage says instead; empty: the damage words
    /// What a hero's power of this attack does, in the hero pick's words, from the power's seconds and damage
    /// ("Freezes every enemy 4 s, 30 damage"); null: its volley and its damage ("14 cogs, 14 damage").
    std::string (*powerWords)(float effectSeconds, int damage) = nullptr;
};

/// Every attack type the game knows, registered once by the attack files; fixed for the whole run.
class AttackKinds {
public:
    /// The attack of that number, or null.
    static const AttackKind* Find(AttackType type);
    /// The attack of that name, or null.
    static const AttackKind* Find(std::string_view name);
    /// Every attack, by number.
    static const std::vector<const AttackKind*>& All();
    /// Registrations refused (a name or a number given twice, a kind without a routine or a volley rule), one line
    /// each; empty when every attack file is sound.
    static const std::vector<std::string>& Problems();

    /// Called by the attack files' registration functions: adds one attack, refusing a name or number already taken.
    void Add(AttackKind kind);

private:
    AttackKinds() = default;
    static const AttackKinds& Instance();

    std::vector<AttackKind> _kinds;            // in registration order
    std::vector<const AttackKind*> _byNumber;  // index: the number; null where none
    std::vector<const AttackKind*> _all;       // by number
    std::vector<std::string> _problems;
};

/// Calls every attack file's registration function (the list is written by the build from Scripts/attacks/).
void RegisterEveryAttack(AttackKinds& attacks);

}  // namespace game
