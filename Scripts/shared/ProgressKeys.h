// SPDX-License-Identifier: MIT
#pragma once
// The save keys of the player's progress that the lobby and the battle both read and write, kept in one place so
// the two always agree. Controllers that use them derive from ProgressKeys and name them as their own.

namespace engine {
class Runtime;
}

namespace game {

struct ProgressKeys {
    /// A counter below 0 in the store (gold, gems, levels, matches, cups, card levels) was written by a tool or a
    /// damaged file, never by the game: each reads as 0 from here on, with one warning naming the key. Run by each
    /// scene's manager before it reads the store.
    static void ReadNegativeCountersAsZero(engine::Runtime& rt);

    static constexpr const char* PrefGold = "gold";
    static constexpr const char* PrefGems = "gems";
    static constexpr const char* PrefArenaIndex = "Arena_Index";
    static constexpr const char* PrefMatchIndex = "Arena_Match_Index";
    static constexpr const char* PrefNextLevelIndex = "NextLevelIndex";
    static constexpr const char* PrefBattlesCompleted = "battlesCompleted";
    static constexpr const char* PrefBattlesTotal = "battlesTotal";
    /// Text: a JSON array of the best stars (0 to 3) won at each level index, 0 for a level not won yet.
    static constexpr const char* PrefLevelStars = "levelStars";
    /// The player's cups on the ranking: won by stars, lost a few at a time.
    static constexpr const char* PrefYouCups = "youCups";
    /// The level a replay from the arena road plays (absent: the battle plays the next level).
    static constexpr const char* PrefReplayLevel = "replayLevel";
    /// The battle's speed the player chose: 1 or 2 (twice as fast); kept for every later battle.
    static constexpr const char* PrefBattleSpeed = "battleSpeed";
};

}  // namespace game
