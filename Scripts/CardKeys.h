// SPDX-License-Identifier: MIT
#pragma once
// The card key scheme both scenes share: a card's key is its name in data/cards.json ("inv_bee"), its unlock key is
// the card key, its level key the key + "_level". Which cards a hero holds, and in which order, is written once, in
// the hero's `heroCards` (data/heroes.json); every table of keys here is made from it.
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Fields.h"

namespace engine {
class Prefs;
}

namespace game {

class CardSO;
class HeroSO;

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
/// The list of a hero in a table, or null.
const std::vector<std::string>* Find(const std::vector<CardKeyList>& table, const std::string& hero);
/// The heroes in their fixed order (Inventor, Wizard, Samurai), as data/heroes.json names them.
inline constexpr const char* kHeroes[] = {"Inventor", "Wizard", "Samurai"};
/// The key of a card: its name in data/cards.json, or "" for a card that is not one of them.
std::string KeyOf(const engine::AssetDb& assets, const CardSO* card);
/// A hero's cards in the deck's order: the hero's cards sorted by card key. The battle keeps them so (its draws,
/// offers and hero pick), which the seeded battles' replays rely on.
std::vector<engine::Asset<CardSO>> DeckCards(const engine::AssetDb& assets, const HeroSO& hero);
/// Each hero's card keys in the lobby's order, the order of its `heroCards`: the first is the card a new player
/// holds, and unlock prices go by position.
std::vector<CardKeyList> LobbyTable(const engine::AssetDb& assets);
/// Each hero's card keys in the deck's order (DeckCards).
std::vector<CardKeyList> DeckTable(const engine::AssetDb& assets);
/// Every card key of every hero, hero by hero in the lobby's order.
std::vector<std::string> AllKeys(const engine::AssetDb& assets);
}  // namespace CardKeys

}  // namespace game
