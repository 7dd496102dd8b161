// SPDX-License-Identifier: MIT
#include "app/StartOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "Scripts/battle/BattleLog.h"
#include "Scripts/attacks/HeroCards.h"
#include "Scripts/battle/LevelManager.h"
#include "Scripts/lobby/ArenaProgress.h"
#include "Scripts/shared/Calendar.h"
#include "Scripts/shared/CardKeys.h"
#include "Scripts/shared/ProgressKeys.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"

namespace app {

namespace {
/// A whole number from lo to hi, the whole text and nothing else.
bool ReadInt(const std::string& text, long long lo, long long hi, int& out) {
    // strtoll turns empty text into 0 with end at the terminator, so without this test an empty
    // value would pass wherever lo is 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Text such as "5x" stops at the x and is refused. The range is checked before the cast, so
    // the bounds a caller passes must fit an int. On refusal out keeps its old value, which
    // --day-length relies on.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}
}  // namespace

// Entries read before a bad one stay in out when this returns false, so a caller must use the list
// only on true.
bool ParseCardList(const std::string& text, std::vector<CardLevel>& out, std::string& error) {
    out.clear();
    size_t start = 0;
    // The bound is <= so that a trailing comma is caught: after "all=5," start is 6, the text's
    // size, and one more pass finds an empty entry and refuses it. Empty text is refused the same
    // way. After a proper last entry start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string entry = text.substr(start, comma - start);
        start = comma + 1;
        // The first = splits the entry, so "inv_bee=3=4" leaves "3=4" as the level, which ReadInt
        // refuses.
        const size_t eq = entry.find('=');
        if (entry.empty() || eq == std::string::npos) {
            error = "--cards takes card=level entries separated by commas (all=5, or inv_bee=3,wiz_dagger=2)";
            return false;
        }
        CardLevel c;
        c.card = entry.substr(0, eq);
        if (c.card.empty()) {
            error = "--cards takes card=level entries separated by commas (all=5, or inv_bee=3,wiz_dagger=2)";
            return false;
        }
        if (!ReadInt(entry.substr(eq + 1), 1, kMaxCardLevel, c.level)) {
            error = "--cards: the level of " + c.card + " must be a whole number from 1 to " +
                    std::to_string(kMaxCardLevel);
            return false;
        }
        // A card named twice is kept twice; ApplyCardLevels then lets the later entry win.
        out.push_back(c);
    }
    return true;
}

bool CheckCardNames(const std::vector<CardLevel>& cards, const std::vector<std::string>& known, std::string& error) {
    for (const CardLevel& c : cards)
        if (c.card != "all" && std::find(known.begin(), known.end(), c.card) == known.end()) {
            error = "--cards: no card " + c.card + " (the cards: all, " + Joined(known) + ")";
            return false;
        }
    return true;
}

// Later entries overwrite earlier ones: "all=5,inv_bee=3" leaves inv_bee at 3, while
// "inv_bee=3,all=5" leaves it at 5. A name outside known matches nothing and is passed over
// silently, so Apply runs CheckCardNames first.
void ApplyCardLevels(engine::Prefs& prefs, const std::vector<CardLevel>& cards, const std::vector<std::string>& known) {
    for (const CardLevel& c : cards)
        for (const std::string& key : known)
            if (c.card == "all" || c.card == key) {
                game::CardKeys::SetUnlocked(prefs, key, true);
                game::CardKeys::SetLevel(prefs, key, c.level);
            }
}

ArenaPlace PlaceOfLevel(const engine::Runtime& rt, int level) {
    ArenaPlace place;
    place.match = level;
    const engine::Scene* scene = rt.ScenePrototype("Lobby");
    // The prototype is inert (queries do not see it): its objects are walked.
    const game::ArenaProgress* lobby = nullptr;
    if (scene)
        for (engine::GameObject* object : scene->AllObjects())
            if ((lobby = object->GetComponent<game::ArenaProgress>())) break;
    // Without arenas to count through, the level number itself stands as the match, in arena 0
    // with the default number of matches.
    if (!lobby || lobby->matchesPerArena.empty()) return place;
    const std::vector<int>& arenas = lobby->matchesPerArena;
    const std::vector<int>& order = lobby->levelOrderByGlobalMatch;
    // The match that plays the level: its place in the level order (an empty order plays level n at match n).
    long long match = level;
    if (!order.empty()) {
        // If the order lists a level more than once, its first match is taken.
        const auto at = std::find(order.begin(), order.end(), level);
        // -1 lies below every arena's range, so a level missing from the order falls through to
        // the last arena.
        match = at == order.end() ? -1 : at - order.begin();
    }
    // first is the global number of the current arena's first match. With arenas of 3 and 4
    // matches, match 5 is not in 0 to 2, so first becomes 3; it is in 3 to 6, which gives arena 1,
    // match 2 of 4.
    long long first = 0;
    for (size_t a = 0; a < arenas.size(); ++a) {
        // A negative count is taken as 0: such an arena holds no match and does not shift the ones
        // after it.
        const int matches = std::max(0, arenas[a]);
        if (match >= first && match < first + matches) {
            place.arena = static_cast<int>(a);
            place.match = static_cast<int>(match - first);
            place.matches = matches;
            return place;
        }
        first += matches;
    }
    // A level past the arenas' matches (or none plays it) is played in the last arena, at its last match.
    place.arena = static_cast<int>(arenas.size()) - 1;
    // At least 1, so that the match below cannot become -1 when the last arena has no matches.
    place.matches = std::max(1, arenas.back());
    place.match = place.matches - 1;
    return place;
}

// With no campaign loaded the count is 0, and Apply then refuses any level index it was given.
int CampaignLevelCount(engine::Runtime& rt) {
    const game::LevelSet* set = rt.assets().Find<game::LevelSet>("levels", "campaign");
    return set ? static_cast<int>(set->levels.size()) : 0;
}

// The result only says whether the option belongs here. A refused value still returns true and is
// reported through error alone, so a caller has to look at both.
bool StartOptions::Parse(const std::string& option, bool hasInline, const std::function<bool(std::string&)>& next,
                         std::string& error) {
    (void)hasInline;
    if (option != "--level" && option != "--cards" && option != "--battles" && option != "--until-level" &&
        option != "--battle-log" && option != "--date" && option != "--day-length")
        return false;
    std::string v;
    // next() may consume the following argument, so it is called only after the name is known to
    // be one of these; otherwise another option would lose its value.
    if (!next(v) || v.empty()) {
        error = option + " needs a value";
        return true;
    }
    // Shared by --level, --battles and --until-level. Only --battles starts at 1, because 0 in
    // _battles means that no limit was asked for, while level 0 is a real level.
    int n = 0;
    if (option == "--cards") {
        std::vector<CardLevel> cards;
        // Parsed into a local list first, so a refused value leaves _cards unset or as it was. A
        // second --cards replaces the first list and does not add to it.
        if (ParseCardList(v, cards, error)) _cards = std::move(cards);
    } else if (option == "--battle-log") {
        _battleLog = v;
    } else if (option == "--date") {
        if (game::Calendar::IsDay(v)) _date = v;
        else error = "--date needs a day written YYYY-MM-DD, such as 2027-03-01 (got " + v + ")";
    } else if (option == "--day-length") {
        if (!ReadInt(v, 1, 1000000000, _dayLength)) error = "--day-length needs a whole number of battles, at least 1";
    } else if (!ReadInt(v, option == "--battles" ? 1 : 0, 1000000000, n)) {
        error = option + (option == "--battles" ? " needs a whole number from 1 to 1000000000"
                                                : " needs a level index: a whole number from 0 to 1000000000");
    } else if (option == "--level") {
        _level = n;
    } else if (option == "--battles") {
        _battles = n;
    } else {
        // Only --until-level can get here, because the list of names at the top lets nothing else
        // through. A new option added there needs its own branch, or its number lands in this
        // field.
        _untilLevel = n;
    }
    return true;
}

// The level and card names are checked before anything is written, so a refusal on either leaves
// the store untouched.
std::string StartOptions::Apply(engine::Runtime& rt) const {
    const int levels = CampaignLevelCount(rt);
    // An option that was not given counts as -1 and passes. With 20 levels, 19 passes and 20 is
    // refused.
    for (auto [name, index] : {std::pair{"--level", _level.value_or(-1)}, std::pair{"--until-level", _untilLevel}})
        if (index >= levels)
            return std::string(name) + " " + std::to_string(index) + ": the campaign has levels 0 to " +
                   std::to_string(levels - 1);
    const std::vector<std::string> known = game::HeroCards::AllKeys(rt.assets());
    if (std::string why; _cards && !CheckCardNames(*_cards, known, why)) return why;
    if (_level || _cards) {
        engine::Prefs& prefs = rt.prefs();
        // What the lobby writes on a first start: the battle itself unlocks no card.
        game::CardKeys::EnsureFirstRunCards(prefs, game::HeroCards::LobbyTable(rt.assets()));
        // Applied after the first-run cards, so the levels from the command line have the last
        // word.
        if (_cards) ApplyCardLevels(prefs, *_cards, known);
        if (_level) {
            prefs.SetInt(game::ProgressKeys::PrefNextLevelIndex, *_level);
            // The level is played in its own arena, at its own match, as the lobby lays the arenas out.
            const ArenaPlace place = PlaceOfLevel(rt, *_level);
            prefs.SetInt(game::ProgressKeys::PrefArenaIndex, place.arena);
            prefs.SetInt(game::ProgressKeys::PrefMatchIndex, place.match);
            prefs.SetInt(game::ProgressKeys::PrefBattlesTotal, place.matches);
        }
        prefs.Save();
    }
    // The daily reward counts this day for the whole run, whatever the clock says.
    if (!_date.empty()) rt.Provide(std::make_shared<game::Calendar>(_date));
    if (_dayLength > 0 && _date.empty()) return "--day-length needs --date (the day it moves on from)";
    // Opening in append mode tests the path before the run starts, creates the file if needed and
    // keeps the lines already in it.
    if (!_battleLog.empty() && !std::ofstream(_battleLog, std::ios::app))
        return "--battle-log: cannot write " + _battleLog;
    // The limits and the day length are carried out through this service too, so it is added for
    // them even when no log file was named; s.file is then empty.
    if (!_battleLog.empty() || _battles > 0 || _untilLevel >= 0 || _dayLength > 0) {
        game::BattleLog::Settings s;
        s.file = _battleLog;
        s.battles = _battles;
        s.untilLevel = _untilLevel;
        s.dayLength = _dayLength;
        rt.AddService(std::make_unique<game::BattleLog>(rt, s));
    }
    return "";
}

}  // namespace app
