#pragma once
// The battle's heads-up display: coins, gems, level, wave and health texts, the wave bar, the win, lose and offer boards.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace game {

class UIManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    /// The offer panel; it counts as showing exactly while its own active flag is on.
    engine::Ref<engine::GameObject> roguelikeBoard;
    /// Where a killed unit's coins fly: the coins' canvas, the container they fly in, and the coin bar they reach.
    engine::Ref<engine::GameObject> coinCanvas;
    engine::Ref<engine::GameObject> coinFlyContainer;
    engine::Ref<engine::GameObject> coinBarRect;

    /// The coin label shows amt in plain decimal digits.
    void SetCoins(int amt);
};

}  // namespace game
