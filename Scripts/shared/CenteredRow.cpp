// SPDX-License-Identifier: MIT
#include "Scripts/shared/CenteredRow.h"

#include <vector>

#include "engine/core/FieldTraits.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace game {

// Spreads the active children that have a RectTransform evenly around x = 0, recomputing the row
// in every LateUpdate so it follows children being shown or hidden.
void CenteredRow::Describe(engine::FieldTable& t) {
    t.Add("step", &CenteredRow::step);
    t.Add("y", &CenteredRow::y);
}

void CenteredRow::LateUpdate() { Arrange(); }

void CenteredRow::Arrange() {
    std::vector<engine::RectTransform*> shown;
    for (engine::GameObject* child : gameObject().children())
        if (child->activeSelf())
            if (auto* rect = child->GetComponent<engine::RectTransform>()) shown.push_back(rect);
    // With step 300, three children start at -300 and two at -150. The empty case is split off
    // because size() - 1 would wrap around.
    const float first = -0.5f * step * static_cast<float>(shown.empty() ? 0 : shown.size() - 1);
    for (size_t i = 0; i < shown.size(); ++i) {
        const engine::Vec2 want{first + step * static_cast<float>(i), y};
        if (shown[i]->anchoredPosition() != want) shown[i]->SetAnchoredPosition(want);
    }
}

}  // namespace game
