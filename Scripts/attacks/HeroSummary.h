// SPDX-License-Identifier: MIT
#pragma once
// A hero at a glance, on the hero pick and on an offer that brings a hero in: its four cards, each with the level
// it plays at in this battle (a locked card dimmed), and its power with what it does.
#include <vector>

#include "Scripts/attacks/HeroSO.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class HeroSummary : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    std::vector<engine::Ref<engine::Image>> cardImages;  // in the hero's card order
    std::vector<engine::Ref<engine::Text>> cardLevels;   // under each card its level: "3"; empty while locked
    std::vector<engine::Ref<engine::Image>> cardLocks;   // over each locked card
    engine::Ref<engine::Image> powerIcon;
    engine::Ref<engine::Text> powerName;
    engine::Ref<engine::Text> powerEffect;  // what the power does and what charges it
    engine::Color lockedTint{0.35f, 0.37f, 0.45f, 0.7f};
    /// When set, the summary shows this hero's power by itself before its first frame (the lobby's hero page).
    engine::Asset<HeroSO> hero;
    /// The power's effect and charge on one line ("... · Charged by 15 kills") instead of two.
    bool oneLine = false;

    void Start() override;

    /// Shows the hero: cards in order with their levels (0 or less: locked), and its power (hidden without one).
    void Show(const HeroSO& hero, const std::vector<std::pair<CardSO*, int>>& cards);

    /// What a card level reads under its picture: the number alone ("3", so four fit side by side in a column
    /// of three heroes), or nothing for 0 or less (locked).
    static std::string LevelText(int level);
};

}  // namespace game
