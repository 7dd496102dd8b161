// SPDX-License-Identifier: MIT
#include "Scripts/shared/HeroSpriteUpdater.h"

#include "engine/core/FieldTraits.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Image.h"

namespace game {

// Fills the empty sprite fields from resources, then walks the scene's images and assigns a hero
// to each one named "Character" by its height. Start runs it once; another call repeats the
// assignment from the current positions.
void HeroSpriteUpdater::Describe(engine::FieldTable& t) {
    t.Add("samuraiSprite", &HeroSpriteUpdater::samuraiSprite);
    t.Add("wizardSprite", &HeroSpriteUpdater::wizardSprite);
    t.Add("inventorSprite", &HeroSpriteUpdater::inventorSprite);
}

void HeroSpriteUpdater::UpdateHeroSprites() {
    auto load = [this](engine::Asset<engine::Sprite>& field, const char* path) {
        // A sprite already set in the scene data wins over the resource.
        if (!field) field = const_cast<engine::Sprite*>(engine::LoadSpriteResource(runtime().assets(), path));
    };
    load(samuraiSprite, "Sprites/Hero/samurai");
    load(wizardSprite, "Sprites/Hero/Wizard");
    load(inventorSprite, "Sprites/Hero/inventor");

    for (engine::Image* img : scene().FindObjectsOfType<engine::Image>(true)) {
        if (img->gameObject().name() != "Character") continue;
        const float y = img->gameObject().position().y;
        const engine::Asset<engine::Sprite>* chosen = nullptr;
        const char* line = nullptr;
        // The bands are tested from the top down, so 1580 fails here and gets the Samurai; at 1560
        // or below nothing is chosen.
        if (y > 1590) {
            chosen = &inventorSprite;
            line = "Updated Inventor character sprite";
        } else if (y > 1570) {
            chosen = &samuraiSprite;
            line = "Updated Samurai character sprite";
        } else if (y > 1560) {
            chosen = &wizardSprite;
            line = "Updated Wizard character sprite";
        }
        // An image outside the bands, or whose sprite did not load, keeps its present picture.
        if (!chosen || !*chosen) continue;
        img->sprite = *chosen;
        runtime().log().Info(line);
    }
}

}  // namespace game
