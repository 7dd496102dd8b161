// SPDX-License-Identifier: MIT
#include "Scripts/attacks/HeroCards.h"

#include <algorithm>

#include "Scripts/attacks/CardSO.h"
#include "Scripts/attacks/HeroSO.h"

namespace game {
namespace HeroCards {

// Turns the heroes' card lists into lists of cards or card keys, in either of two orders. KeyOf
// gives a card its key, DeckCards sorts one hero's cards by that key, and Table walks the known
// heroes using one order or the other. LobbyTable and DeckTable are Table with the order fixed,
// and AllKeys flattens the lobby's table. Nothing is cached, so each call reads the assets anew.
std::string KeyOf(const engine::AssetDb& assets, const CardSO* card) { return assets.NameOf("card", card); }

std::vector<engine::Asset<CardSO>> DeckCards(const engine::AssetDb& assets, const HeroSO& hero) {
    std::vector<std::pair<std::string, engine::Asset<CardSO>>> keyed;
    for (const auto& card : hero.heroCards) keyed.emplace_back(KeyOf(assets, card.get()), card);
    // Cards with equal keys, such as several with an empty one, keep their order from heroCards,
    // so the result is the same on every run.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<engine::Asset<CardSO>> out;
    for (auto& [key, card] : keyed) out.push_back(card);
    return out;
}

namespace {
std::vector<CardKeyList> Table(const engine::AssetDb& assets, bool deckOrder) {
    std::vector<CardKeyList> table;
    for (const char* name : CardKeys::kHeroes) {
        const HeroSO* hero = assets.Find<HeroSO>("hero", name);
        // A hero without an asset gets no row, so a row's index need not match its place in
        // kHeroes.
        if (!hero) continue;
        CardKeyList list{name, {}};
        for (const auto& card : deckOrder ? DeckCards(assets, *hero) : hero->heroCards)
            if (std::string key = KeyOf(assets, card.get()); !key.empty()) list.keys.push_back(key);
        table.push_back(std::move(list));
    }
    return table;
}
}  // namespace

std::vector<CardKeyList> LobbyTable(const engine::AssetDb& assets) { return Table(assets, false); }

std::vector<CardKeyList> DeckTable(const engine::AssetDb& assets) { return Table(assets, true); }

std::vector<std::string> AllKeys(const engine::AssetDb& assets) {
    std::vector<std::string> keys;
    for (const CardKeyList& hero : LobbyTable(assets)) keys.insert(keys.end(), hero.keys.begin(), hero.keys.end());
    return keys;
}

}  // namespace HeroCards
}  // namespace game
