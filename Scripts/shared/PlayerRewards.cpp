// SPDX-License-Identifier: MIT
#include "Scripts/shared/PlayerRewards.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/prefs/Prefs.h"

namespace game {

// Reads and updates stars, gems and cups straight in the prefs store, with no copy kept between
// calls. The star methods all go through LevelStars, which cleans the stored text, so their values
// stay within 0 to 3.
std::vector<int> PlayerRewards::LevelStars(const engine::Prefs& prefs) {
    std::vector<int> out;
    // With exceptions off, malformed text yields a discarded value, which fails the array test
    // below.
    const nlohmann::json j = nlohmann::json::parse(prefs.GetString(PrefLevelStars, "[]"), nullptr, false);
    if (!j.is_array()) return out;
    // A bad entry becomes 0 instead of being dropped, so later entries keep their level index.
    for (const auto& v : j) out.push_back(v.is_number_integer() ? std::clamp(v.get<int>(), 0, 3) : 0);
    return out;
}

int PlayerRewards::BestStars(const engine::Prefs& prefs, int levelIndex) {
    const std::vector<int> stars = LevelStars(prefs);
    return levelIndex >= 0 && levelIndex < static_cast<int>(stars.size()) ? stars[levelIndex] : 0;
}

bool PlayerRewards::RecordStars(engine::Prefs& prefs, int levelIndex, int stars) {
    if (levelIndex < 0) return false;
    std::vector<int> all = LevelStars(prefs);
    // Levels skipped over are filled with 0: recording index 4 in a list of two adds zeros at 2
    // and 3.
    if (static_cast<int>(all.size()) <= levelIndex) all.resize(levelIndex + 1, 0);
    stars = std::clamp(stars, 0, 3);
    if (stars <= all[levelIndex]) return false;
    all[levelIndex] = stars;
    prefs.SetString(PrefLevelStars, nlohmann::json(all).dump());
    return true;
}

int PlayerRewards::TotalStars(const engine::Prefs& prefs) {
    int total = 0;
    for (int s : LevelStars(prefs)) total += s;
    return total;
}

int PlayerRewards::StarsFor(int health, int startHealth, const std::vector<int>& thresholds) {
    // Cross-multiplying in 64 bits avoids rounding and overflow. With thresholds 50 and 90, health
    // 45 of 50 gives 4500 against 2500 and 4500, so three stars.
    const long long left = std::max(0, health);
    const long long full = std::max(1, startHealth);
    int stars = 1;
    for (int t : thresholds)
        if (stars < 3 && left * 100 >= static_cast<long long>(t) * full) ++stars;
    return stars;
}

int PlayerRewards::Gems(const engine::Prefs& prefs) { return std::max(0, prefs.GetInt(PrefGems, 0)); }

void PlayerRewards::AddGems(engine::Prefs& prefs, int amount) {
    // Taking 8 from a balance of 5 leaves 0.
    prefs.SetInt(PrefGems, std::max(0, engine::SaturatingAdd(Gems(prefs), amount)));
}

int PlayerRewards::Cups(const engine::Prefs& prefs) { return std::max(0, prefs.GetInt(PrefYouCups, 0)); }

void PlayerRewards::AddCups(engine::Prefs& prefs, int amount) {
    prefs.SetInt(PrefYouCups, std::max(0, engine::SaturatingAdd(Cups(prefs), amount)));
}

}  // namespace game
