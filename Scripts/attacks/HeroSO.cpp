// SPDX-License-Identifier: MIT
#include "Scripts/attacks/HeroSO.h"

#include <algorithm>

#include "engine/core/FieldTraits.h"
#include "engine/core/Math.h"

namespace game {

// Binds a hero's data fields and works out the level at which its cards fight. The limit read into
// cardLead is what FightingLevel applies.
void HeroSO::Describe(engine::FieldTable& t) {
    t.Add("heroName", &HeroSO::heroName);
    t.Add("heroImg", &HeroSO::heroImg);
    t.Add("cardImg", &HeroSO::cardImg);
    t.Add("heroCards", &HeroSO::heroCards);
    t.Add("power", &HeroSO::power);
    t.Add("cardLead", &HeroSO::cardLead).Range(0, 1000000);
}

int HeroSO::FightingLevel(int level, int weakest) const {
    if (cardLead <= 0) return level;
    // With cardLead 5 and weakest 2, a card at level 12 fights at 7 and one at level 6 stays at 6.
    // A negative weakest counts as 0.
    return std::min(level, engine::SaturatingAdd(std::max(0, weakest), cardLead));
}

}  // namespace game
