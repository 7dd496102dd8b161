// SPDX-License-Identifier: MIT
#pragma once
// The built-in player of --autoplay: it watches the live scene and taps through its boards with injected pointer
// presses and releases, exactly as a mouse click would reach the user interface. In the lobby it spends its gold on
// the cards of its heroes before it starts the next battle.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"

namespace engine {
class Button;
}

namespace game {

class ArenaRoad;
class CardShop;
class LobbyManager;
class UIManager;

class AutoPlayer : public engine::Service {
public:
    /// Which offered slot (and which affordable card in the lobby) it takes: the first or cheapest, or one drawn
    /// from the game's random stream; Spread takes the first slot and, in the lobby, spreads its gold over every
    /// card of every open hero: the lowest card first (a locked one at the level it would join at), the cheaper of
    /// two alike.
    enum class Policy { First, Random, Spread };

    /// A player for this runtime (add it as a service; it needs the runtime's pointer queue).
    AutoPlayer(engine::Runtime& rt, Policy policy);

    /// Real seconds a board must have stood still on the screen before it is tapped (a player reads it first).
    float thinkTime = 0.4f;
    /// After a win: false presses next level (the battle's own way on, which moves one level further on again);
    /// true leaves through the win board's continue button to spend the winnings in the lobby, so the next battle
    /// is the very next level and the player climbs every level (--autoplay=climb).
    bool shopAfterWin = false;
    /// Gems kept for a revive when it opens a star chest at once.
    int gemReserve = 10;

    /// One card the lobby sells: a hero's card at a position of the lobby's key list, and what it costs now.
    struct Purchase {
        std::string hero;
        int index = -1;
        int price = 0;
        bool unlock = false;  // a locked card (false: one level up)
        int level = 0;        // the card's level now (while locked: the level it would join at)
    };
    /// Every card of these heroes that the gold buys now, in hero order then card order.
    static std::vector<Purchase> AffordableCards(const CardShop& shop, const std::vector<std::string>& heroes);
    /// The heroes it buys for: those whose decks took part in the last battle, else every hero the lobby has open
    /// (Spread: every hero the lobby has open).
    std::vector<std::string> HeroesToShopFor(const LobbyManager& lobby) const;

    /// At the end of each frame, before it is drawn: decides whether to tap something; the taps reach the next
    /// frame's input step. Nothing it reads comes from drawing.
    void OnFrameEnd() override;
    /// A new scene: everything seen in the old one is forgotten.
    void OnSceneLoaded(engine::Scene& scene) override;

    /// Number of taps injected so far.
    int tapCount() const { return _taps; }
    /// Card buttons tapped so far (each one a purchase the gold covered).
    int purchaseTaps() const { return _purchaseTaps; }

private:
    /// The gold in the store (what the shop reads too).
    int Gold() const;
    /// What is being read on the screen and since when it has stood still.
    struct Watch {
        engine::Ref<engine::GameObject> target;
        double stillSince = -1;  // real time at which it was first seen still; -1 while not
        void Reset() {
            target.Reset();
            stillSince = -1;
        }
    };
    /// True once the target has been still (as the caller judged it) for thinkTime real seconds in a row.
    bool StoodStill(Watch& watch, engine::GameObject& target, bool still);
    /// Taps the centre of an object's rectangle; false when it has none.
    bool TapObject(engine::GameObject& go);
    /// The first active button under root whose scene binding names this method ("UIManager.RestartGame"), and
    /// this argument when one is given.
    static engine::Button* FindBoundButton(engine::GameObject& root, const std::string& method,
                                           const std::string* argument = nullptr);
    /// The same over every root of the scene.
    static engine::Button* FindBoundButtonInScene(engine::Scene& scene, const std::string& method,
                                                  const std::string* argument = nullptr);

    /// The battle: offer slots, then the win board's continue (or next level) and the lose board's continue;
    /// with no board up, a charged hero power once an enemy is within its reach.
    void PlayBattle(UIManager& ui);

    /// The lobby: the tutorial's marked buttons and the Samurai popup's close button, then the shopping, then the
    /// play button.
    void PlayLobby(LobbyManager& lobby);
    /// The next button to tap while shopping (heroes tab, a hero's cards button, a card button, then the battle
    /// tab and the play button); null while there is nothing to tap yet. Sets isPlay / isCard for that button.
    engine::GameObject* NextLobbyTarget(LobbyManager& lobby, bool& isPlay, bool& isCard);
    /// A chest on the arena road to open now (or the way back to one on an earlier arena), or null.
    engine::GameObject* ChestToOpen(LobbyManager& lobby, ArenaRoad& road);

    engine::Runtime& _rt;
    Policy _policy;
    Watch _panel;                             // the battle panel being read
    engine::Ref<engine::GameObject> _tapped;  // the panel tapped in its current showing
    int _taps = 0;
    int _purchaseTaps = 0;
    Watch _lobbyTarget;              // the lobby button being read
    bool _lobbyPlayPressed = false;  // the battle is on its way
    bool _shoppingDone = false;      // nothing more to buy in this visit
    bool _hasChoice = false;         // _choice holds the card being bought
    Purchase _choice;
    int _goldAtCardTap = -1;     // gold when the last card button was tapped; -1 when none is pending
    int _fruitlessCardTaps = 0;  // card taps in a row that spent nothing
};

}  // namespace game
