// SPDX-License-Identifier: MIT
#pragma once
// The lobby's arena progress and its battle page: the stored arena and match, the level the next battle is announced
// as, the arena boards (only the current arena's shows) with their "match/total" labels, and the play button that
// starts the battle.
#include <vector>

#include "Scripts/shared/ProgressKeys.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {
class ReadContext;
class Text;
}  // namespace engine

namespace game {

class ArenaProgress : public engine::Component, public ProgressKeys {
public:
    static void Describe(engine::FieldTable& t);
    /// Refuses progress data that loads but would play wrong: no arena, and a level order that runs out before the
    /// arenas' last match.
    void Check(engine::ReadContext& ctx) const;

    std::vector<engine::Ref<engine::GameObject>> arenaBoards;  // one board per arena, at the arena's position
    std::vector<engine::Ref<engine::Text>> areaTxt;             // match progress labels
    std::vector<int> matchesPerArena;          // matches in each arena; its length is the number of arenas
    std::vector<int> levelOrderByGlobalMatch;  // level index announced for each global match number

    /// Reads damaged counters as 0 and reports the game's start.
    void Awake() override;
    /// Writes the progress counters a fresh save lacks.
    void Start() override;

    // Buttons.
    /// The play button: blocks taps, plays the start sound and loads "Game" 0.7 s later.
    void OnClickStartButton();
    /// Shows "Starting Level n" for the level the next battle is announced as.
    void OnClickPlay();
    /// Arena and match back to the start, with a message.
    void OnClickResetProgress();
    /// One match forward, with a message.
    void OnClickAdvanceMatch();

    // Arenas and matches.
    /// The stored arena; an out-of-range value is replaced by 0 (written, not saved).
    int ArenaIndex();
    /// Stores the arena clamped to the arena range and saves.
    void SetArenaIndex(int value);
    /// The stored match clamped to the current arena's matches.
    int MatchIndex();
    /// Stores the match clamped to the current arena's matches and saves.
    void SetMatchIndex(int value);
    /// Matches in an arena (the index clamped to the list, at least 1; 1 without a list).
    int MatchesTotalForArena(int arenaIdx) const;
    /// Matches of all earlier arenas plus the current match (0 or more).
    int GlobalMatchNumber();
    /// The level index the next battle is announced as (the store is not changed).
    int ComputeAndStoreNextLevelIndex();
    /// One match forward, into the next arena (or back to the first) when the arena is finished; saved.
    void AdvanceMatchProgress();
    /// Sets arena and match (each clamped and saved) and redraws.
    void SetProgress(int arenaIdx, int matchIdx);
    /// Arena, match and battle counters written where absent.
    void EnsureProgressDefaults();

private:
    engine::Routine StartBattle();
    int ArenaCount() const;
    /// Shows "match/total" on every progress label.
    void UpdateArenaProgressText();
    /// Shows only the current arena's board, popping it open when it was hidden.
    void UpdateArenaBoardsVisual();
    /// Position of the current arena's board (0 without boards).
    int CurrentArenaBoardIndex();
    /// Redraws the progress labels and the arena boards.
    void RefreshFromPrefsAndRedraw();
    void ShowMessage(const std::string& text);

    engine::Subscription _pageShown;
};

}  // namespace game
