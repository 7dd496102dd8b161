// SPDX-License-Identifier: MIT
#include "Scripts/CardKeys.h"

#include <algorithm>

#include "Scripts/CardSO.h"
#include "Scripts/HeroSO.h"
#include "engine/core/FieldTraits.h"
#include "engine/prefs/Prefs.h"

namespace game {

void CardKeyList::Describe(engine::FieldTable& t) {
    t.Add("hero", &CardKeyList::hero);
    t.Add("keys", &CardKeyList::keys);
}

namespace CardKeys {

// Any value but 0 is unlocked: a flag a tool or an old build wrote as 2 must not lock a card the player bought.
bool IsUnlocked(const engine::Prefs& prefs, const std::string& k) { return prefs.GetInt(UnlockKey(k), 0) != 0; }

void SetUnlocked(engine::Prefs& prefs, const std::string& k, bool unlocked) { prefs.SetInt(UnlockKey(k), unlocked ? 1 : 0); }

int GetLevel(const engine::Prefs& prefs, const std::string& k, int fallback) { return prefs.GetInt(LevelKey(k), fallback); }

void SetLevel(engine::Prefs& prefs, const std::string& k, int level) { prefs.SetInt(LevelKey(k), std::max(0, level)); }

// Running this again on a store in play changes nothing the player has earned: a first card stored
// at level 5 stays at 5, and a level of 0 or below is raised to 1. A hero missing from the table,
// or with no keys, is skipped.
void EnsureFirstRunCards(engine::Prefs& prefs, const std::vector<CardKeyList>& table) {
    for (const char* hero : kHeroes) {
        const auto* keys = Find(table, hero);
        if (!keys || keys->empty()) continue;
        const std::string& first = (*keys)[0];
        // A flag such as 2 already counts as unlocked in IsUnlocked; here it is rewritten to a
        // plain 1.
        if (prefs.GetInt(UnlockKey(first), 0) != 1) prefs.SetInt(UnlockKey(first), 1);
        if (prefs.GetInt(LevelKey(first), 0) <= 0) prefs.SetInt(LevelKey(first), 1);
        for (size_t i = 1; i < keys->size(); ++i) {
            const std::string& k = (*keys)[i];
            // The test is for presence, not value, so a card that was bought keeps its flag and
            // level.
            if (!prefs.HasKey(UnlockKey(k))) prefs.SetInt(UnlockKey(k), 0);
            if (!prefs.HasKey(LevelKey(k))) prefs.SetInt(LevelKey(k), 0);
        }
    }
}

// The pointer leads into the caller's table, so it holds only while that table lives unchanged.
// With two entries for one hero the first wins.
const std::vector<std::string>* Find(const std::vector<CardKeyList>& table, const std::string& hero) {
    for (auto& e : table)
        if (e.hero == hero) return &e.keys;
    return nullptr;
}

std::string KeyOf(const engine::AssetDb& assets, const CardSO* card) { return assets.NameOf("card", card); }

std::vector<engine::Asset<CardSO>> DeckCards(const engine::AssetDb& assets, const HeroSO& hero) {
    std::vector<std::pair<std::string, engine::Asset<CardSO>>> keyed;
    for (const auto& card : hero.heroCards) keyed.emplace_back(KeyOf(assets, card.get()), card);
    // The sort is stable, so cards with equal keys keep their heroCards order. Cards with an empty
    // key come first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<engine::Asset<CardSO>> out;
    for (auto& [key, card] : keyed) out.push_back(card);
    return out;
}

namespace {
// A hero whose asset is not found gets no entry, so a position in the table is not a hero number;
// look lists up with Find.
std::vector<CardKeyList> Table(const engine::AssetDb& assets, bool deckOrder) {
    std::vector<CardKeyList> table;
    for (const char* name : kHeroes) {
        const HeroSO* hero = assets.Find<HeroSO>("hero", name);
        if (!hero) continue;
        CardKeyList list{name, {}};
        // Cards with an empty key are dropped here, though DeckCards keeps them, so a position in
        // the keys can differ from the card's position in the deck.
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

}  // namespace CardKeys
}  // namespace game
