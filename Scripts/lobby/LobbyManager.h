// SPDX-License-Identifier: MIT
#pragma once
// The lobby's pages and tabs: the tab bar switches between the battle page, the ranking and the heroes page, from
// which each hero's page opens; the Samurai's button opens after level 7. The other parts of the lobby (CardShop,
// ArenaProgress, LobbyMessages) draw what a page shows when they hear it opened (LobbyEvents).
#include <string>
#include <vector>

#include "Scripts/shared/ProgressKeys.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Image;
class RectTransform;
}  // namespace engine

namespace game {

class LobbyManager : public engine::Component, public ProgressKeys {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<engine::GameObject> rankingBoard;
    engine::Ref<engine::GameObject> heroesBoard;
    std::vector<engine::Ref<engine::GameObject>> heroSingleBoards;  // Inventor, Wizard, Samurai
    engine::Ref<engine::Image> rankingButtonImage;
    engine::Ref<engine::Image> heroesButtonImage;
    engine::Ref<engine::Image> battleButtonImage;
    engine::Ref<engine::Button> samuraiButton;  // the Samurai on the heroes page
    engine::Ref<engine::GameObject> samuraiBG;  // lock cover over the Samurai button

    /// The tab buttons' colours (fixed): the open page's tab is focused.
    static constexpr engine::Color normalColor = engine::Color::Bytes(30, 36, 64, 255);
    static constexpr engine::Color focusedColor = engine::Color::Bytes(68, 82, 213, 255);

    void Awake() override;
    /// Opens the battle page and locks or opens the Samurai.
    void Start() override;

    /// Opens the battle page: the current arena's board and the match progress.
    void ShowBattle();
    /// Opens the ranking page.
    void ShowRanking();
    /// Opens the heroes overview page.
    void ShowHeroes();
    /// Opens and draws one hero's page ("Inventor", "Wizard", any other name: the Samurai).
    void ShowHeroPage(const std::string& hero);
    /// The open hero's page's rectangle, or null.
    engine::RectTransform* ActivePage() const;

private:
    /// Hides the ranking and heroes boards (each only if asked and present) and every hero's page.
    void HideBoards(bool ranking, bool heroes);
    /// Resets the three page buttons, then gives this one the focused colour (null: none).
    void FocusButton(engine::Image* image);
    /// Opens the Samurai button when "NextLevelIndex" is above 6, else covers it.
    void ApplySamuraiLock();
    /// Pops a page open (at once without the lobby's messages and tweens).
    void PopOpen(engine::GameObject* page);

    engine::Ref<engine::RectTransform> _activePageRT;
    engine::Subscription _heroPageAsked;
};

}  // namespace game
