// SPDX-License-Identifier: MIT
#pragma once
// A wave of a level: what it spawns, and whether its clearing brings an upgrade offer (with the offer's option slots).
#include <string>
#include <vector>

#include "Scripts/attacks/CardSO.h"
#include "Scripts/enemies/EnemySO.h"
#include "Scripts/attacks/HeroSO.h"

namespace game {

/// What choosing an offered option does; the numbers are fixed.
enum class OptionType { UpgradeCard = 0, ReduceCooldown = 1, NewHero = 2, HealthUp = 3 };

/// So many units of one enemy kind.
struct EnemyCount {
    static void Describe(engine::FieldTable& t);
    engine::Asset<EnemySO> enemy;
    int count = 0;
};

/// One offered choice.
struct RoguelikeOption {
    static void Describe(engine::FieldTable& t);
    OptionType type = OptionType::UpgradeCard;
    std::string deckName;  // "Inventor", "Wizard" or "Samurai"
    engine::Asset<CardSO> targetCard;
    std::string targetDeckName;  // written with deckName when an offer fills the option in; nothing reads it
    engine::Asset<HeroSO> targetHero;
    int oldLevel = 0;
    int newLevel = 0;
    int healthAmount = 250;  // fortress health restored (at least 1 is used)
    engine::Asset<engine::Sprite> overrideArtwork;

    /// overrideArtwork when set; else the hero's cardImg for NewHero, the card's artwork for the others; null when
    /// the record it would come from is missing.
    const engine::Sprite* GetArtwork() const;
};

struct Wave {
    static void Describe(engine::FieldTable& t);
    /// The most units one entry, and one wave, may declare: more could never be played through.
    static constexpr int MaxCountPerEntry = 1000;
    static constexpr int MaxUnitsPerWave = 10000;
    float goldAmountMultiplier = 1.0f;  // authored; nothing reads it
    bool RoguelikeBool = false;         // clearing this wave pauses the battle for an offer
    std::vector<EnemyCount> enemies;
    std::vector<RoguelikeOption> roguelikeOptions;

    /// The sum of the counts of the wave's entries.
    int DeclaredCount() const;
    /// At most MaxUnitsPerWave units; a wave marked for an offer has options to offer.
    void Check(engine::ReadContext& ctx) const;
};

}  // namespace game
