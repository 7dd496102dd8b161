// SPDX-License-Identifier: MIT
#pragma once
// The coin bar of the battle's screen, where a fallen unit's coins fly: it sits on the bar itself (its rectangle is
// where the coins land) and names the canvas they fly on and the container they fly in. A landing coin tells it the
// player's new gold; whoever shows the count (the HUD) listens, so a unit never needs the HUD itself.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

namespace engine {
class Runtime;
}  // namespace engine

namespace game {

class CoinBar : public engine::Component {
public:
    /// Raised with the player's gold each time a coin reaches the bar (tag type for Runtime::ClassEvent).
    struct CoinLandedEvent {
        using Event = engine::Event<int>;
    };

    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::GameObject> canvas;        // the canvas the coins fly on
    engine::Ref<engine::GameObject> flyContainer;  // the rectangle the flying coins are made in

    /// The event of every landing coin; listeners that throw are skipped.
    static CoinLandedEvent::Event& OnCoinLanded(engine::Runtime& rt);
};

}  // namespace game
