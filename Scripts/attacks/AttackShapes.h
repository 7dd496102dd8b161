// SPDX-License-Identifier: MIT
#pragma once
// The shapes the attack volleys share: where their clones start (wedges, blade lines, fans that stay on the screen)
// and the small steps every attack file takes on its objects.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class Scene;
}

namespace game {

/// Unit vector, or zero for a vector of length 0.00001 or less.
inline engine::Vec3 Norm(engine::Vec3 v) { return v.Normalized(); }
/// Per-component lerp with the factor held to 0..1.
engine::Vec3 LerpScale(engine::Vec3 a, engine::Vec3 b, float t);
/// True for an object that is there and active in the hierarchy.
inline bool Usable(const engine::GameObject* g) { return g && g->activeInHierarchy(); }

/// Switches renderers off in go's tree (inactive objects included), leaving keep's own tree alone.
void DisableRenderers(engine::GameObject& go, const engine::GameObject* keep);
/// Sets the active flag of go's direct child of that name, when there is one.
void SetChildActive(engine::GameObject& go, const char* name, bool on);

/// Where one clone of a volley starts (world units) and how long it waits before it flies (seconds).
struct Spot {
    engine::Vec3 position;
    float delay;
};

/// Three clones in a wedge about p: one ahead along fwd, two behind on either side, those a little later.
std::vector<Spot> Wedge(engine::Vec3 p, engine::Vec3 fwd, engine::Vec3 side);

/// The formation of the dagger and blade volleys (3 to 6 clones): the wedge for three; else a pair ahead, a wider
/// pair behind and the rest in a line trailing back, each later than the one before.
std::vector<Spot> BladeFormation(int count, engine::Vec3 p, engine::Vec3 fwd, engine::Vec3 side);

/// Clone i of count in a fan about fwd: its heading turned spreadDeg per place from the middle one, its spawn point
/// forwardSpacing further along that heading per place and sideSpacing along side per place from the middle.
struct FanSlot {
    engine::Vec3 dir;
    engine::Vec3 spawn;
};
FanSlot Fan(engine::Vec3 base, engine::Vec3 fwd, engine::Vec3 side, int i, int count, float spreadDeg,
            float forwardSpacing, float sideSpacing);

/// The cog and shuriken volleys of count clones. While every heading of the fan about fwd points up the field, the
/// fan is kept, each spawn point stopping at the edge of the screen. A fan too wide for that would send clones down
/// behind the decks, so that a higher card level hurt less: its clones are then spread evenly over the upward
/// headings instead (the first the furthest to the right, as in the fan), all starting from base.
std::vector<FanSlot> VolleyFan(const engine::Scene& scene, engine::Vec3 base, engine::Vec3 fwd, int count,
                               float spreadDeg, float forwardSpacing, float sideSpacing);

}  // namespace game
