/*
 * Seeds the saved values that cards and arena progress start from. Both seeding methods write
 * through the runtime's Prefs and finish with one Save. Values already stored are kept, except
 * that a hero's first card is raised to unlocked and at least level 1.
 */
#include "Scripts/LobbyManager.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/prefs/Prefs.h"

namespace game {

void LobbyManager::Describe(engine::FieldTable& t) {
    t.Add("matchesPerArena", &LobbyManager::matchesPerArena);
    t.Add("cardPrefKeys", &LobbyManager::cardPrefKeys);
}

engine::Prefs& LobbyManager::prefs() const { return *runtime().Get<engine::Prefs>(); }

void LobbyManager::EnsureDefaults_OnlyFirstUnlocked() {
    auto& p = prefs();
    for (const char* hero : {"Inventor", "Wizard", "Samurai"}) {
        const auto* keys = CardKeys::Find(cardPrefKeys, hero);
        if (!keys || keys->empty()) continue;
        const std::string& first = (*keys)[0];
        // Tests the value rather than the key's presence, so a stored 0 is raised as well.
        if (p.GetInt(UnlockKey(first), 0) != 1) p.SetInt(UnlockKey(first), 1);
        if (p.GetInt(LevelKey(first), 0) <= 0) p.SetInt(LevelKey(first), 1);
        for (size_t i = 1; i < keys->size(); ++i) {
            const std::string& k = (*keys)[i];
            if (!p.HasKey(UnlockKey(k))) p.SetInt(UnlockKey(k), 0);
            if (!p.HasKey(LevelKey(k))) p.SetInt(LevelKey(k), 0);
        }
    }
    p.Save();
}

void LobbyManager::EnsureProgressDefaults() {
    // matchesPerArena[0] is read below, so an empty table falls back to one arena of 10 matches.
    if (matchesPerArena.empty()) matchesPerArena = {10};
    auto& p = prefs();
    if (!p.HasKey(PrefArenaIndex)) p.SetInt(PrefArenaIndex, 0);
    if (!p.HasKey(PrefMatchIndex)) p.SetInt(PrefMatchIndex, 0);
    if (!p.HasKey(PrefBattlesTotal)) p.SetInt(PrefBattlesTotal, matchesPerArena[0]);
    if (!p.HasKey(PrefBattlesCompleted)) p.SetInt(PrefBattlesCompleted, 0);
    p.Save();
}

}  // namespace game
