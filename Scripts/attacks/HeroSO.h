// SPDX-License-Identifier: MIT
#pragma once
// A hero: its name, pictures, the cards of its deck and its power.
#include <string>
#include <vector>

#include "Scripts/attacks/CardSO.h"
#include "Scripts/attacks/HeroPowerSO.h"
#include "engine/core/GameObject.h"

namespace game {

class HeroSO {
public:
    static void Describe(engine::FieldTable& t);

    std::string heroName;  // "Inventor", "Wizard" or "Samurai"
    engine::Ref<engine::GameObject> heroCard;  // left empty: nothing reads it
    engine::Asset<engine::Sprite> heroImg;
    engine::Asset<engine::Sprite> cardImg;  // the picture of an offer that brings this hero in
    // The hero's cards, listed here only: in the lobby's order (the first is a new player's card, unlock prices go
    // by position); the battle's deck holds them sorted by key (CardKeys::DeckCards).
    std::vector<engine::Asset<CardSO>> heroCards;
    engine::Asset<HeroPowerSO> power;  // fired from the hero's portrait once kills have charged it; none: no power
    /// A card fights at most this many levels above the hero's weakest card (a locked card counting as level 0):
    /// the deck draws its cards in turn, so one card raised far past the others would carry the deck alone.
    /// 0: no limit.
    int cardLead = 0;

    /// The level a card stored at `level` fights at, when the hero's weakest card is at `weakest` (0: one locked).
    int FightingLevel(int level, int weakest) const;
};

}  // namespace game
