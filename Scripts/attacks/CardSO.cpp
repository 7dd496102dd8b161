// SPDX-License-Identifier: MIT
#include "Scripts/attacks/CardSO.h"

#include <algorithm>
#include <vector>
#include <cmath>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/AttackKinds.h"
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
    t.Add("volleyMaxLevel", &CardSO::volleyMaxLevel).Range(0, 1000);
    t.Add("damageGrowth", &CardSO::damageGrowth).Range(0.f, 10.f);
    t.Add("maxLevel", &CardSO::maxLevel).Range(0, 1000000);
}

void CardSO::ResetRuntime() {
    sessionLevel = 1;
    baseDmg = defaultBaseDmg;
}

namespace {
constexpr int kDamageCeiling = 1000000;  // the top of a card's damage range
constexpr int kLevelsScanned = 200;      // every attack's volley has stopped growing long before this level

/// Projectiles and strikes per projectile at a level, the two things a level can add to a volley.
std::pair<int, int> VolleyAt(AttackType type, int level) {
    const int chain = Bullet::ChainCountForLevel(level);
    return {Bullet::VolleySize(type, chain), Bullet::StrikesPerProjectile(type, chain)};
}

/// The last level at which the volley of an attack type grows.
int ScanVolleyCap(AttackType type) {
    int cap = 1;
    for (int level = 2; level <= kLevelsScanned; ++level)
        if (VolleyAt(type, level) != VolleyAt(type, level - 1)) cap = level;
    return cap;
}
}  // namespace

int CardSO::NaturalVolleyCapLevel(AttackType type) {
    static const std::vector<int> caps = [] {
        std::vector<int> out;
        for (const AttackKind* kind : AttackKinds::All()) {
            const auto n = static_cast<size_t>(kind->type);
            if (out.size() <= n) out.resize(n + 1, 1);
            out[n] = ScanVolleyCap(kind->type);
        }
        return out;
    }();
    const int t = static_cast<int>(type);
    return t >= 0 && static_cast<size_t>(t) < caps.size() ? caps[static_cast<size_t>(t)] : 1;
}

int CardSO::VolleyCapLevel() const {
    const int natural = NaturalVolleyCapLevel(attackType);
    return volleyMaxLevel > 0 ? std::min(volleyMaxLevel, natural) : natural;
}

bool CardSO::IsMaxed(int level) const {
    if (maxLevel > 0 && level >= maxLevel) return true;
    return level >= VolleyCapLevel() && baseDmg > 0 && DamageAtLevel(level) >= kDamageCeiling;
}

int CardSO::VolleyLevel(int level) const { return std::clamp(level, 1, VolleyCapLevel()); }

int CardSO::DamageAtLevel(int level) const {
    const int past = std::max(0, engine::SaturatingAdd(level, -VolleyCapLevel()));
    if (past == 0 || baseDmg <= 0 || damageGrowth <= 0.f) return baseDmg;
    // Each level past the cap multiplies the damage by 1 + damageGrowth, and always adds at least 1: rounding
    // never makes a level that adds nothing.
    const double step = 1.0 + std::max(0.0, static_cast<double>(damageGrowth));
    double raised = baseDmg;
    int damage = baseDmg;
    for (int i = 0; i < past && damage < kDamageCeiling; ++i) {
        raised *= step;
        const double rounded = std::nearbyint(raised);
        damage = rounded >= kDamageCeiling ? kDamageCeiling : std::max(damage + 1, static_cast<int>(rounded));
    }
    return std::min(damage, std::max(baseDmg, kDamageCeiling));
}

}  // namespace game
