// SPDX-License-Identifier: MIT
#pragma once
// Keeps the shown children of a user-interface rectangle in one row centred on it, a fixed step apart, so a board
// offering two choices shows them side by side in the middle rather than in the first two of three places.
#include "engine/core/Component.h"

namespace game {

class CenteredRow : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    float step = 300;  // canvas pixels from one child's centre to the next
    float y = 0;       // anchored y of every child, canvas pixels

    /// Places the active children; run after every routine of the frame, so a board shown this frame is drawn
    /// already in order.
    void LateUpdate() override;
    void Arrange();
};

}  // namespace game
