// SPDX-License-Identifier: MIT
#include "Scripts/lobby/ArenaProgress.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "Scripts/lobby/LobbyEvents.h"
#include "Scripts/lobby/LobbyMessages.h"
#include "Scripts/lobby/TutorialManager.h"
#include "Scripts/shared/SoundManager.h"
#include "engine/analytics/Analytics.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/routine/Elapsed.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;

// Keeps the current arena and match in the prefs and derives the announced level, the labels and
// the visible board from them. The getters read the prefs on each call and bring the value into
// range, so a redraw needs no copy held in the object. A match only has meaning within the stored
// arena, so the arena must be written before the match, as SetProgress and AdvanceMatchProgress
// do. Showing the battle page also triggers a redraw.
void ArenaProgress::Describe(engine::FieldTable& t) {
    t.Add("arenaBoards", &ArenaProgress::arenaBoards);
    t.Add("areaTxt", &ArenaProgress::areaTxt);
    t.Add("matchesPerArena", &ArenaProgress::matchesPerArena).AtLeast(0);
    t.Add("levelOrderByGlobalMatch", &ArenaProgress::levelOrderByGlobalMatch).AtLeast(0);
}

void ArenaProgress::Check(engine::ReadContext& ctx) const {
    if (matchesPerArena.empty()) ctx.FailAt("matchesPerArena", "the matches of each arena, one arena or more (missing)");
    // Every match the arenas hold is announced from this list; an empty list announces the match index itself.
    long long matches = 0;
    // Negative entries count as no matches, as they do in GlobalMatchNumber, and the 64-bit sum
    // keeps a long list of large entries from overflowing.
    for (int m : matchesPerArena) matches += std::max(0, m);
    if (!levelOrderByGlobalMatch.empty() && static_cast<long long>(levelOrderByGlobalMatch.size()) < matches)
        ctx.FailAt("levelOrderByGlobalMatch", "a level for each of the arenas' " + std::to_string(matches) +
                                                  " matches (matchesPerArena), not " +
                                                  std::to_string(levelOrderByGlobalMatch.size()));
}

void ArenaProgress::Awake() {
    ReadNegativeCountersAsZero(runtime());
    // ArenaIndex writes as well as reads: an arena out of range is already reset to 0 by the time
    // this line is logged.
    runtime().log().Info("ArenaIndex" + std::to_string(ArenaIndex()));
    runtime().analytics().GameStarted(runtime().prefs().GetInt(PrefNextLevelIndex, 0));
    // The arena boards are the battle page: only it shows them, and it redraws them with their labels.
    _pageShown = runtime().ClassEvent<LobbyEvents::PageShown>().Subscribe(
        [this](LobbyPage page, const std::string&, engine::RectTransform*) {
            if (page == LobbyPage::Battle) {
                UpdateArenaBoardsVisual();
                UpdateArenaProgressText();
            } else {
                for (auto& b : arenaBoards)
                    if (GameObject* g = b.get()) g->SetActive(false);
            }
        });
}

void ArenaProgress::Start() {
    runtime().log().Info("ArenaIndex" + std::to_string(ArenaIndex()));
    EnsureProgressDefaults();
}

void ArenaProgress::ShowMessage(const std::string& text) {
    if (LobbyMessages* m = LobbyMessages::In(scene())) m->ShowMessage(text, LobbyMessages::greenOK);
}

// ---- Buttons ---------------------------------------------------------------------------------------------------

void ArenaProgress::OnClickStartButton() { engine::StartRoutine(StartBattle()); }

// Runs as a routine so that the panel and the sound come at once while the scene change waits. The
// level is not passed along here; only the scene name is.
engine::Routine ArenaProgress::StartBattle() {
    if (TutorialManager* tutorial = TutorialManager::Instance(runtime())) tutorial->PanelActive(true);
    SoundManager::PlayThrough(runtime(), SoundType::StartBattle);
    co_await engine::WaitSeconds(0.7f);
    runtime().LoadScene("Game");
}

void ArenaProgress::OnClickPlay() {
    ShowMessage("Starting Level " + std::to_string(ComputeAndStoreNextLevelIndex() + 1));
}

void ArenaProgress::OnClickResetProgress() {
    // This writes the arena and match only, so the two battle counters are set separately below
    // and saved with them.
    SetProgress(0, 0);
    runtime().prefs().SetInt(PrefBattlesCompleted, 0);
    runtime().prefs().SetInt(PrefBattlesTotal, MatchesTotalForArena(0));
    runtime().prefs().Save();
    ShowMessage("Progress reset");
}

void ArenaProgress::OnClickAdvanceMatch() {
    AdvanceMatchProgress();
    ShowMessage("Progress advanced");
}

// ---- Arenas and matches ----------------------------------------------------------------------------------------

void ArenaProgress::EnsureProgressDefaults() {
    auto& p = runtime().prefs();
    if (!p.HasKey(PrefArenaIndex)) p.SetInt(PrefArenaIndex, 0);
    if (!p.HasKey(PrefMatchIndex)) p.SetInt(PrefMatchIndex, 0);
    if (!p.HasKey(PrefBattlesTotal)) p.SetInt(PrefBattlesTotal, MatchesTotalForArena(0));
    if (!p.HasKey(PrefBattlesCompleted)) p.SetInt(PrefBattlesCompleted, 0);
    p.Save();
}

int ArenaProgress::ArenaCount() const { return matchesPerArena.empty() ? 1 : static_cast<int>(matchesPerArena.size()); }

// With three arenas the valid values are 0 to 2, so a stored 4, left from a longer list, starts
// again at 0 instead of being clamped to 2.
int ArenaProgress::ArenaIndex() {
    const int r = runtime().prefs().GetInt(PrefArenaIndex, 0);
    if (r >= 0 && r < ArenaCount()) return r;
    runtime().prefs().SetInt(PrefArenaIndex, 0);
    return 0;
}

void ArenaProgress::SetArenaIndex(int value) {
    const int last = matchesPerArena.empty() ? 0 : std::max(0, ArenaCount() - 1);
    runtime().prefs().SetInt(PrefArenaIndex, std::clamp(value, 0, last));
    runtime().prefs().Save();
}

// The range depends on the stored arena: in an arena of 5 matches a stored 9 reads as 4. Unlike
// ArenaIndex, this leaves the stored value as it is.
int ArenaProgress::MatchIndex() {
    const int last = std::max(0, MatchesTotalForArena(ArenaIndex()) - 1);
    return std::clamp(runtime().prefs().GetInt(PrefMatchIndex, 0), 0, last);
}

// Clamps against the arena that is stored at the time of the call. Writing match 4 while an arena
// of 3 matches is still stored would keep only 2.
void ArenaProgress::SetMatchIndex(int value) {
    const int last = std::max(0, MatchesTotalForArena(ArenaIndex()) - 1);
    runtime().prefs().SetInt(PrefMatchIndex, std::clamp(value, 0, last));
    runtime().prefs().Save();
}

int ArenaProgress::MatchesTotalForArena(int arenaIdx) const {
    if (matchesPerArena.empty()) return 1;
    const int i = std::clamp(arenaIdx, 0, static_cast<int>(matchesPerArena.size()) - 1);
    // The minimum of 1 keeps the callers' "total - 1" from going below 0 and the label from
    // reading "1/0".
    return std::max(1, matchesPerArena[i]);
}

// With matchesPerArena {3, 5, 4}, arena 1 and match 2 this gives 3 + 2 = 5, counted from 0.
// Without a list there are no earlier arenas to add, so the match index is the answer.
int ArenaProgress::GlobalMatchNumber() {
    if (matchesPerArena.empty()) return MatchIndex();
    const int arena = ArenaIndex();
    long long total = 0;
    for (int i = 0; i < arena && i < static_cast<int>(matchesPerArena.size()); ++i)
        total += std::max(0, matchesPerArena[i]);
    total += MatchIndex();
    // The sum is kept in 64 bits and brought into int range only here, so large entries cannot
    // wrap to a negative number.
    return static_cast<int>(std::clamp<long long>(total, 0, INT32_MAX));
}

int ArenaProgress::ComputeAndStoreNextLevelIndex() {
    const int g = GlobalMatchNumber();
    if (levelOrderByGlobalMatch.empty()) return MatchIndex();
    const int n = static_cast<int>(levelOrderByGlobalMatch.size());
    // A match number past the end of the list repeats the last level.
    const int entry = (g < 0 || g >= n) ? levelOrderByGlobalMatch.back() : levelOrderByGlobalMatch[g];
    return std::max(0, entry);
}

// With matchesPerArena {3, 5}, arena 0 and match 2, the next match would be 3, which reaches the
// total of 3, so arena 1 and match 0 are stored. The counters then become 3 battles completed and
// a total of 5.
void ArenaProgress::AdvanceMatchProgress() {
    const int arena = ArenaIndex();
    const int total = MatchesTotalForArena(arena);
    const int m = MatchIndex();
    runtime().log().Info("[LobbyManager] Advancing match progress: Arena " + std::to_string(arena) + " Match " +
                         std::to_string(m) + " -> " + std::to_string(m + 1) + " (of " + std::to_string(total) + ")");
    int next = m + 1;
    if (next >= total) {
        const int lastArena = matchesPerArena.empty() ? 0 : ArenaCount() - 1;
        if (arena < lastArena) {
            runtime().log().Info("[LobbyManager] Advancing to the next arena.");
            // The new arena is stored before SetMatchIndex below, which clamps to the range of the
            // stored arena.
            SetArenaIndex(arena + 1);
        } else {
            runtime().log().Info("[LobbyManager] Reached the final arena and match. Looping back to the first arena.");
            SetArenaIndex(0);
        }
        next = 0;
    }
    SetMatchIndex(next);
    // Both counters are computed from the values just stored, so looping back to the first arena
    // also returns the completed count to 0.
    runtime().prefs().SetInt(PrefBattlesCompleted, std::max(0, GlobalMatchNumber()));
    runtime().prefs().SetInt(PrefBattlesTotal, MatchesTotalForArena(ArenaIndex()));
    runtime().prefs().Save();
    RefreshFromPrefsAndRedraw();
}

void ArenaProgress::SetProgress(int arenaIdx, int matchIdx) {
    SetArenaIndex(arenaIdx);
    // Must follow SetArenaIndex, or the match would be clamped to the previous arena's range.
    SetMatchIndex(matchIdx);
    RefreshFromPrefsAndRedraw();
}

void ArenaProgress::UpdateArenaProgressText() {
    const std::string text =
        std::to_string(MatchIndex() + 1) + "/" + std::to_string(MatchesTotalForArena(ArenaIndex()));
    for (auto& ref : areaTxt) {
        engine::Text* label = ref.get();
        if (!label) break;
        label->text = text;
    }
}

// Boards repeat when there are more arenas than boards: with 3 boards, arena 4 shows board 1.
int ArenaProgress::CurrentArenaBoardIndex() {
    const int n = static_cast<int>(arenaBoards.size());
    if (n == 0) return 0;
    return (n + ArenaIndex() % n) % n;
}

void ArenaProgress::UpdateArenaBoardsVisual() {
    const int target = CurrentArenaBoardIndex();
    runtime().log().Info("Target" + std::to_string(target));
    for (int i = 0; i < static_cast<int>(arenaBoards.size()); ++i) {
        GameObject* board = arenaBoards[i].get();
        if (!board) continue;
        if (i == target) {
            // A target board that is already active is left alone, so a redraw does not play its
            // opening again.
            if (!board->activeSelf()) {
                // Without a LobbyMessages in the scene the board is still shown, just without the
                // pop.
                if (LobbyMessages* m = LobbyMessages::In(scene())) m->PopOpen(board);
                else board->SetActive(true);
            }
        } else if (board->activeSelf()) {
            board->SetActive(false);
        }
    }
}

void ArenaProgress::RefreshFromPrefsAndRedraw() {
    UpdateArenaProgressText();
    UpdateArenaBoardsVisual();
}

}  // namespace game
