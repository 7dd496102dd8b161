// SPDX-License-Identifier: MIT
#include "Scripts/battle/LevelManager.h"

#include <algorithm>
#include <string>

#include "engine/core/FieldTraits.h"

namespace game {

// Holds the battle's levels and turns a level counter into the level to play and its enemies'
// strength. LevelManager::PrepareLevels, run on Awake, fills the component from its LevelSet when
// it has no levels of its own; LevelFor reads only the component's copy, so it must be called
// after that. The Check methods report bad data as it is read.
void LevelSet::Describe(engine::FieldTable& t) {
    t.Add("levels", &LevelSet::levels);
    t.Add("repeatLast", &LevelSet::repeatLast);
    t.Add("repeatStrengthStep", &LevelSet::repeatStrengthStep);
    t.Add("repeatStrengthCurve", &LevelSet::repeatStrengthCurve);
}

void LevelSet::Check(engine::ReadContext& ctx) const {
    if (levels.empty()) ctx.FailAt("levels", "at least one level");
    if (repeatLast < 0 || repeatLast > static_cast<int>(levels.size()))
        ctx.FailAt("repeatLast", "0 to the number of levels (" + std::to_string(levels.size()) + ")");
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(repeatStrengthStep >= 0 && repeatStrengthStep <= 10)) ctx.FailAt("repeatStrengthStep", "0 to 10");
    if (!(repeatStrengthCurve >= 0 && repeatStrengthCurve <= 10)) ctx.FailAt("repeatStrengthCurve", "0 to 10");
}

void LevelManager::Check(engine::ReadContext& ctx) const {
    if (levels.empty() && (!levelSet || levelSet->levels.empty()))
        ctx.FailAt("levels", "at least one level, here or in the levelSet");
}

void LevelManager::Describe(engine::FieldTable& t) {
    t.Add("levels", &LevelManager::levels);
    t.Add("levelSet", &LevelManager::levelSet);
    t.Add("repeatLast", &LevelManager::repeatLast);
    t.Add("repeatStrengthStep", &LevelManager::repeatStrengthStep);
    t.Add("repeatStrengthCurve", &LevelManager::repeatStrengthCurve);
}

void LevelManager::PrepareLevels() {
    if (_prepared) return;
    _prepared = true;
    // Levels on the component win over the set, and then its own repeat settings stay in force as
    // well.
    if (levels.empty() && levelSet) {
        levels = levelSet->levels;
        repeatLast = levelSet->repeatLast;
        repeatStrengthStep = levelSet->repeatStrengthStep;
        repeatStrengthCurve = levelSet->repeatStrengthCurve;
    }
}

// With 10 levels, repeatLast 3 and counter 14, past is 4, pass is 4 / 3 + 1 = 2 and the index is 7
// + 4 % 3 = 8. A step of 0.2 and a curve of 0.1 then give strength 1 + 0.4 + 0.4 = 1.8.
LevelManager::Choice LevelManager::LevelFor(int counter) const {
    const int n = static_cast<int>(levels.size());
    if (n == 0 || counter < 0) return {};
    if (counter < n) return {counter, 1.f};
    const int r = std::clamp(repeatLast, 0, n);
    if (r == 0) return {n - 1, 1.f};
    const long long past = static_cast<long long>(counter) - n;
    const long long pass = past / r + 1;
    const double p = static_cast<double>(pass);
    const double strength = 1.0 + std::max(0.f, repeatStrengthStep) * p + std::max(0.f, repeatStrengthCurve) * p * p;
    return {n - r + static_cast<int>(past % r), static_cast<float>(std::min(strength, 1e30)),
            static_cast<int>(std::min<long long>(pass, INT32_MAX))};
}

}  // namespace game
