// SPDX-License-Identifier: MIT
#pragma once
// The battle's heads-up display: coins, gems, level, wave and health texts, the wave bar, the win, lose and offer boards.
#include <functional>
#include <string>
#include <vector>

#include "Scripts/battle/Wave.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Assets.h"
#include "engine/render/Sprite.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

namespace engine {
class Button;
class Image;
class Slider;
class Text;
}  // namespace engine

namespace game {

class GameManager;
class HeroSummary;
class RoguelikeManager;

class UIManager : public engine::Component {
public:
    static void Describe(engine::FieldTable& t);

    engine::Ref<GameManager> gameManager;
    engine::Ref<RoguelikeManager> roguelikeManager;
    engine::Ref<engine::GameObject> bgObject;  // battle background, a world sprite
    engine::Ref<engine::Text> coinsTxt;
    engine::Ref<engine::Text> gemsTxt;
    engine::Ref<engine::Text> levelTxt;
    engine::Ref<engine::Text> waveTxt;
    engine::Ref<engine::GameObject> slider;  // carries the wave progress bar
    engine::Ref<engine::Text> healthTxt;
    engine::Ref<engine::GameObject> winBoard;
    engine::Ref<engine::GameObject> loseBoard;
    /// The lose board's line under its title: its authored text when the fortress falls, giveUpText after a give up.
    engine::Ref<engine::Text> loseSubtitleTxt;
    std::string giveUpText = "You gave up";
    /// The offer panel; it counts as showing exactly while its own active flag is on.
    engine::Ref<engine::GameObject> roguelikeBoard;
    engine::Ref<engine::Text> roguelikeText;  // the offer panel's title
    /// The offer slots in screen order; each has a button on itself and an image on itself or a descendant.
    std::vector<engine::Ref<engine::GameObject>> offeredCardSlots;
    std::vector<engine::Ref<engine::Text>> offeredCardSlotTxt;  // caption under each slot, same indexes
    /// Under an upgrade offer's caption: what the next level adds (same indexes; empty for other offers).
    std::vector<engine::Ref<engine::Text>> offeredCardSlotInfo;
    /// Under an offer that brings a hero in (the hero pick too): its cards with their levels and its power (same
    /// indexes; hidden for other offers).
    std::vector<engine::Ref<HeroSummary>> offeredHeroSummaries;
    engine::Asset<engine::Sprite> emptyOfferedSprite;  // shown for an offer without artwork
    float panelTweenTime = 0.5f;  // real seconds of a panel's show animation
    float bounceScale = 1.2f;     // overshoot scale of a panel being shown
    float squashScale = 0.85f;    // scale a panel is shown from and hidden to
    /// The player's pause: the board with Resume and Give up, and the HUD button that opens it (dimmed while it
    /// would do nothing).
    engine::Ref<engine::GameObject> pauseBoard;
    engine::Ref<engine::Button> pauseButton;
    /// The win board's three stars (left to right), the gold this battle earned, and the "New best!" badge.
    std::vector<engine::Ref<engine::Image>> winStars;
    engine::Ref<engine::Text> winGoldTxt;
    engine::Ref<engine::GameObject> winNewBest;
    /// The lose board's gem continue and its price label.
    engine::Ref<engine::GameObject> gemContinueButton;
    engine::Ref<engine::Text> gemContinuePriceTxt;
    float starDelay = 0.35f;     // real seconds from the win board to the first star
    float starInterval = 0.3f;   // real seconds between two stars
    /// The speed button beside it (x1 / x2), its caption, and its look at each speed.
    engine::Ref<engine::Button> speedButton;
    engine::Ref<engine::Text> speedText;
    engine::Asset<engine::Sprite> speedSprite;
    engine::Asset<engine::Sprite> speedFastSprite;

    /// Listens to the coin bar: each coin that lands there shows the player's new gold.
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    /// Keeps the pause button's look in step with whether a pause is possible now, and the speed button with the
    /// battle's speed.
    void Update() override;

    /// The coin label shows amt in plain decimal digits.
    void SetCoins(int amt);
    /// The gem label shows amt in plain decimal digits.
    void SetGems(int amt);
    /// The level caption.
    void SetLevelText(const std::string& t);
    /// The wave caption.
    void SetWaveText(const std::string& t);
    /// The fortress health label.
    void SetHealthText(const std::string& t);
    /// The wave progress bar, v clamped to 0..1.
    void SetSliderValue(float v);
    /// The offer board's title.
    void SetRougelikeText(const std::string& text);
    /// Shows or hides the win board (real-time animation).
    void SetWinBoardActive(bool a);
    /// Shows or hides the lose board (real-time animation).
    void SetLoseBoardActive(bool a);
    /// The lose board's line: the battle was given up, or the fortress fell.
    void SetLoseReason(bool gaveUp);
    /// Shows the win board after seconds of real time.
    void ShowWinAfterDelay(float seconds);
    /// Shows the lose board after seconds of real time.
    void ShowLoseAfterDelay(float seconds);
    /// Leaves the battle for the lobby: time and audio restart, boards hidden at once.
    void OnClickContinue();
    /// The next level (the game manager's restart).
    void RestartGame();
    /// The lose board's continue for gems (the game manager's continue).
    void OnClickGemContinue();
    /// The gold the player held when the battle began: the win board counts what the battle earned from it.
    void SetBattleStartGold(int gold) { _battleStartGold = gold; }
    /// Lights the win board's stars one after another, each with its sound, then the new-best badge.
    void ShowWinStars(int stars, bool newBest);
    /// Shows the lose board's gem continue (offered) with its price; it is dimmed and refuses when gems fall short.
    void OfferGemContinue(bool offered, int price, int gems);
    /// The stars shown lit on the win board so far.
    int starsShown() const { return _starsShown; }
    /// Shows or hides the pause board (real-time animation).
    void SetPauseBoardActive(bool a);
    /// Shows or hides the offer board; showing forgets the last tapped slot.
    void SetRougelikeBoardActive(bool active);
    /// Closes the offer board for the end of the battle: further taps are ignored; a choice already tapped is still
    /// applied as the board goes, none is made for an untapped board. Nothing happens while the board is hidden.
    void DismissRoguelikeBoard();
    /// Fills the offer slots from the roguelike manager's current options; surplus slots are hidden.
    void ShowRoguelikeOptions();
    /// Fills one offer slot: picture, caption, and the tap handler.
    void SetRoguelikeOption(int index, const RoguelikeOption& option);
    /// Hides every offer slot that shows no picture.
    void DisableSlotsWithoutImage();
    /// A tap on an offer slot naming deckName: activates that deck, saves its key, closes the board.
    void OnOfferedCardClicked(const std::string& deckName);
    /// The slot tapped last on the current board, -1 when none.
    int selectedRoguelikeIndex() const { return _selectedOfferedIndex; }

    /// Shows (flag on at once) or hides (flag off when the hide ends) a panel with real-time tweens; returns the
    /// scale tween's id.
    int AnimatePanel(engine::GameObject* panel, bool show);
    /// Waits seconds of real time, then shows the panel.
    engine::Routine ShowPanelAfterDelay(engine::Ref<engine::GameObject> panel, float seconds);

private:
    void InitPanelState(engine::GameObject* panel);
    void ForceAnimatorsUnscaled(engine::GameObject* root);
    void ScaleBackgroundSpriteToFullScreen();
    int ScaleUnscaled(engine::GameObject& target, engine::Vec3 to, float duration, engine::Ease ease);
    int ValueUnscaled(engine::GameObject& target, float from, float to, float duration, std::function<void(float)> onUpdate);
    /// The first image on the slot itself or on its descendants whose own flag is on.
    static engine::Image* SlotImage(engine::GameObject& slot);
    void OnSlotTapped(int index, const std::string& deckName);
    void ShowSpeed(int speed);

    engine::Routine LightStars(int stars, bool newBest);
    /// The win board's gold line follows the coins still landing.
    void ShowBattleGold();

    engine::Ref<engine::Slider> _sliderComponent;
    std::string _fallenText;  // the lose board's authored line, kept for a fallen fortress
    bool _fallenTextRead = false;
    int _battleStartGold = 0;
    int _shownBattleGold = -1;
    int _starsShown = 0;
    int _selectedOfferedIndex = -1;
    bool _offerTapTaken = false;  // the current showing of the offer board has had its one tap
    int _speedShown = 0;          // the speed the speed button shows (0: not yet drawn)
    engine::Subscription _coinLanded;
};

}  // namespace game
