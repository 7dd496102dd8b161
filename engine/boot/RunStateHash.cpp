// SPDX-License-Identifier: MIT
#include "engine/boot/RunStateHash.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

void AppendPath(const GameObject& go, std::string& out) {
    if (go.parent()) {
        AppendPath(*go.parent(), out);
        out += '/';
    }
    out += go.name();
}

/// True when the object or one of its parents is a user-interface element: its place comes from layout.
bool InUserInterface(const GameObject& go) {
    for (const GameObject* g = &go; g; g = g->parent())
        if (g->GetComponent<RectTransform>()) return true;
    return false;
}

}  // namespace

uint64_t StateHash(Runtime& rt, const StateHashPart& gamePart) {
    StateHasher h;
    std::string path;
    if (Scene* scene = rt.activeScene()) {
        h.String(scene->name());
        for (GameObject* go : scene->AllObjects()) {
            if (go->IsDestroying()) continue;
            path.clear();
            AppendPath(*go, path);
            h.String(path);
            h.Bool(go->activeSelf());
            h.Bool(go->activeInHierarchy());
            // Where a user-interface element sits is layout, which depends on the screen; it is left out.
            const bool ui = InUserInterface(*go);
            h.Bool(ui);
            if (!ui) {
                Vec3 p = go->position();
                h.Rounded(p.x);
                h.Rounded(p.y);
                h.Rounded(p.z);
            }
        }
        if (gamePart) gamePart(*scene, h);
    }
    h.Rounded(rt.time().timeScale);
    const auto rows = rt.prefs().Rows();
    h.U64(rows.size());
    for (const auto& r : rows) {
        h.String(r.key);
        h.Bool(r.isText);
        if (r.isText) h.String(r.textValue);
        else h.I64(r.intValue);
    }
    return h.value();
}

}  // namespace engine
