// SPDX-License-Identifier: MIT
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/core/FieldTraits.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Exposes the group's settings by name and stacks the children in one pass: collect them, fit the
// group's own height, then walk a cursor down from the top padding. Child heights are read but
// never written, and setters run only for values that differ.
void VerticalLayoutGroup::Describe(FieldTable& t) {
    t.Add("paddingLeft", &VerticalLayoutGroup::paddingLeft);
    t.Add("paddingRight", &VerticalLayoutGroup::paddingRight);
    t.Add("paddingTop", &VerticalLayoutGroup::paddingTop);
    t.Add("paddingBottom", &VerticalLayoutGroup::paddingBottom);
    t.Add("spacing", &VerticalLayoutGroup::spacing);
    t.Add("childForceExpandWidth", &VerticalLayoutGroup::childForceExpandWidth);
    t.Add("fitHeight", &VerticalLayoutGroup::fitHeight);
}

void VerticalLayoutGroup::Arrange() {
    GameObject& go = gameObject();
    auto* self = go.GetComponent<RectTransform>();
    if (!self) return;
    // The children's heights do not depend on this rectangle (their anchors are put at the top), so the height can
    // be fitted first.
    std::vector<RectTransform*> items;
    // Inactive children and those without a RectTransform take no room and no spacing.
    for (GameObject* ch : go.children())
        if (ch->activeSelf())
            if (auto* rt = ch->GetComponent<RectTransform>()) items.push_back(rt);
    if (fitHeight) {
        float total = paddingTop + paddingBottom;
        // Spacing comes before every item but the first: paddings 10 and 10, three children of 50
        // and spacing 5 give 180.
        for (size_t i = 0; i < items.size(); ++i) total += items[i]->sizeDelta().y + (i ? spacing : 0.f);
        UiRect pr;
        RectTransform::ParentRectOf(go, pr);
        // sizeDelta is the height beyond the anchors' span: for 180 in a parent 100 high, anchors
        // 0 to 1 need 80, equal anchors 180.
        float want = total - (self->anchorMax().y - self->anchorMin().y) * pr.height;
        if (self->sizeDelta().y != want) self->SetSizeDelta({self->sizeDelta().x, want});
    }
    float cursor = paddingTop;
    for (RectTransform* it : items) {
        float h = it->sizeDelta().y;
        Vec2 p = it->pivot();
        Vec2 amin = it->anchorMin(), amax = it->anchorMax();
        Vec2 ap = it->anchoredPosition(), sd = it->sizeDelta();
        Vec2 newMin{amin.x, 1}, newMax{amax.x, 1};
        // Y points up and the offset runs from the top edge to the pivot: cursor 10, height 50,
        // pivot 0.5 give -35.
        Vec2 newAp{ap.x, -(cursor + (1.f - p.y) * h)};
        Vec2 newSd = sd;
        if (childForceExpandWidth) {
            newMin.x = 0;
            newMax.x = 1;
            newSd.x = -(paddingLeft + paddingRight);
            // Paddings 10 and 30 with pivot 0.5 give width -40 and x -10, so the left edge lands
            // at 10.
            newAp.x = paddingLeft - p.x * (paddingLeft + paddingRight);
        }
        if (newMin != amin || newMax != amax) it->SetAnchors(newMin, newMax);
        if (newSd != sd) it->SetSizeDelta(newSd);
        if (newAp != ap) it->SetAnchoredPosition(newAp);
        cursor += h + spacing;
    }
}

}  // namespace engine
