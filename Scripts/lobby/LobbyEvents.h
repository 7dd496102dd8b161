// SPDX-License-Identifier: MIT
#pragma once
// What the lobby's parts tell one another (tag types for Runtime::ClassEvent): each part raises what it changed and
// listens for what it draws, so the pages, the shop, the arena progress and the messages hold no pointer to one
// another.
#include <string>

#include "engine/core/Event.h"

namespace engine {
class RectTransform;
}

namespace game {

/// The pages of the lobby's tab bar; a hero's page opens from the heroes page.
enum class LobbyPage { Battle, Ranking, Heroes, Hero };

struct LobbyEvents {
    /// A page opened: which, the hero of a hero's page (empty for the others), and the page's rectangle (null but
    /// for a hero's page). The arena boards show only with the battle page, a hero's page draws its cards, and the
    /// floating messages float over an open hero's page.
    struct PageShown {
        using Event = engine::Event<LobbyPage, const std::string&, engine::RectTransform*>;
    };
    /// Asks for a hero's page to open again, drawn afresh (after a purchase on it).
    struct HeroPageAsked {
        using Event = engine::Event<const std::string&>;
    };
    /// The gold or the gems in the store changed: the currency bar and the upgrade badges redraw.
    struct CurrencyChanged {
        using Event = engine::Event<>;
    };
    /// A hero's button on the heroes page was locked or opened: a locked hero's cards show no upgrade badge.
    struct HeroLockChanged {
        using Event = engine::Event<const std::string&, bool>;
    };
};

}  // namespace game
