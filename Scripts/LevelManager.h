#pragma once
// The battle scene's levels, in level order.
#include <vector>

#include "Scripts/Level.h"
#include "engine/core/Component.h"

namespace game {

/// The authored levels of the game (data/levels.json); every battle copies them afresh, since offers rewrite
/// their option records.
struct LevelSet {
    static void Describe(engine::FieldTable& t);
    std::vector<Level> levels;
    /// A set has at least one level.
    void Check(engine::ReadContext& ctx) const;
};

class LevelManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);
    std::vector<Level> levels;
    engine::Asset<LevelSet> levelSet;  // where the levels come from when none are authored on the component

    void Awake() override { PrepareLevels(); }
    /// The battle has levels to play: its own, or its set's.
    void Check(engine::ReadContext& ctx) const;
    /// Copies the level set into levels once, when levels is empty (safe to call again).
    void PrepareLevels();

private:
    bool _prepared = false;
};

}  // namespace game
