// SPDX-License-Identifier: MIT
#pragma once
// Which cards a hero holds, and in which order, is written once: the hero's `heroCards` (data/heroes.json). Every
// list of a hero's cards or card keys the game keeps (the lobby's, the deck's, --cards, the battle log) is made here.
#include <string>
#include <vector>

#include "Scripts/shared/CardKeys.h"
#include "engine/core/Assets.h"

namespace game {

class CardSO;
class HeroSO;

namespace HeroCards {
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
}  // namespace HeroCards

}  // namespace game
