// SPDX-License-Identifier: MIT
#pragma once
// The rules the campaign (data/levels.json) and the lobby's arenas (data/scenes/Lobby.json) must keep together,
// checked once the data has loaded: one level per match, played in order, the repeat in the last arena, and each
// arena ending with its boss.
#include <string>

namespace engine {
class Runtime;
}

namespace game {

/// Throws an engine::DataError naming the file, the place and what was expected when the campaign and the arenas
/// disagree; does nothing when either is missing (a fixture's data). Registered as a data check of the game.
void CheckCampaignAgainstArenas(const engine::Runtime& rt, const std::string& dataDir);

}  // namespace game
