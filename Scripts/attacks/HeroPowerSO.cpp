// SPDX-License-Identifier: MIT
#include "Scripts/attacks/HeroPowerSO.h"

#include <sstream>

#include "Scripts/attacks/AttackKinds.h"
#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/CardInfo.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/GameObject.h"

namespace game {

// Reads a hero's power from data, refuses one that cannot fire, and puts it into words for the
// player. Describe binds the fields and their limits, and Check looks at the fire object's
// template. EffectText and ChargeText then build their strings from the stored values on each
// call.
void HeroPowerSO::Describe(engine::FieldTable& t) {
    t.Add("powerName", &HeroPowerSO::powerName);
    t.Add("artwork", &HeroPowerSO::artwork);
    t.Add("fireObject", &HeroPowerSO::fireObject);
    t.Add("attackType", &HeroPowerSO::attackType);
    t.Add("damage", &HeroPowerSO::damage).AtLeast(0).AtMost(1000000);
    t.Add("level", &HeroPowerSO::level).AtLeast(1).AtMost(100);
    t.Add("chargeKills", &HeroPowerSO::chargeKills).AtLeast(1).AtMost(1000);
    t.Add("effectSeconds", &HeroPowerSO::effectSeconds).AtLeast(0).AtMost(30);
    t.Add("reach", &HeroPowerSO::reach).Above(0).AtMost(20);
    t.Add("sound", &HeroPowerSO::sound);
}

void HeroPowerSO::Check(engine::ReadContext& ctx) const {
    if (!fireObject) ctx.FailAt("fireObject", "an attack template \"template:attacks/...\" (a power without one never fires)");
    if (!fireObject.root->GetComponent<Bullet>())
        ctx.FailAt("fireObject", "a template carrying a Bullet (\"" + fireObject.path + "\" has none)");
}

// An attack kind with its own powerWords writes the whole text. Any other gets the count, the noun
// and the damage, and a volley size of 0 leaves just the damage, as in "40 damage".
std::string HeroPowerSO::EffectText() const {
    if (const AttackKind* kind = AttackKinds::Find(attackType); kind && kind->powerWords)
        return kind->powerWords(effectSeconds, damage);
    std::ostringstream out;
    // The count comes from the same VolleySize the volleys call, so the text follows any change to
    // an attack's size rule.
    const int count = Bullet::VolleySize(attackType, Bullet::ChainCountForLevel(level));
    if (count > 0) out << count << " " << CardInfo::Noun(attackType, count) << ", ";
    out << damage << " damage";
    return out.str();
}

std::string HeroPowerSO::ChargeText() const { return "Charged by " + std::to_string(chargeKills) + " kills"; }

}  // namespace game
