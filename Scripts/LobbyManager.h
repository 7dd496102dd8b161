#pragma once
// The lobby's controller: prepares saved progress when the lobby starts, pages, currency, cards and arena progress.
#include <string>
#include <vector>

#include "Scripts/CardKeys.h"
#include "engine/core/Component.h"

namespace engine {
class Prefs;
}

namespace game {

class LobbyManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    static constexpr const char* PrefGold = "gold";
    static constexpr const char* PrefGems = "gems";
    static constexpr const char* PrefArenaIndex = "Arena_Index";
    static constexpr const char* PrefMatchIndex = "Arena_Match_Index";
    static constexpr const char* PrefNextLevelIndex = "NextLevelIndex";
    static constexpr const char* PrefBattlesCompleted = "battlesCompleted";
    static constexpr const char* PrefBattlesTotal = "battlesTotal";

    std::vector<int> matchesPerArena{10};  // matches in each arena; its length is the number of arenas
    std::vector<CardKeyList> cardPrefKeys = CardKeys::LobbyTable();

    static std::string UnlockKey(const std::string& k) { return CardKeys::UnlockKey(k); }
    static std::string LevelKey(const std::string& k) { return CardKeys::LevelKey(k); }

    /// The first card of each hero unlocked at level 1 or more; other cards get explicit 0s only where nothing is stored.
    void EnsureDefaults_OnlyFirstUnlocked();
    /// Arena, match and battle counters written where absent.
    void EnsureProgressDefaults();

private:
    engine::Prefs& prefs() const;
};

}  // namespace game
