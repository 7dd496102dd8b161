// SPDX-License-Identifier: MIT
#include "Scripts/CampaignRules.h"

#include <filesystem>
#include <vector>

#include "Scripts/battle/LevelManager.h"
#include "Scripts/battle/Wave.h"
#include "Scripts/enemies/EnemyHealthBar.h"
#include "Scripts/enemies/EnemySO.h"
#include "Scripts/lobby/ArenaProgress.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace game {

namespace {

/// A boss is a kind whose unit carries a health bar over it.
bool IsBoss(const EnemySO* kind) {
    return kind && kind->enemyTemplate && kind->enemyTemplate.root->GetComponentInChildren<EnemyHealthBar>(true);
}

const ArenaProgress* ArenasOf(const engine::Runtime& rt) {
    const engine::Scene* scene = rt.ScenePrototype("Lobby");
    if (!scene) return nullptr;
    // The prototype is inert (queries do not see it): its objects are walked.
    for (engine::GameObject* object : scene->AllObjects())
        if (const auto* lobby = object->GetComponent<ArenaProgress>()) return lobby;
    return nullptr;
}

std::string N(long long n) { return std::to_string(n); }

}  // namespace

void CheckCampaignAgainstArenas(const engine::Runtime& rt, const std::string& dataDir) {
    const LevelSet* campaign = rt.assets().Find<LevelSet>("levels", "campaign");
    const ArenaProgress* lobby = ArenasOf(rt);
    if (!campaign || !lobby || lobby->matchesPerArena.empty()) return;
    namespace fs = std::filesystem;
    const std::string levelsFile = (fs::path(dataDir) / "levels.json").string();
    const std::string lobbyFile = (fs::path(dataDir) / "scenes" / "Lobby.json").string();
    const std::vector<int>& arenas = lobby->matchesPerArena;
    const std::vector<Level>& levels = campaign->levels;
    std::string counts;
    long long matches = 0;
    for (int m : arenas) {
        counts += (counts.empty() ? "" : ", ") + N(m);
        matches += m;
    }

    // One level per match: the level counter and the arena shown move together.
    if (static_cast<long long>(levels.size()) != matches)
        throw engine::DataError(levelsFile, "/campaign/levels",
                                "one level per match of the lobby's arenas, " + N(matches) + " (matchesPerArena " +
                                    counts + " in " + lobbyFile + "), not " + N(static_cast<long long>(levels.size())));
    // Played in order: match g plays level g, so the arena shown is the arena played.
    const std::vector<int>& order = lobby->levelOrderByGlobalMatch;
    for (size_t g = 0; g < order.size(); ++g)
        if (order[g] != static_cast<int>(g))
            throw engine::DataError(lobbyFile, "/levelOrderByGlobalMatch/" + N(static_cast<long long>(g)),
                                    "the levels in play order (match " + N(static_cast<long long>(g)) + " plays level " +
                                        N(static_cast<long long>(g)) + "), not " + N(order[g]));
    // Past the end the last arena's levels repeat in the last arena.
    if (campaign->repeatLast != arenas.back())
        throw engine::DataError(levelsFile, "/campaign/repeatLast",
                                "the last arena's " + N(arenas.back()) + " levels (matchesPerArena in " + lobbyFile +
                                    "), so the repeat plays in the last arena, not " + N(campaign->repeatLast));
    // Each arena ends with its boss: one boss unit in the last wave of its last level, and no boss anywhere else.
    size_t first = 0;
    for (size_t a = 0; a < arenas.size(); ++a) {
        const size_t last = first + static_cast<size_t>(arenas[a]) - 1;
        for (size_t i = first; i <= last; ++i) {
            const std::vector<Wave>& waves = levels[i].waves;
            for (size_t w = 0; w < waves.size(); ++w) {
                const bool bossWave = i == last && w + 1 == waves.size();
                const std::string place = "/campaign/levels/" + N(static_cast<long long>(i)) + "/waves/" +
                                          N(static_cast<long long>(w)) + "/enemies";
                long long bosses = 0;
                for (size_t e = 0; e < waves[w].enemies.size(); ++e) {
                    if (!IsBoss(waves[w].enemies[e].enemy.get())) continue;
                    if (!bossWave)
                        throw engine::DataError(levelsFile, place + "/" + N(static_cast<long long>(e)),
                                                "no boss here: a boss walks only in the last wave of an arena's last "
                                                "level (arena " + N(static_cast<long long>(a)) + " ends at level " +
                                                    N(static_cast<long long>(last)) + ")");
                    bosses += waves[w].enemies[e].count;
                }
                if (bossWave && bosses != 1)
                    throw engine::DataError(levelsFile, place,
                                            "one boss unit (a kind whose unit has a health bar) ending arena " +
                                                N(static_cast<long long>(a)) + ", not " + N(bosses));
            }
        }
        first = last + 1;
    }
}

}  // namespace game
