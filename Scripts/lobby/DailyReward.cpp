// SPDX-License-Identifier: MIT
#include "Scripts/lobby/DailyReward.h"

#include <algorithm>

#include "Scripts/shared/Calendar.h"
#include "Scripts/lobby/LobbyEvents.h"
#include "Scripts/lobby/LobbyMessages.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/shared/SoundManager.h"
#include "Scripts/lobby/TutorialManager.h"
#include "engine/core/FieldTraits.h"
#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

using engine::GameObject;

void DailyReward::Describe(engine::FieldTable& t) {
    // The names given here are the keys the data uses for these fields, so renaming one means
    // changing the data as well.
    t.Add("goldByDay", &DailyReward::goldByDay);
    t.Add("gemsByDay", &DailyReward::gemsByDay);
    t.Add("messages", &DailyReward::messages);
    t.Add("board", &DailyReward::board);
    t.Add("titleTxt", &DailyReward::titleTxt);
    t.Add("dayTiles", &DailyReward::dayTiles);
    t.Add("claimButton", &DailyReward::claimButton);
}

namespace {
// Days count from 1, so day 7 reads entry 6. A day outside the table gives 0, which lets the gold
// and gems tables differ in length, and a negative entry also gives 0.
int At(const std::vector<int>& table, int day) {
    return day >= 1 && day <= static_cast<int>(table.size()) ? std::max(0, table[day - 1]) : 0;
}

// A tile lacking the child or its text component is left as it is, so tiles may omit parts.
void SetLabel(GameObject& tile, const char* child, const std::string& text) {
    if (GameObject* go = tile.FindPath(child))
        if (auto* t = go->GetComponent<engine::Text>()) t->text = text;
}

// SetActive is called only when the state really changes.
void SetShown(GameObject& tile, const char* child, bool on) {
    if (GameObject* go = tile.FindPath(child); go && go->activeSelf() != on) go->SetActive(on);
}
}  // namespace

int DailyReward::StreakLength() const {
    // The 1 keeps the length positive when both tables are empty, which the clamp in OfferedDay
    // needs for a valid range.
    return std::max<int>({1, static_cast<int>(goldByDay.size()), static_cast<int>(gemsByDay.size())});
}

// Works from whole day numbers, not hours. With a stored streak of 3, a claim the next day is day
// 4, and one two days later is day 1. With seven days in the tables, a stored streak of 7 also
// leads back to day 1.
int DailyReward::OfferedDay() const {
    const engine::Prefs& p = runtime().prefs();
    long long today = 0, last = 0;
    // Without a readable date for today nothing is offered.
    if (!Calendar::DayNumber(Calendar::Today(runtime()), today)) return 0;
    // A stored streak longer than the present tables is cut to their length, so it counts as
    // finished and the next claim is day 1.
    const int streak = std::clamp(p.GetInt(PrefDailyStreak, 0), 0, StreakLength());
    if (!Calendar::DayNumber(p.GetString(PrefDailyLastDay, ""), last)) return 1;  // never claimed
    const long long since = today - last;
    if (since <= 0) return 0;  // claimed today, or the clock went back: nothing is paid twice
    // The next day of the streak, or the first again after a missed day or a finished streak.
    return since == 1 && streak < StreakLength() ? streak + 1 : 1;
}

bool DailyReward::TutorialBusy() const {
    const TutorialManager* tutorial = TutorialManager::Instance(runtime());
    return tutorial && tutorial->IsGuiding();
}

bool DailyReward::Showing() const {
    const GameObject* b = board.get();
    return b && b->activeSelf();
}

// The board starts hidden whatever the scene holds, because Showing reads its active state and
// Update would otherwise stop at once.
void DailyReward::Start() {
    if (GameObject* b = board.get()) b->SetActive(false);
    if (engine::Button* claim = claimButton.get()) claim->AddListener(*this, [this] { Claim(); });
}

// Keeps asking until it either opens the board or finds nothing to offer. While the tutorial is
// guiding, _shown stays false, so the board opens on a later update.
void DailyReward::Update() {
    if (_shown || Showing()) return;
    const int day = OfferedDay();
    if (day <= 0) {
        _shown = true;  // nothing today: not asked again in this visit
        return;
    }
    if (TutorialBusy()) return;
    _shown = true;
    // The tiles are filled before the board opens, so it never appears with old contents.
    Draw(day);
    if (LobbyMessages* m = messages.get()) m->PopOpen(board.get());
    else if (GameObject* b = board.get()) b->SetActive(true);
    SoundManager::PlayThrough(runtime(), SoundType::NewCard);
}

// For day 3 the tiles of days 1 and 2 get the check, tile 3 gets the glow, and later tiles get
// neither.
void DailyReward::Draw(int day) {
    if (engine::Text* t = titleTxt.get()) t->text = "Day " + std::to_string(day);
    for (int i = 0; i < static_cast<int>(dayTiles.size()); ++i) {
        GameObject* tile = dayTiles[i].get();
        if (!tile) continue;
        const int d = i + 1;
        // Tiles past the streak's length are hidden, so the scene may hold more tiles than the
        // tables have days.
        tile->SetActive(d <= StreakLength());
        SetLabel(*tile, "Day", "Day " + std::to_string(d));
        SetLabel(*tile, "Gold", std::to_string(At(goldByDay, d)));
        const int gems = At(gemsByDay, d);
        SetLabel(*tile, "Gems", std::to_string(gems));
        SetShown(*tile, "Gems", gems > 0);
        SetShown(*tile, "GemIcon", gems > 0);
        SetShown(*tile, "Check", d < day);
        SetShown(*tile, "Glow", d == day);
    }
}

void DailyReward::Claim() {
    // The day is worked out again at the press, not taken from the drawn board. A second press
    // finds today already stored, gets 0 and only closes the board.
    const int day = OfferedDay();
    GameObject* b = board.get();
    if (day > 0) {
        auto& p = runtime().prefs();
        const int gold = At(goldByDay, day);
        const int gems = At(gemsByDay, day);
        // A negative stored amount counts as 0, and the sum stops at the int limit instead of
        // wrapping.
        p.SetInt(PrefGold, std::max(0, engine::SaturatingAdd(std::max(0, p.GetInt(PrefGold, 0)), gold)));
        PlayerRewards::AddGems(p, gems);
        // The streak and date are written before the Save that follows the gold; they are what
        // makes OfferedDay return 0 for the rest of the day.
        p.SetInt(PrefDailyStreak, day);
        p.SetString(PrefDailyLastDay, Calendar::Today(runtime()));
        p.Save();
        runtime().log().Info("[DailyReward] Day " + std::to_string(day) + " claimed: " + std::to_string(gold) +
                             " gold, " + std::to_string(gems) + " gems");
        SoundManager::PlayThrough(runtime(), SoundType::Reward);
        // Raised after the store is written, so listeners that read the gold see the new amount.
        runtime().ClassEvent<LobbyEvents::CurrencyChanged>().Invoke();
        if (LobbyMessages* m = messages.get())
            m->ShowTransaction(gems > 0 ? "Daily reward  +" + std::to_string(gems) + " gems" : "Daily reward", gold,
                               LobbyMessages::greenOK);
    }
    if (b) b->SetActive(false);
}

}  // namespace game
