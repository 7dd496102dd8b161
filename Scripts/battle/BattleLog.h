// SPDX-License-Identifier: MIT
#pragma once
// A record of every battle a run plays: when a battle ends it appends one JSON line (level, won, fortress health
// left, seconds, kills, gold earned, the cards held) to a file, and it can end the run after a number of battles or
// once a level has been won. A battle still going after a long while is given up as a loss, so a run never hangs
// on one battle. The balance simulator reads these lines from the battles it starts.
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace game {

class GameManager;

class BattleLog : public engine::Service {
public:
    struct Settings {
        std::string file;            // where the lines are appended; empty: none are written
        int battles = 0;             // quit once this many battles have ended; 0: no limit
        int untilLevel = -1;         // quit once this level index has been won; -1: never
        double giveUpSeconds = 1200;  // game seconds after which a battle still going is given up as a loss
        int dayLength = 0;            // battles in a day of play: the run's fixed day moves on after each such many
    };

    BattleLog(engine::Runtime& rt, Settings settings);

    /// At the end of each frame: follows the battle, notes its end, gives it up when it has run too long.
    void OnFrameEnd() override;
    /// A new scene: the battle that was playing is over and its line is written (its gold has all arrived now).
    void OnSceneLoaded(engine::Scene& scene) override;

    /// Battles recorded so far.
    int battlesRecorded() const { return _recorded; }

private:
    /// The battle being followed.
    struct Battle {
        engine::Ref<GameManager> controller;
        bool open = false;
        int level = 0;
        int pass = 0;  // of the repeat past the last level
        double startedAt = 0;  // game seconds (unscaled) since the run started
        int goldAtStart = 0;
        bool ended = false;  // the win or the lose board has shown
        bool won = false;
        int stars = 0;  // of a win
        int health = 0;
        double seconds = 0;  // from the battle's first frame to its end board
        int64_t frameAtStart = 0;
        int64_t frames = 0;  // frames shown over the same span (half as many at double speed)
        int kills = 0;
    };

    /// Writes the line of the open battle and decides whether the run goes on.
    void Record(bool givenUp);
    void Append(const std::string& line);

    engine::Runtime& _rt;
    Settings _settings;
    Battle _battle;
    engine::Ref<GameManager> _givenUp;
    int _recorded = 0;
};

}  // namespace game
