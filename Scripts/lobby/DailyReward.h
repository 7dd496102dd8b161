// SPDX-License-Identifier: MIT
#pragma once
// The lobby's daily reward: once a calendar day the player may claim gold (and on some days gems) that grows over a
// seven-day streak and starts again from the first day when a day is missed. A clock turned back pays nothing for
// a day already claimed.
#include <string>
#include <vector>

#include "Scripts/shared/ProgressKeys.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class LobbyMessages;

class DailyReward : public engine::Component, public ProgressKeys {
public:
    static void Describe(engine::FieldTable& t);

    /// The days of the current streak (1 to 7) and the last day claimed (YYYY-MM-DD).
    static constexpr const char* PrefDailyStreak = "dailyStreak";
    static constexpr const char* PrefDailyLastDay = "dailyLastDay";

    std::vector<int> goldByDay{100, 150, 200, 250, 300, 400, 600};  // gold of streak day 1, 2, ...
    std::vector<int> gemsByDay{0, 1, 0, 1, 0, 2, 5};                // gems of streak day 1, 2, ...

    engine::Ref<LobbyMessages> messages;  // pops the board open and tells the reward
    engine::Ref<engine::GameObject> board;  // the popup, hidden while nothing is offered
    engine::Ref<engine::Text> titleTxt;     // "Day n"
    /// One tile per streak day; each shows "Day" (label), "Gold" (label), "Gems" and "GemIcon" (only when the day pays
    /// gems), "Check" (the day is claimed) and "Glow" (today's).
    std::vector<engine::Ref<engine::GameObject>> dayTiles;
    engine::Ref<engine::Button> claimButton;

    void Start() override;
    void Update() override;

    /// The streak day today's claim would be (1 to the streak's length), or 0 when today has nothing to claim:
    /// today was claimed already, or the clock reads a day before the last one claimed.
    int OfferedDay() const;
    /// The streak's length: the longer of the two tables (at least 1).
    int StreakLength() const;
    /// Pays today's reward (nothing when nothing is offered), saves, and closes the board.
    void Claim();
    /// True while the board is offering today's reward.
    bool Showing() const;

private:
    void Draw(int day);
    /// The tutorial and the Samurai popup go first: the board waits for them.
    bool TutorialBusy() const;

    bool _shown = false;  // the board has been shown in this visit
};

}  // namespace game
