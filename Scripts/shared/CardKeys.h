// SPDX-License-Identifier: MIT
#pragma once
// The card key scheme both scenes share: a card's key is its name in data/cards.json ("inv_bee"), its unlock key is
// the card key, its level key the key + "_level". The tables of keys are made from the heroes (attacks/HeroCards.h).
#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {
class Prefs;
}

namespace game {

/// One hero's card keys, in one order (the lobby's, or the deck's).
struct CardKeyList {
    static void Describe(engine::FieldTable& t);
    std::string hero;
    std::vector<std::string> keys;
};

namespace CardKeys {
/// The unlock key of a card: the card key itself.
inline std::string UnlockKey(const std::string& k) { return k; }
/// The level key of a card: the card key followed by "_level".
inline std::string LevelKey(const std::string& k) { return k + "_level"; }
/// Unlocked when the unlock key reads 1 (default 0).
bool IsUnlocked(const engine::Prefs& prefs, const std::string& k);
/// Writes 1 for true, 0 for false; does not save.
void SetUnlocked(engine::Prefs& prefs, const std::string& k, bool unlocked);
/// The level key's value with the given default.
int GetLevel(const engine::Prefs& prefs, const std::string& k, int fallback);
/// Writes the level clamped at 0; does not save.
void SetLevel(engine::Prefs& prefs, const std::string& k, int level);
/// A first-run store's cards: each hero's first card unlocked at level 1 or more; the other cards get explicit 0s
/// only where nothing is stored. Does not save.
void EnsureFirstRunCards(engine::Prefs& prefs, const std::vector<CardKeyList>& table);
/// The level of the weakest of these cards: 0 when one of them is locked (a stored level below 1 counts as 1).
int WeakestLevel(const engine::Prefs& prefs, const std::vector<std::string>& keys);
/// The list of a hero in a table, or null.
const std::vector<std::string>* Find(const std::vector<CardKeyList>& table, const std::string& hero);
/// The heroes in their fixed order (Inventor, Wizard, Samurai), as data/heroes.json names them.
inline constexpr const char* kHeroes[] = {"Inventor", "Wizard", "Samurai"};
}  // namespace CardKeys

}  // namespace game
