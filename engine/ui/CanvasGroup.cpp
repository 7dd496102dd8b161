// SPDX-License-Identifier: MIT
#include "engine/ui/CanvasGroup.h"

#include <algorithm>

#include "engine/core/FieldTraits.h"

namespace engine {

// Works out how nested groups combine for one object: alphas multiply, while the interaction and
// raycast flags hold only if the groups reached all agree. The three queries share one walk from
// the object up through its parents and differ only in the visitor they pass.
void CanvasGroup::Describe(FieldTable& t) {
    t.Add("alpha", &CanvasGroup::alpha);
    t.Add("interactable", &CanvasGroup::interactable);
    t.Add("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    t.Add("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

namespace {
template <class F>
void ForEachGroup(const GameObject& go, F&& f) {
    for (const GameObject* g = &go; g; g = g->parent()) {
        for (auto* cg : g->GetComponents<CanvasGroup>()) {
            if (!cg->enabled()) continue;
            if (!f(*cg)) return;
            // Tested after the visitor, so a group that ignores its parents still counts itself.
            // The walk then ends, even before other groups on the same object.
            if (cg->ignoreParentGroups) return;
        }
    }
}
}  // namespace

float GroupAlphaOf(const GameObject& go) {
    float a = 1.f;
    ForEachGroup(go, [&](const CanvasGroup& cg) {
        a *= std::clamp(cg.alpha, 0.f, 1.f);
        return true;
    });
    return a;
}

bool GroupsAllowInteraction(const GameObject& go) {
    bool ok = true;
    ForEachGroup(go, [&](const CanvasGroup& cg) {
        ok = ok && cg.interactable;
        return ok;
    });
    return ok;
}

bool GroupsBlockRaycasts(const GameObject& go) {
    bool ok = true;
    ForEachGroup(go, [&](const CanvasGroup& cg) {
        ok = ok && cg.blocksRaycasts;
        return ok;
    });
    return ok;
}

}  // namespace engine
