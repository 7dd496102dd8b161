// SPDX-License-Identifier: MIT
#include "Scripts/battle/BattleLog.h"
#include "Scripts/attacks/HeroCards.h"

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Scripts/shared/Calendar.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/battle/GameManager.h"
#include "Scripts/shared/PlayerRewards.h"
#include "Scripts/battle/UIManager.h"
#include "engine/prefs/Prefs.h"

namespace game {

namespace {
// True only for a board that exists and has its own active flag set; an empty reference counts as
// not showing.
bool Showing(const engine::Ref<engine::GameObject>& board) {
    const engine::GameObject* b = board.get();
    return b && b->activeSelf();
}

// Reads the saved gold afresh at each call, with 0 when none is saved, so two readings can be
// subtracted to get a battle's earnings.
int Gold(engine::Runtime& rt) {
    return rt.prefs().GetInt(GameManager::PrefGold, 0);
}

/// Seconds kept to the millisecond: enough for frames of 1/60 s, and short lines.
double Millis(double seconds) { return std::round(seconds * 1000) / 1000; }
}  // namespace

// The runtime is kept by reference and must outlive this service.
BattleLog::BattleLog(engine::Runtime& rt, Settings settings) : _rt(rt), _settings(std::move(settings)) {}

// Copies the battle's figures into _battle frame by frame, because Record writes its line from
// that copy and may run when the battle's scene has already been replaced.
void BattleLog::OnFrameEnd() {
    engine::Scene* scene = _rt.activeScene();
    GameManager* gm = scene ? scene->FindObjectOfType<GameManager>() : nullptr;
    // A battle given up stays on the screen until the lobby has loaded.
    if (!gm || gm == _givenUp.get()) return;
    const double now = _rt.time().unscaledTime;
    // A different controller means a different battle, so the whole snapshot starts from defaults
    // and no figure carries over.
    if (!_battle.open || _battle.controller.get() != gm) {
        _battle = Battle{};
        _battle.controller = gm;
        _battle.open = true;
        _battle.level = gm->currentLevelIndex();
        _battle.pass = gm->repeatPass();
        _battle.startedAt = now;
        _battle.frameAtStart = _rt.time().frameCount;
        // Baseline for the earnings, read on the first frame in which the battle is seen.
        _battle.goldAtStart = Gold(_rt);
    }
    // Updated even after an end board has shown, unlike health, seconds and frames, which freeze
    // at that moment.
    _battle.kills = gm->totalKills();
    // A loss taken back with gems: the battle goes on.
    if (_battle.ended && !_battle.won && !gm->loseStarted() && gm->health > 0) _battle.ended = false;
    // The figures are taken before the boards are checked, so the frame that first shows a board
    // still counts.
    if (!_battle.ended) {
        _battle.health = gm->health;
        _battle.seconds = now - _battle.startedAt;
        _battle.frames = _rt.time().frameCount - _battle.frameAtStart;
        if (const UIManager* ui = gm->uIManager.get()) {
            // The win board is looked at first, so it decides if both boards are showing.
            const bool won = Showing(ui->winBoard);
            if (won || Showing(ui->loseBoard)) {
                _battle.ended = true;
                _battle.won = won;
                _battle.stars = gm->stars();
            }
        }
    }
    // Counts from the battle's start whether or not a board has shown: started at 100 with a limit
    // of 1200, it is closed at 1300.
    if (now - _battle.startedAt >= _settings.giveUpSeconds) Record(true);
}

void BattleLog::OnSceneLoaded(engine::Scene&) {
    if (_battle.open) Record(false);
}

void BattleLog::Record(bool givenUp) {
    if (!_battle.open) return;
    // Closed before anything else, so the scene load that follows a give-up finds no open battle
    // and writes no second line.
    _battle.open = false;
    ++_recorded;

    nlohmann::ordered_json line;
    line["level"] = _battle.level;
    if (_battle.pass > 0) line["pass"] = _battle.pass;
    // A battle given up before any board has shown gets false for both won and ended.
    line["won"] = _battle.ended && _battle.won;
    line["ended"] = _battle.ended;
    line["stars"] = _battle.ended && _battle.won ? _battle.stars : 0;
    line["health"] = _battle.health;
    line["seconds"] = Millis(_battle.seconds);
    line["frames"] = _battle.frames;
    line["kills"] = _battle.kills;
    // The change in saved gold since the start: from 500 to 620 gives 120.
    line["gold"] = Gold(_rt) - _battle.goldAtStart;
    line["gold_total"] = Gold(_rt);
    line["gems_total"] = PlayerRewards::Gems(_rt.prefs());
    line["time"] = Millis(_rt.time().unscaledTime);
    // Every card in the lobby table gets an entry, with 0 for a locked one, so the lines list the
    // same keys whatever the player holds.
    nlohmann::ordered_json cards = nlohmann::ordered_json::object();
    const engine::Prefs& prefs = _rt.prefs();
    for (const CardKeyList& hero : HeroCards::LobbyTable(_rt.assets()))
        for (const std::string& key : hero.keys)
            cards[key] = CardKeys::IsUnlocked(prefs, key) ? CardKeys::GetLevel(prefs, key, 0) : 0;
    line["cards"] = cards;
    // With no file the line is dropped, but the battle still counts towards the day length and the
    // limits below.
    if (!_settings.file.empty()) Append(line.dump());

    // A simulated player's day is over after so many battles: the next lobby visit is the next day.
    if (_settings.dayLength > 0 && _recorded % _settings.dayLength == 0)
        if (Calendar* calendar = _rt.Get<Calendar>(); calendar && !calendar->fixedDay.empty())
            calendar->fixedDay = Calendar::NextDay(calendar->fixedDay);
    const bool enough = _settings.battles > 0 && _recorded >= _settings.battles;
    // A win on a later level also counts: with untilLevel 4, winning index 5 ends the run, while
    // losing it does not.
    const bool reached = _settings.untilLevel >= 0 && line["won"].get<bool>() && _battle.level >= _settings.untilLevel;
    if (enough || reached) {
        _rt.RequestQuit();
    } else if (givenUp) {
        // The run goes on from the lobby, as after any lost battle.
        _givenUp = _battle.controller;
        // The old controller stays in the scene until the load is done; remembering it above keeps
        // OnFrameEnd from opening it as a new battle.
        _rt.LoadScene("Lobby");
    }
}

void BattleLog::Append(const std::string& line) {
    std::ofstream out(_settings.file, std::ios::app);
    out << line << '\n';
    // A failed open leaves the stream in a failed state, so this one check covers it too; the run
    // goes on after the error.
    if (!out) _rt.log().Error("[BattleLog] Cannot write " + _settings.file);
}

}  // namespace game
