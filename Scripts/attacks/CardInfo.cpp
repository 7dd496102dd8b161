// SPDX-License-Identifier: MIT
#include "Scripts/attacks/CardInfo.h"

#include <algorithm>
#include <cmath>

#include "Scripts/attacks/Bullet.h"
#include "Scripts/attacks/AttackKinds.h"
#include "engine/core/Math.h"

namespace game {

namespace {
/// Projectiles and stings of one volley at a card level.
struct Volley {
    int projectiles = 0;
    int stings = 0;  // per drone; 0 for every other attack
};

Volley VolleyAt(const CardSO& card, int level) {
    const AttackType type = card.attackType;
    // VolleyLevel holds the level at the volley's cap, so all levels past the cap give the same
    // counts.
    const int chain = Bullet::ChainCountForLevel(card.VolleyLevel(level));
    Volley v{Bullet::VolleySize(type, chain), 0};
    const AttackKind* kind = AttackKinds::Find(type);
    // A type that is not registered, or one without a strikes function, keeps 0 stings, and
    // VolleyText then leaves them out.
    if (kind && kind->strikes) v.stings = kind->strikes(chain);
    return v;
}

/// "+12 % damage": what the next level adds to the damage, in whole percent of the damage now.
std::string DamageGainText(const CardSO& card, int level) {
    const int now = card.DamageAtLevel(level);
    const int next = card.DamageAtLevel(engine::SaturatingAdd(level, 1));
    // A percentage of zero damage has no meaning, so the plain difference is shown.
    if (now <= 0) return "+" + std::to_string(next - now) + " damage";
    // A rise from 15 to 17 is 13.3 percent and shows as 13. A rise from 1000 to 1001 would round
    // to 0, so it is lifted to 1. The subtraction is done in double, where it cannot overflow an
    // int.
    const long long percent =
        std::max(1LL, std::llround(100.0 * (static_cast<double>(next) - now) / static_cast<double>(now)));
    return "+" + std::to_string(percent) + " % damage";
}

std::string Counted(int n, const std::string& singular, const std::string& plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}
}  // namespace

std::string CardInfo::Noun(AttackType type, int count) {
    const bool one = count == 1;
    if (const AttackKind* kind = AttackKinds::Find(type)) return one ? kind->noun : kind->nouns;
    return one ? "projectile" : "projectiles";
}

std::string CardInfo::VolleyText(const CardSO& card, int level) {
    const AttackKind* kind = AttackKinds::Find(card.attackType);
    // An attack's own words replace the counted text entirely.
    if (kind && !kind->volleyWords.empty()) return kind->volleyWords;
    const Volley v = VolleyAt(card, level);
    std::string text = std::to_string(v.projectiles) + " " + Noun(card.attackType, v.projectiles) + " a volley";
    if (v.stings > 0) text += ", " + Counted(v.stings, "sting", "stings") + " each";
    return text;
}

std::string CardInfo::NextLevelText(const CardSO& card, int level) {
    level = std::max(level, 1);
    // The maximum is tested first, because a card can reach it while its volley could still grow.
    if (card.IsMaxed(level)) return MaxText;
    if (level >= card.VolleyCapLevel()) return DamageGainText(card, level);
    const Volley now = VolleyAt(card, level);
    const Volley next = VolleyAt(card, engine::SaturatingAdd(level, 1));
    std::string text;
    // Gains of zero or less are left out, and the comma is written only between two parts: one
    // more drone with one more sting gives "+1 drone, +1 sting".
    auto add = [&text](int gain, const std::string& what) {
        if (gain <= 0) return;
        if (!text.empty()) text += ", ";
        text += '+';
        text += std::to_string(gain);
        text += ' ';
        text += what;
    };
    const int more = next.projectiles - now.projectiles;
    add(more, Noun(card.attackType, more));
    add(next.stings - now.stings, next.stings - now.stings == 1 ? "sting" : "stings");
    return text.empty() ? DamageGainText(card, level) : text;
}

std::string CardInfo::DamageText(const CardSO& card, int level) {
    const int damage = card.DamageAtLevel(std::max(level, 1));
    const AttackKind* kind = AttackKinds::Find(card.attackType);
    // Words for no damage are used only when the attack supplies them; otherwise the number is
    // shown, even if it is 0.
    if (kind && damage <= 0 && !kind->noDamageWords.empty()) return kind->noDamageWords;
    return (kind ? kind->damageWords : std::string("Damage per hit: ")) + std::to_string(damage);
}

}  // namespace game
