// SPDX-License-Identifier: MIT
#include "Scripts/attacks/HeroSummary.h"

#include "engine/core/FieldTraits.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

// Fills a set of pictures and labels with one hero's cards and power. Show does all the work and
// can be called again for another hero, as it sets each slot anew. Start calls it once if a hero
// was set in the data. Each widget reference may be empty and is then passed over.
void HeroSummary::Describe(engine::FieldTable& t) {
    t.Add("cardImages", &HeroSummary::cardImages);
    t.Add("cardLevels", &HeroSummary::cardLevels);
    t.Add("cardLocks", &HeroSummary::cardLocks);
    t.Add("powerIcon", &HeroSummary::powerIcon);
    t.Add("powerName", &HeroSummary::powerName);
    t.Add("powerEffect", &HeroSummary::powerEffect);
    t.Add("lockedTint", &HeroSummary::lockedTint);
    t.Add("hero", &HeroSummary::hero);
    t.Add("oneLine", &HeroSummary::oneLine);
}

void HeroSummary::Start() {
    // The empty card list hides the card pictures, so just the power is shown.
    if (const HeroSO* h = hero.get()) Show(*h, {});
}

std::string HeroSummary::LevelText(int level) { return level > 0 ? std::to_string(level) : ""; }

void HeroSummary::Show(const HeroSO& hero, const std::vector<std::pair<CardSO*, int>>& cards) {
    // The picture slots set the count: cards beyond them are not shown, and slots without a card
    // are hidden.
    for (size_t i = 0; i < cardImages.size(); ++i) {
        const CardSO* card = i < cards.size() ? cards[i].first : nullptr;
        const int level = i < cards.size() ? cards[i].second : 0;
        const bool unlocked = card && level > 0;
        if (engine::Image* img = cardImages[i].get()) {
            img->gameObject().SetActive(card != nullptr);
            if (card) {
                img->sprite = card->artwork;
                // The default colour is written back for an unlocked card, or a slot dimmed by an
                // earlier call would stay dim.
                img->color = unlocked ? engine::Color{} : lockedTint;
            }
        }
        // The lock and level lists may be shorter than the picture list, so each is checked by its
        // own size.
        if (i < cardLocks.size())
            if (engine::Image* lock = cardLocks[i].get()) lock->gameObject().SetActive(card && !unlocked);
        if (i < cardLevels.size())
            if (engine::Text* label = cardLevels[i].get()) {
                label->gameObject().SetActive(card != nullptr);
                if (card) label->text = LevelText(level);
            }
    }
    const HeroPowerSO* power = hero.power.get();
    if (engine::Image* icon = powerIcon.get()) {
        icon->gameObject().SetActive(power != nullptr);
        if (power) icon->sprite = power->artwork;
    }
    // Without a power the texts are emptied, while the icon's object is switched off.
    if (engine::Text* name = powerName.get()) name->text = power ? power->powerName : "";
    if (engine::Text* effect = powerEffect.get())
        effect->text = power ? power->EffectText() + (oneLine ? " \u00b7 " : "\n") + power->ChargeText() : "";
}

}  // namespace game
