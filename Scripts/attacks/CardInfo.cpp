// SPDX-License-Identifier: MIT
#include "Scripts/attacks/CardInfo.h"

#include <algorithm>
#include <cmath>

#include "Scripts/attacks/Bullet.h"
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
    const int chain = Bullet::ChainCountForLevel(card.VolleyLevel(level));
    Volley v{Bullet::VolleySize(type, chain), 0};
    if (type == AttackType::Inventor_Drone) v.stings = Bullet::StingsPerDrone(chain);
    return v;
}

/// "+12 % damage": what the next level adds to the damage, in whole percent of the damage now.
std::string DamageGainText(const CardSO& card, int level) {
    const int now = card.DamageAtLevel(level);
    const int next = card.DamageAtLevel(engine::SaturatingAdd(level, 1));
    if (now <= 0) return "+" + std::to_string(next - now) + " damage";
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
    switch (type) {
        case AttackType::Wizard_MagicBall: return one ? "magic ball" : "magic balls";
        case AttackType::Wizard_WizStone: return one ? "stone" : "stones";
        case AttackType::Wizard_Dagger:
        case AttackType::Inventor_Dagger: return one ? "dagger" : "daggers";
        case AttackType::Wizard_WindPush: return one ? "gust" : "gusts";
        case AttackType::Inventor_FireBomb: return one ? "fire bomb" : "fire bombs";
        case AttackType::Inventor_Piercing_Cogs: return one ? "cog" : "cogs";
        case AttackType::Inventor_Drone: return one ? "drone" : "drones";
        case AttackType::Samurai_Hammer: return one ? "hammer" : "hammers";
        case AttackType::Samurai_Blades: return one ? "blade" : "blades";
        case AttackType::Samurai_ArrowRain: return one ? "arrow" : "arrows";
        case AttackType::Samurai_Shiruken_Spinning: return "shuriken";
        case AttackType::Wizard_Freeze: return one ? "frost" : "frosts";
    }
    return one ? "projectile" : "projectiles";
}

std::string CardInfo::VolleyText(const CardSO& card, int level) {
    if (card.attackType == AttackType::Wizard_WindPush)
        return "Blows every enemy back, stings the " + std::to_string(Bullet::kWindStings) + " nearest";
    const Volley v = VolleyAt(card, level);
    std::string text = std::to_string(v.projectiles) + " " + Noun(card.attackType, v.projectiles) + " a volley";
    if (v.stings > 0) text += ", " + Counted(v.stings, "sting", "stings") + " each";
    return text;
}

std::string CardInfo::NextLevelText(const CardSO& card, int level) {
    level = std::max(level, 1);
    if (card.IsMaxed(level)) return MaxText;
    if (level >= card.VolleyCapLevel()) return DamageGainText(card, level);
    const Volley now = VolleyAt(card, level);
    const Volley next = VolleyAt(card, engine::SaturatingAdd(level, 1));
    std::string text;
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
    if (card.attackType == AttackType::Wizard_WindPush)
        return damage > 0 ? "Damage per sting: " + std::to_string(damage) : "No damage: pushes back";
    const char* per = card.attackType == AttackType::Inventor_Drone ? "Damage per sting: " : "Damage per hit: ";
    return per + std::to_string(damage);
}

}  // namespace game
