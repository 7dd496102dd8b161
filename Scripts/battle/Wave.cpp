// SPDX-License-Identifier: MIT
#include "Scripts/battle/Wave.h"

#include <algorithm>
#include <climits>

#include "engine/core/FieldTraits.h"

namespace game {

// Binds enemy entries, offered options and waves to named fields, picks an option's picture, and
// checks the rules that span a whole wave. Unit totals are summed in 64 bits, so large counts
// cannot wrap before they are clamped or compared.
void EnemyCount::Describe(engine::FieldTable& t) {
    t.Add("enemy", &EnemyCount::enemy);
    t.Add("count", &EnemyCount::count).Range(1, Wave::MaxCountPerEntry);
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

const engine::Sprite* RoguelikeOption::GetArtwork() const {
    if (overrideArtwork) return overrideArtwork.get();
    if (type == OptionType::NewHero) return targetHero ? targetHero->cardImg.get() : nullptr;
    // Every type but NewHero ends here, so a HealthUp option with neither overrideArtwork nor
    // targetCard yields null.
    return targetCard ? targetCard->artwork.get() : nullptr;
}

void Wave::Describe(engine::FieldTable& t) {
    t.Add("goldAmountMultiplier", &Wave::goldAmountMultiplier);
    t.Add("RoguelikeBool", &Wave::RoguelikeBool);
    t.Add("enemies", &Wave::enemies);
    t.Add("roguelikeOptions", &Wave::roguelikeOptions);
}

int Wave::DeclaredCount() const {
    long long sum = 0;
    for (auto& e : enemies) sum += e.count;
    // Clamping keeps the narrowing cast in range: a sum of 3,000,000,000 returns INT_MAX, not a
    // negative number.
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

void Wave::Check(engine::ReadContext& ctx) const {
    long long sum = 0;
    for (auto& e : enemies) sum += e.count;
    // Entries that are each within their own range can still fail together: eleven of 1000 make
    // 11000, while exactly 10000 passes.
    if (sum > MaxUnitsPerWave)
        ctx.FailAt("enemies", "at most " + std::to_string(MaxUnitsPerWave) + " units in a wave, not " + std::to_string(sum));
    if (RoguelikeBool && roguelikeOptions.empty())
        ctx.FailAt("roguelikeOptions", "at least one option for the offer after this wave (RoguelikeBool is true)");
}

}  // namespace game
