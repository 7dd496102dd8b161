// SPDX-License-Identifier: MIT
#include "Scripts/shared/CardKeys.h"

#include <algorithm>
#include <climits>

#include "engine/core/FieldTraits.h"
#include "engine/prefs/Prefs.h"

namespace game {

// Keeps each card's unlock flag and level as integers in the prefs store, under the keys that
// UnlockKey and LevelKey build. Nothing is cached here, so a read sees the latest write.
// EnsureFirstRunCards seeds the store by walking kHeroes and looking up each hero's list with
// Find; a hero missing from the table is passed over.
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

int WeakestLevel(const engine::Prefs& prefs, const std::vector<std::string>& keys) {
    // The neutral start for a minimum; the empty check on return keeps it from reaching the
    // caller.
    int weakest = INT_MAX;
    // An unlocked card counts as at least 1 and a locked one as 0, so unlocked cards at 3 and 0
    // give 1.
    for (const std::string& k : keys) weakest = std::min(weakest, IsUnlocked(prefs, k) ? std::max(1, GetLevel(prefs, k, 1)) : 0);
    return keys.empty() ? 0 : weakest;
}

void EnsureFirstRunCards(engine::Prefs& prefs, const std::vector<CardKeyList>& table) {
    for (const char* hero : kHeroes) {
        const auto* keys = Find(table, hero);
        if (!keys || keys->empty()) continue;
        const std::string& first = (*keys)[0];
        if (prefs.GetInt(UnlockKey(first), 0) != 1) prefs.SetInt(UnlockKey(first), 1);
        // A missing or non-positive level becomes 1, while a stored 4 stays.
        if (prefs.GetInt(LevelKey(first), 0) <= 0) prefs.SetInt(LevelKey(first), 1);
        for (size_t i = 1; i < keys->size(); ++i) {
            const std::string& k = (*keys)[i];
            // Tests for the key, not its value, so a repeated call leaves stored progress alone.
            if (!prefs.HasKey(UnlockKey(k))) prefs.SetInt(UnlockKey(k), 0);
            if (!prefs.HasKey(LevelKey(k))) prefs.SetInt(LevelKey(k), 0);
        }
    }
}

// The result points into the table, so it is good only while that table lives unchanged.
const std::vector<std::string>* Find(const std::vector<CardKeyList>& table, const std::string& hero) {
    for (auto& e : table)
        if (e.hero == hero) return &e.keys;
    return nullptr;
}

}  // namespace CardKeys
}  // namespace game
