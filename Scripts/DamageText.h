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

    /// Shows the message on the label.
    void Initialize(const std::string& message);

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::WorldText> _label;
    float _timer = 0;             // scaled seconds lived
    float _baseAlpha = 1;         // the label's alpha as authored
    float _baseOutlineAlpha = 1;  // its outline's alpha as authored
};

}  // namespace game
