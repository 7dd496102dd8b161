// SPDX-License-Identifier: MIT
#pragma once
// The command line's choice of where a run starts and what it records: a battle at a chosen level, cards unlocked
// at chosen levels, and a log of the battles played (which the balance simulator reads from the runs it starts).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Prefs;
class Runtime;
}  // namespace engine

namespace app {

/// One entry of --cards: a card key ("all" for every card) and the level it is set to.
struct CardLevel {
    std::string card;
    int level = 1;
};

/// The highest card level --cards takes (a card's volleys grow with its level).
constexpr int kMaxCardLevel = 100;

/// Reads "all=5" or "inv_bee=3,wiz_dagger=2". False, with the reason in error, for a missing or out-of-range level,
/// or an empty entry. The card names are checked against the data by CheckCardNames once it has loaded.
bool ParseCardList(const std::string& text, std::vector<CardLevel>& out, std::string& error);

/// False, with the reason in error, when an entry names a card that is none of the heroes' cards (`known`, every
/// card key of data/heroes.json) and is not "all".
bool CheckCardNames(const std::vector<CardLevel>& cards, const std::vector<std::string>& known, std::string& error);

/// Unlocks the listed cards among `known` and sets their levels in the store, in list order ("all" first, then
/// exceptions).
void ApplyCardLevels(engine::Prefs& prefs, const std::vector<CardLevel>& cards, const std::vector<std::string>& known);

/// Where the lobby's arenas play a level: its arena, its match in the arena and the arena's number of matches, from
/// matchesPerArena and levelOrderByGlobalMatch of the lobby scene's LobbyManager. Arenas may hold any number of
/// matches. A level no match plays is placed in the last arena.
struct ArenaPlace {
    int arena = 0;
    int match = 0;
    int matches = 10;
};
ArenaPlace PlaceOfLevel(const engine::Runtime& rt, int level);

/// The number of levels of the campaign the battle scene plays (data/levels.json), or 0 when none is loaded.
int CampaignLevelCount(engine::Runtime& rt);

class StartOptions {
public:

    /// Takes an option it knows: returns false when the option is not one of its own. next() reads the option's
    /// value; error receives why a value is refused (the option was its own).
    bool Parse(const std::string& option, bool hasInline, const std::function<bool(std::string&)>& next,
               std::string& error);

    /// True when the run starts in a battle (--level), whatever --scene says.
    bool StartsBattle() const { return _level.has_value(); }

    /// After the data has loaded, before the first scene: checks the level against the campaign, writes the
    /// first-run cards, the chosen level and the chosen cards into the store, and adds the battle log when one was
    /// asked for. Returns why the run cannot start, or an empty text.
    std::string Apply(engine::Runtime& rt) const;

private:
    std::optional<int> _level;
    std::optional<std::vector<CardLevel>> _cards;
    std::string _battleLog;
    std::string _date;  // --date: the run's calendar day
    int _dayLength = 0;  // --day-length: battles in a day of play
    int _battles = 0;
    int _untilLevel = -1;
};

}  // namespace app
