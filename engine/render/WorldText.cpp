// SPDX-License-Identifier: MIT
#include "engine/render/WorldText.h"

#include "engine/core/FieldTraits.h"

namespace engine {

// Pairs seven field names with WorldText's member pointers, so code holding the FieldTable can
// reach them; a field added to the class stays absent until listed here.
void WorldText::Describe(FieldTable& t) {
    t.Add("text", &WorldText::text);
    t.Add("fontSize", &WorldText::fontSize);
    t.Add("color", &WorldText::color);
    t.Add("alignment", &WorldText::alignment);
    t.Add("outlineWidth", &WorldText::outlineWidth);
    t.Add("outlineColor", &WorldText::outlineColor);
    t.Add("sortingOrder", &WorldText::sortingOrder);
}

}  // namespace engine
