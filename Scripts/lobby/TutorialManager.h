// SPDX-License-Identifier: MIT
#pragma once
// The lobby tutorial: after the first battle a backdrop and a pointing hand walk the player through five marked
// buttons; from level index 7 on a popup shows the newly available Samurai once. It also lends its backdrop to the play
// button, which shows it fully transparent so no tap gets through while the battle loads.
#include <set>
#include <vector>

#include "Scripts/shared/ProgressKeys.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {
class Button;
class Canvas;
class Image;
class Runtime;
}  // namespace engine

namespace game {

/// One more button a step marks, with its own pointing hand and canvas; it shows and hides with its step. The last
/// step marks the BATTLE button of every arena board this way, so whichever board is on show has its hand.
struct TutorialStepTarget {
    static void Describe(engine::FieldTable& t);
    int step = 0;
    engine::Ref<engine::GameObject> hand;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Canvas> canvas;
};

class TutorialManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    static constexpr const char* PrefNextLevelIndex = ProgressKeys::PrefNextLevelIndex;
    static constexpr const char* PrefTutorialStart = "TutorialStart";
    static constexpr const char* PrefTutorialFinish = "TutorialFinish";
    static constexpr const char* PrefSamuraiOpenLevel = "SamuraiOpenLevel";
    /// Sorting order that raises a step's canvas above the backdrop, and the one that leaves it below.
    static constexpr int RaisedOrder = 6;
    static constexpr int LoweredOrder = 1;
    static constexpr int StepCount = 5;
    /// The step that points at a hero's CARDS button.
    static constexpr int HeroesStep = 1;
    /// The guided visit starts at the first lobby visit at this "NextLevelIndex" or later (after the first battle),
    /// the Samurai popup at the first visit at this one or later (the Samurai's level); each shows once.
    static constexpr int TourLevel = 1;
    static constexpr int SamuraiLevel = 7;

    /// The live tutorial controller of the running lobby, or null.
    static TutorialManager* Instance(engine::Runtime& rt);

    int currentLevel = 0;  // "NextLevelIndex" as read at start

    void Awake() override;
    void OnDestroy() override;
    void Start() override;

    /// True: shows the backdrop fully transparent; false: gives it its own colour back and hides it.
    void PanelActive(bool active);
    /// Pops an object in from scale 0 to scale x over 1 s (easeOutBack).
    void PopupBounce(engine::GameObject* object, float x);
    /// Shrinks an object to scale 0 over `duration` seconds (at least 0.01, easeInBack), then hides it.
    void PopClose(engine::GameObject* object, float duration);
    /// Click handler of step button `index`: completes that step while the guided visit runs.
    void OnHandButtonClick(int index);
    /// Completes a step: hides its hand, shows the next (step 2 first blocks taps for 2 s), finishes after step 4.
    engine::Routine WaitAndClose(int index);
    /// The Samurai popup's close button: shrinks the popup and hides the backdrop.
    void GetSamuraiCard();
    /// Raises the canvas of step index + 1 above the backdrop and lowers every other one.
    void CloseCanvases(int index);

    /// True while the guided visit or the Samurai popup waits for the player in this lobby visit.
    bool IsGuiding() const;
    /// The button the player is asked to press now (the popup's close button, or the step whose hand shows, on the
    /// page in view when the step marks several buttons), or null (none, or between steps).
    engine::Button* MarkedButton() const;
    /// The Samurai popup (for the built-in player, which waits for it to stand still).
    engine::GameObject* SamuraiPopup() const { return SamuraiCard.get(); }

private:
    engine::Image* PanelImage() const;
    void HideBackdropAndHands();
    /// Every target of every step, the step lists' own entries first: (step, hand, button, canvas), any may be null.
    template <class F>
    void ForEachTarget(F&& f) const;
    /// Shows the hands of step `shown` (-1: none) and hides every other hand.
    void ShowHands(int shown);
    /// True when a target of a step takes part: at the heroes step only the hero button with the affordable upgrade.
    bool Chosen(int step, const engine::Button* button) const;
    /// Picks the heroes step's button from the lobby's affordable upgrades.
    void ChooseUpgradeButton();
    /// Raises the canvases of step `raised` (-1: none) and lowers every other one.
    void RaiseCanvases(int raised);

    std::vector<engine::Ref<engine::GameObject>> HandImages;
    std::vector<engine::Ref<engine::Button>> HandButtons;
    std::vector<engine::Ref<engine::Canvas>> HandCanvases;
    engine::Ref<engine::GameObject> Panels;       // the backdrop (carries an image)
    engine::Ref<engine::GameObject> SamuraiCard;  // the Samurai popup
    std::vector<TutorialStepTarget> ExtraStepTargets;  // further buttons a step marks (scene data)
    engine::Color PanelColor;                     // the backdrop's own colour, captured at start

    bool _guiding = false;    // the guided visit runs in this lobby visit
    /// The hero button the heroes step points at: the one whose cards hold the first affordable upgrade, else the
    /// step's first target (null: every target of the step).
    engine::Ref<engine::Button> _upgradeButton;
    bool _popupOpen = false;  // the Samurai popup waits for its close button
    std::set<int> _waitingSteps;  // steps whose press is still waiting to complete
};

}  // namespace game
