// SPDX-License-Identifier: MIT
#pragma once
// Stacks the active children of a rectangle from the top down with padding and spacing, and can size the rectangle
// to hold them all (the content of a scrolled list).
#include "engine/core/Component.h"

namespace engine {

class VerticalLayoutGroup : public Component {
public:
    static void Describe(FieldTable& t);

    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;  // canvas pixels
    float spacing = 0;                                                          // canvas pixels between children
    /// Children span the width inside the padding (else they keep their own horizontal placement).
    bool childForceExpandWidth = true;
    /// The rectangle's height becomes the padding plus every active child's height and the spacing between.
    bool fitHeight = true;

    /// Places the children (their anchors at the top, positions down the list) and sizes this rectangle; called by
    /// the layout each frame before the children are resolved.
    void Arrange();
};

}  // namespace engine
