/*
 * Registers a card's fields and restarts its battle values. OnLoaded runs ResetRuntime, so the
 * loaded sessionLevel and baseDmg are overwritten, and defaultBaseDmg sets the damage a battle
 * starts from.
 */
#include "Scripts/CardSO.h"

#include "engine/core/FieldTraits.h"

namespace game {

void CardSO::Describe(engine::FieldTable& t) {
    t.Add("cardName", &CardSO::cardName);
    t.Add("baseDmg", &CardSO::baseDmg).Range(0, 1000000);
    t.Add("artwork", &CardSO::artwork);
    t.Add("fireObject", &CardSO::fireObject);
    t.Add("attackType", &CardSO::attackType);
    t.Add("sessionLevel", &CardSO::sessionLevel).AtLeast(0);
    t.Add("defaultBaseDmg", &CardSO::defaultBaseDmg).Range(0, 1000000);
}

void CardSO::ResetRuntime() {
    sessionLevel = 1;
    baseDmg = defaultBaseDmg;
}

}  // namespace game
