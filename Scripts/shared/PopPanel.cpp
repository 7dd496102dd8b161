// SPDX-License-Identifier: MIT
#include "Scripts/shared/PopPanel.h"

#include "Scripts/shared/SoundManager.h"
#include "engine/tween/Tween.h"

namespace game {

// Toggles a panel with a click sound, which plays even when the panel is null. Both ways cancel
// the panel's running tweens first, so an unfinished pop cannot go on changing it.
void PopPanel::Show(engine::Component& owner, engine::GameObject* panel) {
    SoundManager::PlayThrough(owner.runtime(), SoundType::Click);
    if (!panel) return;
    auto& tweens = engine::Tweens::Of(owner);
    tweens.Cancel(*panel);
    panel->SetActive(true);
    // Set on each showing, as a cancelled pop may have left another scale.
    panel->SetLocalScale({0.9f, 0.9f, 1});
    tweens.Scale(*panel, {1, 1, 1}, 0.18f).SetEase(engine::Ease::OutBack);
}

void PopPanel::Hide(engine::Component& owner, engine::GameObject* panel) {
    SoundManager::PlayThrough(owner.runtime(), SoundType::Click);
    if (!panel) return;
    engine::Tweens::Of(owner).Cancel(*panel);
    panel->SetActive(false);
}

}  // namespace game
