/*
 * Binds the records that make up a wave, its enemy counts and its offered options, to their data
 * field names. It also rejects negative counts, totals a wave's units and picks an option's
 * picture.
 */
#include "Scripts/Wave.h"

#include "engine/core/FieldTraits.h"

namespace game {

void EnemyCount::Describe(engine::FieldTable& t) {
    t.Add("enemy", &EnemyCount::enemy);
    t.Add("count", &EnemyCount::count);
}

void RoguelikeOption::Describe(engine::FieldTable& t) {
    t.Add("type", &RoguelikeOption::type);
    t.Add("deckName", &RoguelikeOption::deckName);
    t.Add("targetCard", &RoguelikeOption::targetCard);
    t.Add("targetDeckName", &RoguelikeOption::targetDeckName);
    t.Add("targetHero", &RoguelikeOption::targetHero);
    t.Add("oldLevel", &RoguelikeOption::oldLevel);
    t.Add("newLevel", &RoguelikeOption::newLevel);
    t.Add("healthAmount", &RoguelikeOption::healthAmount);
    t.Add("overrideArtwork", &RoguelikeOption::overrideArtwork);
}

void EnemyCount::Check(engine::ReadContext& ctx) const {
    if (count < 0) {
        // Extends the path first, so the failure points at the count field and not at the whole
        // record.
        ctx.path += "/count";
        ctx.Fail("a count of at least 0");
    }
}

const engine::Sprite* RoguelikeOption::GetArtwork() const {
    // An override wins over both targets. The result is null when the needed target or its image
    // is absent, so callers must handle null.
    if (overrideArtwork) return overrideArtwork.get();
    if (type == OptionType::NewHero) return targetHero ? targetHero->cardImg.get() : nullptr;
    return targetCard ? targetCard->artwork.get() : nullptr;
}

void Wave::Describe(engine::FieldTable& t) {
    t.Add("goldAmountMultiplier", &Wave::goldAmountMultiplier);
    t.Add("RoguelikeBool", &Wave::RoguelikeBool);
    t.Add("enemies", &Wave::enemies);
    t.Add("roguelikeOptions", &Wave::roguelikeOptions);
}

// Entries of 3 and 5 give 8; a wave without entries gives 0.
int Wave::DeclaredCount() const {
    int sum = 0;
    for (auto& e : enemies) sum += e.count;
    return sum;
}

}  // namespace game
