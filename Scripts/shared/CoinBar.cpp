// SPDX-License-Identifier: MIT
#include "Scripts/shared/CoinBar.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"

namespace game {

// Exposes the coin-landed event as one the runtime holds by type, so raisers and listeners need
// only the runtime.
void CoinBar::Describe(engine::FieldTable& t) {
    t.Add("canvas", &CoinBar::canvas);
    t.Add("flyContainer", &CoinBar::flyContainer);
}

CoinBar::CoinLandedEvent::Event& CoinBar::OnCoinLanded(engine::Runtime& rt) {
    return rt.ClassEvent<CoinLandedEvent>();
}

}  // namespace game
