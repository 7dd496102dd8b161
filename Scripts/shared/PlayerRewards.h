// SPDX-License-Identifier: MIT
#pragma once
// What the player has won beyond gold, kept in the store: the best stars of each level, gems and cups. Both scenes
// read and write them through here, so the keys and their rules (never below 0, saved with each change) agree.
#include <vector>

#include "Scripts/shared/ProgressKeys.h"

namespace engine {
class Prefs;
}

namespace game {

class PlayerRewards : public ProgressKeys {
public:
    /// The best stars of every level index won so far ("levelStars"); an unreadable text reads as none.
    static std::vector<int> LevelStars(const engine::Prefs& prefs);
    /// The best stars of one level (0 when it was never won).
    static int BestStars(const engine::Prefs& prefs, int levelIndex);
    /// Records the stars of a win at a level; true when they beat its best. Does not save.
    static bool RecordStars(engine::Prefs& prefs, int levelIndex, int stars);
    /// Every level's best stars added up.
    static int TotalStars(const engine::Prefs& prefs);
    /// Stars (1 to 3) for a win with the fortress at health out of startHealth: one, plus one for each threshold
    /// (percent of the starting health left) reached.
    static int StarsFor(int health, int startHealth, const std::vector<int>& thresholds);

    static int Gems(const engine::Prefs& prefs);
    /// Adds (or, negative, takes) gems, never below 0. Does not save.
    static void AddGems(engine::Prefs& prefs, int amount);
    static int Cups(const engine::Prefs& prefs);
    /// Adds (or, negative, takes) cups, never below 0. Does not save.
    static void AddCups(engine::Prefs& prefs, int amount);
};

}  // namespace game
