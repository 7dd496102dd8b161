// SPDX-License-Identifier: MIT
#include "Scripts/attacks/HeroSO.h"

#include "engine/core/FieldTraits.h"

namespace game {

void HeroSO::Describe(engine::FieldTable& t) {
    t.Add("heroName", &HeroSO::heroName);
    t.Add("heroImg", &HeroSO::heroImg);
    t.Add("cardImg", &HeroSO::cardImg);
    t.Add("heroCards", &HeroSO::heroCards);
    t.Add("power", &HeroSO::power);
}

}  // namespace game
