// SPDX-License-Identifier: MIT
#pragma once
// The battle scene's levels, in level order, and what is played once the level counter has passed the last one.
#include <vector>

#include "Scripts/battle/Level.h"
#include "engine/core/Component.h"

namespace game {

/// The authored levels of the game (data/levels.json); every battle copies them afresh, since offers rewrite
/// their option records.
struct LevelSet {
    static void Describe(engine::FieldTable& t);
    std::vector<Level> levels;
    int repeatLast = 0;              // past the last level, the last this many levels repeat (0: the last one)
    float repeatStrengthStep = 0.f;  // share of health and attack the enemies gain with each pass of the repeat
    float repeatStrengthCurve = 0.f;  // and this share times the pass squared on top: each pass outgrows the last
    /// A set has at least one level, repeats no more levels than it has, and its repeat never weakens.
    void Check(engine::ReadContext& ctx) const;
};

class LevelManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);
    std::vector<Level> levels;
    engine::Asset<LevelSet> levelSet;  // where the levels come from when none are authored on the component
    int repeatLast = 0;                // as in LevelSet; taken from the set together with its levels
    float repeatStrengthStep = 0.f;
    float repeatStrengthCurve = 0.f;

    /// The level a counter plays, and how strong its enemies are (1 = as authored).
    struct Choice {
        int index = 0;
        float strength = 1.f;
        int pass = 0;  // the pass of the repeat past the last level (0: the campaign itself)
    };
    /// Counters from 0 to the last level play that level; past it, the last repeatLast levels play in turn, each
    /// pass stronger: strength 1 + repeatStrengthStep x pass + repeatStrengthCurve x pass squared (with repeatLast 0
    /// the last level plays, as authored). No levels: 0.
    Choice LevelFor(int counter) const;

    void Awake() override { PrepareLevels(); }
    /// The battle has levels to play: its own, or its set's.
    void Check(engine::ReadContext& ctx) const;
    /// Copies the level set into levels once, when levels is empty (safe to call again).
    void PrepareLevels();

private:
    bool _prepared = false;
};

}  // namespace game
