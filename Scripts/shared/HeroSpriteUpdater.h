// SPDX-License-Identifier: MIT
#pragma once
// Puts the hero pictures on the scene's user-interface images named "Character", chosen by where each image sits.
#include "engine/core/Component.h"
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"

namespace game {

class HeroSpriteUpdater : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Asset<engine::Sprite> samuraiSprite;  // loaded from "Sprites/Hero/samurai" when empty
    engine::Asset<engine::Sprite> wizardSprite;   // loaded from "Sprites/Hero/Wizard" when empty
    engine::Asset<engine::Sprite> inventorSprite;  // loaded from "Sprites/Hero/inventor" when empty

    void Start() override { UpdateHeroSprites(); }
    /// Fills the empty sprite fields from the resources, then gives every "Character" image (inactive ones too) its
    /// hero by world Y (screen pixels): above 1590 the Inventor, above 1570 the Samurai, above 1560 the Wizard.
    void UpdateHeroSprites();
};

}  // namespace game
