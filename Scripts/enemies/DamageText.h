// SPDX-License-Identifier: MIT
#pragma once
// A floating damage number: a world-space label that rises from a hit unit, fades and removes itself.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class WorldText;
}

namespace game {

class DamageText : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    float floatSpeed = 1.0f;  // upward speed, world units per scaled second
    float lifetime = 1.0f;    // scaled seconds before it removes itself
    float fadeTime = 0.4f;    // scaled seconds at the end of its life over which the label fades out
    float laneStep = 0.5f;    // world units between the labels of numbers that stand side by side
    float laneDrop = 0.2f;    // world units each lane further out sits lower, so side-by-side numbers read as a fan

    /// Number of side-by-side places a unit's numbers take turns in.
    static constexpr int kLanes = 5;

    /// Places the label in a lane beside the number's own position: 0 centred, then right, left, further right,
    /// further left. Only a label on a child object moves; the number itself stays where it was spawned.
    void SetLane(int lane);
    int lane() const { return _lane; }

    /// Shows the message on the label.
    void Initialize(const std::string& message);

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::WorldText> _label;
    float _timer = 0;             // scaled seconds lived
    int _lane = 0;                // side-by-side place of the label (see SetLane)
    float _baseAlpha = 1;         // the label's alpha as authored
    float _baseOutlineAlpha = 1;  // its outline's alpha as authored
};

}  // namespace game
