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
};

}  // namespace game
