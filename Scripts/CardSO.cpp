#include "Scripts/CardSO.h"

#include "engine/core/FieldTraits.h"

namespace game {

void CardSO::Describe(engine::FieldTable& t) {
    t.Add("cardName", &CardSO::cardName);
    t.Add("baseDmg", &CardSO::baseDmg);
    t.Add("artwork", &CardSO::artwork);
    t.Add("fireObject", &CardSO::fireObject);
    t.Add("attackType", &CardSO::attackType);
    t.Add("sessionLevel", &CardSO::sessionLevel);
    t.Add("defaultBaseDmg", &CardSO::defaultBaseDmg);
}

void CardSO::ResetRuntime() {
    sessionLevel = 1;
    baseDmg = defaultBaseDmg;
}

}  // namespace game
