/*
 * Supplies the battle's levels: those authored on the component win, and only an empty list is
 * filled from the shared set.
 */
#include "Scripts/LevelManager.h"

#include "engine/core/FieldTraits.h"

namespace game {

void LevelSet::Describe(engine::FieldTable& t) { t.Add("levels", &LevelSet::levels); }

void LevelSet::Check(engine::ReadContext& ctx) const {
    if (levels.empty()) ctx.FailAt("levels", "at least one level");
}

void LevelManager::Check(engine::ReadContext& ctx) const {
    if (levels.empty() && (!levelSet || levelSet->levels.empty()))
        ctx.FailAt("levels", "at least one level, here or in the levelSet");
}

void LevelManager::Describe(engine::FieldTable& t) {
    t.Add("levels", &LevelManager::levels);
    t.Add("levelSet", &LevelManager::levelSet);
}

void LevelManager::PrepareLevels() {
    if (_prepared) return;
    // Set even when nothing is copied, so a levelSet assigned after the first call is not picked
    // up.
    _prepared = true;
    if (levels.empty() && levelSet) levels = levelSet->levels;
}

}  // namespace game
