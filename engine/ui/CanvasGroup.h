// SPDX-License-Identifier: MIT
#pragma once
// Group alpha: fades an object and everything below it together, and can make the group untappable or inert.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

class CanvasGroup : public Component {
public:
    static void Describe(FieldTable& t);

    /// Multiplies the alpha of every image and label below, and the alphas of the groups above it.
    float alpha = 1.f;
    /// False makes every button below non-interactable (shown dimmed).
    bool interactable = true;
    /// False lets taps pass through everything below.
    bool blocksRaycasts = true;
    /// True stops the groups above from affecting this one.
    bool ignoreParentGroups = false;
};

/// The product of the enabled group alphas from the object up to the first group that ignores its parents (0..1).
float GroupAlphaOf(const GameObject& go);
/// False when an enabled group on the object or above is not interactable.
bool GroupsAllowInteraction(const GameObject& go);
/// False when an enabled group on the object or above does not block raycasts.
bool GroupsBlockRaycasts(const GameObject& go);

}  // namespace engine
